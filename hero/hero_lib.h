#pragma once

#include "script/global_library.h"

#include <span>

// The hero script library: the 91 functions through which level scripts query and drive the
// hero, his chase camera and his HUD (status, compass and altimeter).
void register_tarnok_lib();
std::span<const library_entry> tarnok_library_entries();
