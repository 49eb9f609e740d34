/*
 * Drives Harrake's circling boss goal through gtest cases, mostly by calling its methods directly
 * and then reading its public fields. The fixture builds a winged boss with full armour and a hero
 * who is both the world's hero and the threat. Cases that need the goal in service call serve()
 * first, after placing markers or handing over grenades, because entering service is when the goal
 * picks those up. Random choices are pinned by queueing raw draws just before the call that
 * consumes them. Only the landing cycle hands control to whole world frames, where the goal has to
 * win the brain's vote to keep running.
 */
#include "enemies/bosses/harrake_circle2x_ai_goal.h"

#include "ai/ai_locomotion_winged.h"
#include "entity/damage_interface.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"
#include "world/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One simulation step in seconds, so 30 calls make one second.
constexpr float frame = 1.0f / 30.0f;
using harrake = harrake_circle2X_ai_goal;

// A raw draw that gives the unit value u.
int draw_for(float u) { return static_cast<int>(u * 32767.0f + 0.5f); }

// The boss read from its goal block, flying on wings at the origin, the hero as its threat.
class harrake_circle2x : public fight_fixture
{
protected:
  // The goal is read from text, as a level would supply it, so the empty result also proves that a
  // block without keys is accepted. Armour starts at 100 because zero armour is what sends the
  // boss to its prep point; cases that want the cycle take it away themselves.
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("HARRAKE", {0.0f, 0.5f, 0.0f});
    boss->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_winged>(boss->ai_ifc()));
    damage_interface* d = boss->damage_ifc();
    d->set_max_armor_points(100);
    d->set_armor_points(100);
    EXPECT_EQ(read_goals(boss, "harrake_circle2x:\nchunkend"), "");
    goal = dynamic_cast<harrake*>(boss->ai_ifc()->get_goal(pstring("HARRAKE_CIRCLE2X")));
    ASSERT_NE(goal, nullptr);
    the_hero = hero({0.0f, 0.5f, 4.0f});
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
  }
  // The fixture owns the markers. The returned pointer stays good while more are added, since a
  // growing vector moves the unique_ptrs and not the markers they hold.
  marker* place_marker(const char* name, const vector3d& at)
  {
    markers.push_back(std::make_unique<marker>(entity_id(name), EFLAG_MAY_MOVE));
    // The new position is set on the relative matrix by hand, so the family must be dirtied
    // afterwards for the absolute position to follow.
    po where = po_identity_matrix;
    where.set_position(at);
    markers.back()->set_rel_po(where);
    markers.back()->dirty_family(false);
    return markers.back().get();
  }
  // Enters service without a brain vote and points the goal's target record at the hero. Clearing
  // valid drops whatever was worked out about the target earlier; a case that moves the hero has
  // to clear it again.
  void serve()
  {
    goal->going_into_service();
    goal->target.target = the_hero;
    goal->target.valid = 0;
  }
  // Call it before serve(): the goal looks for the weapon when it enters service. The item is
  // handed to the boss, and nothing here deletes it.
  thrown_item* carry_grenades(int count)
  {
    auto* it = new thrown_item(entity_id("HARR_GREN"), 0u);
    // The goal finds its grenades by this item id, not by the entity's name.
    it->set_item_id(stringx("harr_gren"));
    it->grow_count(count);
    boss->add_item(it);
    return it;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  harrake* goal = nullptr;
  std::vector<std::unique_ptr<marker>> markers;
};
} // namespace

