#pragma once

// A temporary disc for the benchmarks' levels and scripts, and the start-up state their
// levels need.

#include "ai/ai_interface.h"
#include "console/debug_output.h"
#include "console/dvd.h"
#include "core/developer_options.h"
#include "core/file_manager.h"
#include "tools/world_writer.h"
#include "entity/entity.h"
#include "level/level_services.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

// A fresh folder under the system's temporary folder, made the disc's root.
inline std::filesystem::path make_bench_disc()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnok-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    std::abort();
  const std::filesystem::path root = pattern;
  console::dvd::set_root(root);
  return root;
}

// Writes `bytes` to `path`, making its folders, and mounts the disc again, which lists its
// files when it is mounted.
inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  console::dvd::rescan();
}

// What start-up makes for a level, installed while it lives: the developer options and file
// manager of the disc at the disc root (its "GAME.INI" and "tk_paths.txt" written first),
// the registries and managers, and an empty world with no hooks.
struct bench_engine : level_services
{
  bench_engine()
  {
    options = std::make_unique<os_developer_options>();
    os_developer_options::instance = options.get();
    files = std::make_unique<file_manager>();
    files->set_root_dir("");
    files->set_search_paths("tk_paths.txt");
    make_world();
  }
  ~bench_engine()
  {
    drop_world();
    files.reset();
    os_developer_options::instance = nullptr;
  }
  bench_engine(const bench_engine&) = delete;
  bench_engine& operator=(const bench_engine&) = delete;

  // Loads the scene with the loader's reports held back (bench levels lack companion files,
  // some their hero).
  void load_quietly(const char* scene, const char* hero)
  {
    console::debug_output::set_enabled(false);
    world->load_scene(stringx(scene), stringx(hero));
    console::debug_output::set_enabled(true);
  }

  std::unique_ptr<os_developer_options> options;
  std::unique_ptr<file_manager> files;
};

// The files of the brains' floor level "bench" on the disc at root: "GAME.INI", the search
// paths, the open floor's terrain and scene, and the bare drop shadow and hit effects the
// first brain loads.
inline void write_brain_floor_level(const std::filesystem::path& root)
{
  write_file(root / "GAME.INI", "[flags]\nRUN_FROM_STASHES = 0\n");
  write_file(root / "tk_paths.txt", "[.TERX]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n");
  write_file(root / "bench.terx", floor_terrain().items().as_text());
  write_file(root / "bench.scn", "bench\nbench.terx\nno_script\n");
  write_file(root / "bench.sin", "");
  for (const char* name : {"dropshadow", "tkgothitreacta", "tkgothitreactb"})
    write_file(root / (name[0] == 'd' ? "items/entities" : "fx") / (std::string(name) + ".ent"),
               "NEWENT\nnode bare\nentity\nchunkend\n");
}

// A character of the world facing the way given, with an active brain on one of two teams:
// evil with the good side as its enemies, or the other way round.
inline ai_interface* add_team_brain(world_dynamics_system& world, const vector3d& at, const vector3d& facing,
                                    bool evil)
{
  auto* e = new entity(entity_id::make_unique_id(), EFLAG_VISIBLE);
  e->set_rel_po(po(facing, {0.0f, 1.0f, 0.0f}, at));
  e->dirty_family(false);
  world.add_to_entities(e);
  e->compute_sector(*world.get_the_terrain(), false);
  ai_interface* ai = e->create_ai_ifc();
  ai->set_flag(ai_interface::flag_active, true);
  ai->team = evil ? 0x1000000u : 0x100u;
  ai->enemy_mask = evil ? 0xFF00u : 0xFF000000u;
  return ai;
}
