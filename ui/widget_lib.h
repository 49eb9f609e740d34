#pragma once

#include "script/global_library.h"

#include <span>

// The widget script library: the twenty value types through which scripts hold widgets
// (and focus managers) as handles, which they get only from functions, and the functions
// that build and drive them. A call given a value that is null, unset, stale or of a class
// the function does not take is reported through its thread; it takes its arguments and
// leaves its neutral result (0 or null).

// A value type: its name and its parent type's (null for none).
struct widget_value_type
{
  const char* name;
  const char* parent;
};

// Creates the types in their fixed order, then registers their functions.
void register_widget_lib();
// The types in the order they are created.
std::span<const widget_value_type> widget_library_types();
// The functions in registration order.
std::span<const library_entry> widget_library_entries();
