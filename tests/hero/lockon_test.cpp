/*
 * Checks the lock-on of the hero's goal, the marker drawn round its target and the zip line aimed
 * while looking around. The tests push the right stick or a button, run frames and compare states
 * that can differ: the goal's engaged flag, the threat lock in the brain and the mode of the chase
 * camera. That camera reads its view through a global hook, which the fixture points at
 * view_for_test, so a test can move the camera or swap the pointer. The icons are fakes, kept in a
 * shared list in the order they were made.
 */
#include "hero_icons_fixture.h"
#include "web_attack_fixture.h"

#include "camera/camera.h"
#include "visual/geometry_manager.h"
#include "core/developer_options.h"
#include "hero/hero_camera_calls.h"
#include "platform/gfx/vrx_list.h"
#include "support/gfx_fixture.h"
#include "support/goal_fixture.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace button = tarnok_button;
namespace mode = hero_camera_mode_id;

// The hero with his chase camera and the lock icons the interface would make, enemies placed
// ahead of him, and the right stick as the test pushes it. The player's view is the plain
// camera behind the hero, looking where he looks; the chase camera sees the same view camera.
class lockon_hall : public web_attack_hall
{
protected:
  // Runs before SetUp, and must: the goal made there asks the hook for its icons. Clearing the
  // shared list makes its indices count this test's icons alone.
  lockon_hall()
  {
    fake_icon::made.clear();
    g_hero_hooks.make_icon = fake_icon::make;
  }
  void SetUp() override
  {
    web_attack_hall::SetUp();
    chase = std::make_unique<tarnok_camera>(entity_id("CHASE"), body);
    hero->hero_camera = chase.get();
    saved_view_hook = g_chase_camera_hooks.current_view_camera;
    // Captures nothing, so it fits the plain function pointer of the hook. It reads view_for_test
    // at each call, so a test can swap cameras midway.
    g_chase_camera_hooks.current_view_camera = [] { return view_for_test; };
    goal->lock_use_los = false;
    look_from({20.0f, 2.0f, -4.0f}, {0.0f, 0.0f, 1.0f});
  }
  void TearDown() override
  {
    g_chase_camera_hooks.current_view_camera = saved_view_hook;
    hero->hero_camera = nullptr;
    web_attack_hall::TearDown();
  }

  void right_stick(float up_down, float left_right)
  {
    held()[player_r_ud_ctrl[0]] = up_down;
    held()[player_r_lr_ctrl[0]] = left_right;
  }
  // A flick down and back to the centre, a frame each.
  void flick()
  {
    right_stick(-1.0f, 0.0f);
    frame();
    right_stick(0.0f, 0.0f);
    frame();
  }
  void look_from(const vector3d& at, const vector3d& facing)
  {
    view->set_rel_po(po(normalized(facing), {0.0f, 1.0f, 0.0f}, at));
    view->dirty_family(false);
  }
  // The world drawn from the view camera placed so, which places the icons.
  void render_from(const vector3d& at, const vector3d& facing)
  {
    look_from(at, facing);
    // The sector and the geometry pipe depend on the camera's placement, so both are brought up to
    // date after the move and before the world is drawn.
    view->compute_sector(*world->get_the_terrain(), false);
    view->adjust_geometry_pipe(false);
    world->render(*view, 0);
  }
  int camera_mode() const { return hero_camera_mode(chase.get()); }
  entity* desired() const { return brain->get_desired_threat(); }
  bool locked() const { return brain->threat_locked(); }
  // The rings are icons 0 to 2 and the reticle is 3, in the order the goal makes them; at throws
  // if the goal made fewer.
  fake_icon* ring(int i) const { return fake_icon::made.at(i); }
  fake_icon* reticle() const { return fake_icon::made.at(3); }

  std::unique_ptr<tarnok_camera> chase;
  camera* (*saved_view_hook)() = nullptr;
};
} // namespace

// --- Flicks -----------------------------------------------------------------------------------

