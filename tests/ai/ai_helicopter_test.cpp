/*
 * Flies helicopters in a small test hall and checks how they turn, bank, dip the nose, lose speed,
 * sound and animate. A test makes a helicopter through the fixture, gives it a destination, a
 * drive direction or a jockey step, then steps it by hand, so time passes in known amounts and the
 * expected numbers can be worked out from the step length. The fixture puts a bank of tones on the
 * level's own disc, and engine sounds come into play where a test asks for them. The program-wide
 * sound switch outlives a test, so the fixture turns it back on when it is destroyed.
 */
#include "ai/ai_locomotion_helicopter.h"
#include "ai_fixture.h"
#include "console/dvd.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "flying_fixture.h"
#include "platform/sound/sox_sound.h"
#include "support/sound_fixture.h"
#include "tools/entity_section_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
// One degree in radians, for the text block's degree keywords and for the aims built from an
// angle.
constexpr float degree = std::numbers::pi_v<float> / 180.0f;
using heli_t = open_flyer<ai_locomotion_helicopter>;

// The engine's sound groups, each of one tone; the loops loop.
const std::vector<sound_group_source> engine_groups = {
    {"hover", 0, false, {{"HOVER_LOOP"}}},    {"fly", 0, false, {{"FLY_LOOP"}}},
    {"turbo", 0, false, {{"TURBO_LOOP"}}},    {"accel", 0, false, {{"ACCEL"}}},
    {"decel", 0, false, {{"DECEL"}}},         {"bank_left", 0, false, {{"BANK"}}},
    {"bank_right", 0, false, {{"BANK"}}},     {"turbo_accel", 0, false, {{"ACCEL"}}},
    {"turbo_decel", 0, false, {{"DECEL"}}},
};

// Joins the flying hall to a sound library. The engine groups are given to a helicopter on
// request, so the same fixture also serves tests of a silent one.
class helicopter : public flying_hall
{
protected:
  helicopter()
  {
    // The level's disc holds the sound set too.
    console::dvd::set_root(disc.disc.path());
    // The first three tones loop and are told apart by pitch; the accel, decel and bank tones are
    // half-second one-shots. Their names have to match those listed in engine_groups, since a
    // group refers to its tone by name.
    sound.write_bank({tone_source("HOVER_LOOP", 200.0f, 0.2f, SOX_FLAG_LOOP),
                      tone_source("FLY_LOOP", 300.0f, 0.2f, SOX_FLAG_LOOP),
                      tone_source("TURBO_LOOP", 400.0f, 0.2f, SOX_FLAG_LOOP), tone_source("ACCEL", 500.0f, 0.5f),
                      tone_source("DECEL", 600.0f, 0.5f), tone_source("BANK", 700.0f, 0.5f)},
                     disc.disc);
    sound.reset();
  }
  // One test switches sound off for the whole program. Switching it on here keeps later tests from
  // running silent even if that test ends early.
  ~helicopter() override { sound_interface::enable_all_sound_interfaces(true); }

  void SetUp() override { hall(); }

  heli_t* heli(const vector3d& at = {0.0f, 10.0f, 0.0f}, bool with_sounds = false)
  {
    // The first helicopter is plain HELI. After that the counter has already moved on when the
    // name is built, so the second is HELI2 and the third HELI3, which keeps names distinct within
    // a test that loops over cases.
    const std::string name = made++ ? "HELI" + std::to_string(made) : std::string("HELI");
    heli_t* l = flyer<ai_locomotion_helicopter>(name.c_str(), at);
    if (with_sounds)
      give_sounds(l->get_my_entity(), engine_groups);
    return l;
  }
  // Takes the same road as level data: the groups are written as a section to a file on the test
  // disc, and the entity reads that file back. A later call overwrites the file, which is harmless
  // because it has been read by then.
  void give_sounds(entity* e, const std::vector<sound_group_source>& groups)
  {
    disc.write("heli.enx", write_sound_interface_section(0, groups));
    chunk_file f;
    f.open(stringx("heli.enx"), chunk_file::text_only | 1);
    e->read_enx(f);
  }
  // The loop's volume as the sound library holds it.
  static float volume(unsigned int sound) { return soxGetSoundParam(sound, SOX_PARAM_VOLUME); }
  static bool exists(unsigned int sound) { return soxGetSoundStatus(sound) != SOX_STATUS_NONE; }
  static float yaw(const entity* e) { return yaw_of(e->get_abs_po().get_facing()); }
  // The helicopter's frame as the base runs it.
  static bool frame(ai_locomotion* l, float dt) { return l->frame_advance(dt); }

