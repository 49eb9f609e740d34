/*
 * Drives a hero's locomotion on a test floor and checks what comes out: its mode, the controls it
 * reads, its heading and the animation in its slots. A typical test builds the hero with
 * make_hero, places him with stand or lift, sets the stick or a setting, then runs either a full
 * step or one stage such as update_controller or update_heading. Order matters: the camera heading
 * is refreshed before the stick is read, and the stick before the heading is turned. Fields are
 * often written directly to reach a state without playing through to it. Settings, the view camera
 * and the reverse-turn latch live outside the hero object, so tests set them explicitly.
 */
#include "hero_fixture.h"

#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/random.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "entity/anim/entity_anim.h"
#include "entity/manip_obj.h"
#include "world/capsule_alter_sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <vector>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;
// One step at 60 frames a second; at a turn a second this allows 2 * pi / 60, about 0.105 radians,
// in a frame.
constexpr float frame = 1.0f / 60.0f;
using loco = ai_locomotion_tarnok;

// Angles compared the short way round.
float angle_gap(float a, float b) { return std::fabs(std::remainder(a - b, 2.0f * pi)); }
} // namespace

// --- The object, its tuning and its copy ------------------------------------------------

TEST_F(hero_floor, a_new_locomotion_is_disabled_and_enable_only_wakes_a_disabled_one)
{
  make_hero();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_DISABLED);
  EXPECT_EQ(hero->desired_mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_EQ(hero->get_type(), ai_locomotion::HERO);
  hero->enable();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_NONE);
  // Falling stands in for a hero already active; a second enable that reset the mode to NONE would
  // interrupt whatever he was doing.
  hero->mode = loco::LOCO_MODE_FALLING;
  hero->enable();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING);
  ASSERT_NE(hero->web_line, nullptr);
  EXPECT_FALSE(hero->web_line->is_visible());
  EXPECT_EQ(hero->web_line->get_curve().control_pts.size(), 2u);
  EXPECT_EQ(hero->yank_webs[3].tube->get_curve().control_pts.size(), 6u);
  EXPECT_FLOAT_EQ(hero->yank_webs[0].point_step, 0.2f);
  EXPECT_EQ(hero->free_napalm_timers.size(), 6u);
  EXPECT_EQ(hero->free_blade_timers.size(), 8u);
}

TEST_F(hero_floor, script_names_convert_their_numbers_as_the_table_says)
{
  make_hero();
  // The rows separate three conversions. A plain flag is true for a nonzero number, so 0.5 reads
  // back as 1. Other flags are cut to a whole number first, so 0.5 becomes 0 but -1 still counts
  // as true. Integers drop their fraction toward zero: 7.9 gives 7 and -2.5 gives -2. Floats such
  // as 12.5 come back unchanged.
  struct named
  {
    const char* name;
    float written;
    float read;
  } cases[] = {
      {"DISABLE_ZIP", 0.5f, 1.0f},       {"ALLOW_SWING_LOCKON", 0.5f, 0.0f}, {"ALLOW_SWING_LOCKON", -1.0f, 1.0f},
      {"GRIMBO_FORCE_THROW", 0.9f, 0.0f}, {"ZIP_LINE_DAMAGE", 7.9f, 7.0f},   {"ZIP_LINE_DAMAGE", -2.5f, -2.0f},
      {"SWING_LENGTH", 12.5f, 12.5f},    {"DISABLE_HANGING", 3.0f, 1.0f},    {"LOCK_CAMERA", 1.0f, 1.0f},
      {"LOCK_CONTROLS", 2.0f, 1.0f},     {"COMBAT_CAMERA_CHECK_RADIUS", 7.0f, 7.0f},
  };
  for (const named& c : cases)
  {
    ASSERT_TRUE(brain->set_loco_num(pstring(c.name), c.written)) << c.name;
    // No row expects -99, so a getter that reports success without writing the value fails the
    // comparison below.
    float v = -99.0f;
    ASSERT_TRUE(brain->get_loco_num(pstring(c.name), v)) << c.name;
    EXPECT_FLOAT_EQ(v, c.read) << c.name << " " << c.written;
  }
  // Rests on the writes made by the loop above; nothing else in this test locks the orientation.
  EXPECT_TRUE(hero->control_orientation_locked);
  float v = 0.0f;
  EXPECT_TRUE(hero->get_num(pstring("GRAVITY_MOD"), v));
  EXPECT_FLOAT_EQ(v, 6.0f);
  EXPECT_FALSE(hero->set_num(pstring("NO_SUCH_VALUE"), 1.0f));
  EXPECT_TRUE(hero->set_num(pstring("TURN_SPEED_MOD"), 2.0f)) << "the base's names still reach the base";
}

