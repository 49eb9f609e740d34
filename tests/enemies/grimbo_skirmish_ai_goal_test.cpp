/*
 * Exercises a flying skirmish goal whose small brain holds one state, a set of modifier bits and a
 * priority, and whose per-frame vote moves it between hover, strafe, dog fight, escape and idle.
 * The fixture reads the goal from text, swaps the message hook for a recorder and offers helpers
 * to place the hero and supply path nodes. Some tests step the whole goal; others put the brain in
 * a state and call that state's handler directly, queueing random draws and setting the arrival
 * flag by hand. Queues, hooks and grenades are global, so tests restore or clear them.
 */
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"

#include "ai/ai_locomotion.h"
#include "ai/voice_groups.h"
#include "core/path_graph.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using S = grimbo_skirmish_ai_goal;

// Grimbo on foot at the origin facing +z with the skirmish goal read from his AI file, the
// hero in front of him as his threat.
class skirmish_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    board().clear();
    // The hook is global and outlives the test, so the previous one is kept for TearDown to put
    // back.
    saved_post = g_ai_service_hooks.post_message;
    g_ai_service_hooks.post_message = [](const char* text, float seconds) { board().push_back({text, seconds}); };
    grimbo = fighter("GRIMBO", {0.0f, 0.0f, 0.0f});
    the_hero = hero({0.0f, 0.0f, 4.0f});
    read_goals(grimbo, "grimbo_skirmish:\nchunkend");
    goal = dynamic_cast<S*>(brain().get_goal(pstring("GRIMBO_SKIRMISH")));
  }
  ai_interface& brain() const { return *grimbo->ai_ifc(); }
  // SetUp places the hero but leaves Grimbo without a threat, so tests that need one call this.
  void threaten() { brain().set_current_threat(the_hero); }
  // The default facing is -z, which makes a hero in front of Grimbo look back at him.
  void hero_at(const vector3d& at, const vector3d& facing = {0.0f, 0.0f, -1.0f})
  {
    the_hero->set_rel_po(po(facing, vector3d{0.0f, 1.0f, 0.0f}, at));
  }
  void give_graph(std::initializer_list<vector3d> nodes)
  {
    graph = std::make_unique<path_graph>();
    for (const vector3d& n : nodes)
      graph->add_node(n, 0);
    // The fixture keeps ownership of the graph; the brain receives a plain pointer that TearDown
    // takes back.
    brain().set_current_path_graph(graph.get());
  }
  // The goal's own frame, without the brain's vote around it.
  void step(int n = 1)
  {
    for (int i = 0; i < n; ++i)
    {
      // The goal takes its frame before the fixture's, so its decision comes first.
      goal->frame_advance(frame);
      frames(1, frame);
    }
  }
  // What went to the message board, with its seconds.
  static std::vector<std::pair<std::string, float>>& board()
  {
    // One list shared by the whole test program. It grows until the next SetUp, so a check also
    // finds posts from earlier steps of the same test.
    static std::vector<std::pair<std::string, float>> posts;
    return posts;
  }
  static bool posted(const char* text, float seconds)
  {
    for (const auto& [t, s] : board())
      if (t == text && s == seconds)
        return true;
    return false;
  }
  void TearDown() override
  {
    g_ai_service_hooks.post_message = saved_post;
    brain().set_current_path_graph(nullptr);
    fight_fixture::TearDown();
  }

  entity* grimbo = nullptr;
  entity* the_hero = nullptr;
  S* goal = nullptr;
  std::unique_ptr<path_graph> graph;
  void (*saved_post)(const char*, float) = nullptr;
};
} // namespace

