// Maths, the view camera and lip sync, run by assembled scripts; the lip-sync records as the
// world advances them.
#include "library_fixture.h"

#include "camera/camera.h"

#include "entity/anim/anim.h"
#include "entity/anim/lip_sync.h"
#include "entity/entity.h"
#include "tools/voq_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Checks the maths, view camera and lip-sync functions by running small assembled scripts: each
// script pushes arguments, calls a function by its full signature and pops the result into the
// statics of g, which the test then reads back by byte offset. A number takes 4 bytes and a vector
// 12, so vectors stored in a row sit at 0, 12, 24 and 36. pass() runs the script and returns the
// text of what was reported, so an empty string means a quiet run. The later lip-sync tests skip
// the scripts, call the manager directly and step its time by hand.
class maths_functions : public library_fixture
{
protected:
  // The body must leave one number on the stack, which ends up in static 0. The checks inside are
  // EXPECTs because gtest's ASSERT macros return without a value and do not compile in a function
  // returning float.
  float call(const std::string& body)
  {
    load_g(body + "\npop static g 0");
    EXPECT_EQ(pass(), "");
    return num(0);
  }
  LipSyncMngr& lip_sync() { return world->get_lip_sync_manager(); }
};

TEST_F(maths_functions, trigonometry_and_truncation)
{
  struct row
  {
    const char* call;
    float expected;
  };
  // The last two rows tell truncation from rounding down: -2.7 must give -2, where a floor would
  // give -3. The comparison is exact, so each expected value is worked out in double and narrowed
  // to float once.
  const row rows[] = {
    {"psh imm 0.5\nbsl \"sin(num)\"", static_cast<float>(std::sin(0.5))},
    {"psh imm 0.5\nbsl \"cos(num)\"", static_cast<float>(std::cos(0.5))},
    {"psh imm 1\nbsl \"acos(num)\"", 0.0f},
    {"psh imm 0\nbsl \"acos(num)\"", static_cast<float>(std::acos(0.0))},
    {"psh imm 2.7\nbsl \"get_int_num(num)\"", 2.0f},
    {"psh imm -2.7\nbsl \"get_int_num(num)\"", -2.0f},
  };
  for (const row& r : rows)
    EXPECT_EQ(call(r.call), r.expected) << r.call;
}

TEST_F(maths_functions, sin_cos_takes_small_angles_as_zero_and_gives_0_as_its_third_component)
{
  // The three angles straddle the limit: 0.00005 and -0.00009 count as zero and give exactly (0,
  // 1, 0), while 0.0001 keeps its sine. The negative angle shows that the size is compared, not
  // the signed value.
  load_g("psh imm 0.00005\nbsl \"sin_cos(num)\"\npop static size 12 g 0\n"
         "psh imm 0.0001\nbsl \"sin_cos(num)\"\npop static size 12 g 12\n"
         "psh imm -0.00009\nbsl \"sin_cos(num)\"\npop static size 12 g 24");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(vec(0), (vector3d{0, 1, 0}));
  // The angle reaches the function as a float, so the expected sine starts from 0.0001f widened to
  // double; starting from the double 0.0001 could differ in the last bit.
  EXPECT_EQ(vec(12), (vector3d{static_cast<float>(std::sin(static_cast<double>(0.0001f))),
                               static_cast<float>(std::cos(static_cast<double>(0.0001f))), 0}));
  EXPECT_EQ(vec(24), (vector3d{0, 1, 0}));
}

TEST_F(maths_functions, the_view_cameras_axes_and_position)
{
  auto view = std::make_unique<station_camera>(nullptr, entity_id("CAMERA"), CAMERA);
  station_camera* camera = view.get();
  po turned = po_identity_matrix;
  // A quarter turn, so that the three axes differ from those of an unturned camera and a function
  // returning the wrong axis is noticed.
  turned.set_rotate_y(1.5707964f);
  turned.set_position({1, 2, 3});
  camera->set_rel_po(turned);
  camera->dirty_family(false);
  the_game->set_current_camera(camera, false);
  load_g("bsl \"get_current_view_cam_x_facing()\"\npop static size 12 g 0\n"
         "bsl \"get_current_view_cam_y_facing()\"\npop static size 12 g 12\n"
         "bsl \"get_current_view_cam_z_facing()\"\npop static size 12 g 24\n"
         "bsl \"get_current_view_cam_pos()\"\npop static size 12 g 36");
  EXPECT_EQ(pass(), "");
  const po& abs = camera->get_abs_po();
  EXPECT_EQ(vec(0), abs.get_x_facing());
  EXPECT_EQ(vec(12), abs.get_y_facing());
  EXPECT_EQ(vec(24), abs.get_z_facing());
  EXPECT_EQ(vec(36), (vector3d{1, 2, 3}));
  // Only the size of x is checked, so this line holds whichever way the turn goes; the exact
  // direction is covered by the comparison with get_z_facing() above.
  EXPECT_NEAR(std::fabs(vec(24).x), 1.0f, 1e-6f) << "turned a quarter round y, it faces along x";
  // The camera belongs to this test's unique_ptr and is destroyed on return, so the game must let
  // go of its pointer first.
  the_game->set_current_camera(nullptr, false);
}

