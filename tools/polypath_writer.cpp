/*
 * Holds a navigation mesh as points and index triples, and writes it as chunk items or builds an
 * ai_polypath from it. Both text and binary output go through write(), so their records always
 * agree. The grid and floor makers wind triangles to face up and share corner points between
 * neighbours.
 */
#include "tools/polypath_writer.h"

#include "world/ai_polypath.h"

#include <map>
#include <tuple>

namespace
{
// The surface class of a floor: a normal with y above this.
constexpr float floor_normal_y = 0.634765625f;
} // namespace

void polypath_source::write(chunk_items& out) const
{
  // The number written is the index of the last point: 4 points give 3, and both 0 and 1 points
  // give 0. The triangle count below is the full number.
  if (with_counts)
    out.word("num_pts").whole(points.empty() ? 0 : static_cast<int>(points.size()) - 1);
  for (const vector3d& p : points)
    out.word("pt").vec(p);
  if (with_counts)
    out.word("num_tris").whole(static_cast<int>(triangles.size()));
  for (const auto& t : triangles)
    out.word("tri").whole(t[0]).whole(t[1]).whole(t[2]);
  out.word("chunkend");
}

std::string polypath_source::as_text() const
{
  chunk_items items;
  write(items);
  return items.as_text();
}

std::string polypath_source::as_binary() const
{
  chunk_items items;
  write(items);
  return items.as_binary();
}

polypath_source grid_polypath(int columns, int rows, const vector3d& corner, float size,
                              const std::function<bool(int, int)>& keep)
{
  polypath_source mesh;
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i)
      mesh.points.push_back(corner + vector3d{static_cast<float>(i) * size, 0.0f, static_cast<float>(j) * size});
  // A row has one more point than it has squares: with 2 columns, at(1, 1) is 4.
  const auto at = [columns](int i, int j) { return j * (columns + 1) + i; };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i)
      if (!keep || keep(i, j))
      {
        // Both triangles share the diagonal from (i, j) to (i + 1, j + 1), and this corner order
        // points their normals along +y.
        mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        mesh.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      }
  return mesh;
}

polypath_source l_polypath(int n, const vector3d& corner, float size)
{
  // An odd n leaves out the larger part: n = 5 gives half = 2, drops 3 x 3 squares and keeps 16.
  // Points of dropped squares stay in the list.
  const int half = n / 2;
  return grid_polypath(n, n, corner, size, [half](int i, int j) { return i < half || j < half; });
}

polypath_source floor_polypath(const std::vector<colmesh_triangle>& triangles)
{
  polypath_source mesh;
  std::map<std::tuple<float, float, float>, int> index;
  const auto point = [&](const vector3d& p) {
    // The next free index is offered; a corner already known keeps its old one. Only exactly equal
    // coordinates match.
    const auto [it, added] = index.emplace(std::make_tuple(p.x, p.y, p.z), static_cast<int>(mesh.points.size()));
    if (added)
      mesh.points.push_back(p);
    return it->second;
  };
  for (const colmesh_triangle& t : triangles)
  {
    const vector3d n = normalized(cross(t.b - t.a, t.c - t.a));
    // Corners are numbered only once a triangle passes, so rejected ones leave no stray points.
    if (n.y > floor_normal_y)
      mesh.triangles.push_back({point(t.a), point(t.b), point(t.c)});
  }
  return mesh;
}

void build_polypath(const polypath_source& source, ai_polypath& mesh, const std::string& name)
{
  std::vector<ai_polypath::triangle> tris;
  for (const auto& t : source.triangles)
    tris.push_back({t[0], t[1], t[2]});
  mesh.build(source.points, tris, stringx(name.c_str()));
}
