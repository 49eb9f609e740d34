/*
 * Builds a graph of nodes joined by straight and spline edges from a chunk file, then answers
 * position queries on it: nearest node, random node, next patrol point. read_data passes the
 * values it reads to add_node, add_edge and add_spline, which turn away bad input and let join
 * link an edge to its two end nodes. The graph owns both kinds through unique_ptr, while nodes and
 * edges refer to one another by raw pointers that clear() ends. Edges name nodes by index, so
 * nodes must be added first. Queries ask the level through g_path_graph_hooks, and the
 * nearest-node query overwrites edge scores although it is const.
 */
#include "core/path_graph.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

path_graph_hooks g_path_graph_hooks;

namespace
{
// Kept between patrol queries so that its memory is reused. A query empties it at the start, not
// at the end, so between queries it may point at edges since deleted and must not be read. One
// buffer serves all graphs, so two patrol queries must not overlap.
std::vector<path_graph_edge*> patrol_edges_workspace;

// A binary file at its end leaves words empty; an empty word is a keyword only mid-file.
bool ends_graph(const stringx& word, chunk_file& file)
{
  // Without the end-of-file case, a file cut off before its chunkend would hand the reading loops
  // empty words for ever.
  return word == "chunkend" || (!word.length() && file.at_end());
}

bool is(const stringx& word, const char* lower, const char* upper) { return word == lower || word == upper; }

// One point of a spline line; false for a word of text that is no whole number. The text
// reader does not move past a number it cannot read, so such a word would be read again
// for every point the line's count promises.
bool read_point(chunk_file& file, int& index)
{
  if (file.get_mode() != 1)
  {
    serial_in(file, &index);
    return true;
  }
  const stringx word = next_word(file);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(word.c_str(), &end, 10);
  // Each test catches another failure: an empty word parses as 0 with nothing left over, "12x"
  // leaves end at the x, errno shows a number too big for long, and the int limits catch one that
  // fits a 64-bit long only. errno is zeroed beforehand because strtol does not reset it on
  // success.
  if (!word.length() || *end || errno || value < INT_MIN || value > INT_MAX)
    return false;
  index = static_cast<int>(value);
  return true;
}

// Projects p onto the line through a and b and clamps the result to the segment. With a = (0,0,0),
// b = (10,0,0) and p = (13,4,0), t is 1.3, clamped to 1, and the result is 9 + 16 = 25. When a
// equals b, t is 0 and the distance to a is given.
float distance2_to_segment(const vector3d& p, const vector3d& a, const vector3d& b)
{
  const vector3d ab = b - a;
  const float span2 = ab.length2();
  float t = span2 > 0.0f ? dot(p - a, ab) / span2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return (p - (a + t * ab)).length2();
}

// Route -1 is any route; routes outside -1 to 7 have no bit among the 16 flag bits.
bool on_route(const path_graph_edge& e, int route)
{
  // Tested before the route, so a switched-off edge is left out even when any route will do.
  if (e.flags & path_graph_edge::OFF)
    return false;
  if (route == -1)
    return true;
  // The range is checked before the shift, which a negative route would make undefined. Route 3
  // tests 0x0100 << 3 = 0x0800.
  return route >= 0 && route <= 7 && (e.flags & (0x0100u << route)) != 0;
}

region_node* region_of(const vector3d& p)
{
  return g_path_graph_hooks.find_region ? g_path_graph_hooks.find_region(p) : nullptr;
}

struct float_keyword
{
  const char* name;
  float camera_track_params::* field;
};

const float_keyword plain_floats[] = {
    {"attach_distance", &camera_track_params::attach_distance},
    {"y_distance", &camera_track_params::y_distance},
    {"xz_distance", &camera_track_params::xz_distance},
    {"focus_lock", &camera_track_params::focus_lock},
    {"speed_limit", &camera_track_params::speed_limit},
    {"search_distance", &camera_track_params::search_distance},
    {"orientation_laziness", &camera_track_params::orientation_laziness},
};

// The file gives plain distances and the record keeps their squares: a 3 read here is stored as 9.
const float_keyword squared_floats[] = {
    {"detach_max_distance", &camera_track_params::detach_max_distance_squared},
    {"detach_min_distance", &camera_track_params::detach_min_distance_squared},
};

struct switch_keyword
{
  const char* name;
  bool camera_track_params::* field;
};

const switch_keyword switches[] = {
    {"floating", &camera_track_params::floating},
    {"correct_collision", &camera_track_params::correct_collision},
    {"auto_correct", &camera_track_params::auto_correct},
    {"attach_auto_correct", &camera_track_params::attach_auto_correct},
};

// Reads the value of a camera-track keyword into the record; false for an unknown keyword.
bool read_track_value(chunk_file& file, const stringx& keyword, camera_track_params& track)
{
  if (is(keyword, "type", "TYPE"))
  {
    const stringx word = next_word(file);
    if (is(word, "sticky", "STICKY"))
      track.type = camera_track_params::STICKY;
    else if (is(word, "special", "SPECIAL"))
      track.type = camera_track_params::SPECIAL;
    // An unknown type word leaves the type as it was but still counts as handled, because the
    // value has been read.
    return true;
  }
  for (const float_keyword& k : plain_floats)
    if (keyword == k.name)
    {
      serial_in(file, &(track.*k.field));
      return true;
    }
  for (const float_keyword& k : squared_floats)
    if (keyword == k.name)
    {
      float value = 0.0f;
      serial_in(file, &value);
      track.*k.field = value * value;
      return true;
    }
  for (const switch_keyword& k : switches)
    if (keyword == k.name)
    {
      // Any word other than off switches the setting on.
      track.*k.field = !is(next_word(file), "off", "OFF");
      return true;
    }
  return false;
}
} // namespace