  sound_fixture sound;
  int made = 0;
};

// A point at the distance from the origin at that height, the angle to the left of +z.
vector3d toward(float degrees, float distance, float height = 10.0f)
{
  // The left of +z is negative x, hence the minus sign. An angle of 40 at distance 20 gives about
  // x -12.9 and z 15.3.
  return {-std::sin(degrees * degree) * distance, height, std::cos(degrees * degree) * distance};
}
} // namespace

// The turn rate of 5 is multiplied by 1 + 1 / (distance² - radius²), with an arrival radius of 1.
// At 10 units that is 1 + 1/99, at 1.5 units 1 + 1/1.25 = 1.8, so a step of 0.01 s turns it by
// about 0.0505 and 0.09 radians. The aim is at +x, to the right, where yaw is negative.
TEST_F(helicopter, the_turn_toward_the_aim_is_limited_and_grows_near_the_arrival_circle_with_a_bank_and_a_dipped_nose)
{
  const struct
  {
    float distance;
    float growth;
  } cases[] = {{10.0f, 1.0f + 1.0f / 99.0f}, {1.5f, 1.0f + 1.0f / 1.25f}};
  for (const auto& c : cases)
  {
    heli_t* l = heli();
    entity* e = l->get_my_entity();
    EXPECT_EQ(l->get_type(), ai_locomotion::HELICOPTER);
    ASSERT_TRUE(l->set_destination({c.distance, 10.0f, 0.0f}, 1.0f, false, false, false));
    l->process_movement(0.01f);
    EXPECT_NEAR(yaw(e), -5.0f * c.growth * 0.01f, 1e-4f) << c.distance << ": at most the turn rate, grown";
    // The largest bank is 60 degrees and the walk pitch 15, both in radians here. These are the
    // targets; the actual bank and pitch move toward them over the following frames.
    EXPECT_NEAR(l->get_target_bank(), 1.0471976f, 1e-6f) << "turning right banks by the largest bank";
    EXPECT_NEAR(l->get_target_pitch(), -0.2617994f, 1e-6f) << "moving forward dips the nose by the walk pitch";
    e->destroy_ai_ifc();
  }
}