TEST_F(lockon_hall, one_flick_locks_and_the_next_unlocks)
{
  collision_body* ahead = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  right_stick(-1.0f, 0.0f);
  frame();
  EXPECT_TRUE(goal->lockon_engaged);
  EXPECT_TRUE(locked());
  EXPECT_EQ(desired(), ahead);
  EXPECT_EQ(camera_mode(), mode::target_locked);
  // The -0.5 eases the pull but stays below -0.35, so the -1 after it still belongs to the same
  // flick.
  for (const float ud : {-1.0f, -1.0f, -0.5f, -1.0f})
  {
    right_stick(ud, 0.0f);
    frame();
  }
  EXPECT_TRUE(goal->lockon_engaged) << "a held flick toggles once: the stick must come back above -0.35";
  // Coming back to -0.3 frees the toggle, and -0.8 with 0.1 sideways then counts as a second
  // flick.
  right_stick(-0.3f, 0.0f);
  frame();
  right_stick(-0.8f, 0.1f);
  frame();
  EXPECT_FALSE(goal->lockon_engaged);
  EXPECT_FALSE(locked());
  EXPECT_EQ(desired(), nullptr);
  EXPECT_EQ(camera_mode(), mode::normal);
}

TEST_F(lockon_hall, a_pull_that_is_no_flick_leaves_the_lock_alone)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  // The first pull is too shallow and the other two stray too far sideways. With the test above,
  // this puts the limits between -0.7 and -0.8 down and between 0.1 and 0.3 aside.
  for (const auto& [ud, lr] : {std::pair{-0.7f, 0.0f}, {-1.0f, 0.3f}, {-1.0f, -0.3f}})
  {
    right_stick(ud, lr);
    frame();
    EXPECT_FALSE(goal->lockon_engaged) << ud << " " << lr;
    right_stick(0.0f, 0.0f);
    frame();
  }
  hero->mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  flick();
  EXPECT_FALSE(goal->lockon_engaged) << "no lock is taken while crawling";
}

TEST_F(lockon_hall, a_flick_with_no_enemy_in_reach_leaves_the_lock_off)
{
  foe("FAR", {20.0f, 1.0f, 38.0f});
  flick();
  EXPECT_FALSE(goal->lockon_engaged);
  EXPECT_FALSE(locked());
  EXPECT_EQ(camera_mode(), mode::normal);
}

TEST_F(lockon_hall, the_look_button_holds_back_a_flick_only_in_the_new_layout)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  hold(button::look);
  frame();
  flick();
  EXPECT_FALSE(goal->lockon_engaged);
  let_go(button::look);
  frame();
  // The same button and the same flick again, with only the layout changed. No lock was engaged
  // before, so this flick turns it on.
  classic(true);
  hold(button::look);
  frame();
  flick();
  EXPECT_TRUE(goal->lockon_engaged);
  let_go(button::look);
}

// --- Switching --------------------------------------------------------------------------------