// Covers three ways values reach the goal: the text block, script numbers and copying. The block
// and the scripts know different names, so a key that reads well from text can still be refused by
// set_num.
TEST_F(harrake_circle2x, reads_its_keys_and_answers_scripts_only_by_its_own_names)
{
  EXPECT_FLOAT_EQ(goal->min_feather_dist, 0.0f) << "a defined start: feathers at any distance";
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  // The unknown key comes last, after four good ones, so the checks below also show that a
  // complaint does not undo the values already read.
  const std::string said =
      read_goals(other, "harrake_circle2x:\nram_turn_rate_deg 90\nnum_feathers 4\nmin_feather_dist 7\n"
                        "reload_time 2\nmystery 3\nchunkend");
  EXPECT_NE(said.find("Unknown chunk 'mystery' in goal 'harrake_circle2x' for entity OTHER"), std::string::npos)
      << said;
  auto* read = dynamic_cast<harrake*>(other->ai_ifc()->get_goal(pstring("HARRAKE_CIRCLE2X")));
  ASSERT_NE(read, nullptr);
  // 90 degrees * pi / 180 = 1.5707963.
  EXPECT_NEAR(read->ram_turn_rate, 1.5707963f, 1e-5f) << "kept in radians";
  EXPECT_EQ(read->num_feathers, 4);
  EXPECT_FLOAT_EQ(read->min_feather_dist, 7.0f);
  EXPECT_FLOAT_EQ(read->reload_time, 2.0f);

  // Scripts pass floats even for whole-number fields; 5.9 is cut to 5, not rounded to 6.
  EXPECT_TRUE(read->set_num(pstring("NUM_FEATHERS"), 5.9f));
  float value = 0.0f;
  EXPECT_TRUE(read->get_num(pstring("NUM_FEATHERS"), value));
  EXPECT_FLOAT_EQ(value, 5.0f) << "truncated";
  EXPECT_FALSE(read->set_num(pstring("RAM_TURN_RATE_DEG"), 1.0f));
  EXPECT_FALSE(read->get_num(pstring("FIDGET_TIME"), value)) << "the base is not asked";

  // make_copy returns a raw pointer that the caller must own. The source has reload_time 2, so
  // finding 4 shows the copy starts from the defaults.
  std::unique_ptr<ai_goal> copy(read->make_copy(other->ai_ifc()));
  EXPECT_FLOAT_EQ(static_cast<harrake*>(copy.get())->reload_time, 4.0f) << "no tuning is copied";
}

TEST_F(harrake_circle2x, the_start_timers_spread_about_their_defaults)
{
  // The constructor draws the timers, so the queue must be filled before the goal is built. The
  // lowest draw puts the reload timer at 3, one below the default reload_time of 4, and the
  // highest puts the taunt timer at 6.
  enemy_random::queue({0, 32767});
  const harrake low(boss->ai_ifc());
  EXPECT_FLOAT_EQ(low.reload_timer, 3.0f);
  EXPECT_FLOAT_EQ(low.taunt_timer, 6.0f);
}

TEST_F(harrake_circle2x, votes_1002_outside_normal_flight_only_while_alive_and_enabled)
{
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.2f);
  goal->thought_state = harrake::THOUGHT_GO_TO_PREP;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f);
  boss->damage_ifc()->set_hit_points(0);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.2f);
  boss->ai_ifc()->set_current_threat(nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f);
}

TEST_F(harrake_circle2x, the_wing_speeds_follow_the_distance_and_height_to_the_hero)
{
  // The boss hovers at height 0.5, so the rows put the hero 12 above, 20 below, 8 below and level,
  // at horizontal distances of 40, 10, 10 and 100. The expected turn factor is 1.5 times the
  // forward one in every row, for example 25/15 * 1.5 = 2.5. A drop of 8 leaves the down speed at
  // 1, while a drop of 20 raises it to 3.
  struct speed_case
  {
    vector3d hero;
    float forward;
    float turn;
    float up;
    float down;
  } cases[] = {
      {{40.0f, 12.5f, 0.0f}, 25.0f / 15.0f, 2.5f, 5.0f, 1.0f},
      {{0.0f, -19.5f, 10.0f}, 1.0f, 1.5f, 1.0f, 3.0f},
      {{0.0f, -7.5f, 10.0f}, 1.0f, 1.5f, 1.0f, 1.0f},
      {{100.0f, 0.5f, 0.0f}, 3.0f, 4.5f, 1.0f, 1.0f},
  };
  serve();
  ASSERT_NE(goal->winged_loco, nullptr);
  for (const speed_case& c : cases)
  {
    place(the_hero, c.hero);
    // The hero has just moved, so the distance kept from the previous row must not be reused.
    goal->target.valid = 0;
    goal->update_movement(frame);
    const ai_locomotion_winged& w = *goal->winged_loco;
    EXPECT_NEAR(w.forward_speed_mod, c.forward, 1e-4f) << c.hero.x << " " << c.hero.y;
    EXPECT_NEAR(w.turn_factor_mod, c.turn, 1e-4f) << c.hero.x << " " << c.hero.y;
    EXPECT_FLOAT_EQ(w.up_speed_mod, c.up) << c.hero.y;
    EXPECT_FLOAT_EQ(w.down_speed_mod, c.down) << c.hero.y;
  }
  // The locomotion belongs to the boss and outlives this goal's turn, so a modifier left behind
  // would speed up whichever goal flies next.
  goal->going_out_of_service();
  EXPECT_FLOAT_EQ(goal->winged_loco->forward_speed_mod, 1.0f) << "leaving service resets them";
}