TEST_F(skirmish_goal, its_keys_come_from_files_and_scripts_with_their_conversions)
{
  ASSERT_NE(goal, nullptr) << "made by its keyword";
  std::string block = "grimbo_skirmish:\n";
  float value = 2.0f;
  // Numeric keys get 2, 3, 4 and so on, so two keys stored in each other's place would show. The
  // value also moves on past a flag: with a flag in third place, the fourth key still gets 5.
  for (const tuning_key<S>& k : S::skirmish_tuning())
  {
    block += std::string(k.keyword) + " " + (k.flag ? std::string("1") : std::to_string(value)) + "\n";
    value += 1.0f;
  }
  EXPECT_EQ(read_goals(grimbo, block + "strafe_attack_chance 0.25\nchunkend"), "");
  goal = dynamic_cast<S*>(brain().get_goal(pstring("GRIMBO_SKIRMISH")));
  ASSERT_NE(goal, nullptr);
  // The same start and the same table order give each key the number it was written with.
  value = 2.0f;
  for (const tuning_key<S>& k : S::skirmish_tuning())
  {
    std::string upper = k.keyword;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_STREQ(k.script, upper.c_str());
    // No key was given -1, so a getter that reports success without writing fails the comparison.
    float read = -1.0f;
    ASSERT_TRUE(goal->get_num(pstring(k.script), read)) << k.script;
    EXPECT_FLOAT_EQ(read, k.flag ? 1.0f : value) << k.keyword;
    value += 1.0f;
  }
  EXPECT_FLOAT_EQ(goal->strafe_attack_chance, 0.25f) << "the attack engine's keys pass through";
  // 0.5 stores false just as 0 does, while 1 and -1 store true, as if the number were cut to a
  // whole one and tested for nonzero.
  const std::pair<float, bool> flags[] = {{0.5f, false}, {1.0f, true}, {-1.0f, true}, {0.0f, false}};
  for (const auto& [set, stored] : flags)
  {
    EXPECT_TRUE(goal->set_num(pstring("EVADE_ALL_DAMAGE"), set));
    EXPECT_EQ(goal->evade_all_damage, stored) << set;
  }
  // The distance is held as its square, so -3 is stored as 9 and reads back as 3 with the sign
  // lost.
  EXPECT_TRUE(goal->set_num(pstring("PERSONAL_SPACE_DISTANCE"), -3.0f));
  float space = 0.0f;
  EXPECT_TRUE(goal->get_num(pstring("PERSONAL_SPACE_DISTANCE"), space));
  EXPECT_FLOAT_EQ(space, 3.0f);
  EXPECT_FLOAT_EQ(goal->personal_space_sq, 9.0f);
  EXPECT_TRUE(goal->set_num(pstring("HAIL_GLIDER"), 1.0f));
  EXPECT_TRUE(goal->hail_requested);
  float unread = 0.0f;
  EXPECT_FALSE(goal->get_num(pstring("HAIL_GLIDER"), unread)) << "the requests are write only";
  EXPECT_TRUE(goal->set_num(pstring("STRAFE_SLIDE_ATTACK_CHANCE"), 0.5f));
  EXPECT_FLOAT_EQ(goal->strafe_slide_attack_chance, 0.5f);
  EXPECT_NE(read_goals(grimbo, "grimbo_skirmish:\nno_such_key 2\nchunkend").find("no_such_key"), std::string::npos);
}

TEST_F(skirmish_goal, the_brain_enters_states_keeps_modifiers_and_refuses_repeats)
{
  S::grimbo_brain b;
  EXPECT_FALSE(b.set_state(S::BRAIN_NONE, 3));
  b.set_modifier(S::MOD_SKIRMISH);
  EXPECT_TRUE(b.set_state(S::BRAIN_HOVER, 2));
  // State and modifiers share one word. Entering a state adds the entered bit and leaves the
  // skirmish bit set before it untouched.
  EXPECT_EQ(b.word, S::BRAIN_HOVER | S::MOD_ENTERED | S::MOD_SKIRMISH);
  // Refused because the state is already held, even though 5 is a higher priority than 2.
  EXPECT_FALSE(b.set_state(S::BRAIN_HOVER, 5));
  EXPECT_EQ(b.priority, 2) << "a repeat changes nothing";
  // A state bit is passed in on purpose, to show that this call cannot take the brain out of its
  // state.
  b.clear_state_modifier(S::MOD_ENTERED | S::BRAIN_HOVER);
  EXPECT_EQ(b.word, S::BRAIN_HOVER | S::MOD_SKIRMISH) << "only modifier bits are cleared";
}