TEST_F(lockon_hall, holding_the_stick_aside_switches_targets_every_three_quarters_of_a_second)
{
  foe("A", {20.0f, 1.0f, 5.0f});
  foe("B", {24.0f, 1.0f, 6.0f});
  foe("C", {16.0f, 1.0f, 7.0f});
  flick();
  ASSERT_TRUE(goal->lockon_engaged);
  std::vector<int> switch_frames;
  // Starts with the locked target, so it stays one longer than switch_frames: targets[k + 1] was
  // taken in frame switch_frames[k].
  std::vector<entity*> targets{desired()};
  right_stick(0.0f, 1.0f);
  // 120 frames hold the switches at 0, 45 and 90; a fourth would come at 135.
  for (int f = 0; f < 120; ++f)
  {
    frame();
    if (desired() != targets.back())
    {
      switch_frames.push_back(f);
      targets.push_back(desired());
      EXPECT_TRUE(brain->get_flag(ai_interface::flag_threat_changed));
      EXPECT_EQ(camera_mode(), mode::target_locked);
    }
    else
      EXPECT_FALSE(brain->get_flag(ai_interface::flag_threat_changed));
  }
  ASSERT_EQ(switch_frames.size(), 3u);
  EXPECT_EQ(switch_frames[0], 0) << "the centred stick let the first push switch at once";
  // Three quarters of a second is 45 frames at 60 a second; the one frame either way covers
  // rounding in the summed frame times.
  EXPECT_NEAR(switch_frames[1] - switch_frames[0], 45, 1);
  EXPECT_NEAR(switch_frames[2] - switch_frames[1], 45, 1);
  EXPECT_NE(targets[1], targets[0]);
  EXPECT_NE(targets[2], targets[1]);
  EXPECT_NE(targets[3], targets[2]);
  EXPECT_EQ(targets[3], targets[0]) << "three targets wrap round";
  EXPECT_TRUE(locked());

  right_stick(0.0f, 0.3f);
  // 60 frames outlast the 45 between switches, so a push that counted would have switched by now.
  frames(60);
  EXPECT_EQ(desired(), targets[3]) << "a push within 0.35 counts for nothing";
  right_stick(0.0f, 0.0f);
  frame();
  right_stick(0.0f, -1.0f);
  frame();
  EXPECT_EQ(desired(), targets[2]) << "back the other way, at once after a centred stick";
}

// --- Keeping the lock -------------------------------------------------------------------------

TEST_F(lockon_hall, the_lock_waits_while_the_hero_cannot_keep_it_and_comes_back)
{
  collision_body* ahead = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  collision_body* carrier = character("CARRIER", {20.0f, 1.0f, -3.0f});
  flick();
  ASSERT_EQ(desired(), ahead);
  // Each resume must fully undo its suspend, since the next row starts from the lock this one
  // restored.
  struct wait_case
  {
    const char* what;
    std::function<void()> suspend;
    std::function<void()> resume;
  };
  const wait_case cases[] = {
      {"crawling", [this] { hero->mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING; },
       [this] { hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING; }},
      {"zipping", [this] { hero->mode = loco::LOCO_MODE_ZIPPING; },
       [this] { hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING; }},
      {"out of the eyes' range", [&] { place(ahead, {20.0f, 1.0f, 35.0f}); },
       [&] { place(ahead, {20.0f, 1.0f, 6.0f}); }},
      {"the hero carried by another",
       [&] {
         brain->create_grapple_ifc();
         brain->add_goal(std::make_unique<named_goal>(brain, pstring("GRAPPLE")))->priority_mod = 1.0f;
         // The hero's interface and goal are set up before the carrier takes hold. A failed ASSERT
         // returns from this lambda only.
         ASSERT_TRUE(carrier->ai_ifc()->set_grapple_slave(brain, false));
       },
       [&] { carrier->ai_ifc()->release_grapple_slave(false, true); }},
  };
  for (const wait_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    c.suspend();
    frame();
    // This separates a waiting lock from an ended one: the goal and the desired threat hold on
    // while the brain's lock and the camera let go, so resuming takes no new flick.
    EXPECT_TRUE(goal->lockon_engaged) << "the lock is kept";
    EXPECT_FALSE(locked()) << "but the camera lets it go";
    EXPECT_EQ(camera_mode(), mode::normal);
    EXPECT_EQ(desired(), ahead);
    c.resume();
    frame();
    EXPECT_TRUE(locked());
    EXPECT_EQ(camera_mode(), mode::target_locked);
  }
}

