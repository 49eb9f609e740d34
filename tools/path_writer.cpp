/*
 * Describes path graphs as plain lists and sends them either to chunk items for a scene file or
 * straight into a path_graph. The chain, ring and grid makers fill the same lists, so their
 * results can be edited before either use. Edges and splines refer to nodes by place in the node
 * list, so nodes go first and inserting one in the middle shifts the later numbers.
 */
#include "tools/path_writer.h"

#include "core/path_graph.h"

#include <cmath>

void path_graph_source::write(chunk_items& out) const
{
  out.word(name);
  for (const path_node_source& n : nodes)
    out.word("node").vec(n.position).whole(n.flags);
  for (const path_edge_source& e : edges)
    out.word("edge").whole(e.a).whole(e.b).real(e.weight).whole(e.flags);
  for (const path_spline_source& s : splines)
  {
    // The point count goes ahead of the weight, the flags and the indices: a spline over nodes 0,
    // 4 and 7 starts with 3 and ends with "pts 0 4 7".
    out.word("spline").whole(static_cast<int>(s.points.size())).real(s.weight).whole(s.flags).word("pts");
    for (int p : s.points)
      out.whole(p);
  }
  if (!camera_track.empty())
  {
    out.word("camera_track:");
    for (const camera_track_line& line : camera_track)
    {
      out.word(line.keyword);
      if (line.word.empty())
        out.real(line.value);
      else
        out.word(line.word);
    }
    out.word("chunkend");
  }
  out.word("chunkend");
}

path_graph_source chain_graph(const std::string& name, int count, const vector3d& start, const vector3d& step)
{
  path_graph_source g{name, {}, {}, {}, {}};
  // Each position is worked out from the start, so rounding does not add up along the chain. Four
  // nodes get edges 0-1, 1-2 and 2-3; a count of 1 gets none.
  for (int i = 0; i < count; ++i)
    g.nodes.push_back({start + static_cast<float>(i) * step});
  for (int i = 1; i < count; ++i)
    g.edges.push_back({i - 1, i});
  return g;
}

path_graph_source ring_graph(const std::string& name, int count, const vector3d& centre, float radius, int chord_step)
{
  path_graph_source g{name, {}, {}, {}, {}};
  for (int i = 0; i < count; ++i)
  {
    const double angle = 2.0 * 3.14159265358979323846 * i / count;
    g.nodes.push_back({centre + vector3d(radius * static_cast<float>(std::cos(angle)), 0.0f,
                                         radius * static_cast<float>(std::sin(angle)))});
  }
  // The remainder closes the ring by joining the last node to node 0.
  for (int i = 0; i < count; ++i)
    g.edges.push_back({i, (i + 1) % count});
  // With 8 nodes and a chord step of 3, node 0 joins 3 and node 6 joins 1.
  if (chord_step > 1)
    for (int i = 0; i < count; ++i)
      g.edges.push_back({i, (i + chord_step) % count});
  return g;
}

path_graph_source grid_graph(const std::string& name, int columns, int rows, const vector3d& corner, float spacing)
{
  path_graph_source g{name, {}, {}, {}, {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      g.nodes.push_back({corner + vector3d(spacing * static_cast<float>(c), 0.0f, spacing * static_cast<float>(r))});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
    {
      // Nodes are numbered along x first. Joining only to the next column and the next row makes
      // each edge once: 3 columns by 2 rows give 7 edges, among them 1-2 and 1-4.
      const int i = r * columns + c;
      if (c + 1 < columns)
        g.edges.push_back({i, i + 1});
      if (r + 1 < rows)
        g.edges.push_back({i, i + columns});
    }
  return g;
}

// Flags are cut to 16 bits here, though write() puts out the whole int. The graph's name and
// camera track are not passed on.
void build_path_graph(const path_graph_source& source, path_graph& g)
{
  for (const path_node_source& n : source.nodes)
    g.add_node(n.position, static_cast<unsigned short>(n.flags));
  for (const path_edge_source& e : source.edges)
    g.add_edge(e.a, e.b, static_cast<unsigned short>(e.flags), e.weight);
  for (const path_spline_source& s : source.splines)
    g.add_spline(static_cast<int>(s.points.size()), s.points.data(), static_cast<unsigned short>(s.flags), s.weight);
}

void path_sections::write(chunk_items& out) const
{
  if (!paths.empty() || !assignments.empty())
  {
    out.word("paths:");
    for (const path_graph_source& g : paths)
      g.write(out);
    // The assignments sit inside "paths:", after the graphs they name, so they open that section
    // even when there are no graphs.
    if (!assignments.empty())
    {
      out.word("assign:");
      for (const auto& [entity, graph] : assignments)
        out.word(entity).word(graph);
      out.word("chunkend");
    }
    out.word("chunkend");
  }
  if (!camera_paths.empty())
  {
    out.word("camera_paths:");
    for (const path_graph_source& g : camera_paths)
      g.write(out);
    out.word("chunkend");
  }
}
