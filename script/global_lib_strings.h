#pragma once

#include "script/global_library.h"

// String comparison and building, numbers as text, random numbers and retired messages.
std::span<const global_function_entry> global_string_functions();
