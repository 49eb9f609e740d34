// Feeds arbitrary bytes to the terrain reader as a level's ".terx" file of a temporary
// disc (as text, and behind an "FBIN" tag for the binary reader), then as the portal
// mesh file of a small valid terrain, and runs the terrain queries over the result.
#include "fuzz/fuzz_disc.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "geometry/terrain.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
const char valid_terrain[] =
    "regions region \"a\" meshfile \"a.gcmesh\" chunkend region \"b\" meshfile \"b.gcmesh\" chunkend\n"
    "portals portal \"a\" \"b\" mesh \"gap\"\n"
    "bsp_node 2 bsp_sect 2 bsp_tree\n"
    "0 0 0 1 0 0 left right\n"
    "-5 0 0 1 0 0 sector \"a\" null null\n"
    "5 0 0 -1 0 0 sector \"b\" null null\n"
    "chunkend\n";

void set_up()
{
  fuzz_disc::set_up("[.TERX]\n\\\n[.TXTMESH]\n\\\n");
  std::filesystem::create_directory(fuzz_disc::root / "lv");
}

void query(terrain& t)
{
  const vector3d points[] = {{0, 0, 0}, {-2, 1, 0}, {2, 1, 0}, {1, -3, 2}, {100, 50, -20}};
  vector3d hit, normal{0, 0, 0};
  for (const vector3d& a : points)
  {
    t.find_sector(a);
    t.in_world(a, 1.5f, {0, -1, 0}, normal, hit);
    t.get_elevation(a, normal, nullptr, nullptr, nullptr);
    vector3d dir{0, 1, 0};
    t.get_elevation_adv(a, dir, nullptr, nullptr);
    for (const vector3d& b : points)
      t.find_intersection(a, b, hit, normal);
  }
}

void load(const char* level)
{
  terrain t{stringx(level)};
  query(t);
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("lv/one.terx", bytes);
  load("lv\\one.scn");
  fuzz_disc::write_file("lv/two.terx", "FBIN" + bytes);
  load("lv\\two.scn");
  fuzz_disc::write_file("lv/three.terx", valid_terrain);
  fuzz_disc::write_file("lv/threeP.txtmesh", bytes);
  load("lv\\three.scn");
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