TEST_F(skirmish_goal, the_vote_follows_modes_and_bounds)
{
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  // Switching escape off removes the bid that would compete with hover.
  goal->enable_escape = 0.0f;
  step();
  EXPECT_TRUE(goal->brain.has(S::MOD_SKIRMISH));
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_HOVER) << "without a threat skirmish mode hovers";
  EXPECT_EQ(goal->brain.priority, 2);

  goal->enable_escape = 1.0f;
  goal->skirmish_mode = 0.0f;
  // Starts the vote from an empty brain, so the state held before cannot influence the result.
  goal->brain.reset();
  step();
  EXPECT_TRUE(goal->brain.has(S::MOD_MOVE));
  EXPECT_FALSE(goal->brain.has(S::MOD_SKIRMISH));
  EXPECT_TRUE(posted("Lets SKIRMISH", 10.0f));
  EXPECT_TRUE(posted("Lets MOVE", 10.0f));
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_ESCAPE) << "move mode: escape 2 wins its tie with hover 2";

  goal->skirmish_mode = 3.0f;
  step();
  EXPECT_TRUE(goal->brain.has(S::MOD_MOVE)) << "an unknown mode keeps the last";

  // Leaving the box resets once, then escape bids 4.
  goal->skirmish_mode = 1.0f;
  step();
  // Grimbo stands at x 0, so an upper limit of -1 puts him outside the box without moving him.
  goal->max_x = -1.0f;
  // Written directly, leaving out the entered bit that set_state would add. Priority 2 is low
  // enough for the out-of-bounds escape at 4 to take over.
  goal->brain.word = S::BRAIN_HOVER | S::MOD_SKIRMISH;
  goal->brain.priority = 2;
  step();
  EXPECT_FALSE(goal->in_bounds);
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_ESCAPE);
  EXPECT_EQ(goal->brain.priority, 4);
  // Hover bids nothing outside the box and 2 again once the limit is widened.
  EXPECT_EQ(goal->condition_check(frame, S::COND_HOVER, true), 0);
  goal->max_x = 10000.0f;
  step();
  EXPECT_TRUE(goal->in_bounds);
  EXPECT_EQ(goal->condition_check(frame, S::COND_HOVER, true), 2);
}

TEST_F(skirmish_goal, a_mode_change_clears_a_pending_entry)
{
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  step();
  // Leaves the entered bit set, which is the pending entry the mode change has to clear.
  goal->brain.set_state(S::BRAIN_ESCAPE, 3);
  // A step in the middle of the escape: going on from here gives 6, while a fresh entry would not.
  goal->escape_step = 5;
  goal->skirmish_mode = 2.0f;
  step();
  EXPECT_TRUE(goal->brain.has(S::MOD_TRANSIT));
  EXPECT_TRUE(posted("Lets HAULASS", 10.0f));
  EXPECT_EQ(goal->escape_step, 6) << "the escape runs on from its stored step";
}

TEST_F(skirmish_goal, service_keeps_a_strong_state_and_restarts_a_weak_one)
{
  ASSERT_NE(goal, nullptr);
  // The cases sit on both sides of the limit: priority 4 survives leaving and re-entering service,
  // while 3 and 2 come back with no state.
  const std::pair<uint32_t, int> cases[] = {{S::BRAIN_DOG_FIGHT, 4}, {S::BRAIN_HOVER, 2}, {S::BRAIN_ESCAPE, 3}};
  for (const auto& [state, prio] : cases)
  {
    goal->brain.word = state;
    goal->brain.priority = prio;
    goal->going_out_of_service();
    goal->going_into_service();
    EXPECT_EQ(goal->brain.get_state(), prio >= 4 ? state : 0u) << state;
  }
}

TEST_F(skirmish_goal, the_goal_wants_to_act_only_with_a_living_threat_on_the_glider_or_a_request)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->calculate_priority(frame), 0.0f);
  threaten();
  EXPECT_EQ(goal->calculate_priority(frame), 0.0f) << "on foot with a threat: nothing to fly";
  EXPECT_FALSE(brain().threat_locked());
  goal->dismount_requested = true;
  // Asking for the priority also handles the request: on foot the dismount flag is cleared by the
  // call itself.
  EXPECT_EQ(goal->calculate_priority(frame), 0.0f) << "a dismount on foot is dropped";
  EXPECT_FALSE(goal->dismount_requested);
  goal->hail_requested = true;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.1f);
}

