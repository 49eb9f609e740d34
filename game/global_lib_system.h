#pragma once

#include "script/global_library.h"

// The debug console, the fog, the game's fixed system date, suspending every brain, the
// game object, and the buttons of the hero's controls with the control mappings.
std::span<const global_function_entry> global_system_functions();