// Targets are lost in three ways: the first is destroyed, the next is flagged as not targetable
// and the last runs out of hit points. One frame must settle each loss.
TEST_F(lockon_hall, a_lost_target_is_replaced_in_the_same_frame_and_the_last_ends_the_lock)
{
  collision_body* first = foe("FIRST", {20.0f, 1.0f, 4.0f});
  collision_body* second = foe("SECOND", {22.0f, 1.0f, 8.0f});
  collision_body* third = foe("THIRD", {17.0f, 1.0f, 8.0f});
  flick();
  ASSERT_EQ(desired(), first);
  world->destroy_entity(first);
  frame();
  entity* next = desired();
  EXPECT_TRUE(next == second || next == third);
  EXPECT_TRUE(locked());
  next->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
  frame();
  entity* last = desired();
  EXPECT_TRUE(last && last != next);
  last->damage_ifc()->set_hit_points(0);
  frame();
  EXPECT_FALSE(goal->lockon_engaged) << "none left to take";
  EXPECT_FALSE(locked());
  EXPECT_EQ(desired(), nullptr);
  EXPECT_EQ(camera_mode(), mode::normal);
}

TEST_F(lockon_hall, a_locked_threat_without_a_brain_ends_the_lock)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  flick();
  brain->set_desired_threat(add_prop("CRATE", {20.0f, 1.0f, 3.0f}, {0.2f, 0.2f, 0.2f}));
  goal->lock_hold_time = 1.0f;
  frame();
  EXPECT_FALSE(locked());
  EXPECT_FALSE(goal->lockon_engaged);
  EXPECT_EQ(desired(), nullptr);
}

TEST_F(lockon_hall, scripts_forbid_and_force_the_lock_and_a_disabled_hero_drops_it)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  collision_body* side = foe("SIDE", {26.0f, 1.0f, 2.0f});
  // No frame runs between the script calls and their checks: engaging and forbidding act at once,
  // on the brain and the camera too.
  goal->engage_lockon(true, side);
  EXPECT_EQ(desired(), side) << "the script's target";
  EXPECT_EQ(camera_mode(), mode::target_locked);
  goal->enable_lockon(false);
  EXPECT_FALSE(locked());
  EXPECT_EQ(desired(), nullptr);
  EXPECT_EQ(camera_mode(), mode::normal);
  flick();
  goal->engage_lockon(true, side);
  EXPECT_FALSE(goal->lockon_engaged) << "neither flicks nor scripts lock while forbidden";
  goal->enable_lockon(true);
  goal->engage_lockon(true, add_prop("CRATE", {20.0f, 1.0f, 3.0f}, {0.2f, 0.2f, 0.2f}));
  EXPECT_EQ(desired()->get_name(), stringx("AHEAD")) << "a target without a brain gives way to the best";

  // Each cause can be switched off again, so the loop can engage a new lock for the next one.
  const std::function<void(bool)> causes[] = {
      [this](bool on) { on ? brain->push_disable() : brain->pop_disable(); },
      [this](bool on) { hero->lock_controls = on; },
  };
  for (const auto& cause : causes)
  {
    goal->engage_lockon(true);
    ASSERT_TRUE(locked());
    cause(true);
    // The priority is asked for directly, without a frame: this call is where a hero who cannot
    // act loses the lock.
    goal->calculate_priority(dt);
    EXPECT_FALSE(goal->lockon_engaged);
    EXPECT_EQ(desired(), nullptr);
    cause(false);
  }
  goal->engage_lockon(true);
  body->damage_ifc() ? body->damage_ifc()->set_hit_points(0) : give_damage(body, 0)->set_hit_points(0);
  goal->calculate_priority(dt);
  EXPECT_FALSE(goal->lockon_engaged) << "a dead hero keeps no lock";
}

// --- The lock marker --------------------------------------------------------------------------

TEST_F(lockon_hall, the_goal_makes_three_lock_rings_and_a_hidden_reticle)
{
  ASSERT_EQ(fake_icon::made.size(), 4u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(ring(i)->name, "TEST_" + std::to_string(i));
    EXPECT_EQ(ring(i)->kind, hero_icon_kind::lock_ring);
    EXPECT_EQ(ring(i)->layer, 6 + i);
  }
  EXPECT_EQ(reticle()->name, "zip_reticle");
  EXPECT_EQ(reticle()->kind, hero_icon_kind::zip_reticle);
  EXPECT_FALSE(reticle()->shown);
}