TEST_F(skirmish_goal, point_searches_rank_nodes_near_the_threat_and_in_view)
{
  ASSERT_NE(goal, nullptr);
  vector3d out;
  // The last two arguments bound the distance, and -1 for both leaves it unbounded.
  EXPECT_FALSE(goal->find_skirmish_point({0, 0, 0}, {0, 0, 1}, out, -1, -1)) << "no path graph";
  // Behind the view direction a node pays 1000.
  give_graph({{0, 0, -2}, {0, 0, 3}, {0, 0, 6}, {0, 0, 9}, {0, 0, 12}, {0, 0, 15}, {0, 0, 40}});
  // The five best are the nodes at 3, 6, 9, 12 and 15; the one behind and the one at 40 rank
  // lower. Draw 4 takes the fifth, and draw 5 wraps round to the first.
  const std::pair<int, float> picks[] = {{0, 3}, {4, 15}, {5, 3}};
  for (const auto& [draw, z] : picks)
  {
    enemy_random::queue({draw});
    ASSERT_TRUE(goal->find_skirmish_point({0, 0, 0}, {0, 0, 1}, out, -1, -1));
    EXPECT_FLOAT_EQ(out.z, z) << "draw " << draw << " among the five best";
  }
  EXPECT_FALSE(goal->find_skirmish_point({0, 0, 0}, {0, 0, 1}, out, 41, 50)) << "nothing in the band";
  // Between 10 and 20 only the nodes at 12 and 15 remain, and draw 0 takes the better one.
  enemy_random::queue({0});
  ASSERT_TRUE(goal->find_skirmish_point({0, 0, 0}, {0, 0, 1}, out, 10, 20));
  EXPECT_FLOAT_EQ(out.z, 12.0f) << "the band's limits are exclusive at both ends";

  goal->transit_goal = {0, 0, 40};
  // Close to the largest float, so the first search rules out no node for being too far from the
  // goal.
  goal->transit_progress = 3.40282e+38f;
  // The first draw picks the node and the second decides on the zoom: 0 zooms, 32767 does not.
  enemy_random::queue({0, 0});
  ASSERT_TRUE(goal->find_transit_point({0, 0, 0}, {0, 0, 1}, out, -1, -1));
  EXPECT_FLOAT_EQ(out.z, 3.0f);
  EXPECT_FLOAT_EQ(goal->transit_progress, 1.3f * 37.0f * 37.0f * 0.7f) << "a zoom ahead";
  // The zoom left a limit of 1.3 * 1369 * 0.7, about 1245.8. The node at 3 is 37 from the goal,
  // squared 1369, and drops out; the node at 6, with 34 squared or 1156, is now the best.
  enemy_random::queue({0, 32767});
  ASSERT_TRUE(goal->find_transit_point({0, 0, 0}, {0, 0, 1}, out, -1, -1));
  EXPECT_FLOAT_EQ(out.z, 6.0f) << "only nodes nearer the goal than the limit";
  EXPECT_FLOAT_EQ(goal->transit_progress, 1.3f * 34.0f * 34.0f) << "no zoom";
  // Each choice says on the board how far the limit moved, by the distances behind it.
  const auto distances = [](const char* kind, float was, float now) {
    char text[96];
    std::snprintf(text, sizeof text, "%s (old %g) (new %g)", kind, static_cast<double>(std::sqrt(was)),
                  static_cast<double>(std::sqrt(now)));
    return std::string(text);
  };
  // Built from the same factors as the expected progress, so that it prints to the same digits as
  // the goal's own message.
  const float zoomed = 1.3f * 37.0f * 37.0f * 0.7f;
  EXPECT_TRUE(posted(distances("zooming", 3.40282e+38f, zoomed).c_str(), 5.0f));
  EXPECT_TRUE(posted(distances("not zooming", zoomed, 1.3f * 34.0f * 34.0f).c_str(), 5.0f));
  // Queued draws are shared by the tests, so leftovers would steer a later one.
  enemy_random::clear_queue();
}

TEST_F(skirmish_goal, combat_handlers_without_a_threat_skip_their_frame)
{
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  for (uint32_t state : {S::BRAIN_STRAFE, S::BRAIN_HOVER, S::BRAIN_DOG_FIGHT})
  {
    goal->brain.reset();
    // Priority 9 keeps the vote from replacing the state under test.
    goal->brain.set_state(state, 9);
    // Three frames take 0.1 s, so neither timer can run out and end its state.
    goal->hover_timer = goal->dog_fight_timer = 1.0f;
    for (int i = 0; i < 3; ++i)
      goal->frame_advance(frame);
    EXPECT_EQ(goal->brain.get_state(), state) << state;
    EXPECT_FALSE(goal->has_actions()) << state;
  }
}

