#pragma once

#include <string>
#include <string_view>
#include <vector>

// A registered function as scripts declare it: the type it belongs to ("_global_slc" for a
// global one), its signature and the type of what it leaves on the stack ("" for nothing).
struct library_declaration
{
  std::string type;
  std::string signature;
  std::string result;
};

// The functions of the global library and of the vector3d, list and widget libraries, each
// library in its registration order.
const std::vector<library_declaration>& library_declarations();
// The functions of the object libraries (anim, entity, gun, item, signaller, sound instance, switch,
// trigger, script controller and script signal source), in registration order. Their types are not declared types:
// scripts call their functions as written.
const std::vector<library_declaration>& object_library_declarations();
// Both sets, library_declarations() first: every function the library fuzz target calls.
const std::vector<library_declaration>& callable_library_declarations();
// The declaration of a function, or null.
const library_declaration* find_library_declaration(std::string_view type, std::string_view signature);
// Stack slots a call takes: the object of a member function (a type's constructor, named as
// its type, has none), then the arguments.
int library_call_slots(const library_declaration& d);
// True for the types whose every function is declared here ("vector3d", the lists and their
// iterators, the widget types), so that a call of any other function of theirs is a mistake.
bool is_declared_type(std::string_view type);
