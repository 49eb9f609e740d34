/*
 * Runs the guard and patrol goals on walking characters and checks where they decide to go and
 * how. A test adds the goal to a character's AI and calls frame_advance, which holds the vote and
 * serves the winner; the goal then gives orders to the locomotion, whose state the test reads.
 * Between frames the test moves the character with place, sends a post by radio or changes a
 * rival's priority to switch goals. ai_patrols builds on ai_posts and adds characters that hold a
 * pointer to a path graph owned by the fixture.
 */
#include "ai/ai_locomotion_walk.h"
#include "ai/guard_ai_goal.h"
#include "ai/patrol_ai_goal.h"
#include "ai_route_fixture.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
class ai_posts : public ai_floor
{
protected:
  ai_locomotion_walk* walker(const char* name, const vector3d& at) { return mover<ai_locomotion_walk>(name, at); }
  // A goal that wins the vote while its priority is above the others'.
  static scored_goal* rival(ai_interface* ai, float priority)
  {
    // The AI owns the goal and the returned pointer only borrows it. Setting its fixed to 0 makes
    // it lose the next vote, even to the guard's 0.015.
    return static_cast<scored_goal*>(ai->add_goal(std::make_unique<scored_goal>(ai, "RIVAL", priority)));
  }
  static void post_message(ai_interface* ai, const vector3d& post, const vector3d& facing)
  {
    ai_radio_message m(ai, RADIO_GUARD_POST, 1.0f);
    m.pos1 = post;
    m.pos2 = facing;
    // A failed assert returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(ai->send_message(ai, m));
  }
  // A graph of patrol route 0 from the text's nodes and edges (every edge on the route).
  path_graph* patrol_graph(const std::string& text)
  {
    disc.write("patrol.txt", text + "chunkend\n");
    chunk_file f;
    f.open(stringx("patrol.txt"), chunk_file::text_only | 1);
    // Held by unique_ptr so that a graph keeps its address when the vector grows, because
    // characters point straight at it.
    graphs.push_back(std::make_unique<path_graph>());
    stringx label("patrol");
    graphs.back()->read_data(f, label);
    return graphs.back().get();
  }
  std::vector<std::unique_ptr<path_graph>> graphs;
};

// The brains go before the graphs their locomotions point at.
class ai_patrols : public ai_posts
{
protected:
  // A derived destructor's body runs before the base's members are destroyed, so graphs is still
  // whole here.
  ~ai_patrols() override { ai_interface::destroy_all_ai_interfaces(); }
  patrol_ai_goal* patroller(const char* name, const vector3d& at, path_graph* g)
  {
    ai_locomotion_walk* l = walker(name, at);
    ai_interface* ai = l->get_my_entity()->ai_ifc();
    // The graph is set before the goal is added, so the first vote already sees it. Null is
    // allowed: the goal then wins its vote but gives no order to move.
    ai->set_current_path_graph(g);
    return static_cast<patrol_ai_goal*>(ai->add_goal(std::make_unique<patrol_ai_goal>(ai)));
  }
};
} // namespace

TEST_F(ai_posts, a_guard_takes_its_post_where_it_first_stands_and_walks_back_to_it_later)
{
  ai_locomotion_walk* l = walker("GUARD", {1.0f, 0.0f, 2.0f});
  entity* e = l->get_my_entity();
  ai_interface* ai = e->ai_ifc();
  auto* guard = static_cast<guard_ai_goal*>(ai->add_goal(std::make_unique<guard_ai_goal>(ai)));
  // The first frame in service fixes the post at (1, 0, 2), where the character stands.
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), guard);
  EXPECT_FLOAT_EQ(guard->priority, 0.015f);
  EXPECT_FALSE(l->is_in_service()) << "it does not move";
  EXPECT_NEAR((guard->get_post_position() - vector3d{1.0f, 0.0f, 2.0f}).length(), 0.0f, 1e-6f);
  EXPECT_NEAR(guard->get_post_facing().z, 1.0f, 1e-6f) << "and faces as it was placed";

  scored_goal* other = rival(ai, 1.0f);
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), other);
  // The character is moved 7 units off while the rival serves. The guard must not take the new
  // spot as its post when it comes back into service.
  place(e, {8.0f, 0.0f, 2.0f});
  other->fixed = 0.0f;
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), guard);
  EXPECT_TRUE(l->is_in_service()) << "back to the post";
  EXPECT_TRUE(l->is_running());
  EXPECT_NEAR(l->get_dest_radius(), 2.0f, 1e-6f);
  EXPECT_EQ(l->get_path_requests(), 1) << "with path finding";
}