TEST_F(skirmish_goal, an_escape_flies_to_a_point_and_ends_idle)
{
  ASSERT_NE(goal, nullptr);
  threaten();
  give_graph({{3, 0, 3}, {-3, 0, 3}});
  goal->going_into_service();
  goal->brain.set_state(S::BRAIN_ESCAPE, 9);
  // Both nodes have z 3, so the check on the target holds whichever is picked.
  enemy_random::queue({0});
  goal->frame_advance_escape(frame);
  EXPECT_EQ(goal->escape_step, 3);
  EXPECT_FLOAT_EQ(goal->move_target.z, 3.0f);
  // The handler is called without the world running, so arrival has to be declared by hand. The
  // four calls below then take the remaining steps to idle.
  brain().set_reached_dest(true);
  for (int i = 0; i < 4; ++i)
    goal->frame_advance_escape(frame);
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_IDLE);
  EXPECT_EQ(goal->brain.priority, 1);
  enemy_random::clear_queue();
}

TEST_F(skirmish_goal, hits_are_cancelled_while_evading_everything_and_own_blasts_far_from_the_hero)
{
  ASSERT_NE(goal, nullptr);
  threaten();
  goal->going_into_service();
  goal->evade_all_damage = true;
  hit(grimbo, the_hero, 20, DAMAGE_GUN, {0, 0, 1});
  EXPECT_EQ(grimbo->damage_ifc()->get_hit_points().current, 100);
  EXPECT_TRUE(goal->evading);
  EXPECT_FALSE(goal->is_listening());
  hit(grimbo, the_hero, 20, DAMAGE_GUN, {0, 0, 1});
  EXPECT_EQ(grimbo->damage_ifc()->get_hit_points().current, 100) << "a hit during an evasion is cancelled";

  // Undoes the first half of the test, since a running evasion would cancel the blasts too.
  goal->evade_all_damage = false;
  goal->evading = false;
  goal->listening = true;
  auto* own = new thrown_item(entity_id("GRIMBO_GRENADE"), 0u);
  grimbo->add_item(own);
  // The same 10-point blast from his own grenade costs nothing with the hero 12 m away and takes
  // 100 to 90 with him at 3 m.
  const std::pair<float, int> cases[] = {{12.0f, 100}, {3.0f, 90}};
  for (const auto& [hero_z, left] : cases)
  {
    hero_at({0.0f, 0.0f, hero_z});
    // Refilled each round, so the damage of one case does not carry into the next.
    grimbo->damage_ifc()->set_hit_points(100);
    grimbo->damage_ifc()->apply_damage(own, 10, DAMAGE_BLAST, grimbo->get_abs_position(), {0, 0, 1}, 0, pstring(""),
                                       {0, 0, 0});
    EXPECT_EQ(grimbo->damage_ifc()->get_hit_points().current, left) << "hero at " << hero_z;
  }
  EXPECT_FALSE(goal->dismount_requested) << "no fall-off without its switch";
}

TEST_F(skirmish_goal, weapon_suits_find_items_by_id_and_leave_missing_ones_empty)
{
  ASSERT_NE(goal, nullptr);
  auto* mirv = new thrown_item(entity_id("MIRV"), 0u);
  // The suit is matched by this item id, not by the entity id given in the constructor.
  mirv->set_item_id(stringx("mirv_grenade"));
  grimbo->add_item(mirv);
  entity* glider = fighter("GLIDER", {0.0f, 0.0f, -2.0f});
  auto* l_ac = new gun(entity_id("LAC"), ITEM, 0u);
  l_ac->set_item_id(stringx("l_ac"));
  glider->add_item(l_ac);
  goal->suit_up_grimbo_weapons(grimbo);
  goal->suit_up_glider_weapons(glider);
  EXPECT_EQ(goal->get_grimbo_weapon(S::MIRV_GRENADE_SLOT), mirv);
  EXPECT_EQ(goal->get_grimbo_weapon(S::PUMPKIN_PIE_SLOT), nullptr);
  EXPECT_EQ(goal->get_glider_weapon(S::L_AC), l_ac);
  EXPECT_EQ(goal->get_glider_weapon(S::R_AC), nullptr);
  // A null glider is allowed and empties the slots filled from the previous one.
  goal->suit_up_glider_weapons(nullptr);
  EXPECT_EQ(goal->get_glider_weapon(S::L_AC), nullptr);
}

