/*
 * Finds routes through a graph of nodes and follows them one way point at a time. A search goes
 * depth first over edges ordered by promise, keeps its current route in the graph's shared
 * work_path and copies each cheaper complete route into the caller's path. The node flags and
 * work_path belong to the graph, so two searches on one graph must not overlap. A follower then
 * calls get_next_way_point as it moves, and restore_path takes a route's bias off its edges again.
 */
#include "core/path.h"

#include "core/error.h"
#include "core/path_graph.h"

#include <algorithm>
#include <cmath>

void path::clear()
{
  way_points.clear();
  length = 0.0f;
  cost = 0.0f;
  bias_amount = 0.0f;
  current = 0;
}

bool path::get_next_way_point(const vector3d& position, const vector3d& last_position, float radius,
                              vector3d* way_point, region_node** region, bool flat)
{
  *region = nullptr;
  const int count = static_cast<int>(way_points.size());
  if (current >= count)
    return false;
  // At most one way point is passed per call, so a fast mover that crosses several needs as many
  // calls to catch up.
  if (crossed_point(way_points[static_cast<size_t>(current)]->position, position, last_position, radius, flat))
    ++current;
  if (current >= count)
    return false;
  const path_graph_node* n = way_points[static_cast<size_t>(current)];
  *way_point = n->position;
  *region = n->region;
  return true;
}

bool crossed_point(vector3d way_point, const vector3d& position, const vector3d& last_position, float radius,
                   bool flat)
{
  vector3d p = position;
  vector3d last = last_position;
  // Less than 1 unit of height difference is ignored, and flat ignores any height. All three
  // points are flattened together, so the distances below are measured in the same plane.
  if (flat || std::fabs(way_point.y - p.y) < 1.0f)
  {
    way_point.y = 0.0f;
    p.y = 0.0f;
    last.y = 0.0f;
  }
  if ((way_point - p).length2() <= radius * radius)
    return true;
  // With the way point 10 from the last position and a radius of 2, beyond is 8: a move of 13
  // straight through ends 3 away, outside the radius, yet counts as crossed. Zero or less means
  // the last position was already within the radius.
  const float beyond = (way_point - last).length() - radius;
  if (beyond <= 0.0f)
    return true;
  // Overshot: it travelled at least as far as the way point lay beyond the radius.
  return (p - last).length2() >= beyond * beyond;
}

bool path_graph::find_path(const vector3d& from, const vector3d& to, path* result, unsigned short mask)
{
  // With a mask there is no fixed destination: the goal is a node whose flags share a bit with it.
  path_graph_node* destination = mask == 0 ? get_nearest_node(to, true, true) : nullptr;
  path_graph_node* start = get_nearest_node(from, true, true);
  return find_path(start, destination, result, mask);
}

bool path_graph::find_path(path_graph_node* start, path_graph_node* destination, path* result, unsigned short mask)
{
  // Returns before the result is cleared, so a path passed in keeps its old route here, whereas a
  // search that runs and finds nothing leaves it empty.
  if (!start || (!destination && mask == 0))
    return false;
  if (result)
    result->clear();
  // A search without a result path returns from the goal without unwinding, which leaves VISITED
  // set along its route. The sort marks go too, since an order made for one destination is wrong
  // for another.
  constexpr unsigned short marks =
      path_graph_node::VISITED | path_graph_node::SORTED_BY_COST | path_graph_node::SORTED_TO_DESTINATION;
  for (const auto& n : nodes)
    n->flags &= static_cast<unsigned short>(~marks);
  work_path.clear();
  // A node is on the route at most once, so this room is enough and the list does not reallocate
  // during the search.
  work_path.way_points.reserve(nodes.size());
  search_edges_tried = 0;
  const bool found = find_path_recurse(start, destination, work_path, result, mask, -1.0f, false);
  if (search_edges_tried >= search_edge_budget)
    warning("%s: path search stopped after trying %d edges; the best route found by then is used", name.c_str(),
            search_edges_tried);
  return found;
}

