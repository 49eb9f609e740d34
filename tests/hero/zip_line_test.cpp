/*
 * Drives one zip action frame by frame through a hall and checks its states: turning, launching,
 * flying, then landing or ended. The fixture builds a character with zipper, describes the surface
 * to hit with line_to and passes both to start, which puts the action into service. frames_while
 * and run_to_end then advance it in steps of dt. The fixture holds one action at a time, so a test
 * that starts another first takes the old one out of service, releases it and clears the pointer.
 * The jump spline test uses the hall alone.
 */
#include "hero/zip_line_ai_action.h"

#include "ai/ai_fixture.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "tools/world_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float dt = 0.01f;

// Takes away from p - a its part along the line; the length of what is left is the distance. The
// points a and b must differ, or the line has no direction.
float distance_to_line(const vector3d& p, const vector3d& a, const vector3d& b)
{
  const vector3d u = normalized(b - a);
  const vector3d d = p - a;
  return (d - u * dot(d, u)).length();
}

// The cosine of half the angle between two rotations, so 1 means the same rotation. The absolute
// value is needed because q and -q turn a body alike, and dividing by both lengths lets the inputs
// be unnormalised.
float quat_match(const quaternion& a, const quaternion& b)
{
  const float la = std::sqrt(a.w * a.w + a.x * a.x + a.y * a.y + a.z * a.z);
  const float lb = std::sqrt(b.w * b.w + b.x * b.x + b.y * b.y + b.z * b.z);
  return std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
}

// A long hall ([-10, 10] x [0, 4] x [-25, 25]) with a low slab in the air over x -1 to 1,
// z 2 to 4.
class zip_line_test : public ai_floor
{
protected:
  void SetUp() override
  {
    load(hall_terrain({-10.0f, 0.0f, -25.0f}, {10.0f, 4.0f, 25.0f}, {{{-1.0f, 1.5f, 2.0f}, {1.0f, 1.8f, 4.0f}}}));
  }
  ~zip_line_test() override
  {
    // Cleans up after a test that ends with its action still held, also when a failed ASSERT
    // returns early. Tests that release the action themselves set the pointer to null, which keeps
    // this from releasing it twice.
    if (action)
    {
      if (action->is_in_service())
        action->going_out_of_service();
      action->release();
    }
  }

  // A character at the point facing +z with a brain, a locomotion and physics that may stand.
  entity* zipper(const vector3d& at, bool may_stand = true)
  {
    entity* e = mover<ai_locomotion>("Z", at)->get_my_entity();
    physical_interface* p = give_physics(e, true, false);
    p->set_adv_standing(may_stand);
    p->set_allow_manage_standing(true);
    return e;
  }
  static line_info line_to(const vector3d& hit, const vector3d& normal)
  {
    line_info l;
    l.hit = true;
    l.hit_point = hit;
    l.hit_normal = normal;
    l.end = hit;
    return l;
  }
  // Leaves the action in service with its first state already chosen, so a test can read get_state
  // before any frame. It overwrites the pointer without releasing what was there.
  zip_line_ai_action& start(entity* e, const line_info& l, bool show_line, entity* marker = nullptr)
  {
    action = zip_line_ai_action::acquire(e->ai_ifc()->get_disable_goal());
    action->setup(l, nullptr, nullptr, marker, 40.0f, 15.0f, show_line);
    action->going_into_service();
    return *action;
  }
  // Frames until the state leaves the one given (or the action ends), at most `limit`.
  int frames_while(zip_line_ai_action::zip_state s, int limit = 1000)
  {
    // The frame that leaves the state is counted too. If the action is not in state s to begin
    // with, nothing is advanced and the result is 0, so waiting for a turn that never took place
    // does no harm.
    int n = 0;
    while (action->get_state() == s && n < limit)
    {
      ++n;
      if (action->frame_advance(dt))
        break;
    }
    return n;
  }
  int run_to_end(int limit = 1000)
  {
    // The ending frame is counted: an action that finishes in its first frame gives 1. One that
    // never finishes gives limit + 1, which an upper bound on the result then catches.
    int n = 0;
    while (n++ < limit && !action->frame_advance(dt))
      ;
    return n;
  }

  zip_line_ai_action* action = nullptr;
};
} // namespace

