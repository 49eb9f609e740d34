// Feeds arbitrary bytes to the navigation-mesh reader as a ".path" file of a temporary disc,
// as text and behind an "FBIN" tag, then asks the mesh for cells, straight walks, paths
// between some of its cells, steering along them and their lengths, and the cell tests.
#include "fuzz/fuzz_disc.h"
#include "world/ai_polypath.h"
#include "core/chunk_file.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
// Long paths are walked only so far: the visibility walks grow with the path's square.
constexpr std::size_t max_walked_waypoints = 64;

void steer(ai_path& path)
{
  vector3d at = path.start.position;
  vector3d out{0, 0, 0};
  for (int i = 0; i < 8 && path.get_way_point(at, at, out); ++i)
    at = out + (out - at) * 0.1f;
  if (path.waypoints.size() > max_walked_waypoints)
    return;
  path.length();
  path.length2();
  path.abs_length();
  path.abs_length2();
}

void query(ai_polypath& mesh)
{
  const vector3d points[] = {{0, 0, 0}, {0.5f, 3, 0.5f}, {-4, -1, 2}, {100, 50, -20}};
  for (const vector3d& p : points)
    mesh.closest_cell(p, nullptr, nullptr);
  const auto& cells = mesh.get_cells();
  if (cells.empty())
    return;
  ai_path path;
  const std::size_t picks[] = {0, cells.size() / 2, cells.size() - 1};
  for (std::size_t a : picks)
    for (std::size_t b : picks)
    {
      ai_polypath_cell* from = cells[a];
      ai_polypath_cell* to = cells[b];
      mesh.los_test(from, from->center, to, to->center);
      if (mesh.find_path(path, from, from->center, to, to->center, 0.25f))
        steer(path);
    }
  for (std::size_t a : picks)
  {
    ai_polypath_cell& c = *cells[a];
    vector3d p = points[a % 4];
    c.force_to_cell_collumn(p);
    mesh.snap_to_cell(&c, points[1]);
    c.collide_sphere(points[0], 1.0f, nullptr);
    c.intersect_segment(points[1], points[2], &p);
  }
  mesh.activate_cells_by_sphere(points[0], 2.0f, false);
}

void read(const char* name)
{
  ai_polypath mesh;
  chunk_file file;
  file.open(stringx(name));
  serial_in(file, &mesh);
  query(mesh);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::set_up("[.PATH]\n\\\n"), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("mesh.path", bytes);
  read("mesh.path");
  fuzz_disc::write_file("meshb.path", "FBIN" + bytes);
  read("meshb.path");
  file_manager::instance->clear_level_context();
  return 0;
}
