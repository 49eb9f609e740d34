/*
 * Checks what a cached special effect does when it is spawned on behalf of a held item: the sounds
 * it takes from the item's sound table, the emitter and regions a persistent spawn borrows from
 * the holder, and the arguments its hit script receives. A test begins with load_with_blaster,
 * which sets up the level, the blaster and the sound name that the other helpers rely on. It then
 * spawns the one shared fx and reads the result back through zaps(), the sound handle or the
 * script's statics. Since fx is kept across spawns, its skip pattern and its handle carry over
 * from one spawn to the next inside a test.
 */
#include "item_level.h"

#include "console/dvd.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/cached_special_effect.h"
#include "entity/item.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"
#include "entity/sound_group.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Statics: 0 the item, 4 the target, 8 the position and 20 the facing of the last run of
// the item users' function and 32 its runs; 36 the target, 40 the position and 52 the runs
// of the other users' function.
const char hit_script[] = R"sx(object _items global
static 64
function _items()
ret
end
function zap_hit(item,entity,vector3d,vector3d)
psh local -32
pop static _items 0
psh local -28
pop static _items 4
psh local -24 size 12
pop static size 12 _items 8
psh local -12 size 12
pop static size 12 _items 20
psh static _items 32
psh imm 1
add
pop static _items 32
ret
end
function plain_hit(entity,vector3d,vector3d)
psh local -28
pop static _items 36
psh local -24 size 12
pop static size 12 _items 40
psh static _items 52
psh imm 1
add
pop static _items 52
ret
end
function numbers_init()
psh imm 0
pop static _items 32
psh imm 0
pop static _items 52
ret
end
)sx";

// The zap group's ten uses of one tone, each used once in a cycle, so the used ones count
// the plays.
constexpr int zap_uses = 10;

// A blaster held by the hero, its sound table holding the zap group.
class item_effects : public item_level
{
protected:
  item_effects()
  {
    // The sound library's disc is the level's.
    console::dvd::set_root(disc.disc.path());
    sound.write_bank({tone_source("ZAP", 880.0f, 2.0f)}, disc.disc);
    sound.reset();
  }
  // The switch belongs to the class and not to this level, so it is put back on for whichever
  // fixture runs next.
  ~item_effects() override { sound_interface::enable_all_sound_interfaces(true); }

  void load_with_blaster()
  {
    // The crate's file has to be on the disc before the level text that names it is loaded.
    disc.write("levels\\crate.ent", "NEWENT\nnode crate\nentity\nchunkend\n");
    ASSERT_EQ(load("entity CRATE levels\\crate pos 2 1 2 chunkend\n", hit_script), "");
    blaster = new handheld_item(entity_id("BLASTER"), ITEM, EFLAG_VISIBLE);
    blaster->name = "BLASTER";
    blaster->usage_type = item::GUN;
    world->add_item(blaster);
    sound_group_source zap{"ZAP", 2 * zap_uses};
    // After the leading 1.0 the numbers are volume 0.8 give or take 0.1, pitch 1.0 give or take
    // 0.2, and a range from 2 to 20. The persistent sound test checks these bounds.
    for (int i = 0; i < zap_uses; ++i)
      zap.sounds.push_back({"ZAP", 1.0f, 0.8f, 0.1f, 1.0f, 0.2f, 2.0f, 20.0f});
    disc.write("levels\\blaster.enx", write_sound_interface_section(0, {zap}));
    chunk_file f;
    f.open(stringx("levels\\blaster.enx"), chunk_file::text_only | 1);
    blaster->read_enx(f);
    // The hero is the holder from here on; the emitter and region tests compare against him.
    hero()->add_item(blaster);
    fx.sound_name = pstring("ZAP");
  }
  // Counts plays as the entries that are no longer candidates: 10 entries with 7 candidates left
  // mean 3 plays. Keep the plays between two clear_history calls below ten, or the count stops
  // telling them apart.
  int zaps() const
  {
    const sound_group* g = blaster->sound_ifc()->get_sound_groups()->find(pstring("ZAP"));
    return static_cast<int>(g->entries.size() - g->get_candidate_count());
  }
  void spawn(bool persistent = false, bool play_sound = true, entity* parent = nullptr)
  {
    fx.spawn(persistent, {1, 1, 0}, {0, 0, 1}, blaster, crate(), parent, {0, 0, 0}, false, play_sound);
  }
  entity* crate() const { return world->get_entity(stringx("CRATE")); }

  sound_fixture sound;
  handheld_item* blaster = nullptr;
  cached_special_effect fx;
};
} // namespace

