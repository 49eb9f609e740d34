/*
 * Drives a follow goal that walks or runs its owner after a leader found by name. A fixture makes
 * the follower and reads its tuning from a text block, and the tests then call the vote, the entry
 * and the frame step directly or let the AI interface pick the goal. The vote is what looks the
 * leader up, so a test that enters service by hand votes first. Times, distances and scores are
 * chosen to fall just on either side of each limit.
 */
#include "ai/ai_auto_aim.h"
#include "ai/ai_locomotion_direct.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/follow_ai_goal.h"
#include "ai_fixture.h"
#include "core/chunk_file.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

namespace
{
class follow_goal : public ai_floor
{
protected:
  // A walking follower at the origin facing +z, following "HERO" as the block tunes it.
  template <class L = ai_locomotion_walk>
  follow_ai_goal* follower(const char* block = "leader hero max_dist 4 chunkend")
  {
    ai_interface* ai = mover<L>("GUARD", {0.0f, 0.0f, 0.0f})->get_my_entity()->ai_ifc();
    // The interface takes ownership of the goal, so the pointer handed back is valid just as long
    // as the follower lives. The unchecked cast holds because the goal added is the one made here.
    auto* g = static_cast<follow_ai_goal*>(ai->add_goal(std::make_unique<follow_ai_goal>(ai)));
    read_block(*g, block);
    return g;
  }
  // Can be called again on a goal already tuned: the same disc file is written over, and a leader
  // name read earlier stays when the new block has none.
  void read_block(ai_goal& g, const char* block)
  {
    disc.write("follow_goal.ent", block);
    chunk_file f;
    f.open(stringx("follow_goal.ent"), 0x101);
    g.read_data(f);
  }
  // The blocks spell the name in lower case. It still matches, because the goal turns a name read
  // from a block into capitals.
  entity* leader(const vector3d& at) { return character("HERO", at); }
  // A vote that always reaches the timed check.
  static float checked_vote(follow_ai_goal* g) { return g->calculate_priority(2.0f); }
  static ai_locomotion* loco(follow_ai_goal* g) { return g->get_owner()->get_locomotion(); }
};
} // namespace

