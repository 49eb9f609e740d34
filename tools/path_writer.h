#pragma once

#include "core/vector.h"
#include "tools/world_writer.h"

class path_graph;

#include <string>
#include <utility>
#include <vector>

// Writers of the path-graph sections of scene files ("paths:" and "camera_paths:"): graphs
// of nodes, straight edges, spline edges and camera-track settings, and grids, rings and
// chains of any size to start them from.

struct path_node_source
{
  vector3d position;
  int flags = 0;
};

struct path_edge_source
{
  int a;
  int b;
  float weight = 1.0f;
  int flags = 0;
};

struct path_spline_source
{
  std::vector<int> points;
  float weight = 1.0f;
  int flags = 0;
};

// One line of a "camera_track:" block: a keyword with a word, or with a number when the word is empty.
struct camera_track_line
{
  std::string keyword;
  std::string word;
  float value = 0.0f;
};

struct path_graph_source
{
  std::string name;
  std::vector<path_node_source> nodes;
  std::vector<path_edge_source> edges;
  std::vector<path_spline_source> splines;
  // Written as a "camera_track:" block when not empty.
  std::vector<camera_track_line> camera_track;

  // Appends the graph: its name, its node, edge and spline lines, the camera-track block
  // and its "chunkend".
  void write(chunk_items& out) const;
};

// count nodes from start, each a step further on, edges joining neighbours.
path_graph_source chain_graph(const std::string& name, int count, const vector3d& start, const vector3d& step);
// count nodes round a circle in the xz plane, edges joining neighbours; with a chord step
// above 1, each node is also joined to the one that many places further round.
path_graph_source ring_graph(const std::string& name, int count, const vector3d& centre, float radius,
                             int chord_step = 0);
// columns x rows nodes spacing apart in the xz plane from the corner, edges joining the
// neighbours along x and along z.
path_graph_source grid_graph(const std::string& name, int columns, int rows, const vector3d& corner, float spacing);

// Adds the source's nodes, edges and splines to the graph through its own calls, as
// reading the written graph would, for benchmarks and tests that need no disc.
void build_path_graph(const path_graph_source& source, path_graph& g);

struct path_sections
{
  std::vector<path_graph_source> paths;
  // Entity and path names of an "assign:" block at the end of "paths:".
  std::vector<std::pair<std::string, std::string>> assignments;
  std::vector<path_graph_source> camera_paths;

  // Appends "paths:" and "camera_paths:", each only when it has something to hold.
  void write(chunk_items& out) const;
};
