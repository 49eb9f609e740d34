#pragma once

#include "script/global_library.h"

#include <span>

// The entity library's first registration comes in parts, each with its rows in order.
// Rows 1 to 19: placement and facing.
std::span<const library_entry> entity_placement_entries();
// Rows 20 to 30: timed rotation and translation.
std::span<const library_entry> entity_motion_entries();
// Rows 31 to 53: regions, comparisons, flags, signals and damage.
std::span<const library_entry> entity_state_entries();