bool compare_path_graph_edge_ptr_by_weight(const path_graph_edge* x, const path_graph_edge* y)
{
  return x->cost() < y->cost();
}

bool compare_path_graph_edge_ptr_by_bias(const path_graph_edge* x, const path_graph_edge* y)
{
  // The key is score, not the bias field. get_nearest_node stores negated distances there, so the
  // nearest edge sorts to the front.
  return x->score > y->score;
}

void path_graph_system_construct() { patrol_edges_workspace.clear(); }

// Swapping with an empty vector gives the memory back, which clear() would keep.
void path_graph_system_destruct() { std::vector<path_graph_edge*>().swap(patrol_edges_workspace); }

void path_graph_edge::copy(const path_graph_edge& other)
{
  clear();
  a = other.a;
  b = other.b;
  flags = other.flags;
  length = other.length;
  weight = other.weight;
}

void path_graph_edge::clear()
{
  a = nullptr;
  b = nullptr;
  flags = 0;
  length = 0.0f;
  // A weight of 1 with no bias makes cost() equal to the length.
  weight = 1.0f;
  bias = 0.0f;
  score = 0.0f;
}

void path_graph_edge::render(color32 c, float width, float) const
{
  if (g_path_graph_hooks.render_beam && a && b)
    g_path_graph_hooks.render_beam(a->position, b->position, c, width);
}

void path_graph_spline::copy(const path_graph_spline& other)
{
  // Must come first: it calls the virtual clear(), which on a spline also empties the curve and
  // the node indices that are filled in below.
  path_graph_edge::copy(other);
  curve = other.curve;
  total_length = other.total_length;
  node_indices = other.node_indices;
  sections = other.sections;
}

void path_graph_spline::clear()
{
  curve.control_pts.clear();
  curve.samples.clear();
  node_indices.clear();
  curve.dirty = true;
  path_graph_edge::clear();
}

void path_graph_spline::render(color32 c, float, float capsule_radius) const
{
  // clear() drops the samples and marks the curve dirty, so they are rebuilt before the tube is
  // drawn from them.
  if (curve.dirty)
    curve.rebuild();
  if (g_path_graph_hooks.render_tube)
    g_path_graph_hooks.render_tube(curve.samples, 0.1f, 3, c);
  // Written as a negated comparison so that a NaN radius draws no capsules either.
  if (!(capsule_radius > 0.0f) || !g_path_graph_hooks.render_capsule)
    return;
  color32 faded = c;
  faded.a = 0x20;
  for (size_t k = 1; k < curve.control_pts.size(); ++k)
    g_path_graph_hooks.render_capsule(curve.control_pts[k - 1], curve.control_pts[k], capsule_radius, faded);
}

