#pragma once

#include "script/global_library.h"

#include <span>

// Builds the registry of script value types at start-up; the slc_manager exists already.
void register_script_libs();
// Registers every global script function, in the list's order, into the global type.
void register_global_lib();
// The global functions in registration order.
std::span<const global_function_entry> global_library_entries();