// The factors fit a free angle and a span: 1 - (angle - free) / span. Walking 20 units away, 15
// degrees are free and the span is 45, so 40 degrees leaves 1 - 25/45, about 0.44. At 12 units
// only 10 degrees are free. At 40 units 30 are free, with a span of 150 walking and 60 running.
// Angles of 12 and 8 lie within the free range and cost nothing.
TEST_F(helicopter, sharp_turns_cut_the_speed_by_the_rule_that_applies_and_the_move_goes_where_it_faces)
{
  const struct
  {
    float distance;
    float angle;
    bool run;
    float factor;
  } cases[] = {
      {20.0f, 40.0f, false, 1.0f - 25.0f / 45.0f}, {12.0f, 40.0f, false, 1.0f - 30.0f / 45.0f},
      {40.0f, 50.0f, false, 1.0f - 20.0f / 150.0f}, {40.0f, 50.0f, true, 1.0f - 20.0f / 60.0f},
      {20.0f, 40.0f, true, 0.0f},                  {20.0f, 12.0f, false, 1.0f},
      {12.0f, 8.0f, false, 1.0f},
  };
  for (const auto& c : cases)
  {
    heli_t* l = heli();
    entity* e = l->get_my_entity();
    // With no turning the facing stays on +z, so the angle to the aim is exactly the row's and the
    // whole step shows up in z.
    l->max_turn_rate = 0.0f;
    ASSERT_TRUE(l->set_destination(toward(c.angle, c.distance), 0.5f, c.run, false, false));
    l->process_movement(0.01f);
    const vector3d moved = e->get_abs_position() - vector3d{0.0f, 10.0f, 0.0f};
    // Full steps are 0.02 walking and 0.06 running. The first row therefore expects about 0.0089
    // along z.
    const float step = (c.run ? 6.0f : 2.0f) * 0.01f;
    EXPECT_NEAR(moved.z, c.factor * step, 1e-5f) << c.distance << " away, " << c.angle << " degrees";
    EXPECT_NEAR(moved.x, 0.0f, 1e-6f) << "along the facing, not toward the aim";
    e->destroy_ai_ifc();
  }
}

TEST_F(helicopter, a_driven_helicopter_moves_along_its_facing_at_the_drive_directions_speed_factor)
{
  heli_t* l = heli();
  entity* e = l->get_my_entity();
  l->begin_drive(false);
  l->max_turn_rate = 0.0f;
  // The direction has length 1. Were that length taken for a distance, the aim would count as near
  // and the near rule with its 10 free degrees would apply; the expected factor is that of the
  // walking row at 20 units instead.
  l->set_drive_dir(toward(40.0f, 1.0f, 0.0f));
  l->process_movement(0.01f);
  const vector3d moved = e->get_abs_position() - vector3d{0.0f, 10.0f, 0.0f};
  EXPECT_NEAR(moved.z, (1.0f - 25.0f / 45.0f) * 0.02f, 1e-5f) << "driving counts as the far rule";
  EXPECT_NEAR(moved.x, 0.0f, 1e-6f);
  EXPECT_FALSE(l->process_movement(0.01f)) << "driving never arrives";
}

// Follows one engine through its switches: hover, accel with the fly loop 0.35 s later, the fade
// to full volume, then a turbo accel overtaken by a decel. Handles are compared throughout, since
// a new handle is what shows that a loop was started anew.
TEST_F(helicopter, the_engine_loop_fades_in_after_service_starts_and_the_turbo_sounds_switch_it)
{
  heli_t* l = heli({0.0f, 10.0f, 0.0f}, true);
  l->process_first_frame();
  const unsigned int hover = l->get_loop_sound();
  ASSERT_NE(hover, 0u);
  EXPECT_EQ(volume(hover), 0.0f) << "loops start silent";
  ASSERT_TRUE(l->set_destination({0.0f, 10.0f, 30.0f}, 1.0f, false, false, false));
  EXPECT_NE(l->get_oneshot_sound(), 0u) << "the accel sound";
  EXPECT_EQ(l->get_loop_sound(), hover) << "the hover loop plays on meanwhile";
  float t = 0.0f;
  // The time limit ends the wait if the loop never changes, so a failure shows in the check of t
  // and the test does not hang. The tolerance there is one frame of 0.05 s.
  while (l->get_loop_sound() == hover && t < 1.0f)
  {
    frame(l, 0.05f);
    t += 0.05f;
  }
  EXPECT_NEAR(t, 0.35f, 0.051f) << "the fly loop 0.35 s later";
  EXPECT_FALSE(exists(hover)) << "the old loop stops at once";
  const unsigned int fly = l->get_loop_sound();
  ASSERT_TRUE(exists(fly));
  int frames = 0;
  // A fade of 2 s takes 40 steps of 0.05 s. The frame that started the loop has already taken one,
  // which leaves about 39.
  while (l->get_loop_volume() < 1.0f && frames < 100)
  {
    frame(l, 0.05f);
    ++frames;
  }
  EXPECT_NEAR(frames, 39, 1) << "full volume 2 s after, the first step taken in the frame it starts";
  EXPECT_EQ(volume(fly), 1.0f);

  // The turbo loop would come 0.75 s after its accel, 0.5 s after the decel; the fly loop comes
  // 0.35 s after the decel instead.
  l->play_turbo_accel_sfx();
  // Uses up 0.25 s of the 0.75 s wait for the turbo loop, so half a second would remain when the
  // decel cuts in.
  frame(l, 0.25f);
  l->play_turbo_decel_sfx();
  t = 0.0f;
  while (l->get_loop_sound() == fly && t < 1.0f)
  {
    frame(l, 0.05f);
    t += 0.05f;
  }
  EXPECT_NEAR(t, 0.35f, 0.051f);
  const unsigned int again = l->get_loop_sound();
  EXPECT_TRUE(exists(again));
  EXPECT_FALSE(exists(fly));
  // Eight more frames take the time since the decel from about 0.35 s to 0.75 s, well past the 0.5
  // s at which a turbo loop left pending would have replaced this one.
  for (int i = 0; i < 8; ++i)
    frame(l, 0.05f);
  EXPECT_EQ(l->get_loop_sound(), again) << "no turbo loop follows";
}

