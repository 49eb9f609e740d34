/*
 * Checks how an entity's sound component plays single sounds and sound groups through the sox
 * library. A test writes a sound section to the fixture's disc, lets an entity read it, plays
 * through the component, and then asks the library about the returned handles for volume, pitch,
 * ranges, emitter and status. The bank of short tones must be written before an entity loads a
 * section that names them. Two things outlive a single component: the class-wide on/off switch,
 * which the fixture turns back on, and the group table that components can share.
 */
#include "entity/sound_interface.h"

#include "console/audio_voice.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity_fixture.h"
#include "platform/sound/sox_emitter.h"
#include "platform/sound/sox_sound.h"
#include "support/disc_fixture.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class sound_interface_test : public entity_test
{
protected:
  sound_interface_test()
  {
    // BLIP is 0.02 long against 0.5 for the two hits, so it can run out within a few frames while
    // a hit started beside it still plays. HUM carries the loop flag and is kept short so that a
    // test can run well past its length.
    sound.write_bank({tone_source("HIT_A", 440.0f, 0.5f), tone_source("HIT_B", 550.0f, 0.5f),
                      tone_source("BLIP", 700.0f, 0.02f), tone_source("HUM", 300.0f, 0.1f, SOX_FLAG_LOOP)},
                     disc.disc);
    sound.reset();
  }
  // The switch is static, so a test that turned it off would silence the tests after it. Restoring
  // it here also covers a test that leaves early through a failed ASSERT.
  ~sound_interface_test() override { sound_interface::enable_all_sound_interfaces(true); }

  // An entity at the point whose ".enx" holds the sound section.
  std::unique_ptr<entity> make(const std::string& section, const vector3d& at = {0, 0, 0})
  {
    disc.write("s.enx", section);
    chunk_file f;
    f.open(stringx("s.enx"), chunk_file::text_only | 1);
    // The counter gives each entity of a test its own id, THING1, THING2 and so on. The file name
    // is reused, which works because the entity reads its section before the next call writes over
    // it.
    auto e = std::make_unique<entity>(entity_id(("THING" + std::to_string(++made)).c_str()), 0);
    e->read_enx(f);
    entity_set_abs_position(e.get(), at);
    return e;
  }
  std::unique_ptr<entity> make(int max_voices, const std::vector<sound_group_source>& groups,
                               const vector3d& at = {0, 0, 0})
  {
    return make(write_sound_interface_section(max_voices, groups), at);
  }
  static std::vector<float> emitter_position(unsigned int emitter)
  {
    // The query may fail without ending the function, since EXPECT_TRUE goes on. The preset -1
    // values then come back and don't match the points the tests expect.
    float p[3] = {-1, -1, -1};
    EXPECT_TRUE(soxGetEmitterPosition(emitter, p)) << emitter;
    return {p[0], p[1], p[2]};
  }
  static float param(unsigned int s, _soxSoundParamEnum p) { return soxGetSoundParam(s, p); }
  static bool playing(unsigned int s) { return soxGetSoundStatus(s) == SOX_STATUS_PLAYING; }

  sound_fixture sound;
  disc_fixture disc{false, "[.ENX]\n\\\n"};
  int made = 0;
};

// One entry with volume 0.8 varied by up to 0.1 and pitch 1.2 varied by up to 0.2, so unscaled
// plays lie within 0.7 to 0.9 and 1.0 to 1.4.
const sound_group_source varied{"HIT", 0, false, {{"HIT_A", 1, 0.8f, 0.1f, 1.2f, 0.2f}}};
} // namespace

