#pragma once

#include "script/script_library_class.h"

#include <span>
#include <string_view>

// One global script function as the library registers and declares it.
struct global_function_entry
{
  const char* signature;
  // The type of the value the function leaves on the stack; "" for none.
  const char* result;
  script_library_class::function* (*make)(const char* signature);
};

template <class F>
script_library_class::function* make_global_function(const char* signature)
{
  return new F(signature);
}

// A function of a library that brings its own types: the type it registers in (the global
// type for its global functions), its signature and what it leaves on the stack.
struct library_entry
{
  const char* type;
  const char* signature;
  const char* result;
  script_library_class::function* (*make)(script_library_class* type, const char* signature);
};

template <class F>
script_library_class::function* make_library_function(script_library_class* type, const char* signature)
{
  return new F(type, signature);
}

// Registers the entries in order, each in its type; a type that is not registered is reported.
void register_library_entries(std::span<const library_entry> entries);

// Stack slots of a value: 3 for "vector3d", none for "", 1 for every other type (numbers
// and handles).
int script_type_slots(std::string_view type);
// Stack slots of the arguments a signature declares.
int signature_argument_slots(std::string_view signature);
