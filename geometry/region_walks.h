#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <vector>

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
