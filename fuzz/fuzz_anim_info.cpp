// Feeds arbitrary bytes to the animation-info reader as a text file of a temporary disc,
// read into a table and appended to it again, then draws candidates of the ids read.
#include "fuzz/fuzz_disc.h"
#include "console/debug_output.h"
#include "core/file_manager.h"
#include "entity/anim/ett_manager.h"
#include "entity/anim_id_manager.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "tools/anim_writer.h"
#include "level/level_services.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
void set_up()
{
  console::debug_output::set_enabled(false);
  fuzz_disc::set_up("[.ANI]\n\\\n[.ANMB]\n\\\n");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(fuzz_disc::root, ignored);
  });
  static level_services services;
  services.anim_ids.init();
  // The seeds' tables name this animation, so that loads into the cache succeed too.
  const std::vector<unsigned char> walk = write_anim(*parse_anim_desc("duration 1\nnode -\n  position 0 0 0 0\nend\n"));
  fuzz_disc::write_file("WALK.anmb", std::string(walk.begin(), walk.end()));
}

void draw_every_id(animation_interface& table)
{
  if (!table.get_table())
    return;
  std::vector<pstring> ids;
  for (const auto& [id, candidates] : *table.get_table())
    ids.push_back(id);
  int damage = 0, flags = 0;
  float recover = 0.0f, variation = 0.0f;
  for (const pstring& id : ids)
    for (int i = 0; i < 4; ++i)
      table.extract_random_anim_info_id_map_anim(id, &damage, &recover, &variation, &flags);
  table.extract_random_anim_info_id_map_anim(pstring("ABSENT"), nullptr, nullptr, nullptr, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const bool ready = (set_up(), true);
  (void)ready;
  fuzz_disc::write_file("fuzz.ani", std::string(reinterpret_cast<const char*>(data), size));
  {
    // A level's cache: the file images it holds go with the level context below.
    ett_manager cache;
    entity owner(ANONYMOUS, 0);
    animation_interface* table = owner.create_animation_ifc();
    table->read_anim_info_file(stringx("fuzz.ani"), false);
    table->read_anim_info_file(stringx("fuzz.ani"), true);
    draw_every_id(*table);
  }
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
