#pragma once

#include <string>

// Writers of the gun's "gun_effects:" section and the turret's "turret_info:" section.

// "gun_effects:", the body given, "chunkend".
std::string write_gun_effects_section(const std::string& body);
// A "gun_effects:" section using every keyword of every sub-section once, its effects all of
// the kind `effect` (an entity file name), its scripts "gunfx": a six-shot clip of three
// pellets, a red sight and green blaster bolts.
std::string full_gun_effects_section(const std::string& effect);
// "turret_info:" with its "damage:" sub-section of the words given (keyword value ...).
std::string write_turret_info_section(const std::string& damage_words);