TEST_F(hero_floor, the_ai_file_sets_values_and_flags_and_a_copy_keeps_only_the_copied_ones)
{
  make_hero();
  // A name with a number sets a value and a bare name sets or clears a flag. The first chunkend
  // closes the locomotion block and the second closes the file.
  disc.write("hero.ai", "locomotion:\ntype tarnok\nzip_length 33\nzip_line_damage 7\ndisallow_swing_lockon\n"
                        "disable_crawl\nadv_glider_controls\nmin_x -4.5\nwalk_speed 3\nchunkend\nchunkend\n");
  brain->read_ai_file(stringx("hero"));
  // Checked with ASSERT because the lines below read through hero, which would no longer be the
  // brain's locomotion if the file had replaced it.
  ASSERT_EQ(brain->get_locomotion(), hero) << "the kind is the same, so the locomotion is retuned";
  EXPECT_FLOAT_EQ(hero->zip_length, 33.0f);
  EXPECT_EQ(hero->zip_line_damage, 7);
  EXPECT_FALSE(hero->allow_swing_lockon);
  EXPECT_TRUE(hero->disable_crawl);
  EXPECT_TRUE(hero->adv_glider_controls);
  EXPECT_FLOAT_EQ(hero->min_x, -4.5f);
  EXPECT_FLOAT_EQ(hero->walk_speed, 3.0f);
  // Both values change after the file is read, one directly and one by its script name, so the
  // copy has to take the hero's present state and not the file's.
  hero->ride_time = 9.0f;
  hero->set_num(pstring("GLIDER_RIDE_TIME_VAR"), 1.5f);
  // The caller owns what make_copy returns, hence the unique_ptr.
  std::unique_ptr<ai_locomotion> copied(hero->make_copy(brain));
  const auto* c = static_cast<const loco*>(copied.get());
  EXPECT_FLOAT_EQ(c->ride_time, 9.0f);
  EXPECT_FLOAT_EQ(c->glider_ride_time_var, 1.5f);
  EXPECT_TRUE(c->adv_glider_controls);
  EXPECT_FALSE(c->allow_swing_lockon);
  EXPECT_FLOAT_EQ(c->walk_speed, 3.0f);
  // The source holds 33 here, so 40 shows that the copy was built with defaults and then given
  // selected fields. In the same way min_x goes from -4.5 back to -10000.
  EXPECT_FLOAT_EQ(c->zip_length, 40.0f) << "not copied: the default";
  EXPECT_FALSE(c->disable_crawl);
  EXPECT_FLOAT_EQ(c->min_x, -10000.0f);
}

TEST_F(hero_floor, a_tuning_number_beyond_any_levels_reach_is_reported_with_the_file_and_not_taken)
{
  make_hero();
  const struct
  {
    const char* line;
    // A pointer to member lets one loop check different fields, each row naming the field its line
    // of text would have changed.
    float loco::*value;
  } cases[] = {
      {"max_z -99999999", &loco::max_z},
      {"swing_length 99999999999", &loco::swing_length},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.line);
    // Remembering the value first keeps the test independent of the defaults: a refused number
    // must leave whatever was there.
    const float before = hero->*c.value;
    disc.write("far.ai", std::string("locomotion:\ntype tarnok\n") + c.line + "\nchunkend\nchunkend\n");
    const std::string reports = reports_of([&] { brain->read_ai_file(stringx("far")); });
    EXPECT_NE(reports.find("far.ai: the locomotion's"), std::string::npos) << reports;
    EXPECT_NE(reports.find("is beyond any level's reach; it is not taken"), std::string::npos) << reports;
    EXPECT_FLOAT_EQ(hero->*c.value, before);
  }
}

