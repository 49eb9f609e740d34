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

// Registers every global script function, in the list's order, into the global type.
void register_global_lib();
// The functions in registration order.
std::span<const global_function_entry> global_library_entries();
// Stack slots of a value: 3 for "vector3d", none for "", 1 for every other type (numbers
// and handles).
int script_type_slots(std::string_view type);
// Stack slots of the arguments a signature declares.
int signature_argument_slots(std::string_view signature);
