// Feeds arbitrary bytes to the scene reader of a level on a temporary disc: an even first
// byte makes the rest the level's ".scn" file (with a fixed ".sin"), an odd one the ".sin"
// companion of a fixed ".scn". The level has a one-room terrain, entity files for a crate,
// a start marker, the hero, a beam (old format, with effects in its ".enx") and items (a new-format gem with a linked key, an old-format
// pack and a morphable coin stack); it is unloaded again as the game unloads a level.
#include "fuzz/fuzz_disc.h"
#include "core/file_manager.h"
#include "platform/gfx/vrx_mesh.h"
#include "tools/item_file_writer.h"
#include "tools/text_mesh_writer.h"
#include "tools/world_writer.h"
#include "visual/visual_rep.h"
#include "geometry/cg_mesh.h"
#include "level/level_services.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
const char fixed_scene[] = "fz\nroom.terx\nno_script\n"
                           "entities:\n"
                           "entity HERO_START levels\\fz\\start pos -4 0 0 chunkend\n"
                           "entity CRATE levels\\fz\\crate pos 3 0 3 status 129 chunkend\n"
                           "chunkend\n"
                           "triggers:\ngate point 0 1 0 1\nchunkend\n"
                           "chunkend\n";
const char fixed_companion[] = "entities:\nentity LID levels\\fz\\crate pos 3 1 3 chunkend\nchunkend\n"
                               "entity_info:\nCRATE entity status 4 chunkend chunkend\nchunkend\n";

// Made once for the whole run.
level_services* services = nullptr;

void load_and_unload()
{
  services->make_world().load_scene(stringx("levels\\fz\\fz"), stringx("hero"));
  services->signals.purge();
  services->drop_world();
  services->registry.purge();
  services->anim_ids.purge();
  cg_mesh_bank.purge();
  vrxReleaseAllMeshes();
  purge_visual_reps();
  file_manager::instance->clear_level_context();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n\\levels\\fz\\\n"
                    "[.ENX]\n\\\n\\levels\\fz\\\n[.COLB]\n\\\n");
  fuzz_disc::write_file("levels/fz/room.terx", box_room_terrain().items().as_text());
  fuzz_disc::write_file("levels/fz/start.ent", "MARKER\n");
  fuzz_disc::write_file("levels/fz/crate.ent", "NEWENT\nnode crate\nentity\ncollide capsule chunkend\nchunkend\n");
  fuzz_disc::write_file("characters/hero/hero.ent", "ENTITY\n");
  fuzz_disc::write_file("levels/fz/gem.ent", write_item_ent("gem"));
  fuzz_disc::write_file("levels/fz/gem.enx", write_item_enx({"INVENTORY", 2}, write_linked_items_section({"key"})));
  fuzz_disc::write_file("levels/fz/key.ent", write_item_ent("key"));
  fuzz_disc::write_file("levels/fz/key.enx", write_item_enx({"INVENTORY"}));
  fuzz_disc::write_file("levels/fz/pack.ent", write_old_format_item("ITEM", {"HEALTH", 5}));
  fuzz_disc::write_file("levels/fz/ray.ent", "BEAM\n");
  fuzz_disc::write_file("levels/fz/ray.enx", "length 8\neffects: alpha: start 0 end 255 looping chunkend chunkend\n");
  fuzz_disc::write_file("levels/fz/coin.txtmesh", write_text_mesh(square_mesh()));
  fuzz_disc::write_file("levels/fz/coins.ent",
                        write_old_format_item("MORPHABLE_ITEM", {"INVENTORY", 3},
                                              write_morph_ranges_section({{0, 2, "coin.txtmesh"}, {3, -1, "coin.txtmesh"}})));
  services = new level_services;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool companion = data[0] & 1;
  fuzz_disc::write_file("levels/fz/fz.scn", companion ? fixed_scene : rest);
  fuzz_disc::write_file("levels/fz/fz.sin", companion ? rest : fixed_companion);
  load_and_unload();
  return 0;
}