TEST_F(maths_functions, without_a_view_camera_the_zero_vector_is_pushed_with_a_report)
{
  the_game->set_current_camera(nullptr, false);
  // Statics 0 and 4 are set to 5 beforehand, so zeros found there afterwards were written by the
  // call and are not left over from loading.
  load_g("psh imm 5\npop static g 0\npsh imm 5\npop static g 4\nbsl \"get_current_view_cam_pos()\"\n"
         "pop static size 12 g 0");
  const std::string reports = pass();
  EXPECT_NE(reports.find("get_current_view_cam_pos(): there is no view camera"), std::string::npos) << reports;
  EXPECT_EQ(vec(0), (vector3d{0, 0, 0}));
}

TEST_F(maths_functions, scripts_create_play_and_stop_lip_sync)
{
  disc.write("talk.voq", write_voq(10, {0, 255, 0, 255, 0, 255}));
  entity* crate = add_entity("CRATE", {0, 0, 0});
  // Static 0 keeps the id of the good record and static 4 the result for the missing file. Playing
  // and stopping id -1 comes before the real play, which shows that a bad id does not end the
  // script.
  load_g("psh str \"mouth_open\"\npsh str \"talk.voq\"\npsh obj entity CRATE\nbsl \"create_lipsync(str,str,entity)\"\n"
         "pop static g 0\npsh str \"mouth_open\"\npsh str \"missing.voq\"\npsh obj entity CRATE\n"
         "bsl \"create_lipsync(str,str,entity)\"\npop static g 4\n"
         "psh imm -1\nbsl \"play_lipsync(num)\"\npsh imm -1\nbsl \"stop_lipsync(num)\"\n"
         "psh static g 0\nbsl \"play_lipsync(num)\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("LipSyncData : Unable to find missing.voq"), std::string::npos) << reports;
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), -1.0f);
  ASSERT_EQ(lip_sync().get_record_count(), 2) << "the failed record stays";
  const LipSyncData& record = *lip_sync().get_record(0);
  EXPECT_EQ(record.get_entity(), crate);
  EXPECT_EQ(std::string(record.get_anim_name().c_str()), "mouth_open");
  EXPECT_TRUE(record.is_active());
  EXPECT_FALSE(lip_sync().get_record(1)->is_active());
  world->frame_advance(0.05f);
  EXPECT_GT(record.get_mouth_restarts(), 0);
  load_g("psh imm 0\nbsl \"stop_lipsync(num)\"");
  pass();
  EXPECT_FALSE(record.is_active());
  // Once stopped, a further frame must leave the restart count as it is; the count taken here is
  // the base for that comparison.
  const int restarts = record.get_mouth_restarts();
  world->frame_advance(0.05f);
  EXPECT_EQ(record.get_mouth_restarts(), restarts);
}

TEST_F(maths_functions, a_record_plays_until_its_next_sample_runs_out)
{
  // Ten samples at 10 per second. Playing needs the current sample and the one after it, so the
  // record lasts 0.9 s and not 1 s.
  disc.write("ten.voq", write_voq(10, std::vector<unsigned char>(10, 100)));
  add_entity("TALKER", {0, 0, 0});
  const int id = lip_sync().LoadLipSyncData(LipSyncData(world->get_entity(stringx("TALKER")), stringx("m"),
                                                        stringx("ten.voq")));
  ASSERT_EQ(id, 0);
  ASSERT_TRUE(lip_sync().PlayLipSync(id));
  const LipSyncData& record = *lip_sync().get_record(id);
  // Seventeen steps of 0.05 s reach 0.85 s, between samples 8 and 9, which both exist. The next
  // step of 0.1 s reaches 0.95 s, between 9 and 10, and 10 is past the end.
  for (int i = 0; i < 17; ++i)
    lip_sync().frame_advance(0.05f);
  EXPECT_TRUE(record.is_active()) << "0.85 s";
  lip_sync().frame_advance(0.1f);
  EXPECT_FALSE(record.is_active()) << "0.95 s: sample 10 does not exist";
  EXPECT_TRUE(lip_sync().PlayLipSync(id)) << "it can be played again";
  EXPECT_FALSE(lip_sync().PlayLipSync(1)) << "an id equal to the number of records";
  EXPECT_FALSE(lip_sync().PlayLipSync(-1));
}