TEST_F(lockon_hall, the_rings_shrink_in_turn_and_the_smallest_is_drawn_on_top)
{
  frame();
  const float* levels = goal->lock_marker_levels;
  // The rings start 0.3 apart and shrink by 0.65 a second: at 60 frames a second the first frame
  // takes ring 0 from 1.25 to about 1.239.
  EXPECT_NEAR(levels[0], 1.25f - 0.65f * dt, 1e-4f);
  EXPECT_NEAR(levels[1], 0.95f - 0.65f * dt, 1e-4f);
  EXPECT_NEAR(levels[2], 0.65f - 0.65f * dt, 1e-4f);
  EXPECT_EQ(ring(0)->layer, 6);
  EXPECT_EQ(ring(2)->layer, 8);
  // After 31 frames in all, about 0.336 is gone: ring 1 is near 0.61 and ring 0 near 0.91, while
  // ring 2 would be near 0.31 and has restarted instead. Ring 1 is now the smallest and takes
  // layer 8, ring 0 takes 7 and ring 2 takes 6.
  frames(30);
  EXPECT_GT(levels[2], levels[0]) << "the smallest started over from the top";
  EXPECT_EQ(ring(2)->layer, 6);
  EXPECT_EQ(ring(1)->layer, 8);
  EXPECT_EQ(ring(0)->layer, 7);
}

TEST_F(lockon_hall, the_marker_shows_for_a_threat_in_view_green_within_the_lasers_reach)
{
  collision_body* ahead = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  flick();
  EXPECT_EQ(goal->get_icon_target(), ahead);
  EXPECT_TRUE(goal->laser_lock);
  EXPECT_TRUE(goal->lock_marker_flags[2]);
  // Each half breaks one condition alone: first the target leaves the cone with the view
  // unchanged, then it is back in front of the hero while the view looks away.
  place(ahead, {32.0f, 1.0f, 2.0f});
  frame();
  EXPECT_FALSE(goal->laser_lock) << "beside the hero, outside the laser's cone";
  look_from({20.0f, 2.0f, -4.0f}, {0.0f, 0.0f, -1.0f});
  place(ahead, {20.0f, 1.0f, 6.0f});
  frame();
  EXPECT_FALSE(goal->laser_lock) << "behind the view no marker shows";
}

TEST_F(lockon_hall, at_render_time_the_rings_ring_the_target_on_screen)
{
  geometry_manager gm;
  gfx_fixture::start_library();
  g_world_hooks.place_hero_icons = update_kivora_interface;
  world->set_hero(0, body);
  collision_body* ahead = foe("AHEAD", {20.0f, 1.0f, 6.0f});
  flick();
  // The view shares the target's x and y, so the target projects to the middle of a 640 by 480
  // screen, at 320, 240.
  render_from({20.0f, 1.0f, -4.0f}, {0.0f, 0.0f, 1.0f});
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ring(i)->shown);
    EXPECT_NEAR(ring(i)->x, 320.0f, 1.0f) << "straight ahead: the centre of the screen";
    EXPECT_NEAR(ring(i)->y, 240.0f, 1.0f);
    EXPECT_GT(ring(i)->tint.g, 0.0f) << "green while the laser would lock";
    EXPECT_FLOAT_EQ(ring(i)->tint.r, 0.0f);
    EXPECT_LE(ring(i)->scale, goal->lock_marker_levels[i] * 1.25f + 1e-5f);
  }
  // Two frames of shrinking leave ring 0 near 1.23, close to its top of 1.25, and ring 2 near
  // 0.63.
  EXPECT_LT(ring(0)->tint.a, 0.1f) << "the ring near the top fades out";
  EXPECT_FLOAT_EQ(ring(2)->tint.a, 1.0f) << "the one further down is whole";
  brain->set_desired_threat(nullptr);
  render_from({20.0f, 1.0f, -4.0f}, {0.0f, 0.0f, 1.0f});
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(ring(i)->shown);
  // The threat is put back so that only the reversed view can account for the hidden ring.
  brain->set_desired_threat(ahead);
  render_from({20.0f, 1.0f, -4.0f}, {0.0f, 0.0f, -1.0f});
  EXPECT_FALSE(ring(0)->shown) << "behind the camera";
  // The hook is global and must not outlast this test. The sender is waited for while the local
  // geometry manager still exists.
  g_world_hooks.place_hero_icons = nullptr;
  vrxWaitForSender();
  vrxDoNotThread = 1;
}