TEST_F(harrake_circle2x, the_choice_weighs_only_the_attacks_possible_now)
{
  carry_grenades(3);
  serve();
  ASSERT_NE(goal->grenade_item, nullptr);
  // The unit draw is scaled by the summed weight of the attacks still possible. With all three the
  // sum is 1.35 and the ram holds the first 0.25: 0.1 * 1.35 = 0.135 rams, 0.5 * 1.35 = 0.675
  // falls to feathers and 0.9 * 1.35 = 1.215 to the grenade. Without the ram the sum is 1.10, so
  // the same 0.1 gives 0.11 and lands on feathers.
  struct choice_case
  {
    const char* why;
    float recharge;
    float ram_chance;
    float min_feather;
    float u;
    harrake::eAttack expected;
  } cases[] = {
      {"ram low in 1.35", 0.0f, 0.25f, 0.0f, 0.1f, harrake::ATTACK_RAM},
      {"feathers in the middle", 0.0f, 0.25f, 0.0f, 0.5f, harrake::ATTACK_FEATHER},
      {"grenade at the top", 0.0f, 0.25f, 0.0f, 0.9f, harrake::ATTACK_GRENADE},
      {"a recharging ram drops out", 3.0f, 0.25f, 0.0f, 0.1f, harrake::ATTACK_FEATHER},
      {"no ram chance", 0.0f, 0.0f, 0.0f, 0.05f, harrake::ATTACK_FEATHER},
      {"the hero too near for feathers", 3.0f, 0.25f, 20.0f, 0.0f, harrake::ATTACK_GRENADE},
  };
  for (const choice_case& c : cases)
  {
    goal->ram_recharge_timer = c.recharge;
    goal->ram_chance = c.ram_chance;
    goal->min_feather_dist = c.min_feather;
    // Each choice consumes a single draw, so one is queued per row.
    enemy_random::queue({draw_for(c.u)});
    EXPECT_EQ(goal->query_attack(harrake::THOUGHT_NORMAL), c.expected) << c.why;
  }
  // The shield state refuses before any weighing, even though a grenade is still possible with the
  // settings of the last row.
  EXPECT_EQ(goal->query_attack(harrake::THOUGHT_SHIELD), harrake::NO_ATTACK);
  // Each attack is shut out by its own condition: no grenade weapon, a ram still recharging, and a
  // hero 4 m away when feathers need 20.
  goal->grenade_item = nullptr;
  goal->ram_recharge_timer = 3.0f;
  goal->min_feather_dist = 20.0f;
  EXPECT_EQ(goal->query_attack(harrake::THOUGHT_NORMAL), harrake::NO_ATTACK) << "nothing possible";
}

TEST_F(harrake_circle2x, a_ram_is_tracked_and_blocks_the_next_attack_until_it_ends)
{
  serve();
  // Two middle draws, one for the ram's recharge and one for the reload. 0.5 becomes 16384, a hair
  // over half of 32767, which is why the timers are compared with a tolerance.
  enemy_random::queue({draw_for(0.5f), draw_for(0.5f)});
  EXPECT_TRUE(goal->execute_attack(harrake::ATTACK_RAM));
  EXPECT_NE(goal->ram_action, 0u);
  EXPECT_NEAR(goal->ram_recharge_timer, 5.0f, 1e-3f);
  EXPECT_NEAR(goal->reload_timer, 4.0f, 1e-3f);
  EXPECT_FALSE(goal->execute_attack(harrake::ATTACK_FEATHER)) << "one attack at a time";
  goal->critical_processing(1.0f);
  EXPECT_NEAR(goal->reload_timer, 4.0f, 1e-3f) << "the reload waits for the attack to end";
  EXPECT_NEAR(goal->ram_recharge_timer, 5.0f, 1e-3f) << "and so does the recharge";
  // Leaving service ends the running ram. The next critical_processing finds it gone, clears
  // ram_action and counts the whole second in the same call: 5 to 4 and 4 to 3.
  goal->going_out_of_service();
  goal->critical_processing(1.0f);
  EXPECT_EQ(goal->ram_action, 0u);
  EXPECT_NEAR(goal->ram_recharge_timer, 4.0f, 1e-3f);
  EXPECT_NEAR(goal->reload_timer, 3.0f, 1e-3f);
}

