#pragma once

#include <vector>

class entity;
class entity_anim_tree;

// The calls the world makes into subsystems that fill them in as they arrive (AI, cues,
// animation trees, collisions, items, particles). An unset call does nothing.
struct world_hooks
{
  void (*style_poll)() = nullptr;
  void (*lip_sync_advance)(float dt) = nullptr;
  // Advances one tree; not_eligible keeps its time without applying it. True when the
  // tree is flagged to be killed once finished and now is.
  bool (*anim_tree_advance)(entity_anim_tree* tree, float dt, bool not_eligible) = nullptr;
  void (*ai_advance)(float dt) = nullptr;
  void (*cue_manager_advance)(float dt) = nullptr;
  void (*do_all_collisions)(float dt) = nullptr;
  void (*check_item_pickups)() = nullptr;
  void (*ai_update_locomotion)(float dt) = nullptr;
  void (*clean_up_particles)() = nullptr;
  // The owners of the active AI brains not ignored by triggers, in brain order.
  std::vector<entity*> (*trigger_characters)() = nullptr;
};

extern world_hooks g_world_hooks;
