#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <vector>

class entity;
class stringx;

// What the cameras ask of the running level. The world fills these in while it exists;
// without them a line meets nothing, every sphere is inside and there is no hero.
struct camera_world_hooks
{
  // The segment against the level and the entities the flags name, from a start region.
  bool (*find_intersection)(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags,
                            vector3d& hit, vector3d& normal) = nullptr;
  // Whether the sphere lies wholly in free space; nearest is the nearest surface point otherwise.
  bool (*in_world)(const vector3d& centre, float radius, const vector3d& move, region_node* region, vector3d& nearest,
                   bool test_camera_entities) = nullptr;
  // The segment against the terrain alone.
  bool (*terrain_intersection)(const vector3d& from, const vector3d& to, vector3d& hit, vector3d& normal) = nullptr;
  // The world's hero.
  entity* (*hero)() = nullptr;
  // The entities of every AI brain, in creation order.
  std::vector<entity*> (*ai_entities)() = nullptr;
  // The eye node of the AI's sight sense, and its current threat; null without.
  entity* (*ai_eye_node)(entity* ai) = nullptr;
  entity* (*ai_threat)(entity* ai) = nullptr;
  vector3d (*eye_position)(const entity* e) = nullptr;
  vector3d (*chest_position)(const entity* e) = nullptr;
  // A line on the game's message board for that many seconds.
  void (*post_message)(const stringx& text, float seconds) = nullptr;
};

extern camera_world_hooks g_camera_world_hooks;

// The line query flags the cameras use: the terrain and the entities that collide with cameras.
inline constexpr unsigned int camera_query_flags = 17;

bool camera_find_intersection(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags,
                              vector3d& hit, vector3d& normal);
bool camera_in_world(const vector3d& centre, float radius, const vector3d& move, region_node* region,
                     vector3d& nearest, bool test_camera_entities);
bool camera_terrain_intersection(const vector3d& from, const vector3d& to, vector3d& hit, vector3d& normal);
entity* camera_world_hero();