TEST_F(skirmish_goal, a_swinging_hero_with_grimbo_ahead_starts_a_dog_fight_along_his_facing)
{
  ASSERT_NE(goal, nullptr);
  const auto saved = g_grimbo_hooks.hero_swinging;
  // Static so that the lambda can read it without a capture. It keeps its value after the test,
  // which is why it is set back to true at the end.
  static bool swinging = true;
  g_grimbo_hooks.hero_swinging = [](const entity*) { return swinging; };
  world->set_hero(0, the_hero);
  // Behind Grimbo and facing +z, so Grimbo at the origin lies ahead of him.
  hero_at({0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 1.0f});
  threaten();
  goal->going_into_service();
  for (int i = 0; i < 2; ++i)
    goal->frame_advance(frame);
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_DOG_FIGHT);
  EXPECT_EQ(goal->brain.priority, 4);
  EXPECT_EQ(goal->dog_fight_step, 1);
  // From z -4, 20 m along his facing gives 16.
  EXPECT_NEAR(goal->move_target.z, -4.0f + 20.0f, 1e-3f) << "ahead of the hero by the dog-fight distance";
  swinging = false;
  // Patience left over from before; it has to be back at 0 once the hero stops, and the escape
  // follows a frame later.
  goal->dog_fight_patience = 0.4f;
  goal->frame_advance(frame);
  EXPECT_EQ(goal->dog_fight_step, 2);
  EXPECT_EQ(goal->dog_fight_patience, 0.0f);
  goal->frame_advance(frame);
  EXPECT_EQ(goal->brain.get_state(), S::BRAIN_ESCAPE) << "out of patience once the hero stops swinging";
  swinging = true;
  g_grimbo_hooks.hero_swinging = saved;
  world->set_hero(0, nullptr);
}

namespace
{
// The goal in service with the hero as its threat, the brain in the state as the vote sets it.
void enter(S& goal, entity* threat, uint32_t state, uint32_t mode)
{
  goal.going_into_service();
  goal.threat_info.target = threat;
  // Zeroed whenever a test changes the target or moves him by hand, so that facts worked out for
  // the old position are not used.
  goal.threat_info.valid = 0;
  // Has to come before set_state, which refuses a state already held; the ram rounds enter the
  // same one again.
  goal.brain.reset();
  goal.brain.set_state(state, 2);
  goal.brain.set_modifier(mode);
}
} // namespace

TEST_F(skirmish_goal, a_hover_faces_jockeys_attacks_on_its_timer_and_ends_by_mode)
{
  ASSERT_NE(goal, nullptr);
  // The same hover ends in a strafe in skirmish mode and in an escape in transit mode.
  for (const auto& [mode, next] : {std::pair{S::MOD_SKIRMISH, S::BRAIN_STRAFE}, std::pair{S::MOD_TRANSIT, S::BRAIN_ESCAPE}})
  {
    threaten();
    goal->hover_duration = 1.0f;
    goal->hover_variance = 0.5f;
    enter(*goal, the_hero, S::BRAIN_HOVER, mode);
    enemy_random::queue({32767});
    goal->frame_advance_hover(frame);
    // The top draw adds the whole variance, 1.0 + 0.5, and the entry call already takes off one
    // frame.
    EXPECT_NEAR(goal->hover_timer, 1.5f - frame, 1e-4f) << "duration plus the variance at the top draw";
    EXPECT_EQ(goal->hover_step, 3) << "the hero in sight";
    // Holds the attack try back for 5 s, longer than the hover, so this call shows jockeying
    // alone.
    goal->mode_timer[4] = 5.0f;
    goal->frame_advance_hover(frame);
    EXPECT_TRUE(brain().is_jockeying());
    EXPECT_TRUE(posted("I'm jockeying", 0.5f));
    EXPECT_EQ(goal->hover_step, 3) << "no circle strafe at chance 0";
    // Makes the try due at once: step 3 goes to 5 and returns to 3 on the following call.
    goal->mode_timer[4] = 0.0f;
    goal->frame_advance_hover(frame);
    EXPECT_EQ(goal->hover_step, 5);
    goal->frame_advance_hover(frame);
    EXPECT_EQ(goal->hover_step, 3) << "one try, then back to hovering";
    EXPECT_GT(goal->mode_timer[4], 0.0f) << "the next try drawn";
    int n = 0;
    // The cap of 90 calls is 3 s, twice the expected hover, so a hover that never ends fails
    // instead of hanging.
    while (goal->brain.get_state() == S::BRAIN_HOVER && n++ < 90)
      goal->frame_advance_hover(frame);
    EXPECT_NEAR((n + 3) * frame, 1.5f, 2.0f * frame) << "the hover ends with its timer";
    EXPECT_EQ(goal->brain.get_state(), next);
    EXPECT_EQ(goal->brain.priority, 3);
    enemy_random::clear_queue();
  }
}

