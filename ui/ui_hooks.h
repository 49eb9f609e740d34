#pragma once

#include "core/pstring.h"

class interface_widget;
class widget;

// The position and size of an interface element in pixels of the 640 x 480 layout.
struct hud_placement
{
  float pos_x = 0.0f;
  float pos_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// What the interface reaches of the game, which sets these when it is made. An unset call
// answers as if there were no game.
struct ui_hooks
{
  // Whether the game is paused, which hides the widgets so marked.
  bool (*game_paused)() = nullptr;
  // The parent of the widgets scripts create; null between levels.
  widget* (*script_widget_holder)() = nullptr;
  // Whether the game or the HUD keeps a pointer to the widget, which must then stay.
  bool (*keeps_widget)(const widget* w) = nullptr;
  // Seconds of the level's own clock, which times the subtitles.
  float (*level_time)() = nullptr;
  // The game's last frame time in seconds, which spins the logo.
  float (*frame_time)() = nullptr;
  // The element of that name in the level's placement table; zeros without one.
  hud_placement (*placement)(const pstring& name) = nullptr;
  // Whether the HUD shows the style score: the game's option is on and no demo plays.
  bool (*shows_score)() = nullptr;
  // Freezes the heroes as the game does, unless it froze them already in this level.
  void (*freeze_heroes)() = nullptr;
  // The level's HUD; null between levels.
  interface_widget* (*hud)() = nullptr;
  // The style score, and the localisation key of a style move's name (null for none).
  int (*style_score)() = nullptr;
  const char* (*style_move_name)(unsigned int move) = nullptr;
  // Whether the player plays the villain (either of the game's grimbo modes).
  bool (*grimbo_mode)() = nullptr;
};

extern ui_hooks g_ui_hooks;
