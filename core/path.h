#pragma once

#include "core/region_graph.h"
#include "core/vector.h"

#include <vector>

class path_graph_node;

// A route over a path graph from its start node to its goal, walked way point by way point.
// The bias amount is what restore_path takes back off each edge along it.
class path
{
public:
  path() = default;
  virtual ~path() = default;

  // No way points; length, cost, bias amount and current index 0.
  void clear();
  // Steps past the current way point once the mover has crossed it, then gives the current
  // way point and its region; false (region null) when the path is finished or empty.
  bool get_next_way_point(const vector3d& position, const vector3d& last_position, float radius, vector3d* way_point,
                          region_node** region, bool flat);

  std::vector<path_graph_node*> way_points;
  // Straight lengths, and lengths times (weight + bias), summed over the route's edges.
  float length = 0.0f;
  float cost = 0.0f;
  float bias_amount = 0.0f;
  int current = 0;
};

// True when a mover that was at last_position a frame ago and is now at position has
// reached or passed the way point. Heights are ignored when flat, or when the way point
// is less than 1 above or below the mover.
bool crossed_point(vector3d way_point, const vector3d& position, const vector3d& last_position, float radius,
                   bool flat);