TEST_F(sound_interface_test, group_sounds_vary_by_the_program_generator_and_scale_by_the_factors)
{
  auto e = make(0, {varied});
  sound_interface& s = *e->sound_ifc();
  std::vector<float> heard;
  for (int run = 0; run < 2; ++run)
  {
    // Seeding again before each play puts the generator at the same point, so both runs must hear
    // identical values.
    tarnok::srand(7);
    const sg_entry* played = s.play_3d_sound_grp("HIT", 0.5f, 2.0f);
    ASSERT_NE(played, nullptr);
    ASSERT_TRUE(playing(played->last_sound));
    heard.push_back(param(played->last_sound, SOX_PARAM_VOLUME));
    heard.push_back(param(played->last_sound, SOX_PARAM_PITCH));
  }
  EXPECT_EQ(heard[0], heard[2]) << "the same seed, the same variation";
  EXPECT_EQ(heard[1], heard[3]);
  // The pick takes one draw, then volume and pitch one each.
  tarnok::srand(7);
  // This draw is thrown away to stand for the pick, which uses one up even though the group has a
  // single entry. Without it the two draws below would be one step early.
  tarnok::rand();
  const float rv = 2.0f * tarnok::rand_fraction() - 1.0f;
  const float rp = 2.0f * tarnok::rand_fraction() - 1.0f;
  // The comparison is exact, so the factors are applied in the same order as in the component.
  // With factor 0.5 the volume falls within 0.35 to 0.45, and with factor 2 the pitch falls within
  // 2.0 to 2.8.
  EXPECT_EQ(heard[0], 0.5f * (0.8f + 0.1f * rv));
  EXPECT_EQ(heard[1], 2.0f * (1.2f + 0.2f * rp));
  // Shows that this seed yields two different draws; with equal ones, swapped volume and pitch
  // draws would go unnoticed.
  EXPECT_NE(rv, rp);
}

TEST_F(sound_interface_test, the_position_form_plays_unscaled_on_its_own_emitter_at_the_point)
{
  // Both variations are 0, so volume and pitch must come out exactly as written here.
  sound_group_source g{"HIT", 0, false, {{"HIT_A", 1, 0.7f, 0.0f, 1.1f, 0.0f, 2.0f, 20.0f}}};
  auto e = make(0, {g});
  // If the factors were applied, the volume would be 0.07 and the pitch 3.3.
  const sg_entry* played = e->sound_ifc()->play_3d_sound_grp_pos("HIT", {5, 1, -2}, 0.1f, 3.0f);
  ASSERT_NE(played, nullptr);
  const unsigned int s = played->last_sound;
  EXPECT_EQ(param(s, SOX_PARAM_VOLUME), 0.7f) << "scale arguments ignored";
  EXPECT_EQ(param(s, SOX_PARAM_PITCH), 1.1f);
  EXPECT_EQ(param(s, SOX_PARAM_MIN_RANGE), 2.0f);
  EXPECT_EQ(param(s, SOX_PARAM_MAX_RANGE), 20.0f);
  EXPECT_EQ(e->sound_ifc()->get_current_emitter(), 0u) << "not the component's emitter";
  EXPECT_EQ(emitter_position(soxGetSoundEmitter(s)), (std::vector<float>{5, 1, -2}));
}

TEST_F(sound_interface_test, negative_ranges_keep_the_library_defaults)
{
  // The library gives a new sound 10 and 30.
  auto e = make(0, {{"ONE_SET", 0, false, {{"HIT_A", 1, 1, 0, 1, 0, -1.0f, 50.0f}}},
                    {"NONE_SET", 0, false, {{"HIT_A"}}}});
  sound_interface& s = *e->sound_ifc();
  // This form looks at each range by itself: the minimum of -1 is skipped and stays 10, while the
  // maximum of 50 is set.
  const unsigned int one = s.play_3d_sound_grp("ONE_SET", 1, 1)->last_sound;
  EXPECT_EQ(param(one, SOX_PARAM_MIN_RANGE), 10.0f);
  EXPECT_EQ(param(one, SOX_PARAM_MAX_RANGE), 50.0f);
  // The position and looping forms set both or neither.
  const unsigned int pos = s.play_3d_sound_grp_pos("ONE_SET", {0, 0, 0}, 1, 1)->last_sound;
  EXPECT_EQ(param(pos, SOX_PARAM_MIN_RANGE), 10.0f);
  EXPECT_EQ(param(pos, SOX_PARAM_MAX_RANGE), 30.0f);
  // An entry that names just its source has ranges that count as unset, so both defaults stay.
  const unsigned int none = s.play_3d_sound_grp("NONE_SET", 1, 1)->last_sound;
  EXPECT_EQ(param(none, SOX_PARAM_MIN_RANGE), 10.0f);
  EXPECT_EQ(param(none, SOX_PARAM_MAX_RANGE), 30.0f);
}

