/*
 * Sends characters to destinations with the direct and the walking locomotion modes and measures,
 * after each brain frame, where they are and which way they face. A destination goes in through
 * the brain's goto_position, which can already start an animation or ask for a path; the movement
 * and turning follow in the frames. Going out of service and turning on the spot is how a walker
 * pauses, so the tests read is_in_service together with is_facing. Expected values are worked out
 * from speed, frame time and distance.
 */
#include "ai/ai_locomotion_direct.h"
#include "ai/ai_locomotion_walk.h"
#include "ai_fixture.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;
constexpr float degree = pi / 180.0f;

// A point at the distance from the origin, the angle to the left of +z.
vector3d toward(float degrees, float distance)
{
  // Left is towards -x: 0 degrees gives (0, 0, distance) and 90 gives (-distance, 0, 0). Height is
  // always 0.
  return {-std::sin(degrees * degree) * distance, 0.0f, std::cos(degrees * degree) * distance};
}

float yaw(const entity* e) { return yaw_of(e->get_abs_po().get_facing()); }

class ground_modes : public ai_floor
{
protected:
  // One brain frame; a busy goal keeps the disable goal from stopping the character.
  static bool brain_frame(ai_locomotion* l, float dt)
  {
    ai_interface* ai = l->get_my_entity()->ai_ifc();
    // Added on the first frame only; later frames find it by name. Its 0.5 outscores the disable
    // goal. The result tells whether the brain counts the destination as reached.
    if (!ai->get_goal(pstring("BUSY")))
      ai->add_goal(std::make_unique<scored_goal>(ai, "BUSY", 0.5f));
    ai->frame_advance(dt);
    return ai->reached_dest();
  }
};
} // namespace

TEST_F(ground_modes, a_direct_mover_goes_straight_at_its_speed_and_never_overshoots_or_keeps_to_the_ground)
{
  auto* l = mover<ai_locomotion_direct>("DIRECT", {0.0f, 2.0f, 0.0f});
  entity* e = l->get_my_entity();
  // The offset (6, 0, 8) is 10 long with direction (0.6, 0, 0.8). The loop projects onto that
  // direction for the distance covered and takes the cross term for the drift off the line.
  const vector3d dest{6.0f, 2.0f, 8.0f};
  ASSERT_TRUE(e->ai_ifc()->goto_position(dest, 0.1f, true, true, false));
  EXPECT_EQ(l->get_type(), ai_locomotion::DIRECT);
  int frames = 0;
  while (!brain_frame(l, 0.05f) && frames < 100)
  {
    ++frames;
    const vector3d p = e->get_abs_position();
    const float along = p.x * 0.6f + p.z * 0.8f;
    EXPECT_NEAR(p.x * 0.8f - p.z * 0.6f, 0.0f, 1e-4f) << "on the line, frame " << frames;
    EXPECT_NEAR(p.y, 2.0f, 1e-6f) << "no ground snap";
    EXPECT_LE(along, 10.0f + 1e-4f) << "never past it";
    // The shortened last step does not fit the even pace, so the end of the path is left out of
    // this check.
    if (along < 9.7f)
      EXPECT_NEAR(along, 0.3f * static_cast<float>(frames), 1e-3f) << frames;
  }
  // Thirty-three steps of 0.3 reach 9.9 and the 34th covers the last 0.1. The call that reports
  // arrival ends the loop without being counted.
  EXPECT_EQ(frames, 34) << "0.3 a frame, the last step cut to what was left";
  EXPECT_NEAR((e->get_abs_position() - dest).length(), 0.0f, 1e-3f);
  EXPECT_FALSE(l->is_in_service());
}

TEST_F(ground_modes, a_walker_turns_first_beyond_its_tolerance_then_walks)
{
  auto* l = mover<ai_locomotion_walk>("WALKER", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  // No walking animation, so the code moves it.
  give_animations(disc, e, {{"FACING", {{1, "facing", {}}}}});
  ASSERT_TRUE(e->ai_ifc()->goto_position(toward(110.0f, 20.0f), 0.5f, false, false, false));
  EXPECT_FALSE(brain_frame(l, 0.05f));
  EXPECT_FALSE(l->is_in_service()) << "110 degrees off at the start: it stops to turn";
  EXPECT_TRUE(l->is_facing());
  brain_frame(l, 0.05f);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "facing");
  EXPECT_NEAR(e->get_abs_position().z, 0.0f, 1e-6f);
  int frames = 0;
  // The turn takes several frames, and the limit of 100 keeps a walker that never resumes from
  // hanging the test.
  while (!l->is_in_service() && frames++ < 100)
    brain_frame(l, 0.05f);
  EXPECT_TRUE(l->is_in_service()) << "back in service once the turn is done";
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "");
  brain_frame(l, 0.05f);
  EXPECT_GT(e->get_abs_position().length(), 0.1f) << "and it walks";

  // Once walking, 110 degrees off keeps it going, beyond 120 stops it.
  const vector3d at = e->get_abs_position();
  const vector3d to_target = toward(110.0f, 20.0f) - at;
  // Subtracting 110 from the bearing of the target sets the facing exactly that far off, measured
  // from where the walker now stands.
  face(e, toward(yaw_of(to_target) / degree - 110.0f, 1.0f));
  brain_frame(l, 0.05f);
  EXPECT_TRUE(l->is_in_service());
  // The bearing is worked out again because the walker moved in the last frame. At 125 degrees it
  // is past the walking limit, which is wider than the one at the start.
  face(e, toward(yaw_of(toward(110.0f, 20.0f) - e->get_abs_position()) / degree - 125.0f, 1.0f));
  brain_frame(l, 0.05f);
  EXPECT_FALSE(l->is_in_service());
  EXPECT_TRUE(l->is_facing());
}