TEST_F(zip_line_test, it_turns_to_face_a_point_beside_it_but_launches_at_once_straight_up)
{
  entity* e = zipper({0.0f, 1.0f, 0.0f});
  start(e, line_to({3.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}), true);
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_TURNING) << "a quarter turn away";
  const int turning = frames_while(zip_line_ai_action::ZIP_TURNING);
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_LAUNCHING);
  // pi a second: a quarter turn takes about half a second.
  EXPECT_NEAR(turning * dt, 0.5f, 0.03f);
  // 0.0873 radians is about 5 degrees, the error allowed in the final heading.
  EXPECT_LT(std::fabs(e->ai_ifc()->get_xz_rotation_to_point({3.0f, 1.0f, 0.0f})), 0.0873f) << "facing the point";
  action->going_out_of_service();
  action->release();
  action = nullptr;

  place(e, {0.0f, 1.0f, 0.0f});
  // The point lies 2.9 up but only 0.01 to the side, so there is practically no heading to turn
  // to.
  start(e, line_to({0.01f, 3.9f, 0.0f}, {0.0f, -1.0f, 0.0f}), true);
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_LAUNCHING) << "straight above: no turn";
}

TEST_F(zip_line_test, the_launch_line_coils_widest_half_way_and_lies_straight_when_the_tip_arrives)
{
  entity* e = zipper({0.0f, 1.0f, -4.0f});
  start(e, line_to({0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}), true);
  ASSERT_EQ(action->get_state(), zip_line_ai_action::ZIP_LAUNCHING);
  action->frame_advance(dt);
  // The web line is there to inspect once the first launch frame has run.
  ASSERT_NE(action->get_web_line(), nullptr);
  // Tip at half the length of 8: (20 + 15 t) t = 4.
  const float half_way = (-20.0f + std::sqrt(400.0f + 240.0f)) / 30.0f;
  const vector3d z = e->get_abs_position();
  action->update_launch_line(half_way - dt);
  const float p = action->get_launch_progress();
  ASSERT_NEAR(p, 0.5f, 0.01f);
  const auto& pts = action->get_web_line()->get_curve().control_pts;
  ASSERT_EQ(pts.size(), 10u);
  // The width of the coil is 0 at the start, 1 at half way and 0 again on arrival.
  const float amplitude = 1.0f - 2.0f * std::fabs(p - 0.5f);
  // Ten control points leave nine gaps over the stretch covered so far, about 4 / 9 = 0.44 each at
  // half way.
  const float spacing = 8.0f * p / 9.0f;
  struct coil_case
  {
    // Counted from the zipper's end, whereas control_pts begins at the tip; hence the index 9 - j
    // below.
    int j;
    vector3d push;
  };
  // From the tip end toward the zipper: up, side, down, opposite side...
  const coil_case cases[] = {
      {8, {0, 1, 0}}, {7, {-1, 0, 0}}, {6, {0, -1, 0}}, {5, {1, 0, 0}},
      {4, {0, 1, 0}}, {3, {-1, 0, 0}}, {2, {0, -1, 0}}, {1, {1, 0, 0}},
  };
  for (const coil_case& c : cases)
  {
    // The push fades toward both ends: 0.89 for j 4 and 5, 0.22 for j 1 and 8, and 0 for j 0 and
    // 9, which keeps the tip and the zipper's end on the straight line.
    const float w = 1.0f - std::fabs(static_cast<float>(c.j) - 4.5f) / 4.5f;
    const vector3d expected = z + vector3d{0, 0, 1} * (static_cast<float>(c.j) * spacing) + c.push * (amplitude * w);
    const vector3d got = pts[static_cast<std::size_t>(9 - c.j)];
    EXPECT_NEAR((got - expected).length(), 0.0f, 1e-3f) << "j " << c.j;
  }
  EXPECT_NEAR((pts[0] - (z + vector3d{0, 0, 8.0f * p})).length(), 0.0f, 1e-3f) << "the tip";
  EXPECT_NEAR((pts[9] - z).length(), 0.0f, 1e-5f) << "the zipper's end";

  // The whole length of 8 takes about 0.32 s, so a further second overshoots by far and the
  // progress has to stop at exactly 1.
  action->update_launch_line(1.0f);
  EXPECT_EQ(action->get_launch_progress(), 1.0f);
  for (const vector3d& q : action->get_web_line()->get_curve().control_pts)
    EXPECT_LT(distance_to_line(q, z, {0.0f, 1.0f, 4.0f}), 1e-4f) << "straight once the tip has arrived";
  EXPECT_TRUE(action->get_web_line()->is_visible());
}

TEST_F(zip_line_test, the_flight_time_comes_from_the_distance_with_a_limit_of_two_thirds_of_a_second)
{
  struct flight_case
  {
    float distance;
    float time;
  };
  // Accelerating at 37.5 up to 2/3 s, then at the top speed of 25.
  const flight_case cases[] = {{5.0f, std::sqrt(10.0f / 37.5f)}, {9.0f, 2.0f / 3.0f + (9.0f - 8.3333f) / 25.0f},
                               {0.0f, 0.0f}};
  entity* e = zipper({-4.0f, 1.0f, 0.0f});
  for (const flight_case& c : cases)
  {
    place(e, {-4.0f, 1.0f, 0.0f});
    // The aim point lies half a unit off the surface.
    start(e, line_to({-4.0f + c.distance + 0.5f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}), false);
    frames_while(zip_line_ai_action::ZIP_TURNING);
    frames_while(zip_line_ai_action::ZIP_LAUNCHING);
    EXPECT_NEAR(action->get_flight_time(), c.time, 1e-3f) << c.distance;
    action->going_out_of_service();
    action->release();
    action = nullptr;
  }
}