// Handles are listed oldest first. With a limit of 2, a and b fill the list, and c then pushes out
// a, leaving b and c.
TEST_F(sound_interface_test, the_voice_limit_stops_the_oldest_playing_sound_and_drops_ended_ones)
{
  auto e = make(2, {{"TALK", 0, true, {{"HIT_A"}, {"HIT_B"}, {"BLIP"}}}});
  sound_interface& s = *e->sound_ifc();
  EXPECT_EQ(s.get_max_voices(), 2);
  const unsigned int a = s.play_3d_sound_grp_by_index("TALK", 0, 1, 1)->last_sound;
  const unsigned int b = s.play_3d_sound_grp_by_index("TALK", 1, 1, 1)->last_sound;
  EXPECT_EQ(s.get_voices(), (std::vector<unsigned int>{a, b}));
  const unsigned int c = s.play_3d_sound_grp_by_index("TALK", 0, 1, 1)->last_sound;
  EXPECT_EQ(soxGetSoundStatus(a), SOX_STATUS_NONE) << "the oldest, still playing, is stopped";
  EXPECT_TRUE(playing(b));
  EXPECT_EQ(s.get_voices(), (std::vector<unsigned int>{b, c}));

  // Stopped directly in the library, behind the component's back, so the component has to find out
  // from their status that b and c are over.
  soxStopSound(b);
  soxStopSound(c);
  const unsigned int blip = s.play_3d_sound_grp_by_index("TALK", 2, 1, 1)->last_sound;
  s.frame_advance(0.02f);
  EXPECT_EQ(s.get_voices(), (std::vector<unsigned int>{blip})) << "the frame drops voices that ended";
  const unsigned int d = s.play_3d_sound_grp_by_index("TALK", 1, 1, 1)->last_sound;
  // The component's own frame_advance is not called here, so the next play must itself notice that
  // blip has ended. Otherwise d, by then the oldest voice still playing, could be stopped to make
  // room.
  sound.frames(3);
  ASSERT_EQ(soxGetSoundStatus(blip), SOX_STATUS_NONE) << "the blip has ended";
  const unsigned int f = s.play_3d_sound_grp_by_index("TALK", 0, 1, 1)->last_sound;
  EXPECT_TRUE(playing(d)) << "only the ended one made room";
  EXPECT_EQ(s.get_voices(), (std::vector<unsigned int>{d, f}));

  // Entries of sound effects are not tracked.
  auto plain = make(1, {{"SFX", 0, false, {{"HIT_A"}}}});
  // This group's flag is false where TALK's is true, so its sound doesn't enter the voice list,
  // even with a limit of 1.
  plain->sound_ifc()->play_3d_sound_grp("SFX", 1, 1);
  EXPECT_TRUE(plain->sound_ifc()->get_voices().empty());
}

TEST_F(sound_interface_test, with_the_switch_off_nothing_plays_and_no_emitter_is_made)
{
  auto e = make(2, {varied, {"HUM", 0, false, {{"HUM"}}}});
  sound_interface& s = *e->sound_ifc();
  sound_interface::enable_all_sound_interfaces(false);
  // A refused play is reported as handle 0 by the single-sound form and as a null entry by the
  // group forms, so callers must check before reading last_sound.
  EXPECT_EQ(s.play_3d_sound(stringx("HIT_A"), 1, 1), 0u);
  EXPECT_EQ(s.play_3d_sound_grp("HIT", 1, 1), nullptr);
  EXPECT_EQ(s.play_3d_sound_grp_by_index("HIT", 0, 1, 1), nullptr);
  EXPECT_EQ(s.play_3d_sound_grp_pos("HIT", {0, 0, 0}, 1, 1), nullptr);
  EXPECT_EQ(s.play_looping_3d_sound_grp("HUM", 1, 1), nullptr);
  EXPECT_EQ(s.get_current_emitter(), 0u);
  // Runs a frame before counting, so that a sound started by mistake would have had the chance to
  // reach a console voice.
  sound.frame();
  EXPECT_EQ(console::audio::count_running_voices(), 0);
  sound_interface::enable_all_sound_interfaces(true);
  EXPECT_NE(s.play_3d_sound_grp("HIT", 1, 1), nullptr);
}

