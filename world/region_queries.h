#pragma once

#include "core/region_graph.h"
#include "core/vector.h"
#include "geometry/region_walks.h"

#include <functional>
#include <vector>

class entity;
class terrain;

// True while the camera is outside the level's regions, where sight cannot be checked.
extern bool g_camera_out_of_world;

// Whether nothing but the target (which may be null) blocks the segment, testing the
// terrain and the beamable entities from the first hero's region; without a hero only
// the terrain.
bool visibility_check(const vector3d& from, const vector3d& to, entity* target);

// Calls visit once for each visible entity within radius of centre, in the regions a sphere
// reaches from centre's sector over open portals. Each region's list is copied first, for a
// visit may add an entity to the region being walked.
void for_each_visible_entity_within(const terrain* t, const vector3d& centre, float radius,
                                    const std::function<void(entity&)>& visit);
