#pragma once

class entity;

// The items' calls into the hero's goal, filled in by hero/ while a game runs: what a hero
// takes of web fluid and power-ups. Unset, no hero takes any of them.
struct item_hero_hooks
{
  // Adds the amount to the hero's web fluid (the goal keeps it in bounds); false when the
  // entity has no hero goal or its fluid is full already.
  bool (*add_web_fluid)(entity& hero, float amount) = nullptr;
  // Starts the nuke-web or the strength power-up for its whole duration; false when the
  // entity has no hero goal.
  bool (*start_nuke_web)(entity& hero) = nullptr;
  bool (*start_strength)(entity& hero) = nullptr;
};

extern item_hero_hooks g_item_hero_hooks;

// What the items ask of the game while one runs; unset, the answer is no.
struct item_game_hooks
{
  // Whether the player plays a villain (either grimbo mode).
  bool (*grimbo_mode)() = nullptr;
};

extern item_game_hooks g_item_game_hooks;
