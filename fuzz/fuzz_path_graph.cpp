// Feeds arbitrary bytes to the path-graph reader as a chunk file of a temporary disc, as
// text and behind an "FBIN" tag, reading graph after graph (every other one a camera
// path), then runs the queries, searches and spline positions over each graph read.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"

#include <cstdint>
#include <string>

namespace
{
void set_up()
{
  fuzz_disc::set_up("[.DAT]\n\\\n");
  path_graph_system_construct();
}

void walk_splines(const path_graph& g)
{
  for (const auto& e : g.get_edges())
  {
    if (!e->is_spline())
      continue;
    const auto& s = static_cast<const path_graph_spline&>(*e);
    path_graph_spline::spline_pos_t pos;
    vector3d out{0, 0, 0};
    for (float d = -1.0f; d < s.total_length + 2.0f && d < 64.0f; d += 0.5f)
    {
      pos.distance = d;
      s.calculate_pos_on_spline(pos, out);
    }
    s.curve.calc_point_at_percent(0.5f);
    s.render(color32(255, 255, 255, 255), 1.0f, 1.0f);
  }
}

void query(path_graph& g)
{
  const vector3d points[] = {{0, 0, 0}, {-2, 1, 3}, {5, -1, 2}, {100, 50, -20}};
  vector3d out{0, 0, 0};
  int route = -2;
  for (const vector3d& a : points)
  {
    g.get_nearest_node(a, true, true);
    g.get_nearest_node(a, false, false);
    g.get_random_node(a, true, 1.0f, 5.0f);
    g.get_random_node(a, false, -1.0f, -1.0f);
    g.get_nearest_patrol_point(a, out, route);
    g.get_next_patrol_point(a, points[1], out, route++);
  }
  path result;
  g.find_path(points[0], points[2], &result, 0);
  g.restore_path(&result);
  g.find_path(points[1], points[3], nullptr, 0);
  g.find_path(points[3], points[0], &result, 0x00f0);
  vector3d way{0, 0, 0};
  region_node* region = nullptr;
  result.get_next_way_point(points[0], points[1], 0.5f, &way, &region, false);
  walk_splines(g);
}

void read_all(const char* name, int flags)
{
  chunk_file file;
  file.open(stringx(name), flags);
  for (int i = 0; i < 64 && !file.at_end(); ++i)
  {
    stringx label;
    serial_in(file, &label);
    path_graph g;
    if (i % 2)
      g.make_camera_path();
    g.read_data(file, label);
    query(g);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("graph.dat", bytes);
  read_all("graph.dat", 1);
  fuzz_disc::write_file("graphb.dat", "FBIN" + bytes);
  read_all("graphb.dat", 1);
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
