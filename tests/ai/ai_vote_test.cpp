/*
 * Runs characters' brains frame by frame and checks which goal wins the vote, when disabling
 * overrides it, and how the winning goal runs its actions. The rules of the vote are held in a
 * table: one frame settles a current goal, then the scores and conditions change and a second
 * frame is judged. The other tests follow service, the disable counts and action lifetimes.
 * Actions come from a shared pool whose used count shows whether dumped or finished ones were
 * given back.
 */
#include "ai_fixture.h"

#include <gtest/gtest.h>

namespace
{
class ai_vote : public ai_fixture
{
};

// One vote in two frames: the before scores choose the current goal, and the remaining values
// apply to the second frame. With 0.5 and 0.6 before and 0.5 each after, B is current and keeps
// service on the tie, while a tie from the start goes to A.
struct vote_case
{
  const char* what;
  float a_before, b_before;
  float a, b;
  float mod_a = 1.0f;
  int disables = 0;
  bool visible = true;
  bool force_b = false;
  const char* winner;
};
} // namespace

TEST_F(ai_vote, the_vote_follows_its_rules)
{
  const vote_case cases[] = {
      {"a tie goes to the earlier goal", 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0, true, false, "A"},
      {"the current goal holds against an equal score", 0.5f, 0.6f, 0.5f, 0.5f, 1.0f, 0, true, false, "B"},
      {"a strictly greater score takes service", 0.5f, 0.6f, 0.7f, 0.6f, 1.0f, 0, true, false, "A"},
      {"priority_mod multiplies the priority", 0.5f, 0.6f, 0.5f, 0.6f, 2.0f, 0, true, false, "A"},
      {"a forced goal wins whatever the scores", 0.9f, 0.1f, 0.9f, 0.1f, 1.0f, 0, true, true, "B"},
      {"a score of 0 loses to the disable goal's", 0.5f, -3.0f, 0.5f, -3.0f, 0.0f, 0, true, false, "DISABLE"},
      {"scores at -1 or below never win", -1.0f, -2.0f, -1.0f, -2.0f, 1.0f, 0, true, false, "DISABLE"},
      {"a disabled visible character keeps a goal above 999", 1000.0f, 0.0f, 1000.0f, 0.0f, 1.0f, 1, true, false,
       "A"},
      {"a disabled visible character takes the disable goal over 998", 998.0f, 0.0f, 998.0f, 0.0f, 1.0f, 1, true,
       false, "DISABLE"},
      {"a disabled hidden character takes the disable goal over anything", 1000.0f, 0.0f, 1000.0f, 0.0f, 1.0f, 1,
       false, false, "DISABLE"},
      {"a disabled hidden character's forced goal loses to its disable goal", 0.1f, 0.1f, 0.1f, 0.1f, 1.0f, 1, false,
       true, "DISABLE"},
  };
  for (const vote_case& c : cases)
  {
    // A new character for each case, so no current goal, forced goal or disable count carries
    // over.
    entity* e = character(c.what);
    ai_interface* ai = e->ai_ifc();
    scored_goal* a = add_goal(e, "A", c.a_before);
    scored_goal* b = add_goal(e, "B", c.b_before);
    ai->frame_advance(0.1f);
    a->fixed = c.a;
    b->fixed = c.b;
    a->priority_mod = c.mod_a;
    for (int i = 0; i < c.disables; ++i)
      ai->push_disable();
    e->set_visible(c.visible);
    if (c.force_b)
      ai->set_forced_goal(b);
    // The first frame has already scored A, so only the difference belongs to the second.
    const int votes = a->votes;
    ai->frame_advance(0.1f);
    ASSERT_NE(ai->get_current_goal(), nullptr) << c.what;
    EXPECT_EQ(ai->get_current_goal()->get_type(), pstring(c.winner)) << c.what;
    // A disabled but visible character is still scored, which is how a goal at 1000 can beat the
    // disable goal; a hidden one skips the scoring.
    EXPECT_EQ(a->votes - votes, c.force_b || (c.disables && !c.visible) ? 0 : 1)
        << c.what << ": no goal is scored while one is forced or the disable goal is imposed";
  }
}

TEST_F(ai_vote, the_winner_goes_into_service_once_and_runs_in_the_same_frame)
{
  entity* e = character("A");
  scored_goal* g = add_goal(e, "WORK", 0.5f);
  counted_action* act = counted_action::acquire(g);
  act->frames_to_run = 5;
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_TRUE(g->is_in_service());
  // Added after the goal has entered service, so the next frame is the action's first.
  g->add_action(act);
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_EQ(g->entries, 1);
  EXPECT_EQ(act->frames, 1);
  // A score of 0 loses to the disable goal. The action had run 1 of its 5 frames, yet it goes back
  // to the pool with the rest.
  g->fixed = 0.0f;
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_FALSE(g->is_in_service());
  EXPECT_FALSE(g->has_actions()) << "leaving service dumps every action";
  EXPECT_FALSE(act->is_in_service());
  EXPECT_EQ(counted_action::used_count(), 0u);
}

