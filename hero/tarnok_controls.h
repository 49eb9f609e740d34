#pragma once

// The hero's game controls 184 to 263, four configurations of twenty (one per player; in
// each, offsets 10 to 17 are analogue, the others digital), and the menu controls 168 to 183.

// The first hero control and the size of each player's configuration.
constexpr int first_hero_control = 184;
constexpr int hero_controls_per_player = 20;

// The hero goal's button slots.
namespace tarnok_button { constexpr int web = 0, punch = 1, kick = 2, jump = 3, web_modifier = 4, look = 6; }

// The right stick's controls of each player's configuration: offsets 13 and 12.
extern const int player_r_lr_ctrl[4];
extern const int player_r_ud_ctrl[4];

// Registers 184 to 263 in ascending order, without axes.
void register_tarnok_controls();
// Configuration 0 on the primary pad; 190, 203 and the other configurations stay unmapped.
void map_tarnok_controls();
// Registers the menu controls 168 to 179, then 182, 183, 180, 181.
void register_menu_controls();
// Each menu control to its one axis of the primary pad, in the order they are registered.
void map_menu_controls();
// The menu controls' per-frame hook; it has nothing to do.
void update_menu_controls();
