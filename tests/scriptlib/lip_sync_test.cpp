/*
 * Plays short lip-sync records and checks the mouth animation they drive. The fixture writes that
 * animation to the disc and adds one entity to the world; a test writes its sample file, loads it
 * through the world's manager and gets an id back. PlayLipSync() starts the record under that id,
 * and world->frame_advance() moves its clock, so the checks on the mouth come after a frame. Other
 * cases cover the hero, refused files and an entity destroyed during playback.
 */
#include "entity/anim/entity_anim.h"
#include "entity/anim/lip_sync.h"
#include "entity/entity.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/anim_writer.h"
#include "tools/voq_writer.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The two file types the tests write, each followed by the root as its directory.
const char search_paths[] = "[.VOQ]\n\\\n[.ANMB]\n\\\n";

class lip_sync : public level_fixture
{
protected:
  lip_sync() : level_fixture(search_paths)
  {
    const std::vector<unsigned char> mouth =
      write_anim(*parse_anim_desc("duration 1\nnode -\n  position 0 0 0 0\n  position 1 0 1 0\nend\n"));
    disc.write("MOUTH.anmb", std::string(mouth.begin(), mouth.end()));
    // Added to the world just below; the fixture keeps a plain pointer and does not delete the
    // entity itself.
    talker = new entity(entity_id("TALKER"), ENTITY, EFLAG_VISIBLE);
    world->add_to_entities(talker);
  }

  // Returns the new record's id, counted from 0, or -1 when the file cannot be used; a failed load
  // still leaves a record behind.
  int load(const char* voq, entity* who)
  {
    return manager().LoadLipSyncData(LipSyncData(who, stringx("mouth"), stringx(voq)));
  }
  LipSyncMngr& manager() { return world->get_lip_sync_manager(); }

  entity* talker = nullptr;
};
} // namespace

TEST_F(lip_sync, the_mouth_runs_from_open_to_closed_and_reverses_while_it_opens)
{
  // 10 samples a second: open, closed, half, then closed to the end.
  disc.write("TALK.voq", write_voq(10, {255, 0, 128, 0, 0}));
  const int id = load("talk.voq", talker);
  ASSERT_EQ(id, 0);
  ASSERT_TRUE(manager().PlayLipSync(id));
  const LipSyncData& record = *manager().get_record(id);

  // The dt values add up, so the rows stand at 0, 0.05, 0.15 and 0.25 s. An opening of 255 gives
  // 0.99 - 0.5 = 0.49, one of 127 about 0.741 and one of 64 about 0.8645.
  struct step
  {
    float dt;
    float mouth_time;
    bool reversed;
  };
  // At 0.05 s: halfway from 255 to 0, opening 127; at 0.15 s: halfway from 0 to 128, 64
  // and still opening; at 0.25 s: halfway from 128 to 0.
  const step steps[] = {{0.0f, 0.49f, false}, {0.05f, 0.99f - 0.5f * 127 / 255, false},
                        {0.1f, 0.99f - 0.5f * 64 / 255, true}, {0.1f, 0.99f - 0.5f * 64 / 255, false}};
  for (const step& s : steps)
  {
    world->frame_advance(s.dt);
    ASSERT_TRUE(record.is_active());
    EXPECT_NEAR(record.get_mouth_time(), s.mouth_time, 1e-4f) << record.get_time();
    EXPECT_EQ((record.get_mouth_flags() & ANIM_REVERSE) != 0, s.reversed) << record.get_time();
    entity_anim_tree* tree = talker->get_anim_tree(LipSyncData::anim_slot);
    ASSERT_NE(tree, nullptr) << "the mouth plays in the lip-sync slot";
    EXPECT_EQ(tree->get_name(), "mouth");
  }
  // Five samples end before the last pair: at 0.4 s.
  world->frame_advance(0.1f);
  // The clock reads 0.35 s here and 0.45 s after the next frame, either side of the end at (5 - 1)
  // / 10 = 0.4 s.
  EXPECT_TRUE(record.is_active());
  world->frame_advance(0.1f);
  EXPECT_FALSE(record.is_active());
  EXPECT_TRUE(manager().PlayLipSync(id)) << "played again";
  EXPECT_FLOAT_EQ(record.get_time(), 0.0f);
}

