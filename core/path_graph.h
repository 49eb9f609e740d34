#pragma once

#include "core/path.h"
#include "core/region_graph.h"
#include "core/spline.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <memory>
#include <vector>

class chunk_file;
class path_graph_edge;

// What path graphs ask of the level and of the drawing code, both above the core; the
// world fills them in. Unset, no point has a region, nothing is in the way of a line of
// sight and nothing is drawn.
struct path_graph_hooks
{
  region_node* (*find_region)(const vector3d& p) = nullptr;
  // True when the segment, cast from the region, hits something of the classes the flags select.
  bool (*segment_hits)(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags) = nullptr;
  void (*render_beam)(const vector3d& a, const vector3d& b, color32 c, float width) = nullptr;
  void (*render_capsule)(const vector3d& a, const vector3d& b, float radius, color32 c) = nullptr;
  void (*render_tube)(const std::vector<vector3d>& points, float radius, int sides, color32 c) = nullptr;
};

extern path_graph_hooks g_path_graph_hooks;

// A node of a graph, at a fixed position; made only by path_graph::add_node.
class path_graph_node
{
public:
  // Marks of the search, cleared on every node when a search starts; the other bits are
  // the designer's, matched against a search's mask.
  static constexpr unsigned short VISITED = 0x0001;
  static constexpr unsigned short SORTED_BY_COST = 0x0002;
  static constexpr unsigned short SORTED_TO_DESTINATION = 0x0004;

  path_graph_node(const vector3d& p, region_node* r, unsigned short f) : position(p), region(r), flags(f) {}
  virtual ~path_graph_node() = default;
  path_graph_node(const path_graph_node&) = delete;
  path_graph_node& operator=(const path_graph_node&) = delete;

  vector3d position;
  // Null for a node outside the world.
  region_node* region;
  unsigned short flags;
  // The edges that touch the node, in the order they were added until a search sorts them.
  std::vector<path_graph_edge*> edges;
};

// A straight, undirected edge between two nodes of its graph.
class path_graph_edge
{
public:
  // Switches the edge off for patrols; bits 8 to 15 are the patrol routes 0 to 7.
  static constexpr unsigned short OFF = 0x0001;

  path_graph_edge() = default;
  virtual ~path_graph_edge() = default;
  path_graph_edge(const path_graph_edge&) = delete;
  path_graph_edge& operator=(const path_graph_edge&) = delete;

  // Clears, then takes the ends, flags, length and weight.
  virtual void copy(const path_graph_edge& other);
  virtual void clear();
  virtual bool is_spline() const { return false; }
  // A debug beam of the given width; the second float is not used.
  virtual void render(color32 c, float width, float unused) const;

  float cost() const { return length * (weight + bias); }
  // The end that is not n.
  path_graph_node* other_end(const path_graph_node* n) const { return a != n ? a : b; }
  bool joins(const path_graph_node* n1, const path_graph_node* n2) const
  {
    return (a == n1 && b == n2) || (a == n2 && b == n1);
  }

  path_graph_node* a = nullptr;
  path_graph_node* b = nullptr;
  unsigned short flags = 0;
  float length = 0.0f;
  float weight = 1.0f;
  float bias = 0.0f;
  // Scratch sort key of the nearest-node query and the search.
  float score = 0.0f;
  // Unit vector from a to b.
  vector3d direction{0.0f, 0.0f, 0.0f};
};

// An edge along a curve through several nodes. Its straight part joins the first and the
// last node; only those two list it.
class path_graph_spline : public path_graph_edge
{
public:
  // One straight piece between consecutive control points, measured from the first point.
  struct spline_section
  {
    float start;
    float end;
    float length;
  };

  // A position along the edge, kept by its user.
  struct spline_pos_t
  {
    float distance = 0.0f;
    int section = 0;
    // How far the position misses what its user looks for.
    float error = 0.0f;
  };

  path_graph_spline() = default;

  using path_graph_edge::copy;
  void copy(const path_graph_spline& other);
  void clear() override;
  bool is_spline() const override { return true; }
  // The curve as a thin debug tube; with a capsule radius above 0 also a capsule around
  // each straight piece. The first float is not used.
  void render(color32 c, float unused, float capsule_radius) const override;

  // The curve's point at the position's distance; the section index moves at most one step.
  void calculate_pos_on_spline(spline_pos_t& pos, vector3d& out) const;

  spline curve;
  float total_length = 0.0f;
  std::vector<int> node_indices;
  std::vector<spline_section> sections;
};

// The camera-track record of a camera path; its meaning belongs to the hero's camera.
struct camera_track_params
{
  enum track_type : int
  {
    DEFAULT = 0,
    STICKY = 1,
    SPECIAL = 2
  };

  float attach_distance = 2.0f;
  float detach_max_distance_squared = 4.0f;
  float detach_min_distance_squared = 2.0f;
  float y_distance = -1.0f;
  float xz_distance = 4.0f;
  float focus_lock = 0.0f;
  float speed_limit = 0.7f;
  float search_distance = 1.0f;
  int type = DEFAULT;
  float orientation_laziness = 5.0f;
  bool floating = true;
  bool correct_collision = true;
  bool auto_correct = true;
  bool attach_auto_correct = false;
};

