#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

// The region node of the world's sector holding a; when a lies outside the world the two
// points are exchanged, and the caller sees them exchanged, and the other is tried. Null
// when neither lies inside.
region_node* get_region_node(vector3d& a, vector3d& b);
