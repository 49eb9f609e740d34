/*
 * Runs two goals in a small level: one sends a threatened character behind cover, the other brings
 * a character back to its graph once it has strayed too far. Characters, boxes and graphs come
 * from the level fixture, and a test either lets whole frames pass, so that the goals compete for
 * control, or calls calculate_priority itself to see a single bid. The bid is the main thing
 * checked, because it decides when a goal takes over, how long it holds on and when it lets go.
 */
#include "behaviour_level.h"

#include "ai/hide_ai_goal.h"
#include "ai/tether_ai_goal.h"

#include <gtest/gtest.h>

namespace
{
class ai_hiding : public behaviour_level
{
};
} // namespace

// The threat stands at z 4, so the crate's far side is toward negative z. The crate is centred on
// z -3 and reaches half a unit back to -3.5; one unit behind that is -4.5, the expected
// destination.
TEST_F(ai_hiding, a_threatened_character_runs_behind_cover_idles_there_and_gives_up_once_the_threat_is_gone)
{
  // Beside the crate, so that the way to its far side is clear.
  entity* e = walker("HIDER", {3, 0, -3}, evil_1, all_good);
  hide_ai_goal* hide = give<hide_ai_goal>(e);
  entity* threat = character("THREAT", {0, 0, 4}, good_1, 0);
  cover_box("CRATE", {0, 0.5f, -3});
  ai_interface* ai = e->ai_ifc();
  frames(1);
  ASSERT_EQ(ai->get_current_threat().get_entity(), threat);
  EXPECT_EQ(ai->get_current_goal(), hide);
  EXPECT_FLOAT_EQ(hide->priority, 1.6f);
  ai_locomotion* l = ai->get_locomotion();
  EXPECT_TRUE(l->is_in_service()) << "on its way";
  EXPECT_TRUE(l->is_running());
  EXPECT_NEAR(l->get_dest_radius(), 1.0f, 1e-6f);
  EXPECT_NEAR(l->get_destination().z, -4.5f, 1e-3f) << "one unit behind the crate's far side";
  ASSERT_TRUE(frames_until([&] { return xz_distance(e, {0, 0, -4.5f}) <= 1.0f; }, 200));
  // Cover is looked for again while the threat lasts. Comparing positions over five frames shows
  // that the same spot is chosen and the character does not wander.
  const vector3d there = e->get_abs_position();
  frames(5);
  EXPECT_EQ(ai->get_current_goal(), hide) << "it stays while threatened";
  EXPECT_LT((e->get_abs_position() - there).length(), 0.15f) << "the same cover again: it stays there";

  threat->set_visible(false);
  frames(2);
  EXPECT_EQ(ai->get_current_threat().get_entity(), nullptr);
  EXPECT_FLOAT_EQ(hide->priority, 0.0f) << "arrived and no longer threatened";
}

// Having nowhere to go does not lower the bid: the goal stays in control, but the locomotion is
// never put in service.
TEST_F(ai_hiding, without_cover_it_wins_the_vote_and_stays_where_it_is)
{
  entity* e = walker("HIDER", {0, 0, -1}, evil_1, all_good);
  hide_ai_goal* hide = give<hide_ai_goal>(e);
  character("THREAT", {0, 0, 4}, good_1, 0);
  ai_interface* ai = e->ai_ifc();
  frames(10);
  EXPECT_EQ(ai->get_current_goal(), hide);
  EXPECT_FALSE(ai->get_locomotion()->is_in_service());
  EXPECT_LT(xz_distance(e, {0, 0, -1}), 1e-4f);
}

