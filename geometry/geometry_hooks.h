#pragma once

#include "core/vector.h"

class entity;

// What the level's geometry asks of the entities its shapes belong to and its regions hold.
// The entity floor fills these in as the first entity is made, so they are set whenever a
// shape has an owner or a region lists an entity.
struct geometry_hooks
{
  // The owner's radius, position and velocity, for what a shape does not keep itself.
  float (*radius)(const entity& e) = nullptr;
  const vector3d& (*position)(const entity& e) = nullptr;
  vector3d (*velocity)(const entity& e) = nullptr;
  // The lowest and highest x of the entity's bounding box; false for an entity without one.
  bool (*box_x_extent)(const entity& e, float& lo, float& hi) = nullptr;
  // The ground probes' tests of a region's entities: the segment against the entity's shape,
  // faces tested on both sides (hit and normal written on a hit); whether the entity is a
  // walkable collider whose bounding box holds the point's x and z; and whether the probe
  // along a direction tests the entity (an active collider that is no capsule).
  bool (*segment_hits)(const vector3d& a, const vector3d& b, const entity& e, vector3d& hit, vector3d& normal) =
      nullptr;
  bool (*walkable_box_under)(const entity& e, const vector3d& p) = nullptr;
  bool (*probed_solid)(const entity& e) = nullptr;
  // A mesh's estimate of its owner's body: the volume (none is reported, naming the owner's
  // file), the mass the density gives it, and the radius.
  void (*take_body_estimate)(entity& e, float volume, float density, float radius) = nullptr;
};

extern geometry_hooks g_geometry_hooks;