TEST_F(hero_floor, the_play_area_bounds_hold_their_edges_and_ignore_height)
{
  make_hero();
  hero->min_x = -1.0f;
  hero->max_x = 2.0f;
  hero->min_z = -3.0f;
  hero->max_z = 4.0f;
  // The corner rows sit exactly on two edges at once and count as inside, while 0.01 past a single
  // edge is outside. The row at height 500 shows that y takes no part.
  const struct
  {
    vector3d p;
    bool inside;
  } cases[] = {
      {{0.0f, 0.0f, 0.0f}, true},   {{-1.0f, 0.0f, -3.0f}, true}, {{2.0f, 0.0f, 4.0f}, true},
      {{0.0f, 500.0f, 0.0f}, true}, {{-1.01f, 0.0f, 0.0f}, false}, {{2.01f, 0.0f, 0.0f}, false},
      {{0.0f, 0.0f, -3.01f}, false}, {{0.0f, 0.0f, 4.01f}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hero->point_within_bounds(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(hero_floor, a_hero_locomotion_without_physics_is_refused_naming_the_file_and_entity)
{
  // Built with character and not make_hero, because this entity must lack the physics that the
  // hero locomotion requires.
  entity* e = character("NOPHYS", {2.0f, 0.0f, 2.0f});
  disc.write("nophys.ai", "locomotion:\ntype tarnok\nzip_length 3\nchunkend\nteams:\nteam HERO\nchunkend\nchunkend\n");
  reset_report_counts();
  // Both output streams are captured and joined, so the check does not depend on which of them the
  // report is written to.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  e->ai_ifc()->read_ai_file(stringx("nophys"));
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(e->ai_ifc()->get_locomotion(), nullptr);
  EXPECT_EQ(reported_errors(), 1);
  EXPECT_NE(out.find("nophys.ai:"), std::string::npos) << out;
  EXPECT_NE(out.find("NOPHYS"), std::string::npos) << out;
  // The teams block follows the refused locomotion block in the file. Its bit being set proves
  // that the reader skipped to the right place and went on.
  EXPECT_NE(e->ai_ifc()->team & 0x8000u, 0u) << "the blocks after it are still read";
}

// --- Controls -----------------------------------------------------------------------------

TEST_F(hero_floor, the_control_settings_and_the_block_choose_the_controls)
{
  make_hero();
  // Each control block adds 20 to the numbers, so block 2 turns 184 into 224. Configs 1 and 3 move
  // button a from 184 to 187. Classic controls move b from 191 to 193, and the swing and zip swap
  // then exchanges b and d, giving 192 and 193. The d-pad swap exchanges the stick and alternate
  // axes, 195 and 199.
  struct scheme
  {
    float classic, config, swap_swing_zip, swap_dpad;
    int block;
    int a, b, d, stick_x, alt_x;
  } cases[] = {
      {0, 0, 0, 0, 0, 184, 191, 192, 195, 199}, {1, 0, 0, 0, 0, 184, 193, 192, 195, 199},
      {1, 0, 1, 0, 0, 184, 192, 193, 195, 199}, {1, 0, 1, 0, 2, 224, 232, 233, 235, 239},
      {0, 1, 0, 0, 0, 187, 191, 192, 195, 199}, {0, 2, 0, 0, 0, 184, 191, 192, 195, 199},
      {0, 3, 0, 0, 1, 207, 211, 212, 215, 219}, {0, 0, 0, 1, 0, 184, 191, 192, 199, 195},
      {0, 0, 0, 0, 7, 184, 191, 192, 195, 199},
  };
  for (const scheme& c : cases)
  {
    // The settings are shared and keep their values between rows, so each row writes the four it
    // depends on.
    hero_settings::values["CLASSIC_CONTROLS"] = c.classic;
    hero_settings::values["CONTROL_CONFIG"] = c.config;
    hero_settings::values["SWAP_SWING_ZIP"] = c.swap_swing_zip;
    hero_settings::values["SWAP_DPAD_ANALOG"] = c.swap_dpad;
    hero->control_block = c.block;
    hero->remap_controls();
    const std::string at = std::to_string(&c - cases);
    EXPECT_EQ(hero->button_a.control, c.a) << at;
    EXPECT_EQ(hero->button_b.control, c.b) << at;
    EXPECT_EQ(hero->button_d.control, c.d) << at;
    EXPECT_EQ(hero->stick_x_axis.control, c.stick_x) << at;
    EXPECT_EQ(hero->alt_x_axis.control, c.alt_x) << at;
  }
  // The last row asked for block 7, so this must stay after the loop.
  EXPECT_EQ(hero->control_block, 0) << "a block outside 0 to 3 is put back to 0";
}

TEST_F(hero_floor, a_changed_setting_remaps_at_the_next_frame_and_a_bad_config_warns_once)
{
  make_hero();
  hero->button_b.down = true;
  hero_settings::values["SWAP_SWING_ZIP"] = 1.0f;
  hero->frame_advance(frame);
  // Without classic controls b starts at 191; the swap gives it 192. No call to remap_controls is
  // made here, so the change was noticed by frame_advance itself.
  EXPECT_EQ(hero->button_b.control, 192);
  EXPECT_TRUE(hero->applied_swap_swing_zip);
  reset_report_counts();
  hero_settings::values["CONTROL_CONFIG"] = 5.0f;
  // The first of these two frames finds 5 different from the applied config, warns and stores it.
  // The second finds no difference and stays silent, where a value left unstored would warn on
  // each frame.
  hero->frame_advance(frame);
  hero->frame_advance(frame);
  EXPECT_EQ(reported_warnings(), 1) << "the invalid value is stored as applied";
  EXPECT_EQ(hero->applied_control_config, 5);
  // An unknown config falls back to the same button that config 0 gives.
  EXPECT_EQ(hero->button_a.control, 184);
}

TEST_F(hero_floor, the_stick_has_a_dead_zone_runs_with_hysteresis_and_reads_camera_free)
{
  make_hero();
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // The rows are one sequence and must run in this order, because run_input depends on the reading
  // before. 0.7 is still a walk on the way up, 0.85 starts the run, 0.7 then keeps it, 0.41 still
  // does and 0.39 ends it. The dead zone works on each axis: 0.09 on both has a length of about
  // 0.127 yet reads as zero, while 0.1 on one axis counts. Angles run from 0 to 2 * pi, so a push
  // to the negative side is 1.5 * pi and not -0.5 * pi.
  struct reading
  {
    float side, forward;
    float magnitude, angle;
    bool run;
  } steps[] = {
      {0.09f, 0.09f, 0.0f, 0.0f, false}, {0.1f, 0.0f, 0.1f, pi / 2.0f, false},  {0.0f, 0.7f, 0.7f, 0.0f, false},
      {0.0f, 0.85f, 0.85f, 0.0f, true},  {0.0f, 0.7f, 0.7f, 0.0f, true},         {0.0f, -0.41f, 0.41f, pi, true},
      {-0.39f, 0.0f, 0.39f, 1.5f * pi, false},
  };
  for (const reading& r : steps)
  {
    stick(r.side, r.forward);
    hero->update_controller(frame);
    const std::string at = std::to_string(&r - steps);
    EXPECT_NEAR(hero->stick_magnitude, r.magnitude, 1e-5f) << at;
    EXPECT_NEAR(hero->stick_angle, r.angle, 1e-4f) << at;
    EXPECT_EQ(hero->run_input, r.run) << at;
  }
  stick(0.0f, 0.0f);
  hero->update_controller(frame);
  EXPECT_EQ(hero->stick_held_time, 0.0f);
  // The direction is taken from the axis state directly, without another update_controller. A
  // negative y is forward, and a state exactly at the 0.5 threshold already counts.
  hero->stick_y_axis.state = -0.5f;
  EXPECT_EQ(hero->get_stick_motion_dir(0.5f), loco::LOCO_DIR_FORWARD);
  hero->stick_x_axis.state = -0.5f;
  hero->stick_y_axis.state = 0.0f;
  EXPECT_EQ(hero->get_stick_motion_dir(0.5f), loco::LOCO_DIR_LEFT);
}

TEST_F(hero_floor, the_orientation_lock_holds_over_zero_and_is_released_by_a_turned_or_centred_stick)
{
  make_hero();
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // Full deflection at the given angle, measured from forward: sine is the side part and cosine
  // the forward part.
  const auto at_angle = [this](float a) {
    stick(std::sin(a), std::cos(a));
    hero->update_controller(frame);
  };
  at_angle(0.1f);
  hero->lock_control_orientation(true);
  EXPECT_FLOAT_EQ(hero->locked_stick_angle, hero->stick_angle);
  // The plain difference from the locked 0.1 is 6.1, but the short way round is 2 * pi - 6.1,
  // about 0.183. Comparing without the wrap would release the lock here.
  at_angle(6.2f);
  EXPECT_TRUE(hero->control_orientation_locked) << "0.183 away over zero";
  // 0.6 away from the locked angle, far enough to release it.
  at_angle(0.7f);
  EXPECT_FALSE(hero->control_orientation_locked);
  // The lock is taken again so that the centred stick is tested as a release of its own.
  at_angle(0.1f);
  hero->lock_control_orientation(true);
  stick(0.0f, 0.0f);
  hero->update_controller(frame);
  EXPECT_FALSE(hero->control_orientation_locked);
}

TEST_F(hero_floor, locked_controls_read_nothing)
{
  make_hero();
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // One normal reading first gives the hero a forward value, so the zeros below,
  // prev_stick_forward included, show that locking clears old input as well as ignoring new input.
  stick(0.0f, 1.0f);
  hero->update_controller(frame);
  hero->set_num(pstring("LOCK_CONTROLS"), 1.0f);
  hero->button_d.down = hero->button_e.down = true;
  step();
  EXPECT_GT(hero->control_lock_timer, 0.0f);
  EXPECT_EQ(hero->stick_magnitude, 0.0f);
  EXPECT_EQ(hero->stick_forward, 0.0f);
  EXPECT_EQ(hero->prev_stick_forward, 0.0f);
  EXPECT_FALSE(hero->button_d.down);
  EXPECT_FALSE(hero->button_e.down);
  EXPECT_FALSE(hero->jump_pressed);
  EXPECT_FALSE(hero->zip_pressed);
  hero->set_num(pstring("LOCK_CONTROLS"), 0.0f);
  hero->action_holds_controls = true;
  // Clears whatever time is left on the lock, so that action_holds_controls is the sole cause of
  // the zero magnitude below.
  hero->control_lock_timer = 0.0f;
  stick(0.0f, 1.0f);
  hero->update_controller(frame);
  EXPECT_EQ(hero->stick_magnitude, 0.0f) << "an action holding the controls takes the magnitude only";
  EXPECT_NE(hero->stick_forward, 0.0f);
}

// --- Heading ------------------------------------------------------------------------------

TEST_F(hero_floor, the_hero_turns_toward_the_stick_at_a_turn_a_second)
{
  make_hero();
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  view_heading(0.0f);
  // Stick requests are relative to the camera, so its heading must be known before
  // update_controller turns the stick into an angle.
  hero->update_camera_heading();
  // One frame can turn him about 0.105 radians. A request of 0.05 is finished in one frame; 0.2
  // takes a full 0.105 and then the remaining 0.095, so two. The last turn is cut short to avoid
  // overshooting.
  struct turn
  {
    float request;
    int frames;
  } cases[] = {{0.05f, 1}, {0.2f, 2}};
  for (const turn& c : cases)
  {
    // Puts him back to heading 0 where he stands, so each request is measured from the same start.
    body->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, body->get_abs_position()));
    stick(std::sin(c.request), std::cos(c.request));
    hero->update_controller(frame);
    int frames = 0;
    // The limit of ten frames turns a heading that never arrives into a failed count instead of an
    // endless loop.
    while (angle_gap(heading(), c.request) > 1e-4f && frames < 10)
    {
      const float turned = hero->update_heading(frame);
      EXPECT_LE(std::fabs(turned), 2.0f * pi * frame + 1e-5f);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.request;
  }
}

TEST_F(hero_floor, a_request_three_eighths_behind_plays_the_standing_turn)
{
  make_hero();
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  view_heading(0.0f);
  hero->update_camera_heading();
  // The threshold is 0.75 * pi, or 135 degrees. Slightly below it he still turns at the ordinary
  // rate.
  const float just_below = 0.75f * pi - 0.01f;
  stick(std::sin(just_below), std::cos(just_below));
  hero->update_controller(frame);
  EXPECT_NEAR(std::fabs(hero->update_heading(frame)), 2.0f * pi * frame, 1e-5f);
  EXPECT_FALSE(hero->turn_180_playing);
  // The ordinary turn above already moved him by about 0.105 radians; without this reset the next
  // request would fall short of the threshold.
  body->set_rel_po(po({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, body->get_abs_position()));
  const float behind = 0.75f * pi + 1e-4f;
  stick(std::sin(behind), std::cos(behind));
  hero->update_controller(frame);
  // While the animation does the turning, update_heading returns the whole angle still to go and
  // leaves the body alone, which is why the heading below is still 0.
  const float d = hero->update_heading(frame);
  EXPECT_NEAR(std::fabs(d), behind, 1e-4f) << "the turn animation turns him, not the code";
  EXPECT_TRUE(hero->turn_180_playing);
  EXPECT_TRUE(hero->turn_180_from_idle);
  EXPECT_EQ(slot(3), "HERO_IDLE_180_TURN");
  EXPECT_NEAR(hero->get_heading(), 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(hero->update_heading(frame)), behind, 1e-4f) << "no turn while it plays";
}

// Left to us: a turn started from the run loop plays the run's own turn when the hero's
// table has it; he then comes out of it running, or stops with its own stop.
TEST_F(hero_floor, a_turn_from_a_run_plays_the_run_turn_when_the_table_has_it)
{
  for (const bool table_has_it : {true, false})
  {
    // Set before make_hero so that the choice is in place when the hero and his animations are
    // built.
    with_run_turn = table_has_it;
    make_hero({table_has_it ? 0.0f : 3.0f, 0.0f, 0.0f}, table_has_it ? "HERO" : "HERO_TWO");
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    view_heading(0.0f);
    hero->update_camera_heading();
    stick(0.0f, 1.0f);
    step();
    // Puts him straight into the run loop, past the start step, because the run's own turn belongs
    // to a hero whose run loop is playing.
    hero->start_anim_playing = false;
    hero->run_loop_playing = true;
    brain->play_animation(pstring("RUN"), 2, 0x205, nullptr, false);
    stick(0.0f, -1.0f);
    hero->update_controller(frame);
    hero->update_heading(frame);
    EXPECT_TRUE(hero->turn_180_playing);
    EXPECT_EQ(hero->turn_180_from_idle, !table_has_it);
    EXPECT_EQ(slot(3), table_has_it ? "HERO_RUN_180_TURN" : "HERO_IDLE_180_TURN");
    // Removing the clip from slot 3 stands for its end; the next step finds the turn over and
    // clears the flag.
    body->kill_anim(3);
    step();
    EXPECT_FALSE(hero->turn_180_playing);
    if (table_has_it)
    {
      EXPECT_EQ(slot(2), "HERO_RUN") << "out of the run turn he runs on";
      EXPECT_TRUE(hero->run_loop_playing);
    }
  }
}

TEST_F(hero_floor, character_relative_movement_turns_round_once_until_the_stick_comes_back)
{
  make_hero();
  hero_settings::values["CHAR_REL_MOVEMENT"] = 1.0f;
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  const float start = heading();
  // Pulling back asks for half a turn, which is made at once and not at the usual rate per frame.
  stick(0.0f, -0.5f);
  hero->update_controller(frame);
  hero->update_heading(frame);
  EXPECT_NEAR(angle_gap(heading(), start + pi), 0.0f, 1e-4f);
  // The stick is still held back. Without the latch this second call would turn him another half
  // turn, back to where he started.
  hero->update_heading(frame);
  EXPECT_NEAR(angle_gap(heading(), start + pi), 0.0f, 1e-4f) << "held back it does not turn again";
  EXPECT_TRUE(loco::reverse_turn_latched);
  // -0.05 lies inside the dead zone and reads as a centred stick, which frees the latch. The latch
  // is static, so releasing it here also keeps it from reaching the next hero.
  stick(0.0f, -0.05f);
  hero->update_controller(frame);
  hero->update_heading(frame);
  EXPECT_FALSE(loco::reverse_turn_latched);
  stick(1.0f, 0.0f);
  hero->update_controller(frame);
  // Half the rate of camera-relative turning: about 0.052 radians in this frame for a full push to
  // the side.
  EXPECT_NEAR(hero->update_heading(frame), -pi * frame, 1e-5f);
}

TEST_F(hero_floor, a_camera_looking_straight_down_gives_its_heading_by_its_up_axis)
{
  make_hero();
  // Looking straight down, the facing has no horizontal part to take a heading from. The up axis
  // points along +x, which is a quarter turn from +z, hence pi / 2.
  view->set_rel_po(po({0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}));
  hero->update_camera_heading();
  EXPECT_NEAR(hero->camera_heading, pi / 2.0f, 1e-5f);
  // The camera is moved to a different heading before the lock is tried, so a heading that stays
  // at pi / 2 can be told from one that was recomputed.
  view_heading(pi);
  hero->lock_control_orientation(true);
  hero->update_camera_heading();
  EXPECT_NEAR(hero->camera_heading, pi / 2.0f, 1e-5f) << "a locked orientation keeps it";
}

TEST_F(hero_floor, without_a_view_camera_the_heading_stays_and_the_stick_reads_as_under_a_normal_one)
{
  make_hero();
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  // Any recognisable value will do; it must still be there after the update finds no camera.
  hero->camera_heading = 1.0f;
  view_for_test = nullptr;
  hero->update_camera_heading();
  stick(0.5f, 0.5f);
  hero->update_controller(frame);
  EXPECT_FLOAT_EQ(hero->camera_heading, 1.0f);
  EXPECT_FALSE(hero->invert_stick_side);
  EXPECT_EQ(hero->get_camera(), nullptr);
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
}

// --- Start modes ----------------------------------------------------------------------------

TEST_F(hero_floor, the_first_step_stands_on_ground_and_falls_in_the_air)
{
  // Ground and air are crossed with a request and no request. Asking to stand three units up still
  // ends in falling, within the same process_movement call. An empty loop means slot 2 plays
  // nothing, and mode_changed is expected only for the fall without a request.
  struct start
  {
    float height;
    loco::eLocoMode request;
    loco::eLocoMode mode;
    const char* loop;
    bool changed;
  } cases[] = {
      {0.0f, loco::LOCO_MODE_STANDING_AND_RUNNING, loco::LOCO_MODE_STANDING_AND_RUNNING, "", false},
      {3.0f, loco::LOCO_MODE_STANDING_AND_RUNNING, loco::LOCO_MODE_FALLING, "FALLING", false},
      {0.0f, loco::LOCO_MODE_NONE, loco::LOCO_MODE_STANDING_AND_RUNNING, "", false},
      {3.0f, loco::LOCO_MODE_NONE, loco::LOCO_MODE_FALLING, "FALLING", true},
  };
  for (const start& c : cases)
  {
    const int i = static_cast<int>(&c - cases);
    // The index gives each hero a name of his own and a place two units from the last, since the
    // earlier ones are still in the world.
    make_hero({2.0f * static_cast<float>(i), 0.0f, 0.0f}, ("HERO" + std::to_string(i)).c_str());
    if (c.height > 0.0f)
      lift(c.height);
    else
      stand();
    hero->desired_mode = c.request;
    hero->enable();
    hero->process_movement(frame);
    EXPECT_EQ(hero->mode, c.mode) << i;
    EXPECT_EQ(slot(2), c.loop[0] ? std::string("HERO_") + c.loop : "") << i;
    EXPECT_EQ(hero->mode_changed, c.changed) << i;
    // The request is used up even when the ground check overruled it, so it cannot take effect
    // later.
    EXPECT_EQ(hero->desired_mode, loco::LOCO_MODE_NONE) << i;
    EXPECT_NEAR(body->get_abs_po().get_y_facing().y, 1.0f, 1e-5f) << i;
  }
}

TEST_F(hero_floor, requests_are_taken_at_enable_or_when_forced_and_a_jump_starts_standing)
{
  make_hero();
  stand();
  hero->enable();
  // The hero is enabled but has no mode yet, so this request is taken without force; a jump is
  // turned into standing.
  hero->set_desired_mode(loco::LOCO_MODE_JUMPING, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false);
  EXPECT_EQ(hero->desired_facing.length2(), 0.0f) << "a zero vector stays zero";
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_EQ(hero->desired_mode, loco::LOCO_MODE_NONE);
  hero->set_desired_mode(loco::LOCO_MODE_FALLING, false);
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING) << "unforced, it waits";
  hero->set_desired_mode(loco::LOCO_MODE_FALLING, true);
  // Sent after the forced request and before any step, to see whether the later call weakens the
  // earlier one.
  hero->set_desired_mode(loco::LOCO_MODE_FALLING, false);
  EXPECT_TRUE(hero->desired_mode_forced) << "a false force never clears a pending one";
  step();
  // He is already standing again by the end of the step, so prev_mode is the evidence that the
  // forced fall took place.
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_FALLING);
  EXPECT_FALSE(hero->desired_mode_forced);
  EXPECT_EQ(slot(2), "") << "falling on the ground, he lands in the same step";
}

TEST_F(hero_floor, disable_stands_a_hanging_hero_upright_even_when_he_faced_straight_up)
{
  make_hero();
  // Facing straight up is the hard case: once he is upright, his facing has no horizontal part
  // left to keep. The result must lie along the z axis, and the test leaves its sign open.
  body->set_rel_po(po({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, body->get_abs_position()));
  hero->mode = loco::LOCO_MODE_HANGING;
  // Set by hand so that the checks below show disable clearing them.
  hero->in_transition = hero->turn_180_playing = true;
  hero->button_a.down = true;
  hero->disable();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_DISABLED);
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_HANGING);
  EXPECT_NEAR(body->get_abs_po().get_y_facing().y, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(body->get_abs_po().get_z_facing().z), 1.0f, 1e-5f);
  EXPECT_FALSE(hero->in_transition);
  EXPECT_FALSE(hero->turn_180_playing);
  EXPECT_FALSE(hero->button_a.down);
  EXPECT_TRUE(body->physical_ifc()->is_flagged(physical_interface::GRAVITY));
}

TEST_F(hero_floor, the_goal_enables_its_locomotion_in_service_and_asks_for_the_ground_only_after_an_explosion)
{
  make_hero();
  // Emptied first, so that a request made by calculate_priority would show.
  hero->desired_mode = loco::LOCO_MODE_NONE;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f);
  EXPECT_EQ(hero->desired_mode, loco::LOCO_MODE_NONE) << "no exploded goal holds him";
  goal->going_into_service();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_NONE);
  goal->going_out_of_service();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_DISABLED);
}