TEST_F(sound_interface_test, the_emitter_follows_its_entity_and_sounds_play_on_it)
{
  auto e = make(0, {varied}, {1, 2, 3});
  sound_interface& s = *e->sound_ifc();
  // The folder and the extension are dropped, so this finds the source HIT_A.
  const unsigned int named = s.play_3d_sound(stringx("sounds\\HIT_A.wav"), 0.25f, 1.5f);
  ASSERT_TRUE(playing(named)) << "the name part of a file name";
  EXPECT_EQ(param(named, SOX_PARAM_VOLUME), 0.25f);
  EXPECT_EQ(param(named, SOX_PARAM_PITCH), 1.5f);
  // The component makes its emitter when it first plays, so the handle is read after that play and
  // is then expected to stay the same.
  const unsigned int emitter = s.get_current_emitter();
  ASSERT_NE(emitter, 0u);
  EXPECT_EQ(soxGetSoundEmitter(named), emitter);
  EXPECT_EQ(emitter_position(emitter), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(soxGetSoundEmitter(s.play_3d_sound_grp("HIT", 1, 1)->last_sound), emitter) << "the same emitter";

  entity_set_abs_position(e.get(), {-4, 0, 6});
  // The new position is checked after the entity's frame, which brings the emitter along.
  e->frame_advance(0.02f);
  EXPECT_EQ(emitter_position(emitter), (std::vector<float>{-4, 0, 6}));
  // Reading the section loaded HIT_A because a group names it. No group names HIT_B, and playing
  // by name gives 0 instead of loading it.
  EXPECT_EQ(s.play_3d_sound(stringx("HIT_B"), 1, 1), 0u) << "a source of the bank not loaded yet";
  // From here s refers to a destroyed component; only the saved emitter handle may still be used.
  e.reset();
  float p[3];
  EXPECT_FALSE(soxGetEmitterPosition(emitter, p)) << "released with the component";
}

TEST_F(sound_interface_test, with_no_emitter_free_a_sound_still_plays_unplaced)
{
  auto e = make(0, {varied});
  std::vector<unsigned int> taken;
  const float origin[3] = {0, 0, 0};
  // Takes emitters until the library returns 0. The count then equals the full limit, which also
  // shows that loading the section used none.
  for (unsigned int h = soxCreateEmitter(origin); h != 0; h = soxCreateEmitter(origin))
    taken.push_back(h);
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(SOX_MAX_EMITTERS));
  const sg_entry* played = e->sound_ifc()->play_3d_sound_grp("HIT", 1, 1);
  ASSERT_NE(played, nullptr);
  EXPECT_TRUE(playing(played->last_sound));
  EXPECT_EQ(e->sound_ifc()->get_current_emitter(), 0u);
  EXPECT_EQ(soxGetSoundEmitter(played->last_sound), 0u);
  // Gives the emitters back so that the component can get one at its next play.
  for (unsigned int h : taken)
    soxReleaseEmitter(h);
  EXPECT_NE(e->sound_ifc()->play_3d_sound_grp("HIT", 1, 1), nullptr);
  EXPECT_NE(e->sound_ifc()->get_current_emitter(), 0u) << "made at the next play";
}