TEST_F(ground_modes, a_playing_walk_animation_moves_the_walker_instead_of_the_code)
{
  auto* l = mover<ai_locomotion_walk>("ANIMATED", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  give_animations(disc, e, {{"WALK", {{1, "walk", {}}}}, {"RUN", {{1, "run", {}}}}, {"CROUCH_RUN", {{1, "crouch_run", {}}}}});
  l->set_speed_modifier(1.5f);
  ASSERT_TRUE(e->ai_ifc()->goto_position(toward(30.0f, 20.0f), 0.5f, false, false, false));
  // Already playing before any brain frame: goto_position itself picks the animation and applies
  // the speed modifier as its timescale.
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "walk");
  EXPECT_FLOAT_EQ(e->get_anim_tree(ai_locomotion::facing_slot)->get_control_a().timescale, 1.5f);
  brain_frame(l, 0.05f);
  EXPECT_NEAR(e->get_abs_position().length(), 0.0f, 1e-6f) << "the animation, not the code, moves it";
  EXPECT_GT(yaw(e), 0.0f) << "but it still steers";

  e->ai_ifc()->set_flag(ai_interface::flag_crouched, true);
  ASSERT_TRUE(e->ai_ifc()->goto_position(toward(30.0f, 20.0f), 0.5f, true, false, false));
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "crouch_run");
  // Each new destination picks the animation again, so the same crouched character changes from
  // CROUCH_RUN to a walk here.
  ASSERT_TRUE(e->ai_ifc()->goto_position(toward(30.0f, 20.0f), 0.5f, false, false, false));
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "walk") << "no CROUCH_WALK: the plain walk";
}