// --- Look-around and the zip query -------------------------------------------------------------

class zip_query_hall : public lockon_hall
{
protected:
  void SetUp() override
  {
    lockon_hall::SetUp();
    // The global points at a member of this fixture, so TearDown clears it before the member is
    // gone.
    os_developer_options::instance = &options;
    options.set_flag(os_developer_options::LOOKAROUND_RETICLE, false);
    // Before the hall's wall at z 2 to 3, the chase camera the view.
    place(body, {wall_lane, 1.0f, -4.0f});
    view_for_test = chase.get();
  }
  void TearDown() override
  {
    os_developer_options::instance = nullptr;
    lockon_hall::TearDown();
  }
  // Look-around taken as the new layout takes it: the look button with the right stick.
  void enter_look_around()
  {
    // The button stays down on return, and the centred stick is first seen in the next frame.
    // Callers let go of the button themselves.
    hold(button::look);
    right_stick(0.5f, 0.0f);
    frame();
    right_stick(0.0f, 0.0f);
  }
  // Frames each after the chase camera's own, which the game runs after the world's.
  void look_frames(int n)
  {
    for (int i = 0; i < n; ++i)
    {
      // The camera goes first, so the query aimed in the following frame uses the look of this
      // step and not of the last.
      chase->frame_advance(dt);
      frame();
    }
  }
  vector3d zip_direction() const { return normalized(query().end - query().start); }
  const line_info& query() const { return goal->get_zip_query(); }

  os_developer_options options;
};

TEST_F(zip_query_hall, look_around_aims_the_zip_query_for_the_locomotion)
{
  collision_body* beside = foe("BESIDE", {wall_lane + 4.0f, 1.0f, -2.0f});
  flick();
  ASSERT_TRUE(goal->lockon_engaged);
  enter_look_around();
  EXPECT_EQ(camera_mode(), mode::target_locked) << "the locked camera does not look around";
  let_go(button::look);
  place(beside, {wall_lane + 4.0f, 1.0f, 36.0f});
  frame();
  ASSERT_TRUE(goal->lockon_engaged);
  ASSERT_EQ(camera_mode(), mode::normal) << "the lock waits while the target is out of the eyes' range";
  enter_look_around();
  EXPECT_EQ(camera_mode(), mode::look_around);
  EXPECT_FALSE(goal->lockon_engaged) << "look-around ends the waiting lock";
  look_frames(1);
  EXPECT_EQ(hero->supplied_zip_line, &query());
  EXPECT_TRUE(query().hit);
  EXPECT_NEAR(query().hit_point.z, 2.0f, 0.01f) << "on the wall ahead";
  EXPECT_FALSE(reticle()->shown) << "without the developer flag the reticle stays hidden";
  EXPECT_GT(reticle()->advances, 0);
  options.set_flag(os_developer_options::LOOKAROUND_RETICLE, true);
  look_frames(1);
  EXPECT_TRUE(reticle()->shown);
  EXPECT_FLOAT_EQ(reticle()->tint.g, 1.0f);

  // The wall is still in the line; 0 fluid against a cost of 5 is what clears the hit and turns
  // the reticle red.
  goal->webbing = 0.0f;
  goal->web_zip_cost = 5.0f;
  look_frames(1);
  EXPECT_FALSE(query().hit) << "no zip the fluid does not cover";
  EXPECT_FLOAT_EQ(reticle()->tint.r, 1.0f);
  goal->webbing = 100.0f;

  // The stick pulled down looks up, a radian in a little over half a second, over the wall:
  // the camera's view trails the look by half a radian and still meets the wall, but the zip
  // goes where the look points.
  right_stick(-1.0f, 0.0f);
  look_frames(34);
  right_stick(0.0f, 0.0f);
  // For unit vectors the dot product is the cosine of the angle between them, so a value below cos
  // 0.45 means more than 0.45 radians apart.
  EXPECT_LT(dot(chase->get_abs_po().get_facing(), chase->look_direction), std::cos(0.45f));
  EXPECT_NEAR(dot(zip_direction(), chase->look_direction), 1.0f, 1e-4f);
  EXPECT_FALSE(query().hit);
  EXPECT_NEAR((query().hit_point - query().end).length(), 0.0f, 1e-4f) << "nothing hit: the end of the line";
  EXPECT_NEAR((query().end - query().start).length(), hero->zip_length, 1e-3f);

  // Another view camera aims the zip along its own forward axis.
  view_for_test = view.get();
  look_from({wall_lane, 2.0f, -6.0f}, {0.0f, 0.0f, 1.0f});
  look_frames(1);
  EXPECT_NEAR(zip_direction().z, 1.0f, 1e-4f);
  EXPECT_TRUE(query().hit) << "the view's line meets the wall";
  view_for_test = chase.get();

  let_go(button::look);
  frame();
  EXPECT_EQ(camera_mode(), mode::normal);
  // The camera is back to normal after one frame; the withdrawn line and the hidden reticle are
  // expected after one more.
  frame();
  EXPECT_EQ(hero->supplied_zip_line, nullptr);
  EXPECT_FALSE(reticle()->shown);
}

