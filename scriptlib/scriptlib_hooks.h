#pragma once

class entity;
class pstring;
struct vector3d;

// The calls the object script libraries make into the game and the AI, which fill them in.
// An unset call answers as though there were no game or no AI.
struct scriptlib_hooks
{
  // The game: the loaded level is a menu level; unset, none is.
  bool (*menu_level)() = nullptr;
  // The game: a controller is present and play is not paused, so the script controllers
  // may signal; unset, they never do.
  bool (*controllers_may_signal)() = nullptr;
  // The entity's AI: its locomotion gives up its navigation cell after a scripted move.
  void (*invalidate_path_cell)(entity* e) = nullptr;
  // Through the entity's AI, a random point near the centre, each axis offset by up to the
  // radius times that component of the scale; false when the entity has no AI.
  bool (*find_point_nearby)(entity* e, const vector3d& centre, float radius, const vector3d& scale,
                            vector3d* out) = nullptr;
  // The entity's AI: its force-simple-shadow flag; nothing without an AI.
  void (*set_force_simple_shadow)(entity* e, bool on) = nullptr;
  // The game's music track: played at once, or after the playing one has faded out; stopped
  // with a queued one forgotten; whether its sound exists, and whether it plays right now.
  void (*play_music)(const pstring& track) = nullptr;
  void (*stop_music)() = nullptr;
  bool (*is_music_playing)() = nullptr;
  bool (*is_music_playing_now)() = nullptr;
  // The items: an item's effects applied to its owner ("use()"), and the hit a gun's next
  // shot goes to; unset, nothing happens.
  void (*use_item)(entity* item) = nullptr;
  void (*set_gun_target)(entity* gun, entity* hit, const vector3d& point, const vector3d& normal) = nullptr;
  // The game's default speaker mode in the scripts' numbering (0 mono, 1 stereo, 2); unset, 1.
  int (*default_speaker_mode)() = nullptr;
};

extern scriptlib_hooks g_scriptlib_hooks;
