#pragma once

#include "script/global_library.h"

// Game flow (level-complete screens, the hero freeze, pause and interface, levels, demos
// and movies, the listener), game settings and render switches.
std::span<const global_function_entry> global_game_functions();