TEST_F(zip_query_hall, a_point_too_close_or_refused_by_the_corrector_is_no_zip_target)
{
  enter_look_around();
  // The wall's face is at z 2, so from 0.6 it is 1.4 away, under the limit of 2; from -4 it is 6
  // away.
  place(body, {wall_lane, 1.0f, 0.6f});
  look_frames(1);
  EXPECT_FALSE(query().hit) << "within 2 of the hero";
  place(body, {wall_lane, 1.0f, -4.0f});
  // The hero and the wall stay put from here on; only the least height allowed moves, from 5 down
  // to -10000, and that decides the hit.
  hero->min_height = 5.0f;
  look_frames(1);
  EXPECT_FALSE(query().hit) << "a point the corrector refuses";
  hero->min_height = -10000.0f;
  look_frames(1);
  EXPECT_TRUE(query().hit);
}

TEST_F(zip_query_hall, look_around_ends_when_the_hero_zips_or_crawls)
{
  enter_look_around();
  hero->mode = loco::LOCO_MODE_ZIPPING;
  frame();
  EXPECT_EQ(camera_mode(), mode::normal);
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  let_go(button::look);
  frame();
  enter_look_around();
  ASSERT_EQ(camera_mode(), mode::look_around);
  hero->mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  frame();
  EXPECT_EQ(camera_mode(), mode::normal) << "the crawl was entered";
  let_go(button::look);
}

TEST_F(zip_query_hall, the_classic_look_button_toggles_look_around)
{
  classic(true);
  frame({button::look});
  EXPECT_EQ(camera_mode(), mode::look_around);
  frame();
  EXPECT_EQ(camera_mode(), mode::look_around) << "kept with the button up";
  // Held over two frames: the first is the press that leaves, and the second would enter again if
  // the toggle followed the button's state instead of its press.
  hold(button::look);
  frame();
  EXPECT_EQ(camera_mode(), mode::normal) << "the next press leaves";
  frame();
  EXPECT_EQ(camera_mode(), mode::normal) << "and a held button does not come back";
  let_go(button::look);
  frame();
  frame({button::look});
  EXPECT_EQ(camera_mode(), mode::look_around);
  // Leaves look-around before the cheat is set, so the last press would enter it again if the
  // cheat did not stop it.
  frame({button::look});
  hero_settings::cheats[24] = true;
  frame();
  frame({button::look});
  EXPECT_EQ(camera_mode(), mode::normal) << "the first-person cheat keeps it off";
}