TEST_F(ground_modes, a_walker_turns_faster_near_its_destination_and_slower_when_walking)
{
  // One frame of turning from facing +z: degrees is how far left the destination lies, want the
  // resulting yaw in radians.
  struct turn_case
  {
    float distance;
    bool run;
    float degrees;
    float want;
  } cases[] = {
      {20.0f, true, 30.0f, 5.0f * (1.0f + 1.0f / (400.0f - 1.0f)) * 0.05f},
      {20.0f, false, 30.0f, 0.75f * 5.0f * (1.0f + 1.0f / (400.0f - 1.0f)) * 0.05f},
      {1.5f, true, 80.0f, 5.0f * (1.0f + 1.0f / (2.25f - 1.0f)) * 0.05f},
      {20.0f, true, 4.0f, 0.0f},
      {20.0f, true, 8.0f, 8.0f * degree},
  };
  int n = 0;
  for (const turn_case& c : cases)
  {
    const std::string name = "TURNER" + std::to_string(n++);
    auto* l = mover<ai_locomotion_walk>(name.c_str(), {0.0f, 0.0f, 0.0f});
    entity* e = l->get_my_entity();
    ASSERT_TRUE(e->ai_ifc()->goto_position(toward(c.degrees, c.distance), 1.0f, c.run, false, false));
    brain_frame(l, 0.05f);
    EXPECT_NEAR(yaw(e), c.want, 1e-4f) << name;
  }

  // A negative radius is never reached: a mover that has come that close turns whole.
  auto* l = mover<ai_locomotion_direct>("NEGATIVE", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  ASSERT_TRUE(e->ai_ifc()->goto_position({0.0f, 0.0f, 1.2f}, -1.0f, true, false, false));
  brain_frame(l, 0.05f);
  // Now 0.9 from the destination: 0.81 - 1 is negative, so the rate formula would turn the wrong
  // way. The mover closes the whole 80 degrees instead.
  ASSERT_NEAR(e->get_abs_position().z, 0.3f, 1e-5f);
  face(e, toward(-80.0f, 1.0f));
  brain_frame(l, 0.05f);
  EXPECT_NEAR(yaw(e), 0.0f, 1e-4f);
}

TEST_F(ground_modes, a_walker_without_physics_keeps_its_height_over_the_ground_from_each_restart)
{
  auto* l = mover<ai_locomotion_walk>("WALKER", {0.0f, 0.7f, 0.0f});
  entity* e = l->get_my_entity();
  ASSERT_TRUE(e->ai_ifc()->goto_position({0.0f, 0.0f, 20.0f}, 0.5f, false, false, false));
  brain_frame(l, 0.05f);
  EXPECT_NEAR(e->get_abs_position().y, 0.0f, 1e-4f) << "a new destination snaps the origin onto the ground";

  place(e, {0.0f, 0.7f, e->get_abs_position().z});
  // Facing away from the destination forces a stop to turn, and the restart after it measures the
  // height again.
  face(e, {0.0f, 0.0f, -1.0f});
  int frames = 0;
  // The walker is still in service on entry, so the frames test makes sure the frame that stops it
  // runs first.
  while (!l->is_in_service() || frames == 0)
    if (brain_frame(l, 0.05f) || ++frames > 100)
      break;
  ASSERT_TRUE(l->is_in_service());
  for (int i = 0; i < 10; ++i)
    brain_frame(l, 0.05f);
  EXPECT_NEAR(e->get_abs_position().y, 0.7f, 1e-4f) << "the restart after its turn measured 0.7 over the floor";
  EXPECT_GT(e->get_abs_position().z, 0.5f);
}

TEST_F(ground_modes, a_stuck_walker_asks_for_paths_then_gives_up_and_counts_as_arrived)
{
  auto* l = mover<ai_locomotion_walk>("STUCK", {2.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  give_physics(e, false, false);
  l->walk_speed = 0.05f;
  ASSERT_TRUE(e->ai_ifc()->goto_position({2.0f, 0.0f, 20.0f}, 0.5f, false, true, false));
  EXPECT_EQ(l->get_path_requests(), 1) << "the destination asked for one";
  // Requests after each 0.25 s frame: the second comes at 1.0 s and the third at 1.75 s. The tenth
  // frame, at 2.5 s, ends the attempt.
  const int requests_after[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  for (int want : requests_after)
  {
    EXPECT_FALSE(brain_frame(l, 0.25f));
    EXPECT_EQ(l->get_path_requests(), want);
  }
  EXPECT_TRUE(brain_frame(l, 0.25f)) << "0.75 s more after the third request: it gives up";
  EXPECT_FALSE(l->is_in_service());

  auto* runner = mover<ai_locomotion_walk>("RUNNER", {-2.0f, 0.0f, 0.0f});
  give_physics(runner->get_my_entity(), false, false);
  runner->run_speed = 0.05f;
  runner->run_stuck_distance = 0.0f;
  ASSERT_TRUE(runner->get_my_entity()->ai_ifc()->goto_position({-2.0f, 0.0f, 20.0f}, 0.5f, true, true, false));
  // Five seconds at the same crawling speed, twice the time in which the walker above gave up.
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(brain_frame(runner, 0.25f));
  EXPECT_EQ(runner->get_path_requests(), 1) << "a stuck distance of 0 never counts as stuck";
}

TEST_F(ground_modes, a_cosmetic_walker_never_pauses_and_copies_keep_their_mode)
{
  auto* l = mover<ai_locomotion_walk>("COSMETIC", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  e->ai_ifc()->set_flag(ai_interface::flag_cosmetic, true);
  // Directly behind it, the widest turn there is, which would make an ordinary walker stop.
  ASSERT_TRUE(e->ai_ifc()->goto_position({0.0f, 0.0f, -20.0f}, 0.5f, false, false, false));
  for (int i = 0; i < 5; ++i)
  {
    brain_frame(l, 0.05f);
    EXPECT_TRUE(l->is_in_service()) << i;
    EXPECT_FALSE(l->is_facing()) << i;
  }
  EXPECT_GT(e->get_abs_position().length(), 0.2f) << "it walks while it turns";

  l->walk_speed = 3.0f;
  std::unique_ptr<ai_locomotion> copy(l->make_copy(e->ai_ifc()));
  EXPECT_NE(dynamic_cast<ai_locomotion_walk*>(copy.get()), nullptr);
  EXPECT_FLOAT_EQ(copy->walk_speed, 3.0f);
  // The copy is taken from a temporary that is gone after this statement, so it must stand on its
  // own; the caller owns it.
  std::unique_ptr<ai_locomotion> direct_copy(ai_locomotion_direct(e->ai_ifc()).make_copy(e->ai_ifc()));
  EXPECT_EQ(direct_copy->get_type(), ai_locomotion::DIRECT);
}