// --- Standing and running -------------------------------------------------------------------

TEST_F(hero_floor, the_stick_walks_or_runs_him_and_a_run_starts_with_its_start_step)
{
  make_hero();
  stand();
  hero->enable();
  step();
  stick(0.0f, 0.5f);
  step();
  EXPECT_EQ(slot(2), "HERO_WALK");
  EXPECT_FALSE(hero->run_loop_playing);
  stick(0.0f, 1.0f);
  step();
  EXPECT_EQ(slot(3), "HERO_IDLE_TO_RUN");
  EXPECT_TRUE(hero->start_anim_playing);
  // The start step in slot 3 replaces the loop in slot 2; the run loop begins only after the start
  // step has gone.
  EXPECT_EQ(slot(2), "");
  body->kill_anim(3);
  step();
  EXPECT_EQ(slot(2), "HERO_RUN");
  EXPECT_TRUE(hero->run_loop_playing);
  const vector3d from = body->get_abs_position();
  advance_slot(2, 30);
  // Measured without calling step, so the distance comes from playing the clip in slot 2.
  EXPECT_GT((body->get_abs_position() - from).length(), 1.0f) << "the run's root motion carries him";
}

// A light object lets him walk with it; under a heavy one he shuffles.
TEST_F(hero_floor, carrying_a_heavy_object_he_shuffles_where_a_light_one_lets_him_walk)
{
  for (const bool light : {true, false})
  {
    make_hero({light ? 0.0f : 4.0f, 0.0f, 0.0f}, light ? "LIGHT_CARRIER" : "HEAVY_CARRIER");
    give_hero_animations({{"JOCKEY_F", "duration 1\nnode -\nend\n"}});
    auto* box = new manip_obj(entity_id(light ? "LIGHT_BOX" : "HEAVY_BOX"), EFLAG_VISIBLE);
    world->add_to_entities(box);
    // The weight is given to the box through its own chunk reader, as text, rather than by setting
    // a field.
    disc.write("weight.txt", light ? "light_obj\nchunkend\n" : "heavy_obj\nchunkend\n");
    chunk_file f;
    f.open(stringx("weight.txt"), chunk_file::text_only | 1);
    stringx label("manip_obj:");
    box->handle_enx_chunk(f, label);
    goal->set_held_object(box);
    hero->hero_goal = goal;
    EXPECT_EQ(goal->held_object_allows_moving(), light);
    stand();
    hero->enable();
    step();
    // The same half push is used for both boxes, so their weight alone decides between walking and
    // shuffling.
    stick(0.0f, 0.5f);
    step();
    EXPECT_EQ(slot(2), light ? "HERO_WALK" : "HERO_JOCKEY_F") << light;
    // Lets go of the box before the next round builds another carrier.
    goal->set_held_object(nullptr);
  }
}

