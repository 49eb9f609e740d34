#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <vector>

// Walks of the terrain's region graph through its portals.

// The regions a sphere touches from start, each once, in depth-first order over each
// region's portals; closed portals stop the walk when respect_closed is set. Each region
// is also added to extra, when given, unless it holds it already. A null start or out
// does nothing.
void build_region_list_radius(std::vector<region_node*>* out, region_node* start, const vector3d& centre,
                              float radius, bool respect_closed, std::vector<region_node*>* extra);