TEST_F(harrake_circle2x, without_nodes_the_errors_come_and_the_boss_stays_in_flight)
{
  serve();
  boss->damage_ifc()->set_armor_points(0);
  // Two passes show that the failure is not remembered: the goal stays in normal flight, searches
  // again on the next frame and reports again.
  for (int i = 0; i < 2; ++i)
  {
    const std::string said = reports_of([&] { goal->frame_advance(frame); });
    EXPECT_NE(said.find("No valid prep points for Harrake!"), std::string::npos) << said;
    EXPECT_EQ(goal->thought_state, harrake::THOUGHT_NORMAL);
  }
  // Set by hand, because without prep points the goal cannot get into this state itself. The
  // arrival flag then makes it look for a landing node, and failing that it keeps its state.
  goal->thought_state = harrake::THOUGHT_GO_TO_PREP;
  boss->ai_ifc()->set_flag(ai_interface::flag_reached_dest, true);
  const std::string said = reports_of([&] { goal->frame_advance(frame); });
  EXPECT_NE(said.find("No valid land points for Harrake!"), std::string::npos) << said;
  EXPECT_EQ(goal->thought_state, harrake::THOUGHT_GO_TO_PREP);
}

TEST_F(harrake_circle2x, nodes_are_taken_nearest_first_and_landing_needs_a_floor)
{
  place_marker("HARRAKE_PREP_000", {-4.0f, 3.0f, 0.0f});
  place_marker("HARRAKE_PREP_001", {2.0f, 3.0f, 0.0f});
  // The closest prep marker of all, about 1.1 from the boss against 3.2 for 001. It must still be
  // ignored, since number 002 is missing.
  place_marker("HARRAKE_PREP_003", {1.0f, 1.0f, 0.0f});
  marker* floorless = place_marker("HARRAKE_LAND_000", {0.0f, 15.0f, 1.0f});
  place_marker("HARRAKE_LAND_001", {1.0f, 2.0f, 3.0f});
  serve();
  EXPECT_EQ(goal->prep_points.size(), 2u) << "the first missing number ends a family";
  ASSERT_TRUE(goal->find_landing_spot(harrake::NODE_PREP));
  EXPECT_FLOAT_EQ(goal->landing_spot.x, 2.0f) << "the nearest";
  // The straight line from the boss to node 001 crosses x = 1 at height 1.75, where the screen
  // stands. Node 000 lies on the other side and stays open.
  add_prop("SCREEN", {1.0f, 2.0f, 0.0f}, {0.1f, 2.0f, 1.0f});
  ASSERT_TRUE(goal->find_landing_spot(harrake::NODE_PREP));
  EXPECT_FLOAT_EQ(goal->landing_spot.x, -4.0f) << "the nearest reachable";
  ASSERT_TRUE(goal->find_landing_spot(harrake::NODE_LAND));
  EXPECT_FLOAT_EQ(goal->landing_spot.x, 1.0f);
  EXPECT_NEAR(goal->landing_spot.y, 0.9f, 0.05f) << "on the floor below the node";
  // my_pos is reached through the class, not an instance, so every goal of this type shares it;
  // after a search it holds the position of the boss that searched.
  EXPECT_FLOAT_EQ(harrake::my_pos().x, boss->get_abs_position().x);

  // Node 001 was nearer anyway, so only a list holding nothing but the floorless node proves that
  // a missing floor rules a node out.
  goal->land_points = {floorless};
  EXPECT_FALSE(goal->find_landing_spot(harrake::NODE_LAND)) << "not even as the nearest";
}

