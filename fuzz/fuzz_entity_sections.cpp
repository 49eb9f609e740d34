// Feeds arbitrary bytes to an entity as its ".enx" extension file on a temporary disc that
// holds a small sound set, so that the "sound_interface:" and "damage_interface:" sections
// with their sound groups load real sources; then plays the groups read, hits the entity
// until it is destroyed, and copies its components to a second entity.
#include "fuzz/fuzz_disc.h"
#include "core/chunk_file.h"
#include "core/file_manager.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/sound_interface.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/sox_system.h"
#include "tools/sound_bank_writer.h"
#include "level/level_services.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void ignore(const char*) {}

void set_up()
{
  fuzz_disc::set_up("[.ENX]\n\\\n");
  new level_services;
  std::atexit([] { soxShutdown(); });
  const sound_bank bank = write_sound_bank({short_tone_source("HIT", 0, 500.0f, 8000.0f),
                                            short_tone_source("BREAK", 0, 500.0f, 8000.0f),
                                            short_tone_source("HUM", 4, 500.0f, 8000.0f)});
  fuzz_disc::write_file("gcsound/ENGLISH/level.snd", bank.sound_list);
  fuzz_disc::write_file("gcsound/ENGLISH/level.gsw", bank.audio_image);
  soxSetSystemCallbacks({nullptr, nullptr, ignore, ignore, nullptr, nullptr});
  soxInit();
  std::snprintf(sox.sound_folder, sizeof sox.sound_folder, "%s", "gcsound");
  soxReset("level", SOX_ENGLISH);
}

void play_every_group(sound_interface& s)
{
  const shared_sound_group* table = s.get_sound_groups();
  if (!table)
    return;
  int n = 0;
  for (const sound_group& g : table->get_groups())
  {
    if (++n > 16)
      break;
    s.play_3d_sound_grp(g.name, 1.0f, 1.0f);
    s.play_3d_sound_grp_by_index(g.name, n - 2, 0.5f, 2.0f);
    s.play_3d_sound_grp_pos(g.name, {1.0f, 0.0f, 1.0f}, 1.0f, 1.0f);
    if (sg_entry* loop = s.play_looping_3d_sound_grp(g.name, 1.0f, 1.0f))
      soxStopSound(loop->last_sound);
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  if (size > (1u << 16))
    return 0;
  fuzz_disc::write_file("thing.enx", std::string(reinterpret_cast<const char*>(data), size));
  {
    entity e(entity_id("THING"), 0);
    chunk_file f;
    f.open(stringx("thing.enx"), chunk_file::text_only | 1);
    e.read_enx(f);
    f.close();
    if (sound_interface* s = e.sound_ifc())
    {
      play_every_group(*s);
      s->frame_advance(0.02f);
    }
    if (damage_interface* d = e.damage_ifc())
    {
      const vector3d zero{0.0f, 0.0f, 0.0f};
      for (int amount : {0, -5, 7, 1000, 2147483647})
        d->apply_damage(nullptr, amount, DAMAGE_EXPLOSIVE, zero, zero, 0, empty_pstring, zero);
      d->frame_advance(0.02f);
      damage_interface::find_damageable(zero, 10.0f, 3, true);
    }
    entity copy(entity_id("COPY"), 0);
    if (e.sound_ifc())
      copy.create_sound_ifc()->copy(e.sound_ifc());
    if (e.damage_ifc())
      copy.create_damage_ifc()->copy(e.damage_ifc());
    soxFrameAdvance(0.02f);
  }
  soxReleaseAllSounds();
  soxFrameAdvance(0.02f);
  // Handles are only given back with the level context.
  file_manager::instance->clear_level_context();
  return 0;
}
