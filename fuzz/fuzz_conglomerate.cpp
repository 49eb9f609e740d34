// Feeds arbitrary bytes to the conglomerate readers of a level on a temporary disc, as the
// file the first byte picks:
//   0  a conglomerate's ".ent" file, read by the entity maker, then copied from its
//      template and handed out, released and handed out again by a pool
//   1  the ".enx" file of a fixed conglomerate with a skeleton and a scanner member
//   2  a scene's "scanner" block handed to that conglomerate's scanner, which then sweeps
//      and looks for a hero for a few frames
// Every entity made is destroyed with the level's world afterwards.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "items/scanner.h"
#include "platform/gfx/vrx_mesh.h"
#include "tools/conglomerate_writer.h"
#include "tools/mesh_writer.h"
#include "tools/world_writer.h"
#include "visual/visual_rep.h"
#include "geometry/cg_mesh.h"
#include "level/entity_maker.h"
#include "level/level_services.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
entity* make(const char* file, const char* name)
{
  return g_entity_maker->create_entity_or_subclass(stringx(file), entity_id(name), po_identity_matrix, stringx(), 0,
                                                   nullptr);
}

// The scene block, then the sweep: the hero stands where a wide beam finds it.
void scan(const std::string& bytes)
{
  fuzz_disc::write_file("levels/body.enx", "");
  auto* body = dynamic_cast<conglomerate*>(make("levels\\body", "BODY"));
  auto* eye = body ? dynamic_cast<scanner*>(body->get_member_by_flavor(SCANNER)) : nullptr;
  if (!eye)
    return;
  fuzz_disc::write_file("levels/block.sin", bytes);
  chunk_file f;
  f.open(stringx("levels\\block.sin"), 1);
  body->parse_instance(stringx("scanner"), f);
  f.close();
  entity hero(entity_id("FUZZ_HERO"), EFLAG_VISIBLE);
  po spot;
  spot.set_position({0.0f, 0.0f, 5.0f});
  hero.set_rel_po(spot);
  g_world_ptr->set_hero(0, &hero);
  for (int i = 0; i < 4; ++i)
    eye->frame_advance(0.25f);
  g_world_ptr->set_hero(0, nullptr);
}

void run(unsigned choice, const std::string& bytes)
{
  if (choice % 3 == 2)
  {
    scan(bytes);
    return;
  }
  if (choice % 3 == 0)
  {
    fuzz_disc::write_file("levels/fuzz.ent", bytes);
    if (make("levels\\fuzz", "FUZZ"))
      make("levels\\fuzz", "COPY");
    entity* pooled = g_entity_maker->acquire_entity(stringx("levels\\pooled"), 0);
    fuzz_disc::write_file("levels/pooled.ent", bytes);
    pooled = g_entity_maker->acquire_entity(stringx("levels\\pooled"), 0);
    if (pooled)
    {
      g_entity_maker->release_entity(pooled);
      g_entity_maker->acquire_entity(stringx("levels\\pooled"), 0);
    }
    return;
  }
  fuzz_disc::write_file("levels/body.enx", bytes);
  make("levels\\body", "BODY");
}

// Made once for the whole run.
level_services* services = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.ENT]\nlevels\\\n[.ENX]\nlevels\\\n[.TERX]\nlevels\\\n[.TXTMESH]\nlevels\\\n");
  mesh_source skin = box_mesh_source("skel", 0.5f);
  skin.sections.clear();
  skin.sections.emplace_back();
  const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
  add_box(skin.sections.back(), lo, hi, 0xFFFFFFFF, false, 0);
  skin.bones.assign(2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  fuzz_disc::write_file("levels/skel.gcmesh", write_mesh_file({skin}));
  node_source hand{"hand"};
  hand.body = "bone 1 chunkend";
  node_source root{"root"};
  root.body = "bone 0 chunkend";
  node_source eye{"eye", "", false, {}, "scanner"};
  root.children = {hand, node_source{"hat"}, eye};
  fuzz_disc::write_file("levels/body.ent",
                        write_conglomerate_file("body", "char", "meshfile skel\ncollide capsule chunkend", {root}));
  fuzz_disc::write_file("levels/rooms.terx", two_room_terrain().items().as_text());
  fuzz_disc::write_file("levels/door.txtmesh", two_room_portal_mesh());
  services = new level_services;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  services->make_world().set_the_terrain(std::make_unique<terrain>(stringx("levels\\rooms.scn")));
  services->anim_ids.init();
  run(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  services->drop_world();
  services->registry.purge();
  services->anim_ids.purge();
  cg_mesh_bank.purge();
  vrxReleaseAllMeshes();
  purge_visual_reps();
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
