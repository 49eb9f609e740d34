#pragma once

#include "script/global_library.h"

// The interface placement table's values of a named element, and developer flags by name.
std::span<const global_function_entry> global_interface_functions();
