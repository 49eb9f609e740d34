/*
 * Runs the goals of four retired AI classes by hand and checks what they report, how they vote and
 * what they do to their owner's attack target, locomotion and timers. A fixture puts a fighter and
 * its threat at chosen places, and a test then calls going_into_service, frame_advance and
 * going_out_of_service itself, in that order. Entering comes first because a goal takes its
 * starting state there, such as the orbit the moving shooter measures from the threat.
 */
#include "behaviour_level.h"

#include "ai/anim_ai_action.h"
#include "ai/retired_ai_goals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// On an open floor, so that a threat can stand farther than 15 m off.
class ai_retired : public behaviour_level
{
protected:
  void SetUp() override
  {
    load(floor_terrain());
    // The flags are static and outlive a test, so they are cleared here; otherwise the warning
    // test would depend on which goals earlier tests had made.
    slugger_ai_goal::warned = moving_shooter_ai_goal::warned = moving_shooter2_ai_goal::warned = false;
    camper_ai_goal::warned = false;
  }
  // A fighter whose goal the test runs, and its threat in front of it.
  template <class G>
  G* fighter(const vector3d& at, entity** threat, const vector3d& threat_at)
  {
    entity* e = walker("FIGHTER", at, evil_1, 0);
    // With the brain inactive the goal advances only through the test's own calls, which the timer
    // checks rely on.
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    give_animations(e, {{"punch", 1.0f}, {"combat_idle", 1.0f}});
    *threat = character("THREAT", threat_at, good_1, 0);
    e->ai_ifc()->set_current_threat(*threat);
    return give<G>(e);
  }
};
} // namespace

TEST_F(ai_retired, each_class_warns_once_per_run_when_its_first_goal_is_made)
{
  entity* e = character("OLD", {0, 0, 0}, evil_1, 0);
  ai_interface* ai = e->ai_ifc();
  std::string reports = reports_of([&] {
    // The second pass makes another goal of each class, which must add nothing to the report.
    for (int i = 0; i < 2; ++i)
    {
      give<slugger_ai_goal>(e);
      give<moving_shooter_ai_goal>(e);
      give<moving_shooter2_ai_goal>(e);
      give<camper_ai_goal>(e);
    }
    // A copy is one more goal constructed, so it too must stay silent.
    std::unique_ptr<ai_goal> copy(ai->get_goals().back()->make_copy(ai));
  });
  EXPECT_EQ(reports, "SLUGGER ai goal is no longer valid, use COMMANDO or ask for new AI\n"
                     "MOVING_SHOOTER ai goal is no longer valid, use COMMANDO or ask for new AI\n"
                     "MOVING_SHOOTER2 ai goal is no longer valid, use COMMANDO or ask for new AI\n"
                     "CAMPER ai goal is no longer valid, use COMMANDO or ask for new AI\n");
}

TEST_F(ai_retired, the_vote_of_the_slugger_and_the_moving_shooters_and_of_the_camper)
{
  entity* threat = nullptr;
  auto* slugger = fighter<slugger_ai_goal>({0, 0, 0}, &threat, {0, 0, 3});
  ai_interface* ai = slugger->get_owner();
  auto* shooter = give<moving_shooter_ai_goal>(slugger->get_my_entity());
  auto* shooter2 = give<moving_shooter2_ai_goal>(slugger->get_my_entity());
  auto* camper = give<camper_ai_goal>(slugger->get_my_entity());
  // combat is the vote expected of the slugger and both moving shooters, camp that of the camper.
  // The three give 1 for a new threat, whatever its state, and 0.75 for an old one only while it
  // is held and alive. The camper ignores the flag and wants a held, living threat.
  const struct
  {
    bool new_threat;
    bool alive;
    bool held;
    float combat;
    float camp;
  } cases[] = {
      {true, true, true, 1.0f, 1.0f},
      {false, true, true, 0.75f, 1.0f},
      {true, false, true, 1.0f, 0.0f},  // a new threat counts even dead
      {false, false, true, 0.0f, 0.0f},
      {true, true, false, 1.0f, 0.0f},  // or absent
      {false, true, false, 0.0f, 0.0f},
  };
  for (const auto& c : cases)
  {
    give_damage(threat, c.alive ? 10 : 0);
    ai->set_current_threat(c.held ? threat : nullptr);
    ai->set_flag(ai_interface::flag_new_threat, c.new_threat);
    for (ai_goal* g : {static_cast<ai_goal*>(slugger), static_cast<ai_goal*>(shooter), static_cast<ai_goal*>(shooter2)})
      EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), c.combat) << g->get_type().unpack_string();
    EXPECT_FLOAT_EQ(camper->calculate_priority(0.1f), c.camp);
  }
}