TEST_F(helicopter, a_turbo_accel_starts_the_turbo_loop_and_a_hard_bank_plays_its_sound_once_until_it_levels)
{
  heli_t* l = heli({0.0f, 10.0f, 0.0f}, true);
  l->play_turbo_accel_sfx();
  const unsigned int accel = l->get_oneshot_sound();
  EXPECT_NE(accel, 0u);
  EXPECT_NEAR(l->get_loop_delay(), 0.75f, 1e-6f);
  // One step longer than the 0.75 s delay is enough to bring in the turbo loop.
  frame(l, 0.8f);
  const unsigned int turbo = l->get_loop_sound();
  EXPECT_NE(turbo, 0u);

  ASSERT_TRUE(l->set_destination({30.0f, 10.0f, 0.0f}, 1.0f, false, false, false));
  // At 0.1 radians a second, the 6 s of the loop below turn it by roughly 0.6 of the 1.57 radians
  // to the aim. The turn stays sharp to the end, so the bank never levels out, which would allow a
  // second sound.
  l->max_turn_rate = 0.1f;
  std::vector<unsigned int> banks;
  for (int i = 0; i < 60; ++i)
  {
    const unsigned int before = l->get_oneshot_sound();
    frame(l, 0.1f);
    // A changed one-shot handle counts as a new sound. Anything set_destination starts is left
    // out, because the first handle is read after that call.
    if (l->get_oneshot_sound() != before)
      banks.push_back(l->get_oneshot_sound());
  }
  EXPECT_EQ(banks.size(), 1u) << "one bank sound while the bank stays above a quarter";
}

