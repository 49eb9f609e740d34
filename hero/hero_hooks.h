#pragma once

#include "hero/hero_icons.h"

class ai_goal;
class ai_interface;
class ai_locomotion_tarnok;
class glider_widget;
class pstring;

// The hero's calls into the game that holds him: its settings and its unlockables. The game
// fills them in at start-up; unset, no setting is known and no row is on.
struct hero_hooks
{
  // A game setting by name; false, with the value untouched, for a name the game lacks.
  bool (*get_setting)(const pstring& name, float& value) = nullptr;
  // Whether a row of the unlockables table is on.
  bool (*cheat_state)(int row) = nullptr;
  // The web fluid a loaded save carries for the hero; -1 for none.
  int (*saved_webbing)() = nullptr;
  // Hands a bitmap name to the HUD as the hero's head (stealth false) or stealth head.
  void (*load_head_icon)(const char* name, bool stealth) = nullptr;
  // Makes the glider HUD for the locomotion under the game's HUD, and destroys it; unset,
  // no glider HUD is made.
  glider_widget* (*make_glider_widget)(ai_locomotion_tarnok* owner) = nullptr;
  void (*delete_glider_widget)(glider_widget* w) = nullptr;
  // Makes the hero goal's lock-marker rings and zip reticle; unset, the goal shows none.
  hero_icon_maker make_icon = nullptr;
  // A new goal of the type name for the playable villain's drones ("RAZORBAT_COMBAT",
  // "RAZORBAT_REPAIR"), which the caller then owns; unset or unknown, null.
  ai_goal* (*make_villain_goal)(const char* type_name, ai_interface* drone) = nullptr;
};

extern hero_hooks g_hero_hooks;

// The setting's value, or the fallback when it is not known.
float hero_setting(const char* name, float fallback);
bool hero_cheat_on(int row);
// The saved fluid, or -1 when the game keeps none.
int hero_saved_webbing();