TEST_F(ai_posts, a_radio_post_is_taken_at_the_vote_and_walked_to_and_faced_in_service)
{
  ai_locomotion_walk* l = walker("GUARD", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  ai_interface* ai = e->ai_ifc();
  auto* guard = static_cast<guard_ai_goal*>(ai->add_goal(std::make_unique<guard_ai_goal>(ai)));
  scored_goal* other = rival(ai, 1.0f);
  // The rival's 1.0 beats the guard, so this message arrives before the guard has served at all.
  post_message(ai, {0.0f, 0.0f, 6.0f}, {1.0f, 0.0f, 0.0f});
  ai->frame_advance(0.05f);
  EXPECT_NEAR(guard->get_post_position().z, 6.0f, 1e-6f) << "taken while another goal is in service";

  other->fixed = 0.0f;
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), guard);
  EXPECT_NEAR(guard->get_post_position().z, 0.0f, 1e-6f)
      << "the first service period makes the post where it stands, over the message";

  // The same message again, but now the first service period is over and nothing replaces the
  // post.
  post_message(ai, {0.0f, 0.0f, 6.0f}, {1.0f, 0.0f, 0.0f});
  ai->frame_advance(0.05f);
  EXPECT_TRUE(l->is_in_service()) << "a new post while in service: it goes there";
  int frames = 0;
  // The cap of 200 frames, 10 s at 0.05 s each, ends the loop if the post is not reached, and the
  // distance check below then fails.
  while (!ai->reached_dest() && frames++ < 200)
    ai->frame_advance(0.05f);
  // Another 1.5 s, since arriving and turning to the facing are separate steps.
  for (int i = 0; i < 30; ++i)
    ai->frame_advance(0.05f);
  // Arrival counts within the 2 unit radius, so the guard may stop short; 0.3 is leeway.
  EXPECT_LT((e->get_abs_position() - vector3d{0.0f, 0.0f, 6.0f}).length(), 2.0f + 0.3f);
  EXPECT_NEAR(e->get_abs_po().get_facing().x, 1.0f, 0.1f) << "turned to the post's facing";
}

TEST_F(ai_patrols, a_patroller_walks_from_point_to_point_and_turns_back_at_a_dead_end)
{
  // The nodes form a T: a stem from the origin to a junction at z 3, with arms ending at x 3 and x
  // -3.
  path_graph* g = patrol_graph("node 0 0 0 0\nnode 0 0 3 0\nnode 3 0 3 0\nnode -3 0 3 0\n"
                               "edge 0 1 1 256\nedge 1 2 1 256\nedge 1 3 1 256\n");
  patrol_ai_goal* patrol = patroller("P", {0.5f, 0.0f, -0.5f}, g);
  ai_interface* ai = patrol->get_owner();
  ai->frame_advance(0.05f);
  ASSERT_EQ(ai->get_current_goal(), patrol);
  EXPECT_NEAR(patrol->get_target_point().length(), 0.0f, 1e-6f) << "the nearest point first";
  ai_locomotion* l = ai->get_locomotion();
  EXPECT_FALSE(l->is_running()) << "within 4 m: it walks";
  EXPECT_NEAR(l->get_dest_radius(), l->get_patrol_radius(), 1e-6f);

  std::set<float> ends;
  std::vector<vector3d> visited;
  for (int i = 0; i < 3000 && visited.size() < 12; ++i)
  {
    const vector3d before = patrol->get_target_point();
    ai->frame_advance(0.05f);
    // Only changes of target are recorded, so visited lists the points in the order they were
    // chosen, without the first one.
    if ((patrol->get_target_point() - before).length2() > 0.0f)
      visited.push_back(patrol->get_target_point());
  }
  ASSERT_GE(visited.size(), 8u);
  for (std::size_t i = 0; i < visited.size(); ++i)
  {
    // Only the ends of the arms have an x beyond 1; the foot of the stem is also a dead end but
    // lies at x 0.
    if (std::fabs(visited[i].x) > 1.0f)
    {
      ends.insert(visited[i].x);
      if (i + 1 < visited.size())
        EXPECT_NEAR(visited[i + 1].x, 0.0f, 1e-6f) << "from a dead end it comes back to the junction";
    }
    // The z test tells the junction from the foot of the stem, which shares its x.
    const bool at_junction = std::fabs(visited[i].x) < 1e-6f && std::fabs(visited[i].z - 3.0f) < 1e-6f;
    // Both neighbours in the list are needed. Coming from x 3 to the junction, the next target may
    // be x -3 or the origin, but not x 3 again.
    if (at_junction && i >= 1 && i + 1 < visited.size())
      EXPECT_GT((visited[i + 1] - visited[i - 1]).length2(), 1e-6f)
          << "at the junction it does not go straight back where it came from while another way is open";
  }
  EXPECT_EQ(ends.size(), 2u) << "both ends are reached in time";
}