void path_graph::order_edges(path_graph_node& node, path_graph_node* destination)
{
  std::vector<path_graph_edge*>& list = node.edges;
  if (destination)
  {
    if (node.flags & path_graph_node::SORTED_TO_DESTINATION)
      return;
    vector3d toward = destination->position - node.position;
    toward.normalize();
    for (path_graph_edge* e : list)
    {
      const bool from_a = e->a == &node;
      // An edge's direction is turned round when leaving from its b end, so the score compares the
      // way out of this node with the way to the destination. Both ends share the score, so it is
      // filled in just before each sort.
      e->score = (from_a ? e->b : e->a) == destination ? 1000.0f : dot(toward, from_a ? e->direction : -e->direction);
    }
    node.flags = static_cast<unsigned short>((node.flags & ~path_graph_node::SORTED_BY_COST) |
                                             path_graph_node::SORTED_TO_DESTINATION);
    if (list.size() > 1)
      std::stable_sort(list.begin(), list.end(), compare_path_graph_edge_ptr_by_bias);
    return;
  }
  if (node.flags & path_graph_node::SORTED_BY_COST)
    return;
  node.flags = static_cast<unsigned short>((node.flags & ~path_graph_node::SORTED_TO_DESTINATION) |
                                           path_graph_node::SORTED_BY_COST);
  if (list.size() > 1)
    std::stable_sort(list.begin(), list.end(), compare_path_graph_edge_ptr_by_weight);
}

bool path_graph::find_path_recurse(path_graph_node* node, path_graph_node* destination, path& work, path* best,
                                   unsigned short mask, float length_limit, bool found)
{
  work.way_points.push_back(node);
  node->flags |= path_graph_node::VISITED;
  const bool goal = destination ? node == destination : (node->flags & mask) != 0;
  if (goal)
  {
    // Without a result path the route stays in the work path, goal included.
    if (!best)
      return true;
    // Only a strictly cheaper route replaces the best one, so the first found wins a tie. When
    // start and destination are the same node, the route is that single node at cost 0.
    if (best->way_points.empty() || work.cost < best->cost)
    {
      best->way_points = work.way_points;
      best->length = work.length;
      best->cost = work.cost;
      best->bias_amount = 0.0f;
      best->current = 0;
    }
    found = true;
  }
  else
  {
    order_edges(*node, destination);
    // Indexed: deeper steps sort only other nodes' lists, never this one's.
    for (size_t k = 0; k < node->edges.size(); ++k)
    {
      // The count covers the whole search, so once it is spent the callers' loops stop as well.
      if (search_edges_tried >= search_edge_budget)
        break;
      ++search_edges_tried;
      path_graph_edge* e = node->edges[k];
      // A negative limit means none, and reaching the limit is already too long: 40 plus an edge
      // of 10 fails a limit of 50.
      if (length_limit >= 0.0f && work.length + e->length >= length_limit)
        continue;
      if (best && !best->way_points.empty() && work.cost + e->cost() >= best->cost)
        continue;
      path_graph_node* next = e->a != node ? e->a : e->b;
      if (!next || (next->flags & path_graph_node::VISITED))
        continue;
      work.cost += e->cost();
      work.length += e->length;
      found = find_path_recurse(next, destination, work, best, mask, length_limit, found);
      // Leaves at once, without undoing the totals, so work still holds the complete route with
      // its length and cost.
      if (found && !best)
        return true;
      // Takes the edge off again, so that the next one is tried from this node's own totals.
      work.cost -= e->cost();
      work.length -= e->length;
    }
  }
  work.way_points.pop_back();
  node->flags &= static_cast<unsigned short>(~path_graph_node::VISITED);
  return found;
}

void path_graph::restore_path(const path* p)
{
  if (!p)
    return;
  // Works on pairs of neighbours: four way points give three edges. The path keeps its
  // bias_amount, so a second call would subtract it again; a route fresh from a search carries 0
  // and changes nothing.
  for (size_t k = 1; k < p->way_points.size(); ++k)
  {
    const path_graph_node* a = p->way_points[k - 1];
    const path_graph_node* b = p->way_points[k];
    if (!a || !b)
      continue;
    if (path_graph_edge* e = get_edge(a, b))
      e->bias -= p->bias_amount;
  }
}