// A named graph of nodes joined by straight and spline edges, read from a scene's "paths:"
// or "camera_paths:" section. Built once while the scene loads; afterwards only searches
// change it (node marks, edge order, scores, biases and the work path).
class path_graph
{
public:
  // Edges a search may try before it settles for the best route found so far.
  static constexpr int search_edge_budget = 100000;

  path_graph() = default;
  virtual ~path_graph();
  path_graph(const path_graph&) = delete;
  path_graph& operator=(const path_graph&) = delete;

  // Deletes every edge, node and the camera-track record.
  void clear();
  // Gives the graph a camera-track record with its defaults; done before read_data.
  void make_camera_path();
  // Reads one graph named by label; label then holds the "chunkend" that closed it.
  void read_data(chunk_file& file, stringx& label);

  // A node at a position taken already, and an edge joining two joined nodes, add nothing.
  // The reports name the graph, after the file it is read from when one is given.
  void add_node(const vector3d& position, unsigned short flags, const chunk_file* from = nullptr);
  // Indices outside the node list are reported and add nothing.
  void add_edge(int a, int b, unsigned short flags, float weight, const chunk_file* from = nullptr);
  void add_edge(path_graph_node* a, path_graph_node* b, unsigned short flags, float weight);
  // A curve through the indexed nodes; fewer than two points, or a bad index, is reported
  // and adds nothing.
  void add_spline(int count, const int* indices, unsigned short flags, float weight,
                  const chunk_file* from = nullptr);

  const stringx& get_name() const { return name; }
  camera_track_params* get_camera_track() const { return camera_track.get(); }
  int get_num_nodes() const { return static_cast<int>(nodes.size()); }
  int get_num_edges() const { return static_cast<int>(edges.size()); }
  // Null outside the node list.
  path_graph_node* get_node(int index) const;
  // The first node exactly at the position, or null.
  path_graph_node* get_node(const vector3d& position) const;
  // The caller keeps the index in range.
  path_graph_edge* get_edge(int index) const { return edges[static_cast<size_t>(index)].get(); }
  // The first edge joining the two nodes in either order; null when none, or a node is null.
  path_graph_edge* get_edge(const path_graph_node* a, const path_graph_node* b) const;

  // By edges: the nearer end of the nearest edge in sight, heights weighing as distance;
  // then (or otherwise) the nearest node, in sight when asked.
  path_graph_node* get_nearest_node(const vector3d& point, bool by_edges, bool line_of_sight) const;
  // A node drawn at random within the distances (a negative bound is no bound), in sight
  // when asked; null when none qualifies.
  path_graph_node* get_random_node(const vector3d& point, bool line_of_sight, float min_distance,
                                   float max_distance) const;

  // The next patrol point from the current node along the route (-1 any; outside -1 to 7
  // none), not back to the previous node unless it is the only way on.
  bool get_next_patrol_point(const vector3d& previous, const vector3d& current, vector3d& out, int route) const;
  bool get_next_patrol_point(path_graph_node* previous, path_graph_node* current, vector3d& out, int route) const;
  // The nearest end of an edge on the route; of equal distances the later end.
  bool get_nearest_patrol_point(const vector3d& point, vector3d& out, int route) const;

  // Routes between the nodes nearest to two points, or with a mask not 0, to the nearest
  // node whose flags share a bit with it. With a result path, the cheapest route goes
  // there; without one, the first route found stays in the work path.
  bool find_path(const vector3d& from, const vector3d& to, path* result, unsigned short mask);
  bool find_path(path_graph_node* start, path_graph_node* destination, path* result, unsigned short mask);
  // Takes the path's bias amount back off the bias of each edge along it.
  void restore_path(const path* p);
  const path& get_work_path() const { return work_path; }
  // Edges the last search tried; at search_edge_budget it stopped early.
  int get_search_edges_tried() const { return search_edges_tried; }

  const std::vector<std::unique_ptr<path_graph_node>>& get_nodes() const { return nodes; }
  const std::vector<std::unique_ptr<path_graph_edge>>& get_edges() const { return edges; }

private:
  // The graph's name for a report, after the file's name when there is one.
  stringx reported_name(const chunk_file* from) const;
  void read_camera_track(chunk_file& file);
  void read_spline_line(chunk_file& file);
  // Sets an edge's straight part and lists it with both ends.
  void join(path_graph_edge& e, path_graph_node* a, path_graph_node* b, unsigned short flags, float weight);
  bool in_sight(const vector3d& point, region_node* from, const path_graph_node& n) const;
  bool find_path_recurse(path_graph_node* node, path_graph_node* destination, path& work, path* best,
                         unsigned short mask, float length_limit, bool found);
  void order_edges(path_graph_node& node, path_graph_node* destination);

  stringx name;
  std::vector<std::unique_ptr<path_graph_node>> nodes;
  std::vector<std::unique_ptr<path_graph_edge>> edges;
  std::unique_ptr<camera_track_params> camera_track;
  path work_path;
  int search_edges_tried = 0;
};

// The edge orders of the nearest-node query and the search: ascending cost, and
// descending score. Sorts keep equal edges in the order they had.
bool compare_path_graph_edge_ptr_by_weight(const path_graph_edge* x, const path_graph_edge* y);
bool compare_path_graph_edge_ptr_by_bias(const path_graph_edge* x, const path_graph_edge* y);

// The patrol query's workspace lives from the first to the second of these; the world
// calls them when it is made and destroyed.
void path_graph_system_construct();
void path_graph_system_destruct();