TEST_F(maths_functions, the_opening_picks_the_mouth_animations_time)
{
  struct row
  {
    std::vector<unsigned char> samples;
    float mouth_time;
    bool reverse;
  };
  // The time runs from 0.99 for a closed mouth down to 0.49 for a fully open one: 0.99 - 0.5 *
  // opening / 255. Halfway from 0 to 255 is 127.5, cut to 127, which gives about 0.741. The
  // opening is rising in that row, and this sets the reverse flag.
  const row rows[] = {
    {{255, 255, 255}, 0.49f, false},
    {{0, 0, 0}, 0.99f, false},
    {{0, 255, 255}, 0.99f - 0.5f * 127.0f / 255.0f, true},
  };
  entity* talker = add_entity("TALKER", {0, 0, 0});
  for (std::size_t i = 0; i < std::size(rows); ++i)
  {
    const std::string name = "r" + std::to_string(i) + ".voq";
    disc.write(name, write_voq(10, rows[i].samples));
    const int id = lip_sync().LoadLipSyncData(LipSyncData(talker, stringx("m"), stringx(name.c_str())));
    ASSERT_TRUE(lip_sync().PlayLipSync(id));
    // Halfway between the first two samples.
    lip_sync().frame_advance(0.05f);
    const LipSyncData& record = *lip_sync().get_record(id);
    EXPECT_NEAR(record.get_mouth_time(), rows[i].mouth_time, 1e-6f) << "row " << i;
    EXPECT_EQ((record.get_mouth_flags() & ANIM_REVERSE) != 0, rows[i].reverse) << "row " << i;
    EXPECT_EQ(record.get_mouth_flags() & (ANIM_TWEEN | ANIM_SKIP_ROOT), static_cast<unsigned>(ANIM_TWEEN | ANIM_SKIP_ROOT));
    // Every row adds a record for the same talker. Stopping this one keeps it from running on
    // beside the next row's record.
    lip_sync().get_record(id)->SetInActive();
  }
}

TEST_F(maths_functions, the_heros_own_records_run_but_never_drive_the_hero)
{
  disc.write("hero.voq", write_voq(10, {50, 60, 70, 80}));
  entity* hero = add_entity("HERO", {0, 0, 0}, true);
  const int id = lip_sync().LoadLipSyncData(LipSyncData(hero, stringx("m"), stringx("hero.voq")));
  ASSERT_TRUE(lip_sync().PlayLipSync(id));
  // One second in all, well past the end of four samples at 10 per second, so the record has to
  // finish by itself while its restart count stays at 0.
  for (int i = 0; i < 10; ++i)
    lip_sync().frame_advance(0.1f);
  EXPECT_FALSE(lip_sync().get_record(id)->is_active());
  EXPECT_EQ(lip_sync().get_record(id)->get_mouth_restarts(), 0);
}

TEST_F(maths_functions, damaged_voq_files)
{
  // The explicit length of 4 takes in the literal's closing zero byte, so the file is four bytes
  // long.
  disc.write("short.voq", std::string("VOQ", 4));
  disc.write("tag.voq", "XYZ" + write_voq(10, {1, 2, 3}).substr(3));
  disc.write("version.voq", write_voq(10, {1, 2, 3}, 0x11));
  disc.write("still.voq", write_voq(0, {1, 2, 3}));
  std::string reports;
  int ids[4];
  {
    // These loads are made directly and not through pass(), so their messages are collected from
    // stderr here. The capture ends before the checks, which keeps gtest's own output out of it.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i)
    {
      const char* names[] = {"short.voq", "tag.voq", "version.voq", "still.voq"};
      ids[i] = lip_sync().LoadLipSyncData(LipSyncData(nullptr, stringx("m"), stringx(names[i])));
    }
    reports = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(ids[0], -1) << "too short for its header";
  EXPECT_NE(reports.find("short.voq not valid voq file"), std::string::npos) << reports;
  EXPECT_NE(reports.find("LipSyncData : Unable to Load short.voq"), std::string::npos) << reports;
  EXPECT_EQ(ids[1], -1) << "a wrong tag is refused";
  EXPECT_NE(reports.find("tag.voq not valid voq file"), std::string::npos);
  EXPECT_EQ(ids[2], -1) << "so is a wrong version";
  EXPECT_NE(reports.find("version.voq not version 1.00"), std::string::npos);
  EXPECT_EQ(ids[3], -1) << "and a rate of 0";
  // A failed load returns -1 but still leaves its record in the list, so ids 0 to 3 are in range
  // and are refused because nothing was loaded into them.
  for (int id = 0; id < 4; ++id)
    EXPECT_FALSE(lip_sync().PlayLipSync(id)) << "record " << id << " was never loaded";
}