TEST_F(harrake_circle2x, armour_gone_sends_it_to_prep_and_the_landing_cycle_runs)
{
  place_marker("HARRAKE_PREP_000", {0.0f, 3.0f, 0.0f});
  place_marker("HARRAKE_LAND_000", {0.0f, 2.0f, 3.0f});
  animate(disc, boss, {{"IDLE", 1.0f}, {"LAND", 0.2f}, {"TAKEOFF", 0.2f}, {"START_SHIELD", 0.1f},
                       {"SHIELD_LOOP", 1.0f}, {"END_SHIELD", 0.1f}});
  serve();
  // Half a second of shield keeps the loop below well inside its limit.
  goal->shield_time = 0.5f;
  boss->damage_ifc()->set_armor_points(0);
  goal->frame_advance(frame);
  EXPECT_EQ(goal->thought_state, harrake::THOUGHT_GO_TO_PREP);
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));

  // The flag stands in for the flight itself. It is set again for the second leg, because each leg
  // waits for its own arrival.
  boss->ai_ifc()->set_flag(ai_interface::flag_reached_dest, true);
  goal->frame_advance(frame);
  ASSERT_EQ(goal->thought_state, harrake::THOUGHT_GO_TO_LAND);
  place(boss, goal->landing_spot);
  boss->ai_ifc()->set_flag(ai_interface::flag_reached_dest, true);
  goal->frame_advance(frame);
  ASSERT_EQ(goal->thought_state, harrake::THOUGHT_SHIELD);
  EXPECT_NE(goal->land_action, 0u);

  // Cleared here so that the later check proves the signal was raised during the shield or at
  // take-off, not before.
  boss->clear_signal_raised(21);
  // From here the brain's vote runs the goal.
  for (int i = 0; i < 300 && goal->thought_state == harrake::THOUGHT_SHIELD; ++i)
    frames(1);
  ASSERT_EQ(goal->thought_state, harrake::THOUGHT_TAKEOFF);
  EXPECT_GT(boss->damage_ifc()->get_armor_points().current, 50) << "recharged by the shield";
  EXPECT_TRUE(boss->signal_raised(21));
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  // The limits of 300 and 600 frames, 10 and 20 seconds, make a stuck state fail the next check
  // instead of hanging the run.
  for (int i = 0; i < 600 && goal->thought_state == harrake::THOUGHT_TAKEOFF; ++i)
    frames(1);
  EXPECT_EQ(goal->thought_state, harrake::THOUGHT_NORMAL);
  EXPECT_FALSE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
}

TEST_F(harrake_circle2x, coming_back_into_service_mid_landing_moves_on_to_flight)
{
  serve();
  goal->thought_state = harrake::THOUGHT_SHIELD;
  // Leaving service keeps the thought state but stops the landing's actions. On re-entry the goal
  // cannot resume the shield, so it goes through take-off, which one frame completes here.
  goal->going_out_of_service();
  serve();
  EXPECT_EQ(goal->thought_state, harrake::THOUGHT_TAKEOFF);
  goal->frame_advance(frame);
  EXPECT_EQ(goal->thought_state, harrake::THOUGHT_NORMAL);
}

TEST_F(harrake_circle2x, a_taunt_follows_only_a_fresh_hit_on_the_hero)
{
  serve();
  goal->taunt_timer = 0.0f;
  // A draw of 0 would pass the roll. Finding it still queued proves that no roll is made for an
  // unhurt hero, and the timer stays at 0, so the taunt remains due.
  enemy_random::queue({0});
  goal->possibly_taunt(frame);
  EXPECT_FLOAT_EQ(goal->taunt_timer, 0.0f) << "the hero was not hurt";
  EXPECT_EQ(enemy_random::queued(), 1);
  hit(the_hero, boss, 5, DAMAGE_PLAIN, {0.0f, 0.0f, 1.0f});
  // The hero's next frame marks the hit.
  the_hero->damage_ifc()->frame_advance(frame);
  ASSERT_TRUE(the_hero->damage_ifc()->is_flagged(damage_interface::HIT_LAST_FRAME));
  // One draw decides the taunt and another spreads the next period. The draw left over from the
  // first call is 0 as well, so the order they are taken in makes no difference.
  enemy_random::queue({0, 0});
  goal->possibly_taunt(frame);
  EXPECT_FLOAT_EQ(goal->taunt_timer, 2.0f) << "the shortest spread of the next period";
}
