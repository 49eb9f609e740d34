#pragma once

#include "core/vector.h"

class collision_capsule;
class entity;

// Tests against an entity's collision shape at its place. A mesh is tested in the entity's
// frame, its box first; other shapes and entities without one within the reach: the
// largest of the shape's radius, the entity's and min_radius. hit and normal are written
// on a hit only.
bool collide_segment_entity(const vector3d& a, const vector3d& b, const entity* e, vector3d* hit, vector3d* normal,
                            float min_radius, bool accurate);
// Only meshes answer; the last argument is not used.
bool collide_sphere_entity(const vector3d& c, float r, const entity* e, vector3d* hit, vector3d* normal,
                           float min_radius, bool);

// The entity's collision capsule; null when its geometry is none or of another kind.
const collision_capsule* capsule_of(const entity* e);

// Puts the entities' answers in the geometry's hooks (geometry/geometry_hooks.h); every
// entity made calls it, and only the first fills them.
void fill_geometry_hooks();