TEST_F(ai_patrols, the_first_step_runs_from_afar_and_asks_for_a_path_when_the_point_lies_above)
{
  path_graph* g = patrol_graph("node 0 0 0 0\nnode 0 3 6 0\nedge 0 1 1 256\n");
  patrol_ai_goal* patrol = patroller("P", {10.0f, 0.0f, 0.0f}, g);
  ai_interface* ai = patrol->get_owner();
  ai->frame_advance(0.05f);
  ai_locomotion* l = ai->get_locomotion();
  EXPECT_TRUE(l->is_running()) << "more than 4 m from the last target";
  EXPECT_EQ(l->get_path_requests(), 1) << "the first step always asks for a path";

  entity* e = patrol->get_owner()->get_my_entity();
  // Placed on its first point, it counts as arrived and picks the next one.
  place(e, {0.0f, 0.0f, 0.0f});
  ai->frame_advance(0.05f);
  EXPECT_NEAR(patrol->get_target_point().y, 3.0f, 1e-6f);
  EXPECT_FALSE(l->is_running()) << "later steps walk";
  // Going from 1 to 0 shows that the count belongs to the current order and is not a running
  // total.
  EXPECT_EQ(l->get_path_requests(), 0) << "level with the point it leaves: no path finding";

  // The height is compared with the point being left: 5.5 less 3 is 2.5. In the step before, the
  // character stood level with its point.
  place(e, {0.0f, 5.5f, 6.0f});
  ai->frame_advance(0.05f);
  EXPECT_NEAR(patrol->get_target_point().y, 0.0f, 1e-6f) << "a dead end: back";
  EXPECT_EQ(l->get_path_requests(), 1) << "2.5 above the point it leaves: path finding";

  patrol->force_run = true;
  patrol->force_walk = true;
  place(e, {0.0f, 0.0f, 0.0f});
  ai->frame_advance(0.05f);
  EXPECT_FALSE(l->is_running()) << "force_walk wins";
}

TEST_F(ai_patrols, without_a_graph_it_idles_and_its_tuning_is_its_own)
{
  patrol_ai_goal* patrol = patroller("P", {0.0f, 0.0f, 0.0f}, nullptr);
  ai_interface* ai = patrol->get_owner();
  ai->frame_advance(0.05f);
  EXPECT_EQ(ai->get_current_goal(), patrol);
  EXPECT_FALSE(ai->get_locomotion()->is_in_service());
  EXPECT_FLOAT_EQ(patrol->priority, 0.02f);

  struct key_case
  {
    const char* keyword;
    bool walk, run;
  };
  // The cases run on one goal and build on each other: allow_run takes back the force_walk before
  // it, and allow_walk takes back force_run.
  for (const key_case k : {key_case{"force_walk", true, false}, key_case{"allow_run", false, false},
                           key_case{"force_run", false, true}, key_case{"allow_walk", false, false}})
  {
    stringx word(k.keyword);
    // The file is not opened, which is enough because these keywords take no value.
    chunk_file none;
    patrol->handle_chunk(none, word);
    EXPECT_EQ(patrol->force_walk, k.walk) << k.keyword;
    EXPECT_EQ(patrol->force_run, k.run) << k.keyword;
  }
  stringx idle_word("fidget_time");
  chunk_file none;
  // The patrol goal has a fidget_time field, yet refuses the keyword for it.
  const std::string said = reports_of([&] { patrol->handle_chunk(none, idle_word); });
  EXPECT_NE(said.find("Unknown chunk 'fidget_time' in goal"), std::string::npos) << said;

  float v = -1.0f;
  EXPECT_TRUE(patrol->set_num(pstring("FORCE_RUN"), 2.0f));
  EXPECT_TRUE(patrol->get_num(pstring("FORCE_RUN"), v));
  // 2 comes back as 1, because the value is kept as a yes or no.
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(patrol->set_num(pstring("PRIORITY_MOD"), 0.5f));
  EXPECT_FLOAT_EQ(patrol->priority_mod, 0.5f);
  EXPECT_FALSE(patrol->set_num(pstring("FIDGET_TIME"), 1.0f)) << "the idle goal's names are not a patrol's";

  patrol->fidget_time = 9.0f;
  std::unique_ptr<ai_goal> copy(patrol->make_copy(ai));
  auto* c = static_cast<patrol_ai_goal*>(copy.get());
  EXPECT_TRUE(c->force_run);
  EXPECT_FLOAT_EQ(c->fidget_time, 9.0f);
  // The copy takes over force_run and fidget_time, but its priority_mod starts at 1 again instead
  // of the 0.5 set above.
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
  EXPECT_EQ(c->get_type(), pstring("PATROL"));
}