// Moves the caller's section index towards the distance, then turns the distance into a fraction
// of that section. With sections 0 to 4 and 4 to 10, distance 7 and index 0, the index steps to 1
// and t is (7 - 4) / 6 = 0.5. A jump across several sections needs repeated calls, and until the
// index catches up t lies outside 0 to 1. Without sections, out is left untouched.
void path_graph_spline::calculate_pos_on_spline(spline_pos_t& pos, vector3d& out) const
{
  if (sections.empty())
    return;
  const int last = static_cast<int>(sections.size()) - 1;
  int& i = pos.section;
  i = std::clamp(i, 0, last);
  if (pos.distance < sections[static_cast<size_t>(i)].start && i > 0)
    --i;
  if (pos.distance > sections[static_cast<size_t>(i)].end && i < last)
    ++i;
  const spline_section& s = sections[static_cast<size_t>(i)];
  // A section between two equal points is its start point.
  const float t = s.length > 0.0f ? (pos.distance - s.start) / s.length : 0.0f;
  curve.compute_spline_pos(i, t, out);
}

path_graph::~path_graph() { clear(); }

// Node and edge pointers handed out earlier dangle after this. The name is kept.
void path_graph::clear()
{
  edges.clear();
  nodes.clear();
  camera_track.reset();
}

// Replaces an existing record, so values already read into it are lost.
void path_graph::make_camera_path() { camera_track = std::make_unique<camera_track_params>(); }