TEST_F(item_effects, a_held_items_table_sounds_one_spawn_in_skip_plus_one)
{
  load_with_blaster();
  struct row
  {
    short skip;
    std::vector<int> heard;
  };
  // With a skip of 2 the first spawn sounds, the next two are silent and the fourth sounds, hence
  // 1, 1, 1, 2. A negative skip behaves like 0.
  const row rows[] = {{0, {1, 2, 3, 4}}, {2, {1, 1, 1, 2}}, {-3, {1, 2, 3, 4}}};
  for (const row& r : rows)
  {
    fx.set_sound_skip(r.skip);
    // Without this the plays of the row before would be counted too, and the second row would
    // start at 5.
    blaster->sound_ifc()->get_sound_groups()->find(pstring("ZAP"))->clear_history();
    std::vector<int> heard;
    for (std::size_t i = 0; i < r.heard.size(); ++i)
    {
      spawn();
      heard.push_back(zaps());
    }
    EXPECT_EQ(heard, r.heard) << r.skip;
  }
  // A spawn asked to be silent, or one without the item, still takes its turn in the pattern.
  fx.set_sound_skip(1);
  blaster->sound_ifc()->get_sound_groups()->find(pstring("ZAP"))->clear_history();
  // At a skip of 1 the silent spawn uses up the sounding turn, so the next one falls on the
  // skipped turn and two spawns leave the count at 0.
  spawn(false, false);
  spawn();
  EXPECT_EQ(zaps(), 0);
  // Takes the third turn, again a sounding one, with no item to sound it. The fourth is skipped
  // and the fifth finally plays.
  fx.spawn(false, {1, 1, 0}, {0, 0, 1}, nullptr, nullptr, nullptr, {0, 0, 0}, false, true);
  spawn();
  EXPECT_EQ(zaps(), 0);
  spawn();
  EXPECT_EQ(zaps(), 1);
  // No group of the name: nothing plays.
  fx.sound_name = pstring("BANG");
  // With no skipping left, silence can only come from the missing group; the 1 below is the
  // earlier play of ZAP.
  fx.set_sound_skip(0);
  spawn();
  EXPECT_EQ(zaps(), 1);
}

TEST_F(item_effects, a_persistent_sound_rides_the_holders_emitter_until_it_is_killed)
{
  load_with_blaster();
  spawn(true);
  // Copied out because the next persistent spawn overwrites fx.sound_handle, and the old sound
  // must still be looked up afterwards.
  const unsigned int first = fx.sound_handle;
  ASSERT_EQ(soxGetSoundStatus(first), SOX_STATUS_PLAYING);
  EXPECT_EQ(soxGetSoundEmitter(first), hero()->get_emitter());
  const float volume = soxGetSoundParam(first, SOX_PARAM_VOLUME);
  const float pitch = soxGetSoundParam(first, SOX_PARAM_PITCH);
  EXPECT_TRUE(volume >= 0.7f - 1e-5f && volume <= 0.9f + 1e-5f) << volume;
  EXPECT_TRUE(pitch >= 0.8f - 1e-5f && pitch <= 1.2f + 1e-5f) << pitch;
  EXPECT_FLOAT_EQ(soxGetSoundParam(first, SOX_PARAM_MIN_RANGE), 2.0f);
  EXPECT_FLOAT_EQ(soxGetSoundParam(first, SOX_PARAM_MAX_RANGE), 20.0f);

  // The next persistent spawn ends the first sound.
  spawn(true);
  EXPECT_NE(soxGetSoundStatus(first), SOX_STATUS_PLAYING);
  const unsigned int second = fx.sound_handle;
  ASSERT_EQ(soxGetSoundStatus(second), SOX_STATUS_PLAYING);
  fx.kill();
  EXPECT_NE(soxGetSoundStatus(second), SOX_STATUS_PLAYING);
  EXPECT_EQ(fx.sound_handle, 0u);

  // Without an owner the parent carries it, else the item.
  blaster->set_owner(nullptr);
  spawn(true, true, crate());
  EXPECT_EQ(soxGetSoundEmitter(fx.sound_handle), crate()->get_emitter());
  spawn(true);
  EXPECT_EQ(soxGetSoundEmitter(fx.sound_handle), blaster->get_emitter());
  fx.kill();

  // A passing spawn keeps no handle.
  spawn();
  // The kill() above left the handle at 0, so a 0 here shows that the spawn stored none of its
  // own.
  EXPECT_EQ(fx.sound_handle, 0u);
}

TEST_F(item_effects, the_persistent_effect_of_a_held_item_takes_its_holders_regions)
{
  disc.write("fx\\flash.ent", "NEWENT\nnode flash\nentity\nchunkend\n");
  load_with_blaster();
  fx.effect_name = "fx\\flash";
  fx.cache_size = 0;
  spawn(true);
  ASSERT_NE(fx.get_current_entity(), nullptr);
  EXPECT_EQ(fx.get_current_entity()->get_regions(), hero()->get_regions());
  fx.kill();
}

TEST_F(item_effects, scripts_of_item_users_take_the_item_first)
{
  load_with_blaster();
  // The two functions differ by one leading word: the item, the entity and two vectors take 32
  // bytes, and without the item 28. A missing item would therefore shift what lands in the
  // statics.
  fx.script_name = "zap_hit(item,entity,vector3d,vector3d)";
  fx.spawn(false, {1, 2, 3}, {0, 0, 1}, blaster, crate(), nullptr, {0, 0, 0}, false, false);
  EXPECT_EQ(script_num(32), 1.0f);
  EXPECT_EQ(script_handles::find_as<entity>(script_word(0)), blaster);
  EXPECT_EQ(script_handles::find_as<entity>(script_word(4)), crate());
  EXPECT_EQ(script_num(8), 1.0f);
  EXPECT_EQ(script_num(12), 2.0f);
  EXPECT_EQ(script_num(16), 3.0f);
  // Static 28 is the z of the facing stored from 20 on.
  EXPECT_EQ(script_num(28), 1.0f);

  fx.script_name = "plain_hit(entity,vector3d,vector3d)";
  fx.spawn(false, {4, 5, 6}, {0, 0, 1}, nullptr, crate(), nullptr, {0, 0, 0}, false, false);
  EXPECT_EQ(script_num(52), 1.0f);
  EXPECT_EQ(script_handles::find_as<entity>(script_word(36)), crate());
  EXPECT_EQ(script_num(40), 4.0f);
  EXPECT_EQ(script_num(48), 6.0f);
  EXPECT_EQ(script_num(32), 1.0f);
}
