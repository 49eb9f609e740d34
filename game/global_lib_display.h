#pragma once

#include "script/global_library.h"

// Subtitles, the game's movie, animatics and tutorial flags, display modes and the TV
// standard, retired hero-status entry points, and the string helpers of the ring.
std::span<const global_function_entry> global_display_functions();
