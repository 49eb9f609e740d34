#pragma once

#include "core/vector.h"

#include <functional>
#include <vector>

class ai_interface;
class chunk_file;
class entity;
class path_graph;
struct damage_info;

// What the floors below the AI ask of the brains it makes (ai/ai_interface.h, an entity's
// ai_ifc()). The AI fills these in as it makes its first brain, and the entity maker, which
// reads brains from entity files, before that (install_brain_hooks, ai/ai_hooks.h). A call
// that takes a brain is made only while one exists, so it is set; those that do not say what
// their callers do when they are unset.
struct brain_hooks
{
  // An "ai:" section of the entity's file read into its brain, which is made first (marked as
  // read from the file) when it has none. Unset, the section is refused with a report.
  void (*read_section)(entity& e, chunk_file& f) = nullptr;
  // The brain of `to` becomes a copy of `from`'s, made when it has none and marked as read.
  void (*copy)(entity& to, const entity& from) = nullptr;

  // Disabling nests: a brain acts again once its pops have caught up with its pushes. All of
  // them means every brain, the cosmetic ones (heroes aside) only when asked; unset, there is
  // no brain to disable.
  void (*push_disable)(ai_interface* brain) = nullptr;
  void (*pop_disable)(ai_interface* brain) = nullptr;
  void (*push_disable_all)(bool include_cosmetic) = nullptr;
  void (*pop_disable_all)(bool include_cosmetic) = nullptr;
  bool (*disabled)(const ai_interface* brain) = nullptr;

  bool (*is_enemy)(const ai_interface* brain, const ai_interface* other) = nullptr;
  void (*receive_hit)(ai_interface* brain, const damage_info& hit) = nullptr;
  void (*set_target_priority)(ai_interface* brain, float priority) = nullptr;
  bool (*has_locomotion)(const ai_interface* brain) = nullptr;
  // A hero's brain that hit an enemy: now and then it taunts (one random draw a hit).
  void (*taunt)(ai_interface* hero) = nullptr;
  // The line, unless the brain is speaking already.
  void (*say)(ai_interface* brain, const char* line, float priority) = nullptr;
  entity* (*entity_of)(const ai_interface* brain) = nullptr;
  // The brain a vehicle's brain carries, or the one a rider's brain rides.
  ai_interface* (*vehicle_slave)(const ai_interface* brain) = nullptr;
  // A rider gets off its vehicle and on again, which resets both riding idles.
  void (*remount)(ai_interface* brain) = nullptr;
  bool (*holds_token)(const ai_interface* brain) = nullptr;
  bool (*simple_shadow)(const ai_interface* brain) = nullptr;

  // The world's steps: every brain goes (their entities first let them go), the brains'
  // thinking is spread over the frames, their locomotions forget the level's path mesh.
  // Unset, there is no brain.
  void (*destroy_all)() = nullptr;
  void (*stagger_all)() = nullptr;
  void (*forget_path_mesh)() = nullptr;
  void (*set_path_graph)(ai_interface* brain, path_graph* graph) = nullptr;
  // The hero's brain: the player's team, every other team its enemy.
  void (*make_hero)(ai_interface* brain) = nullptr;
  // A brain whose entity the level start leaves to the regions to wake.
  bool (*waits_for_region)(const ai_interface* brain) = nullptr;
  // The collision pass: a brain that collides as the hero does, and one whose entity (shown
  // or not) is tested against entities when it is put back out of the terrain.
  bool (*super_collisions)(const ai_interface* brain) = nullptr;
  bool (*moves_against_entities)(const ai_interface* brain, bool shown) = nullptr;
  // The cameras': the entities of every brain in creation order (empty unset), a brain's eye
  // node, current threat and locomotion state (-1 without), and whether it aims at a threat.
  std::vector<entity*> (*entities)() = nullptr;
  entity* (*eye_node)(ai_interface* brain) = nullptr;
  entity* (*current_threat)(const ai_interface* brain) = nullptr;
  int (*locomotion_state)(const ai_interface* brain) = nullptr;
  bool (*aims_at_threat)(const ai_interface* brain) = nullptr;

  // A scanner a brain carries: whether the brain acts and detects by other means, where the
  // beam looks from and at (in the body's frame), and the enemy in the beam with the highest
  // team score, whom the brain's allies hear of; in_beam tests an entity against the beam.
  bool (*active)(const ai_interface* brain) = nullptr;
  bool (*detector)(const ai_interface* brain) = nullptr;
  void (*scanner_offsets)(ai_interface* brain, vector3d& look_at, vector3d& offset) = nullptr;
  entity* (*scan_for_enemies)(ai_interface* brain, const std::function<bool(entity&)>& in_beam) = nullptr;
};

extern brain_hooks g_brain_hooks;