TEST_F(hero_floor, letting_go_of_a_run_stops_him_by_the_phase_of_the_run)
{
  // The run is treated as a circle. Up to 0.125, and again from 0.875, he stops on the right; from
  // 0.375 to 0.625 on the left; the gaps between use the middle stop. The exact edges belong to
  // the left and right stops.
  struct phase
  {
    float f;
    const char* stop;
  } cases[] = {{0.0f, "RIGHT"},   {0.125f, "RIGHT"}, {0.2f, "MID"},  {0.375f, "LEFT"},
               {0.625f, "LEFT"}, {0.7f, "MID"},     {0.875f, "RIGHT"}};
  make_hero();
  stand();
  hero->enable();
  step();
  for (const phase& c : cases)
  {
    stick(0.0f, 1.0f);
    step();
    body->kill_anim(3);
    step();
    ASSERT_EQ(slot(2), "HERO_RUN");
    // The phase is a fraction of a clip 0.8 long, so 0.2 means a time of 0.16. The assertion
    // before it makes sure that slot 2 has a tree to set.
    body->get_anim_tree(2)->set_time(0.8f * c.f);
    stick(0.0f, 0.0f);
    step();
    EXPECT_EQ(slot(3), std::string("HERO_RUN_TO_IDLE_") + c.stop) << c.f;
    EXPECT_TRUE(hero->stop_anim_playing);
    EXPECT_EQ(slot(2), "");
    // One hero serves all the phases, so the stop has to be finished before the next round can
    // start a run.
    body->kill_anim(3);
    step();
    EXPECT_FALSE(hero->stop_anim_playing);
  }
}

