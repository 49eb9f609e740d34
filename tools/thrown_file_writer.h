#pragma once

#include <string>

// Writers of the thrown item's "thrown_item_effects:" and "motion_trail:" sections.

// "thrown_item_effects:", the body given, "chunkend".
std::string write_thrown_item_effects_section(const std::string& body);
// "motion_trail:", the body given, "chunkend".
std::string write_motion_trail_section(const std::string& body);
// A "thrown_item_effects:" section using every keyword of every sub-section once: its four
// effects of the kind `effect` (an entity file name) with the script "fx", the mirv item of
// the file `mirv` and the radio detonator of the file `detonator` (either left out when
// empty), the visual entity `visual` (left out when empty). A timed, sticky, guided rocket.
std::string full_thrown_item_effects_section(const std::string& effect, const std::string& mirv,
                                             const std::string& detonator, const std::string& visual);
// A "motion_trail:" section of every keyword.
std::string full_motion_trail_section();
