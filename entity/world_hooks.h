#pragma once

#include <vector>

class entity;
class mat_fac;

// The calls the world makes into subsystems that fill them in as they arrive (AI, cues,
// cameras, items, particles, the style score). An unset call does nothing.
struct world_hooks
{
  // The style score: reset at every scene load, polled at the start of every frame.
  void (*style_init)() = nullptr;
  void (*style_poll)() = nullptr;
  // A move joins the style chain with its points.
  void (*style_add_move)(unsigned int move, int amount) = nullptr;
  // The view camera of a player, or null; unset, distant animations are not culled.
  entity* (*current_view_camera)(int player) = nullptr;
  void (*ai_advance)(float dt) = nullptr;
  void (*cue_manager_advance)(float dt) = nullptr;
  // The level's cue manager: made as the world parses a scene (when there is none yet),
  // deleted with the world.
  void (*cue_manager_create)() = nullptr;
  void (*cue_manager_destroy)() = nullptr;
  void (*check_item_pickups)() = nullptr;
  void (*ai_update_locomotion)(float dt) = nullptr;
  void (*clean_up_particles)() = nullptr;
  // The owners of the active AI brains, in brain order.
  std::vector<entity*> (*trigger_characters)() = nullptr;
  // Whether the entity's brain is marked as ignored by triggers; unset, none is.
  bool (*ignores_triggers)(const entity* e) = nullptr;
  // The game's switch of the scripted camera; unset, the world switches its own.
  void (*enable_jorby_cam)(bool on, bool sync, float priority, float return_time) = nullptr;
  // A scene animation started: the game clears its intro mark unless the level is complete.
  void (*scene_anim_started)() = nullptr;
  // A script says the intro scene animation has started: the game clears its intro mark.
  void (*intro_scene_started)() = nullptr;
  // A step of a level's load: the game draws its load meter.
  void (*render_load_meter)() = nullptr;
  // The application skips rendering for that many frames (a scene animation handed back).
  void (*skip_frames)(int count) = nullptr;
  // The player cameras take the scripted camera's place (a scene's camera handed back).
  void (*camera_handed_back)(const entity& jorby) = nullptr;
  // The interface scene's material, which trails draw with; unset, they draw with none.
  mat_fac* (*interface_material)() = nullptr;
  // Whether the matrix-mode cheat is on; unset, it is off.
  bool (*matrix_mode_cheat_enabled)() = nullptr;
  // Once per render, after the entities are queued: the hero's look-around and lock icons.
  void (*place_hero_icons)() = nullptr;
};

extern world_hooks g_world_hooks;
