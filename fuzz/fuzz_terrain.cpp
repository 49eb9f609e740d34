// Feeds arbitrary bytes to the terrain reader as a level's ".terx" file of a temporary
// disc (as text, and behind an "FBIN" tag for the binary reader), then as the portal
// mesh file of a small valid terrain, and runs the terrain queries over the result.
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "world/terrain.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::filesystem::path disc_root;

const char valid_terrain[] =
    "regions region \"a\" meshfile \"a.gcmesh\" chunkend region \"b\" meshfile \"b.gcmesh\" chunkend\n"
    "portals portal \"a\" \"b\" mesh \"gap\"\n"
    "bsp_node 2 bsp_sect 2 bsp_tree\n"
    "0 0 0 1 0 0 left right\n"
    "-5 0 0 1 0 0 sector \"a\" null null\n"
    "5 0 0 -1 0 0 sector \"b\" null null\n"
    "chunkend\n";

void write_file(const char* name, const std::string& bytes)
{
  std::ofstream out(disc_root / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void set_up()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  disc_root = pattern;
  console::dvd::set_root(disc_root);
  std::filesystem::create_directory(disc_root / "lv");
  write_file("GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file("tk_paths.txt", "[.TERX]\n\\\n[.TXTMESH]\n\\\n");
  os_developer_options::instance = new os_developer_options();
  (new file_manager())->set_search_paths("tk_paths.txt");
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
  write_file("lv/one.terx", bytes);
  load("lv\\one.scn");
  write_file("lv/two.terx", "FBIN" + bytes);
  load("lv\\two.scn");
  write_file("lv/three.terx", valid_terrain);
  write_file("lv/threeP.txtmesh", bytes);
  load("lv\\three.scn");
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