TEST_F(hero_floor, with_a_locked_threat_and_no_run_he_strafes_facing_the_threat)
{
  make_hero();
  stand();
  hero->enable();
  step();
  entity* thug = character("THUG", {5.0f, 0.0f, 0.0f});
  brain->set_desired_threat(thug);
  brain->set_flag(ai_interface::flag_threat_locked, true);
  // Half deflection stays below the run threshold; strafing is for a hero who is not running.
  stick(0.5f, 0.0f);
  const float before = heading();
  // Taken before the step, because the turn toward the threat also swings his side axis.
  const vector3d side = body->get_abs_po().get_x_facing();
  step_with_turns();
  EXPECT_EQ(slot(2), "");
  EXPECT_TRUE(hero->is_jockeying());
  EXPECT_NEAR(dot(normalized(hero->get_jockey_dir()), side), 1.0f, 1e-4f);
  EXPECT_NE(heading(), before) << "he turns toward the threat instead of the stick";
  for (int i = 0; i < 30; ++i)
    step_with_turns();
  // Half a second of steps has passed by now, and he must be within 0.1 radians of facing the
  // threat.
  EXPECT_LT(std::fabs(brain->get_xz_rotation_to_point(thug->get_abs_position())), 0.1f);
  EXPECT_FALSE(hero->run_loop_playing);
}