TEST_F(ai_retired, the_slugger_punches_within_2_m_every_one_to_three_seconds_even_over_a_running_punch)
{
  entity* threat = nullptr;
  auto* g = fighter<slugger_ai_goal>({0, 0, -2}, &threat, {0, 0, 0});
  ai_interface* ai = g->get_owner();
  g->going_into_service();
  EXPECT_NE(g->get_my_entity()->get_anim_tree(0), nullptr) << "its combat idle";
  g->frame_advance(0.1f);
  EXPECT_EQ(ai->get_attack_target(), threat);
  EXPECT_TRUE(g->has_actions());
  EXPECT_FALSE(ai->get_locomotion()->is_in_service()) << "exactly 2 m: no movement";
  EXPECT_GE(g->get_punch_timer(), 1.0f - 1e-6f);
  EXPECT_LE(g->get_punch_timer(), 3.0f + 1e-6f);
  // Three seconds is the longest countdown, so the next punch is due whatever delay was drawn.
  g->frame_advance(3.0f);
  EXPECT_GE(attack_ai_action::used_count(), 2u) << "a second punch beside the running one";
  place(g->get_my_entity(), {0, 0, -2.5f});
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_locomotion()->is_in_service()) << "beyond 2 m: it walks up";
  g->going_out_of_service();
  EXPECT_FALSE(g->has_actions());
  EXPECT_EQ(g->get_my_entity()->get_anim_tree(0), nullptr);
}

TEST_F(ai_retired, the_moving_shooter_circles_at_its_entry_distance_aiming_4_m_past_its_orbit_point)
{
  entity* threat = nullptr;
  auto* g = fighter<moving_shooter_ai_goal>({0, 0, -5}, &threat, {0, 0, 0});
  ai_interface* ai = g->get_owner();
  g->going_into_service();
  EXPECT_NEAR(g->get_orbit_offset().z, -5.0f, 1e-5f);
  // Either way round is allowed, but with zero tolerance the direction must be exactly 1 or -1.
  EXPECT_NEAR(std::fabs(g->get_orbit_direction()), 1.0f, 0.0f);
  g->frame_advance(0.1f);
  g->frame_advance(0.1f);
  const entity* me = g->get_my_entity();
  const vector3d dest = ai->get_locomotion()->get_destination();
  // The destination lies 4 m beyond the orbit point on the line from the fighter, so stepping back
  // 4 m along that line recovers the point.
  const vector3d orbit_point = dest - normalized(dest - me->get_abs_position()) * 4.0f;
  EXPECT_NEAR((orbit_point - threat->get_abs_position()).length(), 5.0f, 1e-3f) << "on the circle";
  EXPECT_GT(std::fabs(orbit_point.x), 0.1f) << "a little way round it";
  // Holds only if the orbit point lies between fighter and destination; a destination 3 m away
  // would give 1 + 4 = 5 instead of 3.
  EXPECT_NEAR((dest - me->get_abs_position()).length(), (orbit_point - me->get_abs_position()).length() + 4.0f, 1e-3f);
  g->going_out_of_service();
  EXPECT_NEAR(ai->get_locomotion()->get_dest_radius(), 3.0f, 1e-6f) << "it stops where it is";
}