TEST_F(skirmish_goal, a_ram_hurts_a_threat_within_reach_and_a_slide_flies_beside_it_then_drives)
{
  ASSERT_NE(goal, nullptr);
  struct ram_case
  {
    float hero_z;
    int hurt;
  };
  // At 0.8 m the ram takes 10 points, leaving 90; at 3 m it arrives without touching him.
  for (const ram_case& c : {ram_case{0.8f, 10}, ram_case{3.0f, 0}})
  {
    hero_at({0.0f, 0.0f, c.hero_z});
    threaten();
    give_damage(the_hero, 100);
    // At 1 every strafing run is a ram; the second half of the test sets 0 to get the slide.
    goal->ram_strafe_percent = 1.0f;
    enter(*goal, the_hero, S::BRAIN_STRAFE, S::MOD_SKIRMISH);
    goal->frame_advance_strafing_run(frame);
    EXPECT_EQ(goal->strafe_step, 1) << c.hero_z;
    EXPECT_EQ(goal->render_string(), pstring("STRAFE_RAM"));
    EXPECT_TRUE(posted("Here I come!", 4.5f));
    EXPECT_NEAR(brain().get_locomotion()->get_destination().z, c.hero_z, 1e-4f) << "straight at the threat";
    brain().set_reached_dest(true);
    goal->frame_advance_strafing_run(frame);
    EXPECT_EQ(the_hero->damage_ifc()->get_hit_points().current, 100 - c.hurt) << c.hero_z;
    goal->frame_advance_strafing_run(frame);
    EXPECT_EQ(goal->brain.get_state(), S::BRAIN_ESCAPE) << c.hero_z;
    // The flag would otherwise make the next round arrive before it has flown.
    brain().set_reached_dest(false);
  }

  hero_at({0.0f, 0.0f, 20.0f});
  threaten();
  goal->ram_strafe_percent = 0.0f;
  enter(*goal, the_hero, S::BRAIN_STRAFE, S::MOD_SKIRMISH);
  enemy_random::queue({32767, 32767});
  goal->frame_advance_strafing_run(frame);
  EXPECT_EQ(goal->strafe_step, 2);
  EXPECT_EQ(goal->render_string(), pstring("STRAFE_SLIDE"));
  EXPECT_TRUE(posted("Slide slide, slip and slide!", 4.5f));
  EXPECT_FLOAT_EQ(goal->side_factor, 1.0f) << "the camera across the hero's side: drawn";
  // The hero at z 20 faces -z, so 5 m along his facing is 15.
  EXPECT_NEAR(goal->move_target.z, 20.0f - 5.0f, 1e-4f) << "the slide distance along his facing";
  EXPECT_NEAR(goal->move_target.y, 1.0f, 1e-4f);
  goal->frame_advance_strafing_run(frame);
  EXPECT_EQ(goal->strafe_step, 2) << "beyond the engage distance it slides on";
  // Moving him from 20 m to 10 m brings him within the engage distance, which starts the drive.
  hero_at({0.0f, 0.0f, 10.0f});
  goal->threat_info.valid = 0;
  goal->frame_advance_strafing_run(frame);
  EXPECT_EQ(goal->strafe_step, 3) << "within it the drive pass begins";
  // The drive runs at the slide's own priority, and the strafe's returns when the pass ends.
  EXPECT_EQ(goal->brain.priority, goal->slide_priority);
  goal->frame_advance_strafing_run(frame);
  EXPECT_EQ(goal->strafe_step, 6) << "too slow for a pass: it ends";
  EXPECT_EQ(goal->brain.priority, goal->strafe_priority);
  enemy_random::clear_queue();
}

