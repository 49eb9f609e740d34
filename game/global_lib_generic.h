#pragma once

#include "script/global_library.h"

// The multi-purpose functions: a code number chooses what "generic_func1", "generic_funca"
// and "generic_funcb" do; the other three are reserved.
std::span<const global_function_entry> global_generic_functions();