TEST_F(ai_retired, a_moving_shooter_entered_without_a_threat_holds_still_and_takes_its_orbit_from_the_first)
{
  entity* threat = nullptr;
  auto* g = fighter<moving_shooter_ai_goal>({0, 0, -5}, &threat, {0, 0, 0});
  ai_interface* ai = g->get_owner();
  ai->set_current_threat(nullptr);
  g->going_into_service();
  g->frame_advance(0.1f);
  EXPECT_FALSE(ai->get_locomotion()->is_in_service()) << "nothing to circle";
  // Moved before the threat comes, so that the two possible offsets differ: x is 3 from here, but
  // 0 from the place of entry.
  place(g->get_my_entity(), {3, 0, 0});
  ai->set_current_threat(threat);
  // The first frame with a threat takes the offset; movement is looked for after the next one.
  g->frame_advance(0.1f);
  EXPECT_NEAR(g->get_orbit_offset().x, 3.0f, 1e-5f) << "measured when the threat came";
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_locomotion()->is_in_service()) << "and round it";
}

TEST_F(ai_retired, the_second_moving_shooter_steps_back_faces_its_threat_and_closes_in_beyond_15_m)
{
  entity* threat = nullptr;
  auto* g = fighter<moving_shooter2_ai_goal>({0, 0, -15}, &threat, {0, 0, 0});
  ai_interface* ai = g->get_owner();
  g->going_into_service();
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->is_jockeying()) << "the first step at once";
  EXPECT_GE(g->get_step_timer(), 1.0f - 1e-6f);
  EXPECT_LE(g->get_step_timer(), 3.0f + 1e-6f);
  EXPECT_FALSE(ai->get_locomotion()->is_in_service()) << "exactly 15 m: it stands its ground";
  const float kept = g->get_step_timer();
  g->going_out_of_service();
  g->going_into_service();
  EXPECT_EQ(g->get_step_timer(), kept) << "the countdown runs on across service periods";
  // Ends the step begun above, so that the next frame starts with no jockeying under way.
  ai->stop_jockey();

  place(g->get_my_entity(), {0, 0, -15.5f});
  ai->set_reached_dest(true);
  g->frame_advance(0.1f);
  EXPECT_TRUE(ai->get_locomotion()->is_in_service()) << "beyond 15 m and not moving: it heads for the threat";
  EXPECT_NEAR(ai->get_locomotion()->get_dest_radius(), 10.0f, 1e-6f);
}

TEST_F(ai_retired, the_camper_stops_where_it_stands_and_turns_only_when_more_than_7_5_degrees_off)
{
  entity* threat = nullptr;
  auto* g = fighter<camper_ai_goal>({0, 0, 0}, &threat, {0, 0, 5});
  ai_interface* ai = g->get_owner();
  g->going_into_service();
  EXPECT_NEAR(ai->get_locomotion()->get_dest_radius(), 3.0f, 1e-6f) << "stopped where it stands";
  const struct
  {
    float degrees;
    bool turns;
  } cases[] = {{5.0f, false}, {10.0f, true}};
  // The threat moves on a circle of 5 m: at 10 degrees it stands at about x 0.87, z 4.92. The
  // smaller angle comes first, before any turn has been asked for.
  for (const auto& c : cases)
  {
    const float a = c.degrees * 3.14159265f / 180.0f;
    place(threat, {5.0f * std::sin(a), 0, 5.0f * std::cos(a)});
    g->frame_advance(0.1f);
    EXPECT_EQ(ai->get_locomotion()->is_facing(), c.turns) << c.degrees;
  }
  float v = 0.0f;
  EXPECT_EQ(read_block(g, "accuracy 0.8 chunkend"), "");
  EXPECT_TRUE(g->get_num(pstring("ACCURACY"), v));
  EXPECT_FLOAT_EQ(v, 0.8f);
}
