#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <functional>
#include <vector>

class entity;
class terrain;

// Walks of the terrain's region graph through its portals. Each lists a region once, in
// the depth-first order it is reached over each region's portals, and also adds it to
// extra, when given, unless extra holds it already. A null start does nothing.

// The regions the segment from `from` along `delta` passes through from start; closed
// portals stop it.
void build_region_list(std::vector<region_node*>* out, region_node* start, const vector3d& from,
                       const vector3d& delta, std::vector<region_node*>* extra);
// The regions a sphere touches from start; closed portals stop the walk when
// respect_closed is set. A null out does nothing.
void build_region_list_radius(std::vector<region_node*>* out, region_node* start, const vector3d& centre,
                              float radius, bool respect_closed, std::vector<region_node*>* extra);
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