TEST_F(zip_line_test, the_orientation_turns_toward_the_flight_then_toward_the_surface_by_the_flight_time)
{
  // A flight time of 1 s: 2/3 + (d - 8.333) / 25 = 1 for d = 16.667, up and away.
  const float d = 2.0f / 3.0f * 25.0f;
  const vector3d dir = normalized({0.0f, 0.15f, 1.0f});
  const vector3d from{0.0f, 1.0f, -20.0f};
  entity* e = zipper(from);
  // The extra 0.5 in z cancels the half unit by which the aim point stands off the surface, so the
  // flight covers exactly d along dir.
  start(e, line_to(from + dir * d + vector3d{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.0f}), true);
  ASSERT_EQ(action->get_state(), zip_line_ai_action::ZIP_LAUNCHING);
  frames_while(zip_line_ai_action::ZIP_LAUNCHING);
  ASSERT_EQ(action->get_state(), zip_line_ai_action::ZIP_FLYING);
  ASSERT_NEAR(action->get_flight_time(), 1.0f, 1e-3f);
  const quaternion a = action->get_start_orientation();
  const quaternion b = action->get_launch_orientation();
  const quaternion c = action->get_end_orientation();
  // The three orientations have to differ clearly, otherwise the blend checks below would pass
  // whichever of them the character had.
  ASSERT_LT(quat_match(a, b), 0.999f) << "pitched up along the flight";
  ASSERT_LT(quat_match(b, c), 0.99f);
  struct blend_case
  {
    int frames;
    quaternion expected;
    const char* what;
  };
  // With a dt of 0.01 the frame counts are hundredths of a second. The values fit a first turn
  // from 0.05 to 0.3 s: at 0.2 s that gives 0.15 / 0.25 = 0.6.
  const blend_case cases[] = {
      {5, a, "still as it was at 0.05 s"},
      {20, slerp(a, b, 0.6f), "0.6 of the first turn at 0.2 s"},
      {30, b, "along the flight at 0.3 s"},
      {60, b, "held at 0.6 s"},
      {80, slerp(b, c, 0.4f), "0.4 of the second turn at 0.8 s"},
  };
  // Runs on from case to case, so the cases must be listed by rising frame count.
  int flown = 0;
  for (const blend_case& k : cases)
  {
    while (flown < k.frames && action->get_state() == zip_line_ai_action::ZIP_FLYING)
    {
      action->frame_advance(dt);
      ++flown;
    }
    ASSERT_EQ(action->get_state(), zip_line_ai_action::ZIP_FLYING) << k.what;
    // A match of 0.99995 allows about 0.02 radians between the two rotations.
    EXPECT_GT(quat_match(e->get_abs_po().get_quaternion(), k.expected), 0.99995f) << k.what;
  }
}

TEST_F(zip_line_test, it_lands_on_the_surface_or_ends_without_standing_and_a_zip_of_no_length_lands_at_once)
{
  entity* e = zipper({-3.0f, 1.0f, -3.0f});
  start(e, line_to({3.0f, 0.0f, -3.0f}, {0.0f, 1.0f, 0.0f}), true);
  const int frames = run_to_end();
  // Roughly 0.5 s of turning, 0.25 s of launch and 0.57 s of flight make some 132 frames, which
  // leaves room for the landing.
  EXPECT_LT(frames, 200);
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_LANDING);
  EXPECT_NEAR(e->get_abs_position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "standing on the floor";
  EXPECT_NEAR(e->physical_ifc()->get_velocity().length(), 0.0f, 1e-6f);
  EXPECT_FALSE(action->get_web_line()->is_visible());
  action->going_out_of_service();
  // Leaving service has to hand the character back able to collide and with the standing flag that
  // zipper set.
  EXPECT_TRUE(e->are_character_collisions_active());
  EXPECT_TRUE(e->physical_ifc()->is_flagged(physical_interface::ALLOW_MANAGE_STANDING));
  action->release();
  action = nullptr;

  // The same character now zips back from x 3 to x -3, with standing switched off.
  e->physical_ifc()->set_adv_standing(false);
  start(e, line_to({-3.0f, 0.0f, -3.0f}, {0.0f, 1.0f, 0.0f}), true);
  run_to_end();
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_ENDED) << "no standing physics: no landing";
  action->going_out_of_service();
  action->release();
  action = nullptr;

  // Already at the aim point: the tip and the flight have nothing to cover.
  const vector3d at = e->get_abs_position();
  // Half a unit below the character with the normal pointing up, so the aim point falls exactly on
  // its position. Standing is still off, hence ZIP_ENDED and not a landing.
  start(e, line_to(at - vector3d{0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}), true);
  frames_while(zip_line_ai_action::ZIP_LAUNCHING);
  EXPECT_EQ(action->get_flight_time(), 0.0f);
  EXPECT_TRUE(action->frame_advance(dt)) << "the first frame of the flight arrives";
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_ENDED);
  EXPECT_NEAR((e->get_abs_position() - at).length(), 0.0f, 1e-4f);
}

