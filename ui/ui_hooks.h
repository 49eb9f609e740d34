#pragma once

class widget;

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
};

extern ui_hooks g_ui_hooks;