TEST_F(hero_floor, unsupported_for_more_than_a_tenth_he_falls_and_the_exit_resets_the_ground_state)
{
  make_hero();
  stand();
  hero->enable();
  step();
  stick(0.0f, 0.5f);
  step();
  // Neither is really playing; they are set so that leaving the ground mode has something to
  // clear.
  hero->turn_180_playing = hero->start_anim_playing = true;
  lift(4.0f);
  // Five frames are about 0.083 seconds, still under the tenth he may be unsupported. The sixth
  // lands on the limit, where rounding could decide, so the fall is checked only after the
  // seventh.
  for (int i = 0; i < 5; ++i)
  {
    step();
    ASSERT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING) << i;
    EXPECT_EQ(body->physical_ifc()->get_velocity().x, 0.0f);
  }
  step();
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_FALLING);
  EXPECT_EQ(slot(2), "HERO_FALLING");
  EXPECT_FALSE(hero->turn_180_playing);
  EXPECT_FALSE(hero->start_anim_playing);
  EXPECT_FALSE(hero->is_jockeying());
}

TEST_F(hero_floor, the_capsule_nodes_follow_the_mode_and_a_missing_member_counts_as_none)
{
  make_hero();
  stand();
  hero->enable();
  step();
  capsule_alter_sys* c = brain->get_capsule_alter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(hero->capsule_mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_EQ(c->get_mode(), capsule_alter_sys::DYNAMIC_AVERAGE);
  EXPECT_FLOAT_EQ(c->get_base_weight(2), 0.5f) << "the body has no members: none with its weight";
  // A marker: 9 survives as long as the nodes are left alone, and is overwritten by 0.5 when a
  // change of mode builds them again.
  c->set_base_avg_node(2, nullptr, 9.0f);
  step();
  EXPECT_FLOAT_EQ(c->get_base_weight(2), 9.0f) << "not rebuilt while the mode stays";
  hero->set_desired_mode(loco::LOCO_MODE_FALLING, true);
  lift(4.0f);
  step();
  EXPECT_EQ(hero->capsule_mode, loco::LOCO_MODE_FALLING);
  EXPECT_FLOAT_EQ(c->get_base_weight(2), 0.5f);
}

// --- Break-outs and the developer's random input ----------------------------------------------

namespace
{
// Kept at namespace level because the input manager is given plain functions, which cannot carry a
// test object with them.
std::map<int, float> held_controls;
std::map<int, float> control_deltas;
// Looks before indexing, since operator[] would insert an entry for each control asked about. A
// control that was not pressed reads 0.
float held_state(int control) { return held_controls.count(control) ? held_controls[control] : 0.0f; }
float held_delta(int control) { return control_deltas.count(control) ? control_deltas[control] : 0.0f; }

// The hero with the input manager answering the controls the test presses.
class hero_pad : public hero_floor
{
protected:
  hero_pad()
  {
    input.set_control_state_monkey_callback(held_state);
    input.set_control_delta_monkey_callback(held_delta);
    // The maps outlive each test, so presses left from an earlier one are dropped here.
    held_controls.clear();
    control_deltas.clear();
  }
  // A press of the control this frame.
  static void press(int control)
  {
    // State and delta are both set: the control is down, and it went down in this frame. Without
    // the delta it would read as held from before.
    held_controls[control] = 1.0f;
    control_deltas[control] = 1.0f;
  }

  pad_input_mgr pads;
  input_mgr input;
};
} // namespace

TEST_F(hero_pad, a_knocked_down_hero_gets_up_on_jump_and_the_pad_with_jump_breaks_out)
{
  // Wounded, jump alone gets him up. Prone and recoverable, he needs jump and the pad together,
  // and then gains all three bits. The pad without either condition does nothing.
  struct break_out
  {
    bool wounded, prone_recoverable, pad_pushed;
    uint32_t bits;
  } cases[] = {
      {true, false, false, 0x10},
      {false, true, true, 0x10 | 0x40 | 0x200},
      {false, true, false, 0},
      {false, false, true, 0},
  };
  for (const break_out& c : cases)
  {
    const int i = static_cast<int>(&c - cases);
    make_hero({2.0f * static_cast<float>(i), 0.0f, 0.0f}, ("HERO" + std::to_string(i)).c_str());
    stand();
    held_controls.clear();
    control_deltas.clear();
    // The two input flags, 0x20 and 0x100, lie outside the 0x250 mask used below, so they cannot
    // be mistaken for results.
    brain->flags2 = (c.wounded ? 0x20u : 0u) | (c.prone_recoverable ? 0x100u : 0u);
    brain->set_flag(ai_interface::flag_prone_front, c.prone_recoverable);
    brain->set_flag(ai_interface::flag_knocked_down, c.prone_recoverable);
    // Fills slot 3, so that the empty slot checked at the end means the clip was stopped and not
    // that none was playing.
    brain->play_animation(pstring("WALK"), 3, 0x209, nullptr, false);
    press(184);
    if (c.pad_pushed)
      hero->alt_x_axis.state = 0.5f;
    // The hero was never enabled. A break-out therefore also has to wake the locomotion, while the
    // failing rows leave it disabled.
    hero->process_movement(frame);
    const bool broke_out = c.bits != 0;
    EXPECT_EQ(brain->flags2 & 0x250u, c.bits) << i;
    if (!broke_out)
      EXPECT_EQ(hero->mode, loco::LOCO_MODE_DISABLED) << i;
    else
    {
      // On the ground again, the same press is a jump.
      EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_STANDING_AND_RUNNING) << i;
      EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << i;
      EXPECT_EQ(brain->is_prone(), c.prone_recoverable && !c.pad_pushed) << i;
    }
    if (c.wounded)
      EXPECT_EQ(slot(3), "") << "getting up stops the slots";
  }
}