TEST_F(follow_goal, the_vote_wants_service_beyond_the_distance_or_out_of_sight_and_only_when_the_timer_runs_out)
{
  follow_ai_goal* g = follower();
  // Three units up makes the true distance 5, over the 4 allowed, so a vote of 0 shows that height
  // is left out here.
  entity* hero = leader({4.0f, 3.0f, 0.0f});
  EXPECT_FLOAT_EQ(checked_vote(g), 0.0f) << "exactly 4 away horizontally and in sight: no service";
  // Each timed check draws the timer again from this range. A step of 0.1 therefore cannot run it
  // out, while the 2.0 of checked_vote always does.
  EXPECT_GE(g->get_check_timer(), 0.5f);
  EXPECT_LE(g->get_check_timer(), 1.5f);
  place(hero, {4.1f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f) << "the timer is still running";
  EXPECT_FLOAT_EQ(checked_vote(g), 0.15f);
  // The wall at x 2 stands between the follower at 0 and the leader at 3, where distance alone
  // would give 0.
  add_prop("WALL", {2.0f, 1.0f, 0.0f}, {0.2f, 1.0f, 1.0f});
  place(hero, {3.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(checked_vote(g), 0.15f) << "close but out of sight";
  g->get_owner()->push_disable();
  EXPECT_FLOAT_EQ(checked_vote(g), 0.0f);
}

TEST_F(follow_goal, entry_runs_from_twice_the_distance_and_arrives_by_visibility)
{
  // With max_dist 4 running starts at 8: 8.0 runs and 7.9 walks. The third row is just 4.1 away on
  // the ground, but with 7 of height the distance is about 8.1, so it runs.
  struct entry_case
  {
    vector3d at;
    bool wall;
    bool run;
    float radius;
  } cases[] = {
      {{0.0f, 0.0f, 8.0f}, false, true, 2.0f},
      {{0.0f, 0.0f, 7.9f}, false, false, 2.0f},
      {{0.0f, 7.0f, 4.1f}, false, true, 2.0f},
      {{0.0f, 0.0f, 5.0f}, true, false, 2.0f},
  };
  follow_ai_goal* g = follower("leader hero max_dist 4 chunkend");
  entity* hero = leader({0.0f, 0.0f, 8.0f});
  follow_ai_goal* wide = follower("leader hero max_dist 6 chunkend");
  place(hero, {0.0f, 0.0f, 8.0f});
  // Entry needs a leader to head for, and the vote is what finds it.
  checked_vote(wide);
  wide->going_into_service();
  EXPECT_FLOAT_EQ(loco(wide)->get_dest_radius(), 3.0f) << "half the distance when the leader is seen";
  for (const entry_case& c : cases)
  {
    // Nothing takes the wall away again, so the row that needs it must stay last.
    if (c.wall)
      add_prop("WALL", {0.0f, 1.0f, 2.5f}, {1.0f, 1.0f, 0.2f});
    place(hero, c.at);
    checked_vote(g);
    g->going_into_service();
    EXPECT_TRUE(loco(g)->is_in_service()) << c.at.z;
    EXPECT_EQ(loco(g)->is_running(), c.run) << c.at.y << " " << c.at.z << ": the entry measures in three dimensions";
    EXPECT_FLOAT_EQ(loco(g)->get_dest_radius(), c.radius) << c.at.z;
    g->going_out_of_service();
  }
}

TEST_F(follow_goal, in_service_it_keeps_going_stops_inside_three_quarters_and_looks_at_the_leader)
{
  follow_ai_goal* g = follower();
  ai_interface* ai = g->get_owner();
  ai_auto_aim* head = ai->add_aimer(std::make_unique<ai_auto_aim>(ai, pstring("HEAD")));
  entity* hero = leader({0.0f, 0.0f, 10.0f});
  // Forty steps of 0.05 make 2 seconds, longer than the longest timer of 1.5, so the goal must
  // have been checked by then.
  for (int i = 0; i < 40 && ai->get_current_goal() != g; ++i)
    ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), g) << "within its check time";
  EXPECT_TRUE(loco(g)->is_running()) << "10 away: it runs";
  EXPECT_TRUE(head->is_cosmetic());
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_head_forced_on));
  // Out of service so short a step would give 0 until the timer ran out. In service the score
  // stands without waiting for it.
  EXPECT_FLOAT_EQ(g->calculate_priority(0.05f), 0.15f) << "held while it has not arrived";

  place(hero, {0.0f, 0.0f, 2.9f});
  ai->frame_advance(0.05f);
  EXPECT_FALSE(loco(g)->is_in_service()) << "inside 3 of a visible leader it stops at once";
  EXPECT_TRUE(ai->reached_dest());

  // 7 is beyond max_dist 4 but short of the 8 that starts a run, so it sets off walking.
  place(hero, {0.0f, 0.0f, 7.0f});
  g->frame_advance(0.05f);
  EXPECT_TRUE(loco(g)->is_in_service()) << "standing, and the leader too far: it goes again";
  EXPECT_FALSE(loco(g)->is_running());

  g->going_out_of_service();
  EXPECT_FALSE(head->is_cosmetic());
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_on));
  EXPECT_TRUE(loco(g)->is_in_service()) << "leaving service does not stop it";
}

TEST_F(follow_goal, a_walker_heads_for_the_ground_below_a_leader_in_the_air)
{
  follow_ai_goal* walker = follower();
  entity* hero = leader({0.0f, 3.0f, 9.0f});
  checked_vote(walker);
  walker->going_into_service();
  EXPECT_NEAR(loco(walker)->get_destination().y, 1.0f, 1e-4f) << "one unit above the ground below it";
  EXPECT_NEAR(loco(walker)->get_destination().z, 9.0f, 1e-4f);

  // No time has passed since the leader got its physics, so it still hangs at height 3 for the
  // next entry.
  const physical_interface* phys = give_physics(hero, true, true);
  walker->going_into_service();
  EXPECT_NEAR(loco(walker)->get_destination().y, 1.0f, 1e-4f) << "falling: still the ground below";
  // Gives the fall up to 4 seconds and stops at the first frame in which the leader stands.
  for (int i = 0; i < 120 && !phys->is_effectively_standing(); ++i)
    run(1, 1.0f / 30.0f);
  ASSERT_TRUE(phys->is_effectively_standing());
  walker->going_into_service();
  EXPECT_NEAR(loco(walker)->get_destination().y, hero->get_abs_position().y, 1e-4f)
      << "a standing leader is followed where it stands";
  // Back in the air, so that the leader's own height, 3, differs from the 1 a walker would choose.
  place(hero, {0.0f, 3.0f, 9.0f});

  follow_ai_goal* direct = follower<ai_locomotion_direct>();
  checked_vote(direct);
  direct->going_into_service();
  EXPECT_NEAR(loco(direct)->get_destination().y, 3.0f, 1e-4f) << "only walkers look for the ground";
}

