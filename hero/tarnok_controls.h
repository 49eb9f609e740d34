#pragma once

// The hero goal's button slots.
namespace tarnok_button { constexpr int web = 0, punch = 1, kick = 2, jump = 3, web_modifier = 4, look = 6; }

// The hero's game controls: the menu controls 168 to 183 (digital) and the hero controls 184
// to 263, four blocks of 20, one per player: in each, offsets 10 to 17 are analogue, the
// others digital.
void register_tarnok_controls();
// The first block on the first controller, as the hero's default layout puts it; the other
// blocks, offsets 6 and 19 and the menu controls stay without a device.
void map_tarnok_controls();

// The hero goal's button slots.
namespace tarnok_button { constexpr int web = 0, punch = 1, kick = 2, jump = 3, web_modifier = 4, look = 6; }