// Two kinds of silence are told apart. A missing sound component marks the sound as failed, while
// the program-wide switch leaves no mark, so the same request succeeds once sound is back on.
TEST_F(helicopter, without_a_sound_component_every_sound_fails_once_and_it_flies_in_silence)
{
  heli_t* l = heli();
  entity* e = l->get_my_entity();
  l->process_first_frame();
  ASSERT_TRUE(l->set_destination({0.0f, 10.0f, 30.0f}, 1.0f, false, false, false));
  for (int i = 0; i < 20; ++i)
    frame(l, 0.05f);
  // The numbers follow the order of engine_groups: 0 hover, 1 fly, 3 accel. The second simulated
  // by the loop is long enough for the fly loop, due after 0.35 s, to have been tried as well.
  EXPECT_TRUE(l->sound_failed(0)) << "hover";
  EXPECT_TRUE(l->sound_failed(1)) << "fly";
  EXPECT_TRUE(l->sound_failed(3)) << "accel";
  EXPECT_EQ(l->get_loop_sound(), 0u);
  EXPECT_GT(e->get_abs_position().z, 0.5f) << "it flies all the same";

  heli_t* quiet = flyer<ai_locomotion_helicopter>("QUIET", {5.0f, 10.0f, 0.0f});
  give_sounds(quiet->get_my_entity(), engine_groups);
  sound_interface::enable_all_sound_interfaces(false);
  quiet->process_first_frame();
  EXPECT_EQ(quiet->get_loop_sound(), 0u) << "switched off program-wide nothing plays";
  EXPECT_FALSE(quiet->sound_failed(0)) << "and nothing fails";
  sound_interface::enable_all_sound_interfaces(true);
  quiet->process_first_frame();
  EXPECT_NE(quiet->get_loop_sound(), 0u) << "so it is tried again";
}

TEST_F(helicopter, a_helicopter_destroyed_while_its_engine_loop_plays_stops_the_loop)
{
  heli_t* l = heli({0.0f, 10.0f, 0.0f}, true);
  l->process_first_frame();
  // The handle is kept because the locomotion goes with the brain and cannot be asked afterwards;
  // the sound library can still be.
  const unsigned int loop = l->get_loop_sound();
  ASSERT_TRUE(exists(loop));
  l->get_my_entity()->destroy_ai_ifc();
  EXPECT_FALSE(exists(loop));
}

// The rider plays the vehicle's animation names with the link's name and an underscore in front:
// FLY becomes HELI_FLY. Slot 2 holds the flying animation and slot 3 the bank pose, on both
// bodies.
TEST_F(helicopter, the_bank_poses_repeat_on_the_rider_under_the_vehicles_name_in_step)
{
  heli_t* l = heli();
  entity* e = l->get_my_entity();
  l->animation_banking = true;
  // A slow turn, so that after two frames the helicopter is still turning and has a bank to show.
  l->max_turn_rate = 0.5f;
  give_animations(disc, e,
                  {{"HOVER", {{1, "hover", {}}}}, {"FLY", {{1, "fly", {}}}}, {"BANK_LEFT", {{1, "bank_l", {}}}},
                   {"BANK_RIGHT", {{1, "bank_r", {}}}}});
  collision_body* rider = add_body("RIDER", {0.0f, 11.0f, 0.0f}, 0.4f, 1.8f);
  rider->create_ai_ifc();
  // The rider has no plain FLY but does have _BANK_RIGHT. The last part of the test needs both
  // facts to tell the two ways of handling an empty name apart.
  give_animations(disc, rider,
                  {{"HELI_HOVER", {{1, "r_hover", {}}}}, {"HELI_FLY", {{1, "r_fly", {}}}},
                   {"HELI_BANK_RIGHT", {{1, "r_bank_r", {}}}}, {"_BANK_RIGHT", {{1, "r_bare_bank", {}}}}});
  vehicle_interface* link = e->ai_ifc()->create_vehicle_ifc();
  link->name = "HELI";
  link->driver = script_handles::of(rider);

  l->init_default_animations(true);
  EXPECT_EQ(playing(e, 2), "hover");
  EXPECT_EQ(playing(rider, 2), "r_hover");
  ASSERT_TRUE(l->set_destination({30.0f, 10.0f, 5.0f}, 1.0f, false, false, false));
  EXPECT_EQ(playing(e, 2), "fly");
  EXPECT_EQ(playing(rider, 2), "r_fly");
  frame(l, 0.1f);
  frame(l, 0.1f);
  ASSERT_GT(l->get_bank(), 0.0f) << "a turn to the right";
  EXPECT_EQ(playing(e, 3), "bank_r");
  EXPECT_EQ(playing(rider, 3), "r_bank_r");
  const entity_anim_tree* mine = e->get_anim_tree(3);
  const entity_anim_tree* theirs = rider->get_anim_tree(3);
  // The pose's time is the bank's share of the largest bank: at 30 of 60 degrees the clip stands
  // at half its length. With a timescale of 0 it moves only when the bank does.
  const float f = l->get_bank() / 1.0471976f;
  EXPECT_NEAR(mine->get_control_a().time, f * mine->get_control_a().end, 1e-4f) << "scrubbed by the bank";
  EXPECT_NEAR(theirs->get_control_a().time, mine->get_control_a().time, 1e-4f);
  EXPECT_EQ(mine->get_control_a().timescale, 0.0f) << "a pose, frozen";
  EXPECT_EQ(theirs->get_control_a().timescale, 0.0f);

  l->going_out_of_service();
  // Stops as soon as the bank is exactly 0, and after 5 s at the latest. The pose is expected to
  // go at that exact zero.
  for (int i = 0; i < 50 && l->get_bank() != 0.0f; ++i)
    frame(l, 0.1f);
  EXPECT_EQ(playing(e, 3), "") << "levelled out, the pose goes";
  EXPECT_EQ(playing(rider, 3), "");
  link->name = "";
  ASSERT_TRUE(l->set_destination({30.0f, 10.0f, -5.0f}, 1.0f, false, false, false));
  EXPECT_EQ(playing(rider, 2), "") << "an empty name plays the plain FLY, which the rider lacks";
  frame(l, 0.1f);
  EXPECT_GT(l->get_bank(), 0.0f);
  EXPECT_EQ(playing(e, 3), "bank_r");
  EXPECT_EQ(playing(rider, 3), "r_bare_bank") << "the bank's prefix stays even without a name";
}