TEST_F(ai_vote, the_disable_stack_never_goes_below_zero)
{
  ai_interface* ai = character("A")->ai_ifc();
  ai->push_disable();
  ai->pop_disable();
  // One pop too many: if it left the count at -1, the push below would bring it to 0 instead of 1.
  ai->pop_disable();
  EXPECT_EQ(ai->get_disable_count(), 0);
  ai->push_disable();
  EXPECT_EQ(ai->get_disable_count(), 1);
}

TEST_F(ai_vote, disabling_all_skips_cosmetic_brains_but_the_heros_unless_asked)
{
  ai_interface* plain = character("PLAIN")->ai_ifc();
  ai_interface* cosmetic = character("COSMETIC")->ai_ifc();
  entity* hero = character("HERO");
  world->set_hero(0, hero);
  cosmetic->flags |= ai_interface::flag_cosmetic;
  hero->ai_ifc()->flags |= ai_interface::flag_cosmetic;
  ai_interface::push_disable_all(false);
  EXPECT_EQ(plain->get_disable_count(), 1);
  EXPECT_EQ(cosmetic->get_disable_count(), 0);
  EXPECT_EQ(hero->ai_ifc()->get_disable_count(), 1);
  // Counts are now 2 for the plain brain and the hero and 1 for the cosmetic one. Three pops
  // follow, so each also meets a pop at zero.
  ai_interface::push_disable_all(true);
  EXPECT_EQ(cosmetic->get_disable_count(), 1);
  EXPECT_TRUE(ai_interface::is_all_disabled());
  for (int i = 0; i < 3; ++i)
    ai_interface::pop_disable_all(true);
  EXPECT_EQ(plain->get_disable_count(), 0);
  EXPECT_EQ(cosmetic->get_disable_count(), 0);
  EXPECT_FALSE(ai_interface::is_all_disabled());
  // Empties the hero slot before the fixture's character goes away, so that the world keeps no
  // pointer to it.
  world->set_hero(0, nullptr);
}

TEST_F(ai_vote, goal_actions_run_in_order_and_leave_when_done)
{
  entity* e = character("A");
  scored_goal* g = add_goal(e, "WORK", 0.5f);
  EXPECT_EQ(g->add_action(nullptr), 0u);
  counted_action* quick = counted_action::acquire(g);
  counted_action* slow = counted_action::acquire(g);
  counted_action* other = counted_action::acquire(g);
  slow->frames_to_run = 3;
  other->frames_to_run = 3;
  g->add_action(quick);
  const uint32_t slow_id = g->add_action(slow);
  g->add_action(other);
  // Advances the goal directly, without a vote. The quick action leaves the list during the pass,
  // and the two behind it must not be skipped.
  g->frame_advance(0.1f);
  EXPECT_FALSE(g->running_action(quick)) << "an action done in its first frame leaves at once";
  EXPECT_EQ(slow->frames, 1) << "the following actions still run in that frame";
  EXPECT_EQ(other->frames, 1);
  // An id that was never handed out removes nothing.
  g->dump_action(12345u);
  EXPECT_TRUE(g->running_action(slow_id));
  g->dump_action(slow_id);
  EXPECT_FALSE(g->running_action(slow_id));
  EXPECT_TRUE(g->running_action(other));
  // The quick action finished and the slow one was dumped, so only the last still holds a pool
  // entry.
  EXPECT_EQ(counted_action::used_count(), 1u);
  g->dump_actions();
  EXPECT_EQ(counted_action::used_count(), 0u);
}

TEST_F(ai_vote, goals_answer_their_named_values_and_pass_the_others_on)
{
  entity* e = character("A");
  auto* idle = static_cast<idle_ai_goal*>(e->ai_ifc()->add_goal(std::make_unique<idle_ai_goal>(e->ai_ifc())));
  EXPECT_TRUE(idle->set_num(pstring("PRIORITY_MOD"), 0.0f));
  // The number is not kept as given: 2.7 goes in and 1.0 is read back.
  EXPECT_TRUE(idle->set_num(pstring("FACE_ENEMY"), 2.7f));
  float v = -1.0f;
  EXPECT_TRUE(idle->get_num(pstring("FACE_ENEMY"), v));
  EXPECT_FLOAT_EQ(v, 1.0f);
  // An unknown name returns false and leaves the caller's variable as it was, still 1.0 from the
  // read above.
  EXPECT_FALSE(idle->get_num(pstring("NO_SUCH_VALUE"), v));
  EXPECT_FLOAT_EQ(v, 1.0f);
  e->ai_ifc()->frame_advance(0.1f);
  EXPECT_EQ(e->ai_ifc()->get_current_goal()->get_type(), pstring("DISABLE")) << "a priority_mod of 0 scores 0";
}