TEST_F(zip_line_test, an_obstacle_in_the_flight_path_ends_the_zip_upright_where_the_character_is)
{
  entity* e = zipper({0.0f, 1.0f, -4.0f});
  start(e, line_to({0.0f, 1.0f, 4.5f}, {0.0f, 0.0f, -1.0f}), true);
  frames_while(zip_line_ai_action::ZIP_LAUNCHING);
  ASSERT_EQ(action->get_state(), zip_line_ai_action::ZIP_FLYING);
  // The post is added only once the character is flying, so it is the flight itself that has to
  // notice it.
  add_prop("POST", {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 0.2f});
  run_to_end();
  EXPECT_EQ(action->get_state(), zip_line_ai_action::ZIP_ENDED);
  const vector3d stopped = e->get_abs_position();
  EXPECT_LT(stopped.z, -0.2f) << "short of the post";
  action->going_out_of_service();
  // Taking the action out of service must not move the character on to the aim point or back to
  // where it started.
  EXPECT_NEAR((e->get_abs_position() - stopped).length(), 0.0f, 1e-5f);
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "upright";
}

TEST_F(zip_line_test, the_jump_spline_keeps_a_unit_under_a_ceiling_and_never_dips_below_the_straight_line)
{
  struct spline_case
  {
    float z;
    float middle;
    const char* what;
  };
  // From x -4 to 4 at height 1: a middle lift of 0.3 x 8 = 2.4, quarter lifts of 1.2.
  const spline_case cases[] = {
      {0.0f, 3.0f, "the ceiling at 4: a unit below it"},
      {3.0f, 1.0f, "the slab at 1.5: the straight line"},
  };
  for (const spline_case& c : cases)
  {
    spline s;
    reticulate_jump_spline({-4.0f, 1.0f, c.z}, {4.0f, 1.0f, c.z}, po_identity_matrix, &s, 0.3f);
    ASSERT_EQ(s.control_pts.size(), 5u) << c.what;
    EXPECT_NEAR((s.control_pts[2] - vector3d{0.0f, c.middle, c.z}).length(), 0.0f, 1e-3f) << c.what;
    // The quarter points keep their full lift, 1 + 1.2 = 2.2, in both cases: at x -2 and 2 they
    // lie outside the slab, which covers x -1 to 1, and more than a unit below the ceiling.
    EXPECT_NEAR((s.control_pts[1] - vector3d{-2.0f, 2.2f, c.z}).length(), 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR((s.control_pts[3] - vector3d{2.0f, 2.2f, c.z}).length(), 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR((s.control_pts[4] - vector3d{4.0f, 1.0f, c.z}).length(), 0.0f, 1e-6f) << c.what;
    EXPECT_FALSE(s.samples.empty()) << c.what;
  }
  // A null spline must be accepted; the check is that the call returns.
  reticulate_jump_spline({0, 0, 0}, {1, 0, 0}, po_identity_matrix, nullptr, 0.3f);
}

TEST_F(zip_line_test, the_marker_rides_the_web_tip_facing_back_along_the_line_and_hides_at_the_end)
{
  entity* e = zipper({0.0f, 1.0f, -4.0f});
  entity* hook = add_prop("HOOK", {0.0f, 1.0f, 0.0f}, {0.1f, 0.1f, 0.1f});
  start(e, line_to({0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}), true, hook);
  EXPECT_FALSE(hook->is_visible()) << "hidden until the web fires";
  action->frame_advance(dt);
  // The tip must still be on its way. After one frame the progress is about 0.025, so measuring
  // with 8 in place of 7.75 would be off by 0.006, more than the tolerance below.
  ASSERT_LT(action->get_launch_progress(), 1.0f);
  EXPECT_TRUE(hook->is_visible());
  // The tip stops a quarter short of the point: 7.75 of the 8.
  const vector3d tip{0.0f, 1.0f, -4.0f + 7.75f * action->get_launch_progress()};
  EXPECT_NEAR((hook->get_abs_position() - tip).length(), 0.0f, 1e-3f);
  EXPECT_NEAR(hook->get_abs_po().get_facing().z, -1.0f, 1e-4f) << "facing back along the line";
  run_to_end();
  EXPECT_FALSE(hook->is_visible());
}
