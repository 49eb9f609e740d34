#pragma once

#include "script/global_library.h"

// Pause, cheats and villain modes, level progress, the bonus total, texture preloading,
// grenades and the hero's disable count.
std::span<const global_function_entry> global_progress_functions();