// Leaving service does not halt it: bank and pitch return to level while the speed drops by the
// decel rate.
TEST_F(helicopter, out_of_service_it_levels_out_and_its_movement_winds_down)
{
  heli_t* l = heli();
  entity* e = l->get_my_entity();
  l->decel = 4.0f;
  l->max_turn_rate = 0.5f;
  ASSERT_TRUE(l->set_destination({-30.0f, 10.0f, 30.0f}, 1.0f, true, false, false));
  for (int i = 0; i < 10; ++i)
    frame(l, 0.1f);
  // These three make sure there is a bank, a dipped nose and some speed to lose; without them the
  // checks for zero at the end would prove nothing.
  ASSERT_NE(l->get_bank(), 0.0f);
  ASSERT_LT(l->get_pitch(), 0.0f);
  const float speed = l->get_move_velocity().length();
  ASSERT_GT(speed, 1.0f);
  l->going_out_of_service();
  EXPECT_NEAR(l->max_pitch, l->walk_pitch, 1e-6f);
  frame(l, 0.1f);
  // A decel of 4 over 0.1 s takes off 0.4. From the running speed of 6 the whole coast needs 1.5
  // s, so the 6 s that follow leave ample time.
  EXPECT_NEAR(l->get_move_velocity().length(), speed - 0.4f, 1e-4f) << "coasting at the decel rate";
  for (int i = 0; i < 60; ++i)
    frame(l, 0.1f);
  EXPECT_EQ(l->get_bank(), 0.0f);
  EXPECT_EQ(l->get_pitch(), 0.0f);
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-5f);
  EXPECT_EQ(l->get_move_velocity().length(), 0.0f);
}

TEST_F(helicopter, gravity_on_its_physics_keeps_it_from_flying)
{
  heli_t* l = heli();
  entity* e = l->get_my_entity();
  physical_interface* p = give_physics(e, true, false);
  ASSERT_TRUE(l->set_destination({0.0f, 10.0f, 30.0f}, 1.0f, false, false, false));
  EXPECT_FALSE(p->is_flagged(physical_interface::GRAVITY)) << "service switches gravity off";
  // Entering service has just cleared the flag, so gravity has to be switched on after
  // set_destination for the movement step to meet it.
  p->set_gravity(true);
  EXPECT_FALSE(l->process_movement(0.1f));
  EXPECT_EQ(e->get_abs_position().z, 0.0f);
}