TEST_F(ai_hiding, still_on_the_way_it_keeps_its_priority_after_the_threat_has_gone_and_attackers_count_too)
{
  entity* e = walker("HIDER", {0, 0, -1}, evil_1, all_good);
  hide_ai_goal* hide = give<hide_ai_goal>(e);
  entity* threat = character("THREAT", {0, 0, 4}, good_1, 0);
  cover_box("CRATE", {0, 0.5f, -3});
  ai_interface* ai = e->ai_ifc();
  frames(1);
  ASSERT_EQ(ai->get_current_goal(), hide);
  // The threat vanishes one frame after the run began. The bid drops only when the threat is gone
  // and the cover is reached, so here it has to hold at 1.6.
  threat->set_visible(false);
  frames(1);
  EXPECT_EQ(ai->get_current_threat().get_entity(), nullptr);
  EXPECT_FLOAT_EQ(hide->priority, 1.6f) << "not there yet";

  // Unlike HIDER this one is made with no enemies, so its bid is 0 although the threat character
  // is in the level. Adding an attacker raises it with no threat sensed.
  entity* other = walker("OTHER", {3, 0, 0}, evil_1, 0);
  hide_ai_goal* second = give<hide_ai_goal>(other);
  EXPECT_FLOAT_EQ(second->calculate_priority(0.1f), 0.0f);
  other->ai_ifc()->add_attacker(threat->ai_ifc());
  EXPECT_FLOAT_EQ(second->calculate_priority(0.1f), 1.6f) << "an attacker is enough";
}

namespace
{
// Tether tests differ mainly in their graph, so the helper takes it as text. An empty text gives
// the walker no graph at all, which is not the same as a graph without nodes.
class ai_tether : public behaviour_level
{
protected:
  tether_ai_goal* tethered(const char* name, const vector3d& at, const std::string& graph)
  {
    entity* e = walker(name, at, evil_1, 0);
    if (!graph.empty())
      give_graph(e, graph);
    return give<tether_ai_goal>(e);
  }
};
} // namespace

TEST_F(ai_tether, no_graph_an_empty_graph_or_no_priority_never_bids)
{
  tether_ai_goal* none = tethered("NONE", {4, 0, 4}, "");
  // This graph has an edge line but no node, so there is a graph and still nothing to be tethered
  // to.
  tether_ai_goal* empty = tethered("EMPTY", {4, 0, 4}, "edge 0 1 1 0\n");
  tether_ai_goal* off = tethered("OFF", {4, 0, 4}, "node -4 0 -4 0\n");
  // The walker is about 11.3 units from its node and the tether is 1, so it is out of bounds; a
  // modifier of 0 alone keeps this one from bidding.
  off->priority_mod = 0.0f;
  for (tether_ai_goal* g : {none, empty, off})
  {
    g->tether_distance = 1.0f;
    // Two seconds in all, far beyond the longest wait of 0.35 s for a check, so the zeros cannot
    // come from a check that was not yet due.
    for (int i = 0; i < 20; ++i)
      EXPECT_FLOAT_EQ(g->calculate_priority(0.1f), 0.0f);
    EXPECT_FALSE(g->is_in_service());
  }
  EXPECT_FALSE(empty->out_of_bounds()) << "no node to measure from";
}

TEST_F(ai_tether, checks_wait_for_their_time_and_the_tether_distance_itself_is_out_of_bounds)
{
  tether_ai_goal* g = tethered("T", {0, 0, 0}, "node 0 0 3 0\nnode 4 0 -4 0\n");
  // The first wait is drawn at random between 0.15 and 0.35 s, so many goals are made to test the
  // range and not one lucky draw.
  for (int i = 0; i < 30; ++i)
  {
    tether_ai_goal fresh(g->get_owner());
    EXPECT_GE(fresh.get_check_countdown(), 0.15f - 1e-6f);
    EXPECT_LE(fresh.get_check_countdown(), 0.35f + 1e-6f);
  }
  g->tether_distance = 3.0f;
  float waited = 0.0f;
  while (g->calculate_priority(0.01f) == 0.0f && waited < 1.0f)
    waited += 0.01f;
  // The step in which the check falls due ends the loop before it is added, so a wait of 0.15 s
  // can show up here as 0.14.
  EXPECT_GE(waited, 0.14f) << "no check before its time";
  EXPECT_FLOAT_EQ(g->priority, 1.4f) << "3 m from the nearest node: out of bounds";
  EXPECT_NEAR(g->get_tether_point().z, 3.0f, 1e-6f);
  EXPECT_GE(g->get_check_countdown(), 0.15f - 1e-6f) << "the next check drawn";
  g->tether_distance = 3.01f;
  EXPECT_FALSE(g->out_of_bounds()) << "the next check is not due";
}