TEST_F(skirmish_goal, a_grenade_coming_from_another_is_evaded_at_speed_his_own_never)
{
  ASSERT_NE(goal, nullptr);
  threaten();
  goal->going_into_service();
  ai_locomotion* loco = brain().get_locomotion();
  // A recognisable speed, so the last check can tell that the evasion gave back what it found.
  loco->jockey_speed = 7.0f;
  auto* own = new thrown_item(entity_id("GRIMBO_FRAG"), 0u);
  grimbo->add_item(own);
  auto* theirs = new thrown_item(entity_id("HERO_FRAG"), 0u);
  the_hero->add_item(theirs);
  struct grenade_case
  {
    thrown_item* weapon;
    float dir;
    bool evades;
    // The coming grenade is last, so the checks after the loop see the evasion it started.
    const char* what;
  } cases[] = {{own, -1.0f, false, "his own"}, {theirs, 1.0f, false, "moving away"}, {theirs, -1.0f, true, "coming"}};
  for (const grenade_case& c : cases)
  {
    // Removes the previous round's grenade, leaving one to judge and making the last in the list
    // the one just spawned.
    thrown_item::clear_all();
    goal->listening = true;
    c.weapon->spawn_grenade({c.dir, 0.0f, 0.0f}, 5.0f, true, {3.0f, 1.0f, 0.0f});
    grenade* g = thrown_item::all_grenades.back();
    place(g, {3.0f, 0.5f, 0.0f});
    // Grimbo is at x 0 and the grenade at x 3, so direction -1 brings it towards him and 1 takes
    // it away.
    g->physical_ifc()->set_velocity(vector3d(c.dir, 0.0f, 0.0f) * 5.0f);
    enemy_random::queue({32767});
    goal->check_grenade_evasion(frame);
    EXPECT_EQ(goal->evading, c.evades) << c.what;
    EXPECT_EQ(goal->listening, !c.evades) << c.what;
    enemy_random::clear_queue();
  }
  EXPECT_FLOAT_EQ(loco->jockey_speed, 50.0f);
  EXPECT_TRUE(posted("EVADING DAMAGE!", 2.0f));
  EXPECT_TRUE(brain().is_jockeying());
  EXPECT_NEAR(loco->get_jockey_dir().x, 1.0f, 1e-4f) << "along his side at the top draw";
  // Checking again in mid-evasion must not record 50 as the speed to restore; 7 is still expected
  // at the end.
  goal->check_grenade_evasion(frame);
  // With no grenade left, the arrival frame cannot begin another evasion.
  thrown_item::clear_all();
  brain().set_reached_dest(true);
  goal->frame_advance(frame);
  EXPECT_FALSE(goal->evading) << "over on arrival";
  EXPECT_TRUE(goal->listening);
  EXPECT_FLOAT_EQ(loco->jockey_speed, 7.0f) << "its jockey speed given back";
}

TEST_F(skirmish_goal, taunts_follow_their_chances_and_the_general_one_a_hurt_hero)
{
  ASSERT_NE(goal, nullptr);
  give_sounds(disc, grimbo, {"VISION", "HEAVY", "OTHER", "TAUNT"});
  ai_voice_box& voice = brain().get_voice_box();
  voice.cooldown = 0.0f;
  // Stops the voice and forgets what it said, so each case is judged only by its own line.
  const auto quiet = [&] {
    voice.shut_up(false);
    voice.clear_speaking_records_and_such();
    voice.queued = false;
  };
  goal->vision_taunt_chance = 1.0f;
  goal->heavy_taunt_chance = 0.0f;
  struct named_case
  {
    const char* line;
    bool said;
  };
  // A named line is spoken by its own chance: vision at 1 speaks, heavy at 0 does not, and OTHER
  // stays silent too.
  for (const named_case& c : {named_case{"HEAVY", false}, named_case{"OTHER", false}, named_case{"VISION", true}})
  {
    quiet();
    const pstring line(c.line);
    goal->possibly_taunt_kivora(0.0f, nullptr, &line);
    EXPECT_EQ(voice.is_speaking(), c.said) << c.line;
  }
  quiet();

  world->set_hero(0, the_hero);
  target_info ti(grimbo);
  ti.target = the_hero;
  goal->taunt_chance = 1.0f;
  goal->taunt_timer = 0.0f;
  // Without a named line the general taunt is tried. Its timer is spent and its chance is 1, so
  // the unhurt hero is what keeps him silent.
  goal->possibly_taunt_kivora(frame, &ti, nullptr);
  EXPECT_EQ(queued_line(voice), VOICE_SILENCE) << "the hero was not hurt";
  hit(the_hero, grimbo, 5, DAMAGE_MELEE, {0, 0, 1});
  // The hero's damage interface gets a frame after the hit, before the goal looks for a hurt hero.
  the_hero->damage_ifc()->frame_advance(frame);
  quiet();
  // The first draw passes the chance, and the second, at its top, adds the full variance to the
  // next wait, giving 1.5 s.
  enemy_random::queue({0, 32767});
  goal->possibly_taunt_kivora(frame, &ti, nullptr);
  EXPECT_EQ(queued_line(voice), VOICE_TAUNT);
  EXPECT_FLOAT_EQ(goal->taunt_timer, 1.5f) << "the next after the time and its variance";
  enemy_random::clear_queue();
  world->set_hero(0, nullptr);
}
