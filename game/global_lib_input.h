#pragma once

#include "script/global_library.h"

// Game controls, key presses and controller rumble.
std::span<const global_function_entry> global_input_functions();