TEST_F(hero_pad, the_random_input_draws_from_the_engines_generator_only)
{
  os_developer_options options;
  os_developer_options::instance = &options;
  options.set_int(os_developer_options::MONKEY_MODE, 1);
  const auto sticks = [this](const char* name) {
    make_hero({0.0f, 0.0f, 0.0f}, name);
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    // Reseeding the engine's generator for each run makes the two sequences comparable; any draw
    // from elsewhere would make them differ.
    tarnok::srand(5);
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
    {
      hero->update_controller(frame);
      // Folds both axes into one number; the factor 4 gives the side a different weight, so
      // exchanged axes would show.
      out.push_back(hero->stick_forward + 4.0f * hero->stick_side);
    }
    return out;
  };
  // Seeding with 7, running the input and drawing must give the same number as seeding with 7 and
  // drawing at once. A single rand call inside the run would shift the first result.
  std::srand(7);
  const std::vector<float> first = sticks("HERO");
  const int c_draw = std::rand();
  std::srand(7);
  EXPECT_EQ(c_draw, std::rand()) << "the C library's generator is left alone";
  EXPECT_EQ(sticks("HERO_TWO"), first);
  EXPECT_NE(std::count(first.begin(), first.end(), first.front()), 200) << "the stick moves";
  // The options object is local, so the global pointer has to be cleared before it goes out of
  // scope.
  os_developer_options::instance = nullptr;
}