TEST_F(follow_goal, it_yields_to_a_stronger_goal_in_service)
{
  follow_ai_goal* g = follower();
  ai_interface* ai = g->get_owner();
  leader({0.0f, 0.0f, 20.0f});
  ai->add_goal(std::make_unique<scored_goal>(ai, "STRONGER", 0.16f));
  // The factor of 0 takes the goal out of the first choice, so the other one is sure to be in
  // service.
  g->priority_mod = 0.0f;
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal()->get_type(), pstring("STRONGER"));
  EXPECT_FLOAT_EQ(checked_vote(g), 0.0f) << "0.16 in service beats it even with the leader far";

  follow_ai_goal* keen = follower("leader hero priority_mod 2 chunkend");
  ai_interface* keen_ai = keen->get_owner();
  for (int i = 0; i < 40 && keen_ai->get_current_goal() != keen; ++i)
    keen_ai->frame_advance(0.05f);
  ASSERT_EQ(keen_ai->get_current_goal(), keen);
  // Puts the goal in the state of having arrived, which ends the hold on its score. The score in
  // service is then its own, 0.15 doubled to 0.30.
  keen_ai->stop_movement(true);
  keen_ai->set_reached_dest(true);
  EXPECT_FLOAT_EQ(checked_vote(keen), 0.0f) << "arrived, its own doubled score in service makes it leave";
}

TEST_F(follow_goal, the_leader_is_held_by_handle_and_looked_up_again_by_name)
{
  follow_ai_goal* g = follower();
  std::string reports = reports_of([&] { checked_vote(g); });
  EXPECT_NE(reports.find("'HERO' is not a valid leader entity (follow goal)"), std::string::npos) << reports;
  entity* hero = leader({0.0f, 0.0f, 10.0f});
  EXPECT_FLOAT_EQ(checked_vote(g), 0.15f);
  EXPECT_EQ(g->get_leader(), hero);
  world->destroy_entity(hero);
  EXPECT_EQ(g->get_leader(), nullptr) << "a destroyed leader reads as none";
  reports = reports_of([&] { EXPECT_FLOAT_EQ(checked_vote(g), 0.0f); });
  EXPECT_NE(reports.find("not a valid leader"), std::string::npos) << "and is looked up again";
  // A new entity under the old name is taken up at the next check, with no need to set the name
  // again.
  entity* again = leader({0.0f, 0.0f, 10.0f});
  EXPECT_FLOAT_EQ(checked_vote(g), 0.15f);
  EXPECT_EQ(g->get_leader(), again);

  EXPECT_TRUE(g->set_str(pstring("LEADER"), stringx("Nobody")));
  EXPECT_EQ(g->get_leader(), nullptr) << "a new name forgets the leader";
  stringx name;
  EXPECT_TRUE(g->get_str(pstring("LEADER"), name));
  EXPECT_STREQ(name.c_str(), "Nobody") << "kept as given";
  // The distance is a number and goes through set_num; the text setter refuses it by returning
  // false.
  EXPECT_FALSE(g->set_str(pstring("MAX_DIST"), stringx("1")));
}

TEST_F(follow_goal, its_block_and_named_values_tune_it_and_copies_keep_the_tuning_only)
{
  follow_ai_goal* g = follower("max_dist 5 leader Hero_Two priority_mod 3 chunkend");
  EXPECT_FLOAT_EQ(g->max_dist, 5.0f);
  EXPECT_STREQ(g->get_leader_name().c_str(), "HERO_TWO");
  EXPECT_FLOAT_EQ(g->priority_mod, 3.0f);
  const std::string reports = reports_of([&] { read_block(*g, "fidget_time 2 chunkend"); });
  EXPECT_NE(reports.find("Unknown chunk 'fidget_time' in goal 'follow' for entity GUARD"), std::string::npos)
      << reports;
  float v = 0.0f;
  EXPECT_TRUE(g->set_num(pstring("MAX_DIST"), 7.0f));
  EXPECT_TRUE(g->get_num(pstring("MAX_DIST"), v));
  EXPECT_FLOAT_EQ(v, 7.0f);
  EXPECT_TRUE(g->get_num(pstring("PRIORITY_MOD"), v));
  EXPECT_FALSE(g->get_num(pstring("FIDGET_TIME"), v));
  // make_copy hands over a bare pointer that the caller must delete. The copy has the distance and
  // leader name, but its priority_mod is back at 1 although the original has 3.
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  auto* c = static_cast<follow_ai_goal*>(copy.get());
  EXPECT_EQ(c->get_type(), pstring("FOLLOW"));
  EXPECT_FLOAT_EQ(c->max_dist, 7.0f);
  EXPECT_STREQ(c->get_leader_name().c_str(), "HERO_TWO");
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
}
