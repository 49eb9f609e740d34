#pragma once

#include "script/global_library.h"

#include <span>

// The hero script library: the functions through which level scripts drive the hero, its
// camera and its HUD. So far the HUD's: the status, compass and altimeter.
void register_tarnok_lib();
std::span<const library_entry> tarnok_library_entries();
