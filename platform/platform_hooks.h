#pragma once

// The calls the console layer's services make into the game above them; the game fills
// them in when it is made. An unset call answers as if there were no game.
struct platform_hooks
{
  // Whether a level is loaded and playing.
  bool (*level_loaded)() = nullptr;
  // Asks the main loop to end after its pass.
  void (*request_quit)() = nullptr;
  // Whether the player plays the villain, whose streams have a folder of their own.
  bool (*plays_villain)() = nullptr;
  // The demo playing or recording takes a control's value over or records it; `delta`
  // says whether it is the control's change. Unset, the value stays as read.
  void (*demo_control)(int control, float* value, bool delta) = nullptr;
  // The level the crash report names; unset or null, it names none. Runs in a fault's context.
  const char* (*crash_level)() = nullptr;
  // Whether the level's first hero exists and is dead; unset, there is no hero.
  bool (*hero_dead)() = nullptr;
  // The scripted camera's rumble signals, by preset (0 stop, 1 low, 2 medium, 3 high):
  // whether the level has that camera, whether a preset's signal is raised, and lowering it.
  // Unset, there is no such camera.
  bool (*scene_camera_present)() = nullptr;
  bool (*scene_rumble_raised)(int preset) = nullptr;
  void (*clear_scene_rumble)(int preset) = nullptr;
};

extern platform_hooks g_platform_hooks;
