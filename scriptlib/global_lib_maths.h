#pragma once

#include "script/global_library.h"

// Trigonometry and truncation, the view camera's axes and position, and lip sync.
std::span<const global_function_entry> global_maths_functions();