TEST_F(lip_sync, the_heros_records_advance_without_animating_him)
{
  disc.write("TALK.voq", write_voq(10, {255, 0, 128}));
  world->set_hero(0, talker);
  const int id = load("talk.voq", talker);
  ASSERT_TRUE(manager().PlayLipSync(id));
  // Three samples end at (3 - 1) / 10 = 0.2 s: active after this frame, finished after the second.
  world->frame_advance(0.1f);
  EXPECT_TRUE(manager().get_record(id)->is_active());
  EXPECT_EQ(talker->get_anim_tree(LipSyncData::anim_slot), nullptr);
  world->frame_advance(0.1f);
  EXPECT_FALSE(manager().get_record(id)->is_active()) << "ends as any other";
}

TEST_F(lip_sync, bad_files_are_refused_by_name_and_bad_ids_on_the_trace)
{
  struct bad_file
  {
    const char* name;
    std::string bytes;
    const char* report;
  };
  const bad_file files[] = {
    {"short.voq", "VOQ", "short.voq not valid voq file"},
    {"mark.voq", "VOX" + std::string(1, '\0') + "\x10\x0a\x01\x02", "mark.voq not valid voq file"},
    {"version.voq", write_voq(10, {1, 2}, 0x11), "version.voq not version 1.00"},
    {"rate.voq", write_voq(0, {1, 2}), "LipSync: Sample Rate set to zero on VOQ file [rate.voq]"},
  };
  for (const bad_file& f : files)
  {
    // The stem is written in capitals while the load and the reports use the lower-case name.
    std::string upper = f.name;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    disc.write(upper.replace(upper.size() - 4, 4, ".voq"), f.bytes);
    std::string out = reports_of([&] { EXPECT_EQ(load(f.name, talker), -1) << f.name; });
    EXPECT_NE(out.find(f.report), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("LipSyncData : Unable to Load ") + f.name), std::string::npos) << out;
  }
  std::string out = reports_of([&] { EXPECT_EQ(load("missing.voq", talker), -1); });
  EXPECT_NE(out.find("LipSyncData : Unable to find missing.voq"), std::string::npos) << out;

  // Four refused files and the missing one hold ids 0 to 4, so 5 is the first id out of range. Id
  // 0 was found but refused and id 4 was not found, which gives different messages.
  const int records = manager().get_record_count();
  ASSERT_EQ(records, 5) << "the failed records stay";
  out = reports_of([&] {
    EXPECT_FALSE(manager().PlayLipSync(0));
    EXPECT_FALSE(manager().PlayLipSync(4));
    EXPECT_FALSE(manager().PlayLipSync(records));
  });
  EXPECT_NE(out.find("LipSync: LipSync File not loaded, unable to use for playback - id#0"), std::string::npos) << out;
  EXPECT_NE(out.find("LipSync: LipSync data was invalid, most likely was unable to find the file"), std::string::npos)
    << out;
  EXPECT_NE(out.find("LipSync: Invalid ID specified for LipSync Playback - id#5"), std::string::npos) << out;
}

TEST_F(lip_sync, a_record_forgets_its_entity_once_it_is_destroyed)
{
  disc.write("TALK.voq", write_voq(10, {255, 0, 128, 0}));
  const int id = load("talk.voq", talker);
  ASSERT_TRUE(manager().PlayLipSync(id));
  world->destroy_entity(talker);
  // Four samples last 0.3 s, so the record can be inactive here only if losing its entity stopped
  // it.
  world->frame_advance(0.1f);
  EXPECT_EQ(manager().get_record(id)->get_entity(), nullptr);
  EXPECT_TRUE(manager().get_record(id)->is_active()) << "its time still runs";
}