// Keywords ending in _deg are given in degrees and stored in radians, the others as written. The
// block's max_pitch of 1.2 lasts until service starts, when running replaces it with the run pitch
// of 0.4; leaving service puts in the walk pitch, by then 0.3 through its script name.
TEST_F(helicopter, its_keywords_and_named_values_tune_it_and_the_pitch_limits_take_effect_at_a_service_change)
{
  heli_t* l = heli();
  disc.write("heli.txt", "walk_pitch_deg 10 run_pitch 0.4 max_bank_deg 30 pitch_speed_deg 90 bank_speed 0.5\n"
                         "run_speed 12 no_code_banking avoid_entities accel 3 max_pitch 1.2 chunkend\n");
  chunk_file f;
  f.open(stringx("heli.txt"), chunk_file::text_only | 1);
  // The loop reads only the keywords; handle_chunk takes a keyword's value from the same file,
  // which leaves the next keyword in place for the next turn.
  for (stringx w = next_word(f); !at_chunk_end(w); w = next_word(f))
    l->handle_chunk(f, w);
  EXPECT_NEAR(l->walk_pitch, 10.0f * degree, 1e-6f);
  EXPECT_EQ(l->run_pitch, 0.4f);
  EXPECT_NEAR(l->max_bank, 30.0f * degree, 1e-6f);
  EXPECT_NEAR(l->pitch_speed, 90.0f * degree, 1e-6f);
  EXPECT_EQ(l->bank_speed, 0.5f);
  EXPECT_EQ(l->get_max_velocity(), 12.0f) << "the run speed caps the velocity";
  EXPECT_FALSE(l->code_banking);
  EXPECT_TRUE(l->avoid_entities);
  EXPECT_EQ(l->accel, 3.0f);
  EXPECT_EQ(l->max_pitch, 1.2f);
  ASSERT_TRUE(l->set_destination({0.0f, 10.0f, 30.0f}, 1.0f, true, false, false));
  EXPECT_EQ(l->max_pitch, 0.4f) << "running: the run pitch";
  EXPECT_TRUE(l->set_num(pstring("WALK_PITCH"), 0.3f));
  float v = 0.0f;
  EXPECT_TRUE(l->get_num(pstring("RUN_PITCH"), v));
  EXPECT_EQ(v, 0.4f);
  EXPECT_TRUE(l->get_num(pstring("MAX_BANK"), v)) << "the flying names answer";
  l->going_out_of_service();
  EXPECT_EQ(l->max_pitch, 0.3f);
}

TEST_F(helicopter, a_sideways_jockey_step_banks_it_and_a_forward_one_dips_its_nose)
{
  heli_t* l = heli();
  l->jockey_dir_time({1.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_NEAR(l->get_target_bank(), 1.0471976f, 1e-6f);
  EXPECT_NEAR(l->get_target_pitch(), 0.0f, 1e-6f);
  // Ends the sideways step, so that the targets checked next come from the forward one alone.
  l->stop_jockey();
  l->jockey_dir_time({0.0f, 0.0f, 1.0f}, 1.0f);
  EXPECT_NEAR(l->get_target_bank(), 0.0f, 1e-6f);
  EXPECT_NEAR(l->get_target_pitch(), -l->walk_pitch, 1e-6f);
  frame(l, 0.1f);
  // One unit in 0.1 s, which makes the jockey speed 10.
  EXPECT_NEAR(l->get_my_entity()->get_abs_position().z, 1.0f, 1e-4f) << "moved by code at the jockey speed";
  EXPECT_LT(l->get_pitch(), 0.0f) << "a jockey step counts as forward motion";
}
