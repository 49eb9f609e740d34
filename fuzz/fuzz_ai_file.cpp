// Feeds arbitrary bytes to the AI readers of a level on a temporary disc, as the file the
// first byte picks:
//   0  the ".enx" file, text or binary, whose "ai:" section a fixed character reads
//   1  the AI file ("fuzz.ai") that a fixed character's "ai:" section includes
//   2  the goal pack ("fuzz.gpk") that a fixed character's goals name
//   3  the bytes after "FBIN", as a binary ".enx" read as in 0
// A helicopter "MULE", willing to be carried and ridden, stands in the level first, so that the
// "carry" and "mount" entries can link to it. The characters then live two AI frames, and
// are destroyed with the level's world.
#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "enemies/enemy_ai_makers.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "fuzz/fuzz_disc.h"
#include "hero/hero_ai_makers.h"
#include "level/entity_maker.h"
#include "level/level_services.h"
#include "world/world_dynamics_system.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
entity* make(const char* file, const char* name)
{
  return g_entity_maker->create_entity_or_subclass(stringx(file), entity_id(name), po_identity_matrix, stringx(), 0,
                                                   nullptr);
}

void read_enx(entity* e, const char* file)
{
  if (!e)
    return;
  chunk_file f;
  f.open(stringx(file), 1);
  if (f.get_mode())
    e->read_enx(f);
  f.close();
}

void run(unsigned choice, const std::string& bytes)
{
  make("levels\\mule", "MULE");
  switch (choice % 4)
  {
  case 0:
    fuzz_disc::write_file("levels/fuzz.enx", bytes);
    read_enx(make("levels\\body", "BODY"), "levels\\fuzz.enx");
    break;
  case 1:
    fuzz_disc::write_file("levels/fuzz.ai", bytes);
    make("levels\\guard", "GUARD");
    break;
  case 2:
    fuzz_disc::write_file("levels/fuzz.gpk", bytes);
    make("levels\\packed", "PACKED");
    break;
  default:
    fuzz_disc::write_file("levels/fuzz.enx", "FBIN" + bytes);
    read_enx(make("levels\\body", "BODY"), "levels\\fuzz.enx");
    break;
  }
  for (int frame = 0; frame < 2; ++frame)
    ai_interface::frame_advance_ai_interfaces(1.0f / 60.0f);
}

// Made once for the whole run.
level_services* services = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.ENT]\nlevels\\\n[.ENX]\nlevels\\\n[.AI]\nlevels\\\n[.GPK]\nlevels\\\n");
  const char* bare = "NEWENT\nnode bare\nentity\nchunkend\n";
  // The guard is a conglomerate so that aimers find its members.
  fuzz_disc::write_file("levels/guard.ent", "NEWENT\nnode guard\nconglom\nchunkend\nnode neck\nentity\nchunkend\n"
                                           "node head\nentity\nchunkend\nchunkend\nchunkend\nchunkend\n");
  for (const char* name : {"levels/body.ent", "levels/packed.ent", "levels/knife.ent", "levels/mule.ent",
                           "items/entities/dropshadow.ent", "fx/tkgothitreacta.ent", "fx/tkgothitreactb.ent",
                           "items/entities/tkshitassdome.ent", "items/entities/marker.ent", "fx/tkhitreacta.ent"})
    fuzz_disc::write_file(name, bare);
  fuzz_disc::write_file("levels/guard.enx", "ai:\nai_file levels\\fuzz\nchunkend\n");
  fuzz_disc::write_file("levels/mule.enx", "ai:\nlocomotion: type helicopter chunkend\n"
                                           "goals: grapple: chunkend vehicle: chunkend chunkend\n"
                                           "vehicle: name mule chunkend\ngrapple: name mule chunkend\nchunkend\n");
  fuzz_disc::write_file("levels/packed.enx", "ai:\ngoals: packages: fuzz chunkend chunkend\nchunkend\n");
  fuzz_disc::write_file("levels/fuzz.ai", "chunkend\n");
  fuzz_disc::write_file("levels/fuzz.gpk", "chunkend\n");
  install_hero_ai_makers();
  install_enemy_ai_makers();
  services = new level_services;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  services->make_world();
  run(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  services->drop_world();
  services->registry.purge();
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