void path_graph::read_data(chunk_file& file, stringx& label)
{
  name = label;
  name.to_upper();
  // The caller's label doubles as the loop variable, which is how it comes to hold the closing
  // word. If the file ends first, it is left empty.
  for (label = next_word(file); !ends_graph(label, file); label = next_word(file))
  {
    if (is(label, "camera_track:", "CAMERA_TRACK:"))
      read_camera_track(file);
    else if (is(label, "node", "NODE"))
    {
      vector3d position{0.0f, 0.0f, 0.0f};
      unsigned short flags = 0;
      serial_in(file, &position);
      serial_in(file, &flags);
      // Kept all the same, so that the nodes after it keep their numbers.
      if (!within_level_reach(position))
        error("%s: a node lies beyond any level's reach (%g, %g, %g)", reported_name(&file).c_str(),
              static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
      // Edges refer to nodes by the order in which they are added here. A repeated position adds
      // no node and uses up no number.
      add_node(position, flags, &file);
    }
    else if (is(label, "edge", "EDGE"))
    {
      // Starting at -1, an index that is not filled in fails the range check in get_node, so the
      // edge is reported rather than joined to node 0.
      int a = -1, b = -1;
      float weight = 1.0f;
      unsigned short flags = 0;
      serial_in(file, &a);
      serial_in(file, &b);
      serial_in(file, &weight);
      serial_in(file, &flags);
      add_edge(a, b, flags, weight, &file);
    }
    else if (is(label, "spline", "SPLINE"))
      read_spline_line(file);
    else
      error("Bad keyword '%s' in path '%s' section!", label.c_str(), name.c_str());
  }
}

void path_graph::read_camera_track(chunk_file& file)
{
  // Only camera paths have a record; elsewhere the block is read into a scratch one.
  camera_track_params scratch;
  if (!camera_track)
    error("%s: a camera_track: block belongs in a camera path only; it is read past", name.c_str());
  // The words of an unwanted block still have to be consumed. Left in the file, they would reach
  // read_data as bad keywords, and the block's own chunkend would end the graph early.
  camera_track_params& track = camera_track ? *camera_track : scratch;
  for (stringx keyword = next_word(file); !ends_graph(keyword, file); keyword = next_word(file))
    if (!read_track_value(file, keyword, track))
      warning("Bad keyword '%s' in camera_track '%s' section!", keyword.c_str(), name.c_str());
}

void path_graph::read_spline_line(chunk_file& file)
{
  int count = 0;
  float weight = 1.0f;
  unsigned short flags = 0;
  serial_in(file, &count);
  serial_in(file, &weight);
  serial_in(file, &flags);
  if (next_word(file) != "pts")
    error("Syntax error with spline edge, pts keyword is missing");
  // The list grows as it is read, so a count from the file never sizes anything.
  std::vector<int> indices;
  for (int k = 0; k < count && !file.at_end(); ++k)
  {
    int index = -1;
    if (!read_point(file, index))
    {
      error("%s: a spline edge lists a point that is no node number; it is skipped", reported_name(&file).c_str());
      return;
    }
    indices.push_back(index);
  }
  // The number of points read is compared, not the end of the file, since the last point may be
  // the last word of the file. A count of 0 or less passes this test and is turned away by
  // add_spline.
  if (static_cast<int>(indices.size()) < count)
  {
    error("%s: a spline edge lists %d of its %d points before the file ends; it is skipped",
          reported_name(&file).c_str(), static_cast<int>(indices.size()), count);
    return;
  }
  add_spline(count, indices.data(), flags, weight, &file);
}

stringx path_graph::reported_name(const chunk_file* from) const
{
  return from ? from->get_name() + ": " + name : name;
}

void path_graph::add_node(const vector3d& position, unsigned short flags, const chunk_file* from)
{
  if (get_node(position))
    return;
  region_node* region = region_of(position);
  // Only a warning: the node is added with a null region and can still be joined and found.
  if (!region)
    warning("%s: a node has been placed outside of the world (%g, %g, %g)", reported_name(from).c_str(),
            static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
  nodes.push_back(std::make_unique<path_graph_node>(position, region, flags));
}

void path_graph::add_edge(int a, int b, unsigned short flags, float weight, const chunk_file* from)
{
  path_graph_node* na = get_node(a);
  path_graph_node* nb = get_node(b);
  if (!na || !nb)
  {
    error("%s: an edge joins node %d to node %d, but the graph has %d nodes; it is skipped",
          reported_name(from).c_str(), a, b, get_num_nodes());
    return;
  }
  add_edge(na, nb, flags, weight);
}

// Both ends must be non-null, because join follows them; the index overload checks that. get_edge
// looks at splines too, so a straight edge between the two ends of an existing spline is not
// added.
void path_graph::add_edge(path_graph_node* a, path_graph_node* b, unsigned short flags, float weight)
{
  if (get_edge(a, b))
    return;
  auto e = std::make_unique<path_graph_edge>();
  join(*e, a, b, flags, weight);
  edges.push_back(std::move(e));
}

void path_graph::add_spline(int count, const int* indices, unsigned short flags, float weight,
                            const chunk_file* from)
{
  if (count < 2)
  {
    error("%s: a spline edge needs two points or more, not %d; it is skipped", reported_name(from).c_str(), count);
    return;
  }
  // All indices are checked before anything is created, so a bad one cannot leave a half-built
  // edge listed in a node.
  for (int k = 0; k < count; ++k)
    if (!get_node(indices[k]))
    {
      error("%s: a spline edge lists node %d, but the graph has %d nodes; it is skipped",
            reported_name(from).c_str(), indices[k], get_num_nodes());
      return;
    }
  path_graph_node* first = get_node(indices[0]);
  path_graph_node* last = get_node(indices[count - 1]);
  // A two-point spline is as good as a straight edge and counts as a duplicate. With three points
  // or more it may run beside an existing edge, as it takes a way of its own.
  if (count <= 2 && get_edge(first, last))
    return;

  auto s = std::make_unique<path_graph_spline>();
  s->clear();
  join(*s, first, last, flags, weight);
  s->node_indices.assign(indices, indices + count);
  spline& curve = s->curve;
  for (int k = 0; k < count; ++k)
    curve.control_pts.push_back(get_node(indices[k])->position);
  curve.samples_per_piece = count > 2 ? 10 : 2;
  curve.type = count > 2 ? spline::CATMULL_ROM : spline::STRAIGHT;
  curve.pieces = 1;
  curve.rebuild();

  // Sections measure the straight pieces between control points, not the curved samples. Points
  // (0,0,0), (3,4,0) and (3,4,12) give sections 0 to 5 and 5 to 17 and a total length of 17, while
  // join has set the edge's length, which cost() uses, to the direct 13.
  float running = 0.0f;
  for (size_t k = 1; k < curve.control_pts.size(); ++k)
  {
    const float length = (curve.control_pts[k] - curve.control_pts[k - 1]).length();
    s->sections.push_back({running, running + length, length});
    running += length;
  }
  s->total_length = running;
  edges.push_back(std::move(s));
}

void path_graph::join(path_graph_edge& e, path_graph_node* a, path_graph_node* b, unsigned short flags, float weight)
{
  e.a = a;
  e.b = b;
  e.direction = b->position - a->position;
  const float length2 = e.direction.length2();
  e.length = length2 > 0.0f ? std::sqrt(length2) : 0.0f;
  // An edge from a node to itself keeps a zero direction rather than dividing by its length.
  if (e.length > 0.0f)
    e.direction /= e.length;
  e.flags = flags;
  e.weight = weight;
  // The nodes keep the edge's address, so it must live on the heap: moving its unique_ptr into the
  // edge list, or growing that list, does not move the edge. An edge from a node to itself is
  // listed there twice.
  a->edges.push_back(&e);
  b->edges.push_back(&e);
}

path_graph_node* path_graph::get_node(int index) const
{
  return index >= 0 && index < get_num_nodes() ? nodes[static_cast<size_t>(index)].get() : nullptr;
}

path_graph_node* path_graph::get_node(const vector3d& position) const
{
  // The match is exact, with no tolerance, so nodes a hair apart stay separate.
  for (const auto& n : nodes)
    if (n->position.x == position.x && n->position.y == position.y && n->position.z == position.z)
      return n.get();
  return nullptr;
}

path_graph_edge* path_graph::get_edge(const path_graph_node* a, const path_graph_node* b) const
{
  if (!a || !b)
    return nullptr;
  for (const auto& e : edges)
    if (e->joins(a, b))
      return e.get();
  return nullptr;
}

// Two casts from the point's region: the level itself, then the entities.
bool path_graph::in_sight(const vector3d& point, region_node* from, const path_graph_node& n) const
{
  const auto hits = g_path_graph_hooks.segment_hits;
  // The second cast is made only if the first hits nothing. Without a hook, everything is in
  // sight.
  return !hits || (!hits(point, n.position, from, 1) && !hits(point, n.position, from, 0x2002));
}

// The edge pass tests sight whatever line_of_sight says; that flag governs only the node pass. The
// node pass also runs when no edge has a visible end, and gives null if sight is asked for and no
// node is visible.
path_graph_node* path_graph::get_nearest_node(const vector3d& point, bool by_edges, bool line_of_sight) const
{
  region_node* from = region_of(point);
  if (nodes.empty())
    return nullptr;
  if (by_edges && !edges.empty())
  {
    std::vector<path_graph_edge*> order;
    order.reserve(edges.size());
    for (const auto& e : edges)
    {
      // Ends at other heights than the point count as farther.
      float f = std::fabs(e->a->position.y - point.y) + std::fabs(e->b->position.y - point.y);
      if (f < 1.0f)
        f = 1.0f;
      // The height factor is at least 1, so level edges rank by plain squared distance instead of
      // all scoring 0. For a point at height 0, a level edge 5 away scores -25, while one 3
      // straight overhead scores -(6 * 9) = -54 and ranks behind it. Scores stored on the edges
      // before this call are lost.
      e->score = -(f * distance2_to_segment(point, e->a->position, e->b->position));
      order.push_back(e.get());
    }
    std::stable_sort(order.begin(), order.end(), compare_path_graph_edge_ptr_by_bias);
    for (const path_graph_edge* e : order)
    {
      const bool a_nearer = (point - e->a->position).length2() < (point - e->b->position).length2();
      path_graph_node* nearer = a_nearer ? e->a : e->b;
      path_graph_node* farther = a_nearer ? e->b : e->a;
      if (in_sight(point, from, *nearer))
        return nearer;
      if (in_sight(point, from, *farther))
        return farther;
    }
  }
  path_graph_node* best = nullptr;
  float best_distance2 = 0.0f;
  for (const auto& n : nodes)
  {
    const float d2 = (point - n->position).length2();
    // The sight test stands last so that casts are spent only on nodes that would beat the best so
    // far. Of equally near nodes the earlier one stays.
    if ((!best || d2 < best_distance2) && (!line_of_sight || in_sight(point, from, *n)))
    {
      best = n.get();
      best_distance2 = d2;
    }
  }
  return best;
}

path_graph_node* path_graph::get_random_node(const vector3d& point, bool line_of_sight, float min_distance,
                                             float max_distance) const
{
  region_node* from = region_of(point);
  std::vector<path_graph_node*> candidates;
  candidates.reserve(nodes.size());
  for (const auto& n : nodes)
    candidates.push_back(n.get());
  while (!candidates.empty())
  {
    const auto pick = static_cast<size_t>(tarnok::rand()) % candidates.size();
    path_graph_node* n = candidates[pick];
    // A drawn node leaves the list whether it qualifies or not, so no node is tried twice and the
    // loop ends after at most one draw for each node.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    const float d2 = (point - n->position).length2();
    // Bounds are squared to avoid a root: 2 and 5 accept squared distances from 4 to 25. The sight
    // casts come last, after the cheap tests.
    if ((min_distance < 0.0f || d2 >= min_distance * min_distance) &&
        (max_distance < 0.0f || d2 <= max_distance * max_distance) &&
        (!line_of_sight || in_sight(point, from, *n)))
      return n;
  }
  return nullptr;
}

// Both positions snap to their nearest nodes without a sight test. If they snap to the same node,
// the patroller has no known way back and every usable edge is open to it.
bool path_graph::get_next_patrol_point(const vector3d& previous, const vector3d& current, vector3d& out,
                                       int route) const
{
  return get_next_patrol_point(get_nearest_node(previous, false, false), get_nearest_node(current, false, false), out,
                               route);
}

bool path_graph::get_next_patrol_point(path_graph_node* previous, path_graph_node* current, vector3d& out,
                                       int route) const
{
  if (!current)
    return false;
  patrol_edges_workspace.clear();
  const path_graph_edge* way_back = nullptr;
  for (path_graph_edge* e : current->edges)
  {
    if (!on_route(*e, route))
      continue;
    const path_graph_node* other = e->other_end(current);
    if (!other)
      continue;
    // With a null previous node no edge counts as the way back. Two edges to the same neighbour
    // are both listed, which doubles the chance of going there.
    if (other != previous)
      patrol_edges_workspace.push_back(e);
    else if (previous)
      way_back = e;
  }
  if (!patrol_edges_workspace.empty())
  {
    const auto pick = static_cast<size_t>(tarnok::rand()) % patrol_edges_workspace.size();
    out = patrol_edges_workspace[pick]->other_end(current)->position;
    return true;
  }
  // At a dead end the patroller turns round.
  if (previous && way_back)
  {
    out = previous->position;
    return true;
  }
  // With nowhere to go, out is the current node's own position, so the result is false but out is
  // set. Only a null current node leaves out untouched.
  out = current->position;
  return false;
}

bool path_graph::get_nearest_patrol_point(const vector3d& point, vector3d& out, int route) const
{
  const path_graph_node* best = nullptr;
  float best_distance2 = 0.0f;
  for (const auto& e : edges)
  {
    if (!on_route(*e, route))
      continue;
    // Only the two ends of an edge are weighed, so nodes in the middle of a spline are not found
    // through it.
    for (const path_graph_node* end : {e->a, e->b})
    {
      const float d2 = (point - end->position).length2();
      if (!best || d2 <= best_distance2)
      {
        best = end;
        best_distance2 = d2;
      }
    }
  }
  // With no edge on the route, out keeps its old value.
  if (!best)
    return false;
  out = best->position;
  return true;
}