TEST_F(ai_tether, the_return_radius_grows_with_the_tether_distance)
{
  struct radius_case
  {
    float distance;
    float radius;
  } cases[] = {{5.0f, 1.0f}, {40.0f, 4.0f}};
  // Both rows fit a tenth of the tether distance with a floor of 1: 5 would give 0.5 and is raised
  // to 1, 40 gives 4.
  for (const radius_case& c : cases)
  {
    tether_ai_goal* g = tethered("T", {4, 0, 4}, "node -4 0 -4 0\n");
    g->tether_distance = c.distance;
    // A full second passes the longest wait, so the check is made and the node found. With a
    // tether of 40 the walker is within bounds and would not bid, which is why service is started
    // by hand.
    g->calculate_priority(1.0f);
    g->going_into_service();
    ai_locomotion* l = g->get_owner()->get_locomotion();
    EXPECT_NEAR(l->get_dest_radius(), c.radius, 1e-6f) << c.distance;
    EXPECT_NEAR(l->get_destination().x, -4.0f, 1e-6f) << "to the node";
    EXPECT_TRUE(l->is_running());
  }
}

// Starting about 11.3 units away with a tether of 8, the goal bids 1.4, drops to 0.9 once within 4
// units of the node and to 0 on arrival.
TEST_F(ai_tether, in_service_the_bid_falls_with_the_distance_to_the_node)
{
  tether_ai_goal* g = tethered("T", {4, 0, 4}, "node -4 0 -4 0\n");
  g->tether_distance = 8.0f;
  ai_interface* ai = g->get_owner();
  ASSERT_TRUE(frames_until([&] { return g->is_in_service(); }, 30));
  EXPECT_FLOAT_EQ(g->priority, 1.4f);
  ASSERT_TRUE(frames_until([&] { return g->priority < 1.4f; }, 300));
  EXPECT_FLOAT_EQ(g->priority, 0.9f) << "within half the tether distance";
  EXPECT_LT(xz_distance(ai->get_my_entity(), {-4, 0, -4}), 4.0f + 0.2f);
  ASSERT_TRUE(frames_until([&] { return ai->reached_dest(); }, 300));
  frames(1);
  EXPECT_FLOAT_EQ(g->priority, 0.0f) << "there";
}

TEST_F(ai_tether, its_block_and_script_names_tune_the_distance_and_copies_start_afresh)
{
  // An unknown word is reported and skipped, and the values read before it stand.
  tether_ai_goal* g = tethered("T", {0, 0, 0}, "node 0 0 1 0\n");
  EXPECT_EQ(read_block(g, "tether_distance 7 priority_mod 2 slack chunkend"),
            "block.txt: Unknown chunk 'slack' in goal 'tether' for entity T\n");
  EXPECT_FLOAT_EQ(g->tether_distance, 7.0f);
  EXPECT_FLOAT_EQ(g->priority_mod, 2.0f);
  float v = 0.0f;
  EXPECT_TRUE(g->set_num(pstring("TETHER_DISTANCE"), 9.0f));
  EXPECT_TRUE(g->get_num(pstring("TETHER_DISTANCE"), v));
  EXPECT_FLOAT_EQ(v, 9.0f);
  EXPECT_FALSE(g->get_num(pstring("CHECK_PERIOD"), v));
  // make_copy hands over a new goal, which the unique_ptr deletes. Its distance is the default of
  // 15, not the 9 set just above.
  std::unique_ptr<ai_goal> copy(g->make_copy(g->get_owner()));
  EXPECT_FLOAT_EQ(static_cast<tether_ai_goal*>(copy.get())->tether_distance, 15.0f) << "nothing is copied";
}