TEST_F(sound_interface_test, a_looping_group_sound_plays_until_stopped_through_its_entry)
{
  auto e = make(0, {{"HUM", 0, false, {{"HUM", 1, 0.6f, 0, 0.9f, 0, 4, 8}}}});
  // The two factors are ignored here, as in the position form: the volume stays 0.6, not 0.06.
  // Unlike that form, it plays on the component's own emitter.
  sg_entry* loop = e->sound_ifc()->play_looping_3d_sound_grp("HUM", 0.1f, 0.1f);
  ASSERT_NE(loop, nullptr);
  const unsigned int s = loop->last_sound;
  EXPECT_EQ(param(s, SOX_PARAM_VOLUME), 0.6f);
  EXPECT_EQ(param(s, SOX_PARAM_MAX_RANGE), 8.0f);
  EXPECT_EQ(soxGetSoundEmitter(s), e->sound_ifc()->get_current_emitter());
  sound.frames(20);
  EXPECT_TRUE(playing(s)) << "well past the source's length";
  // The entry keeps the handle of its latest sound, which is what a caller needs to end a loop.
  soxStopSound(loop->last_sound);
  EXPECT_EQ(soxGetSoundStatus(s), SOX_STATUS_NONE);
}

TEST_F(sound_interface_test, a_shared_table_lives_until_its_last_sharer_is_destroyed)
{
  auto first = make(0, {varied});
  auto second = std::make_unique<entity>(entity_id("SECOND"), 0);
  // Copying shares the table itself and raises its count to 2; the groups are not duplicated.
  second->create_sound_ifc()->copy(first->sound_ifc());
  EXPECT_EQ(first->sound_ifc()->get_sound_group_sharers(), 2);
  shared_sound_group* table = first->sound_ifc()->get_sound_groups();
  EXPECT_EQ(second->sound_ifc()->get_sound_groups(), table);
  first.reset();
  EXPECT_EQ(second->sound_ifc()->get_sound_group_sharers(), 1);
  EXPECT_NE(second->sound_ifc()->play_3d_sound_grp("HIT", 1, 1), nullptr);
  // Copying from null gives up this component's share. It was the last one, so the pointer in
  // table must not be followed afterwards.
  second->sound_ifc()->copy(nullptr);
  EXPECT_EQ(second->sound_ifc()->get_sound_groups(), nullptr);
  EXPECT_EQ(second->sound_ifc()->play_3d_sound_grp("HIT", 1, 1), nullptr) << "no table, nothing to play";
}

TEST_F(sound_interface_test, sections_append_groups_and_the_table_takes_new_entries)
{
  // Two sections in one file: the first sets three voices, has a label the reader must pass over,
  // and defines A and B; the second defines A again.
  auto e = make("sound_interface:\nmax_voices 3\nunknown_label 12\n" +
                write_sound_groups({{"A", 0, false, {{"HIT_A"}}}, {"B", 0, false, {{"HIT_B"}}}}) +
                "chunkend\n" + write_sound_interface_section(0, {{"A", 0, false, {{"BLIP"}}}}));
  sound_interface& s = *e->sound_ifc();
  // The second section was written with 0 voices, and the 3 from the first still stands.
  EXPECT_EQ(s.get_max_voices(), 3);
  EXPECT_EQ(s.get_sound_groups()->get_groups().size(), 3u);
  // Both groups named A stay in the table, which makes three groups, and a lookup finds the one
  // added last, whose source is BLIP.
  EXPECT_EQ(s.get_sound_groups()->find("A")->entries[0].source, soxGetSource("BLIP", false)) << "the later A";
  EXPECT_EQ(s.play_3d_sound_grp("MISSING", 1, 1), nullptr);

  // B exists, so it gains a second entry with index 1; NEW doesn't, so a group is made for it.
  s.add_sound_group("B", "HIT_A", 2.0f, true, 1.0f, 9.0f, 1.3f, 0.0f);
  s.add_sound_group("NEW", "BLIP", 1.0f, false, -1.0f, -1.0f, 1.0f, 0.0f);
  // Looked up after both additions, so the pointer can't be left behind by a table that grew.
  const sound_group* b = s.get_sound_groups()->find("B");
  ASSERT_EQ(b->entries.size(), 2u);
  EXPECT_EQ(b->entries[1].source, soxGetSource("HIT_A", false));
  EXPECT_EQ(b->entries[1].voice, 1);
  EXPECT_EQ(b->entries[1].index, 1);
  EXPECT_EQ(b->get_candidate_count(), 2u);
  const sg_entry* made_new = s.play_3d_sound_grp("NEW", 1, 1);
  ASSERT_NE(made_new, nullptr);
  EXPECT_TRUE(playing(made_new->last_sound));
}
