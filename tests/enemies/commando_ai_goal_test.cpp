/*
 * Checks the armed thug's goal in layers, from the scoring of a weapon by distance up to a whole
 * fight. The fixture reads the goal from text; carry then adds weapons and sorts them into lists
 * by hand and kind, from which the tests fill the current weapon of a hand. Most tests set timers,
 * mode and random draws, make one call and look at the mode, the chosen weapon or the running
 * burst. The last one lets the goal run by itself, from choosing a gun through firing and
 * reloading to putting it away.
 */
#include "enemies/thugs/commando_ai_goal.h"

#include "ai/grenade_ai_actions.h"
#include "core/path_graph.h"
#include "ai/gun_ai_actions.h"
#include "items/gun.h"
#include "items/melee_item.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace
{
constexpr float frame = 1.0f / 30.0f;
constexpr uint32_t pistol = handheld_item::AI_PISTOL;
constexpr uint32_t dual = handheld_item::AI_DUAL;

// An armed thug at the origin facing +z, read from its goal block, carrying the weapons each
// case gives it.
class commando_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
    read_goals(thug, "commando:\nchunkend");
    goal = static_cast<commando_ai_goal*>(thug->ai_ifc()->get_goal(pstring("COMMANDO")));
  }
  template <class T>
  T* carry(const char* name, float lo, float hi, uint32_t ai_class, const char* limb = "BIP01 R HAND")
  {
    T* w = nullptr;
    // A thrown_item is constructed without the ITEM type argument that the other weapons take, so
    // the call must be chosen at compile time.
    if constexpr (std::is_same_v<T, thrown_item>)
      w = new T(entity_id(name), 0u);
    else
      w = new T(entity_id(name), ITEM, 0u);
    w->name = stringx(name);
    w->min_range = lo;
    w->max_range = hi;
    w->ai_flags = ai_class;
    // The limb decides which hand's list the weapon is sorted into; LPISTOL below names the left
    // hand and turns up under LEFT.
    w->drawn_limb = stringx(limb);
    thug->add_item(w);
    // Sorting at once lets a test read the goal's inventory lists directly after carrying a
    // weapon, without running a frame first.
    goal->inventory_sorted = false;
    goal->sort_inventory();
    return w;
  }
  gun* carry_gun(const char* name, float lo, float hi, uint32_t ai_class, const char* limb = "BIP01 R HAND")
  {
    gun* g = carry<gun>(name, lo, hi, ai_class, limb);
    g->ammo_per_clip = 10;
    g->ammo_in_clip = 10;
    g->safety_on = false;
    return g;
  }
  ai_interface& brain() const { return *thug->ai_ifc(); }
  void hero_at(const vector3d& at)
  {
    the_hero = hero(at);
    brain().set_current_threat(the_hero);
  }

  entity* thug = nullptr;
  entity* the_hero = nullptr;
  commando_ai_goal* goal = nullptr;
};
} // namespace

TEST(weapon_usefulness, is_one_at_the_sweet_spot_and_zero_at_the_range_ends)
{
  struct use_case
  {
    float dist;
    float lo;
    float hi;
    uint32_t flags;
    float expect;
    const char* what;
  };
  // The score falls in a straight line from 1 at the sweet spot to 0 at either end. For a range of
  // 2 to 20 at long range the spot is 2 + 0.85 x 18 = 17.3; a distance of 5 is 12.3 below it on a
  // side 15.3 wide, which gives about 0.2. Without a class the spot for 0 to 10 is 5, so 7.5
  // scores one half.
  const use_case cases[] = {
      {17.3f, 2.0f, 20.0f, handheld_item::AI_FAR_RANGE, 1.0f, "long range: sweet spot at 85%"},
      {5.0f, 2.0f, 20.0f, handheld_item::AI_FAR_RANGE, 1.0f - 12.3f / 15.3f, "below the sweet spot"},
      {20.0f, 2.0f, 20.0f, handheld_item::AI_FAR_RANGE, 0.0f, "the far end"},
      {2.0f, 2.0f, 20.0f, handheld_item::AI_FAR_RANGE, 0.0f, "the near end"},
      {2.0f, 0.0f, 10.0f, handheld_item::AI_CLOSE_RANGE, 1.0f - 0.5f / 8.5f, "short range: sweet spot at 1.5"},
      {7.5f, 0.0f, 10.0f, 0u, 0.5f, "no class: the middle"},
      {5.0f, 5.0f, 5.0f, 0u, 1.0f, "a range of no width scores 1, not a division by zero"},
  };
  for (const use_case& c : cases)
  {
    const float u = range_usefulness(c.dist, c.lo, c.hi, c.flags);
    EXPECT_TRUE(std::isfinite(u)) << c.what;
    EXPECT_NEAR(u, c.expect, 1e-4f) << c.what;
  }
}

TEST_F(commando_goal, every_key_round_trips_and_integers_and_flags_take_script_numbers_as_they_should)
{
  ASSERT_NE(goal, nullptr);
  std::string block = "commando:\n";
  float value = 3.0f;
  // The block is written from the goal's own tuning table, so a key added there is covered without
  // touching this test. The value rises by 1 per key, which exposes two keys that share a field.
  for (const tuning_key<commando_ai_goal>& k : commando_ai_goal::tuning())
  {
    // Switch keywords take no value, so they are left out here and added by hand below.
    if (k.kind == tuning_kind::switch_on || k.kind == tuning_kind::switch_off)
      continue;
    // Flags are written as 1 and whole numbers without a decimal part, each in the form its kind
    // reads.
    const std::string written = k.flag ? "1" : k.whole ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    block += std::string(k.keyword) + " " + written + "\n";
    value += 1.0f;
  }
  EXPECT_EQ(read_goals(thug, block + "non_hunter\ncommander\nreload_time 7\nchunkend"), "");
  // The second loop must start at the same value and skip the same entries as the first, or the
  // expected numbers would no longer match the written ones.
  value = 3.0f;
  for (const tuning_key<commando_ai_goal>& k : commando_ai_goal::tuning())
  {
    if (k.kind == tuning_kind::switch_on || k.kind == tuning_kind::switch_off)
      continue;
    float got = -1.0f;
    ASSERT_TRUE(goal->get_num(pstring(k.script), got)) << k.script;
    EXPECT_FLOAT_EQ(got, k.flag ? 1.0f : value) << k.keyword;
    value += 1.0f;
  }
  float got = 0.0f;
  EXPECT_TRUE(goal->get_num(pstring("HUNTER"), got));
  EXPECT_FLOAT_EQ(got, 0.0f) << "non_hunter clears it";
  EXPECT_TRUE(goal->commander);
  EXPECT_FLOAT_EQ(goal->reload_time, 7.0f) << "the melee thug's keys are read too";
  EXPECT_TRUE(goal->get_num(pstring("RELOAD_TIME"), got)) << "and its script names";

  struct script_case
  {
    const char* name;
    float in;
    float back;
  };
  // Numbers from scripts are cut toward zero, so 2.9 becomes 2 and -1.5 becomes -1. Those too
  // large stop at the highest int, and a NaN becomes 0. Flags are cut in the same way before they
  // are tested, so 0.9 is off while -2 is on.
  const script_case scripted[] = {
      {"NUM_CLIPS", 2.9f, 2.0f},
      {"NUM_CLIPS", -1.5f, -1.0f},
      {"NUM_CLIPS", 1e20f, 2147483647.0f},
      {"NUM_CLIPS", std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {"FRIENDLY_FIRE", 0.9f, 0.0f},
      {"FRIENDLY_FIRE", -2.0f, 1.0f},
      {"HUNTER", std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const script_case& c : scripted)
  {
    EXPECT_TRUE(goal->set_num(pstring(c.name), c.in)) << c.name;
    EXPECT_TRUE(goal->get_num(pstring(c.name), got)) << c.name;
    EXPECT_FLOAT_EQ(got, c.back) << c.name << " " << c.in;
  }
  EXPECT_FALSE(goal->set_num(pstring("NON_HUNTER"), 1.0f)) << "the clearing keywords have no script name";

  // The multiplier is changed just before copying to show that, unlike the tuning keys, it starts
  // again at 1 in the copy.
  goal->priority_mod = 3.0f;
  std::unique_ptr<ai_goal> copy(goal->make_copy(fighter("OTHER", {3.0f, 0.0f, 0.0f})->ai_ifc()));
  auto* c = static_cast<commando_ai_goal*>(copy.get());
  EXPECT_EQ(c->auto_rifle_rounds, goal->auto_rifle_rounds);
  EXPECT_FLOAT_EQ(c->reload_time, 7.0f);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
}

TEST_F(commando_goal, the_other_hands_weapon_rules_out_or_narrows_a_choice)
{
  gun* left = carry_gun("LPISTOL", 0.0f, 20.0f, pistol, "BIP01 L HAND");
  gun* solo = carry_gun("SOLO", 0.0f, 20.0f, pistol);
  gun* twin = carry_gun("TWIN", 0.0f, 20.0f, pistol | dual);
  // This fills the left hand, and the weapon in it then limits what may be chosen for the right.
  goal->current[commando_ai_goal::LEFT] = goal->inventory[commando_ai_goal::LEFT][commando_ai_goal::GUN][0];
  EXPECT_FALSE(goal->select_weapon(commando_ai_goal::RIGHT, 5.0f, commando_ai_goal::GUN))
      << "a left weapon that is not dual allows no right one";
  left->ai_flags |= dual;
  // The lowest and highest draws would pick from opposite ends of the candidates, so getting TWIN
  // for both means that SOLO is no longer among them.
  for (int draw : {0, 32767})
  {
    enemy_random::queue({draw});
    ASSERT_TRUE(goal->select_weapon(commando_ai_goal::RIGHT, 5.0f, commando_ai_goal::GUN));
    EXPECT_EQ(goal->chosen[commando_ai_goal::RIGHT].get_item(), twin) << "only a dual one beside a dual";
  }
  // An empty commando_weapon stands for a free hand.
  goal->current[commando_ai_goal::LEFT] = commando_ai_goal::commando_weapon();
  bool saw_solo = false;
  for (int draw : {0, 32767})
  {
    enemy_random::queue({draw});
    ASSERT_TRUE(goal->select_weapon(commando_ai_goal::RIGHT, 5.0f, commando_ai_goal::GUN));
    saw_solo |= goal->chosen[commando_ai_goal::RIGHT].get_item() == solo;
  }
  EXPECT_TRUE(saw_solo) << "with the left hand free either may be drawn";
}

TEST_F(commando_goal, a_hands_choice_keeps_naming_its_weapon_when_its_list_is_sorted_again)
{
  // Neither gun has a range class, so each is best at its middle. At 4 m NEAR scores 1 - 0.5 / 4.5
  // = 0.89 and WIDE scores 1 - 1 / 5 = 0.8, which puts NEAR first.
  gun* near_gun = carry_gun("NEAR", 0.0f, 9.0f, 0u);
  gun* wide = carry_gun("WIDE", 0.0f, 10.0f, 0u);
  enemy_random::queue({0});
  ASSERT_TRUE(goal->select_weapon(commando_ai_goal::RIGHT, 4.0f, commando_ai_goal::GUN));
  ASSERT_EQ(goal->chosen[commando_ai_goal::RIGHT].get_item(), near_gun) << "0.89 against 0.8 at 4 m";
  // At 10 m WIDE is at its far end and NEAR is out of range, so nothing is chosen, yet the sorting
  // has moved WIDE to the front. A choice kept as a place in the list would now mean the wrong
  // gun.
  EXPECT_FALSE(goal->select_weapon(commando_ai_goal::RIGHT, 10.0f, commando_ai_goal::GUN))
      << "nothing useful at 10 m, but the list was sorted again";
  EXPECT_EQ(goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0].get_item(), wide);
  EXPECT_EQ(goal->chosen[commando_ai_goal::RIGHT].get_item(), near_gun) << "the choice still names its weapon";
}

namespace
{
// Shows the goal's running burst.
struct open_commando : commando_ai_goal
{
  using commando_ai_goal::commando_ai_goal;
  using commando_ai_goal::running_fire;
};
} // namespace

TEST_F(commando_goal, bursts_take_their_rounds_by_the_guns_class)
{
  // This goal replaces the one from SetUp and has to do so before a gun is carried, because
  // carry_gun sorts the lists of whatever goal points to.
  auto* open = static_cast<open_commando*>(brain().add_goal(std::make_unique<open_commando>(&brain())));
  goal = open;
  hero_at({0.0f, 0.0f, 8.0f});
  gun* g = carry_gun("GUN", 0.0f, 20.0f, 0u);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  struct burst_case
  {
    uint32_t ai_class;
    int draw;
    int rounds;
  };
  constexpr uint32_t automatic = handheld_item::AI_AUTOMATIC;
  // The length of a burst is a base plus the draw modulo the size of the spread. For an automatic
  // pistol 7 gives 4 + 7 % 5 = 6 rounds; for an automatic rifle the length is fixed at 3.
  const burst_case cases[] = {
      {pistol | automatic, 7, 4 + 7 % 5},  {pistol, 5, 1 + 5 % 3},
      {handheld_item::AI_RIFLE | automatic, 9, 3}, {handheld_item::AI_RIFLE, 4, 1 + 4 % 3},
      {handheld_item::AI_SHOTGUN | automatic, 2, 1 + 2 % 3}, {handheld_item::AI_SHOTGUN, 9, 1},
      {handheld_item::AI_LAUNCHER, 9, 1},
  };
  for (const burst_case& c : cases)
  {
    // One gun stands in for all classes by changing its flags, since the class is looked at when
    // firing starts.
    g->ai_flags = c.ai_class;
    // The burst of the previous row must be gone, or running_fire could return that one.
    goal->dump_actions();
    enemy_random::clear_queue();
    enemy_random::queue({c.draw});
    goal->fire_weapon(commando_ai_goal::RIGHT, true, the_hero->get_abs_position());
    const fire_gun_ai_action* f = open->running_fire(commando_ai_goal::RIGHT);
    ASSERT_NE(f, nullptr) << c.ai_class;
    EXPECT_EQ(f->shot_count, c.rounds) << c.ai_class;
    EXPECT_EQ(f->weapon, g);
    // A leftover draw is expected for the fixed lengths: the automatic rifle, the plain shotgun
    // and the launcher. Every other row here must have used its draw.
    EXPECT_EQ(enemy_random::queued(), c.rounds == 1 || c.ai_class == (handheld_item::AI_RIFLE | automatic) ? 1 : 0)
        << "a spread of 0 draws nothing";
  }
  enemy_random::clear_queue();
}

TEST_F(commando_goal, a_thrown_grenade_empties_the_hand_and_the_last_one_clears_the_choice)
{
  hero_at({0.0f, 0.0f, 8.0f});
  thrown_item* grenades = carry<thrown_item>("GRENADE", 0.0f, 20.0f, handheld_item::AI_HAND_GRENADE);
  grenades->set_count(2);
  // A reference, so the checks below see the goal's own slot after the throw and not an earlier
  // copy.
  commando_ai_goal::commando_weapon& hand = goal->current[commando_ai_goal::RIGHT];
  // With two grenades a second one remains, so the choice stays; with one the throw uses up the
  // last and the choice is cleared too.
  for (int count : {2, 1})
  {
    grenades->set_count(count);
    goal->dump_actions();
    // The throw empties the hand, so it has to be filled again for each row.
    hand = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GRENADE][0];
    goal->chosen[commando_ai_goal::RIGHT] = hand;
    goal->fire_weapon(commando_ai_goal::RIGHT, true, the_hero->get_abs_position());
    EXPECT_TRUE(goal->has_actions()) << count;
    EXPECT_EQ(hand.item, 0u) << "the hand is empty after any throw";
    EXPECT_EQ(goal->chosen[commando_ai_goal::RIGHT].item == 0, count == 1) << count;
  }
}

namespace
{
// One step of the movement with the brain's sight and arrival as given.
void step(commando_ai_goal& goal, ai_interface& brain, bool in_sight, bool reached, float dist)
{
  // Sight and arrival are normally worked out by the brain itself. Setting them right before the
  // call lets a row test any combination without moving anybody.
  brain.set_flag(ai_interface::flag_threat_in_sight, in_sight);
  brain.set_reached_dest(reached);
  goal.update_movement(frame, 0.0f, dist);
}
} // namespace

TEST_F(commando_goal, each_combat_mode_is_entered_and_left_by_its_table)
{
  hero_at({0.0f, 0.0f, 8.0f});
  // Long timers keep the periodic checks of nerve and of sniping from changing the mode or using
  // draws meant for the row.
  goal->boldness_timer = 100.0f;
  goal->sniper_chance_timer = 100.0f;
  struct mode_case
  {
    int from;
    bool in_sight;
    bool reached;
    std::initializer_list<int> draws;
    int to;
    const char* what;
  };
  // For a lost target the last of the three draws decides: 0 flushes it out and 32767 goes
  // hunting. An empty list claims that the change of mode involves no luck at all.
  const mode_case cases[] = {
      {commando_ai_goal::FIGHTING, false, true, {16384, 16384, 0}, commando_ai_goal::FLUSHING, "lost sight, flushes"},
      {commando_ai_goal::FIGHTING, false, true, {16384, 16384, 32767}, commando_ai_goal::HUNTING, "lost sight, hunts"},
      {commando_ai_goal::HUNTING, true, false, {}, commando_ai_goal::FIGHTING, "a hunter that sees its target"},
      {commando_ai_goal::HUNTING, false, true, {}, commando_ai_goal::FIGHTING, "at the last known place"},
      {commando_ai_goal::FLUSHING, false, false, {}, commando_ai_goal::FLUSHING, "still flushing"},
      {commando_ai_goal::FLUSHING, true, false, {}, commando_ai_goal::HUNTING, "a flushed target seen"},
      {commando_ai_goal::HIDING, true, false, {}, commando_ai_goal::HIDING, "on the way to cover"},
      {commando_ai_goal::HIDING, true, true, {0}, commando_ai_goal::FIGHTING, "in cover, nerve holds"},
      {commando_ai_goal::HIDING, false, true, {}, commando_ai_goal::FIGHTING, "hiding time over"},
      {commando_ai_goal::SNIPING, true, false, {}, commando_ai_goal::SNIPING, "walking to the point"},
  };
  for (const mode_case& c : cases)
  {
    // Movement left over from the previous row would otherwise carry into this one.
    brain().stop_movement(true);
    brain().stop_jockey();
    goal->combat_mode = c.from;
    // One second is far more than the single frame stepped, so a flush does not end by time. The
    // hiding timer of 0.01 s is shorter than a frame and does run out, as the row for the end of
    // hiding needs.
    goal->flush_timer = 1.0f;
    goal->hiding_timer = 0.01f;
    brain().set_flag(ai_interface::flag_threat_locked, true);
    enemy_random::clear_queue();
    enemy_random::queue(c.draws);
    step(*goal, brain(), c.in_sight, c.reached, 8.0f);
    EXPECT_EQ(goal->combat_mode, c.to) << c.what;
    // The queue must be used up exactly; a draw left behind would mean that the mode was reached
    // along another path.
    EXPECT_EQ(enemy_random::queued(), 0) << c.what;
    // The reported state is the combat mode shifted up by one, so new modes have to keep the two
    // in step.
    EXPECT_EQ(goal->get_state(), 1 + c.to) << c.what;
  }
  enemy_random::clear_queue();
  goal->combat_mode = commando_ai_goal::HUNTING;
  brain().set_flag(ai_interface::flag_threat_locked, true);
  step(*goal, brain(), false, true, 8.0f);
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_threat_locked)) << "a hunter at the last known place tracks by sense again";
}

TEST_F(commando_goal, sniping_needs_a_chance_a_path_graph_and_a_ranged_weapon)
{
  hero_at({0.0f, 0.0f, 8.0f});
  carry_gun("RIFLE", 0.0f, 30.0f, handheld_item::AI_RIFLE);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  EXPECT_FALSE(goal->can_snipe()) << "no path graph";
  goal->boldness_timer = 100.0f;
  // A timer at zero brings up the question of sniping in this very step, and without a path graph
  // the answer must be no.
  goal->sniper_chance_timer = 0.0f;
  enemy_random::queue({0, 0});
  step(*goal, brain(), true, false, 8.0f);
  EXPECT_EQ(goal->combat_mode, commando_ai_goal::FIGHTING);
  // The timer starts again even though no sniping came of it, so the question is not asked anew
  // every frame. A draw of 0 gives the short end of the spread.
  EXPECT_FLOAT_EQ(goal->sniper_chance_timer, 2.5f) << "checked again after sniper_chance_time - var";
  enemy_random::clear_queue();
}

TEST_F(commando_goal, a_sniper_with_its_target_close_moves_on_and_stays_a_sniper_or_fights)
{
  hero_at({0.0f, 0.0f, 2.0f});
  carry_gun("RIFLE", 0.0f, 30.0f, handheld_item::AI_RIFLE);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  // The graph lives on the stack, so the brain must be made to let go of it at the end of the
  // test, before the graph is destroyed.
  path_graph graph;
  brain().set_current_path_graph(&graph);
  goal->boldness_timer = 100.0f;
  goal->sniper_chance_timer = 100.0f;
  // At even odds a draw of 0 takes the chance and 32767 misses it, so each row decides the outcome
  // with its first draw.
  goal->sniper_chance = 0.5f;
  ASSERT_TRUE(goal->can_snipe());
  const struct
  {
    std::initializer_list<int> draws;
    int to;
    const char* what;
  } rows[] = {
      {{0, 16384}, commando_ai_goal::SNIPING, "the chance taken: a new point, even where it stands"},
      {{32767}, commando_ai_goal::FIGHTING, "the chance missed"},
  };
  for (const auto& r : rows)
  {
    brain().stop_movement(true);
    goal->combat_mode = commando_ai_goal::SNIPING;
    // Plenty of time left before boredom makes the nearby target the reason for moving on.
    goal->sniper_bored_timer = 50.0f;
    enemy_random::clear_queue();
    enemy_random::queue(r.draws);
    step(*goal, brain(), true, true, 2.0f);
    EXPECT_EQ(goal->combat_mode, r.to) << r.what;
    EXPECT_EQ(enemy_random::queued(), 0) << r.what;
  }
  enemy_random::clear_queue();
  brain().set_current_path_graph(nullptr);
}

TEST_F(commando_goal, keeps_the_distance_its_weapon_likes)
{
  hero_at({0.0f, 0.0f, 8.0f});
  place(thug, {0.0f, 0.0f, -3.0f});
  // The gun reaches 10 m and has no class, and the bands in the table below belong to this range.
  carry_gun("GUN", 0.0f, 10.0f, 0u);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  goal->boldness_timer = 100.0f;
  goal->sniper_chance_timer = 100.0f;
  struct keep_case
  {
    float dist;
    bool reached;
    bool jockeys;
    float dir_z;
    bool walks;
    const char* what;
  };
  const keep_case cases[] = {
      {8.0f, false, false, 0.0f, false, "between 6 and 10 m it stays"},
      {11.0f, true, true, 1.0f, false, "between 10 and 13 m it steps forward"},
      {14.0f, false, false, 0.0f, true, "from 13 m it walks up"},
      {5.0f, false, true, -1.0f, false, "closer than 6 m it steps back"},
  };
  for (const keep_case& c : cases)
  {
    brain().stop_movement(true);
    brain().stop_jockey();
    goal->combat_mode = commando_ai_goal::FIGHTING;
    enemy_random::clear_queue();
    enemy_random::queue({16384, 16384});
    // Going somewhere and stopping again leaves a destination that is not the hero's place.
    // Without it, one left over from an earlier row could pass for walking up to him.
    brain().goto_position({4.0f, 0.0f, -3.0f}, 0.5f, true, false, false);
    brain().stop_movement(true);
    step(*goal, brain(), true, c.reached, c.dist);
    EXPECT_EQ(brain().is_jockeying(), c.jockeys) << c.what;
    // The direction is looked at along z alone, because the hero stands on that axis: 1 is toward
    // him and -1 is away.
    if (c.jockeys)
      EXPECT_NEAR(brain().get_locomotion()->get_jockey_dir().z, c.dir_z, 1e-3f) << c.what;
    // Comparing the squared distance with 1e-4 means that the destination lies within 1 cm of the
    // threat's last known position.
    const bool walks_up = (brain().get_locomotion()->get_destination() - brain().get_last_threat_pos()).length2() < 1e-4f;
    EXPECT_EQ(walks_up, c.walks) << c.what;
  }
  enemy_random::clear_queue();
}

TEST_F(commando_goal, only_melee_weapons_or_none_make_a_melee_fight_and_a_gun_ends_it)
{
  hero_at({0.0f, 0.0f, 3.0f});
  // Called by hand because no frame is run here that would put the goal into service.
  goal->going_into_service();
  goal->update_inventory(frame, 0.0f, 3.0f);
  EXPECT_EQ(goal->combat_mode, commando_ai_goal::MELEE_MODE) << "unarmed";
  // A gun in the current hand is enough to turn the melee fight back into a shooting one at the
  // next inventory update.
  carry_gun("GUN", 0.0f, 10.0f, 0u);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  goal->update_inventory(frame, 0.0f, 3.0f);
  EXPECT_EQ(goal->combat_mode, commando_ai_goal::FIGHTING);
}

TEST_F(commando_goal, a_friend_in_the_line_of_fire_holds_fire_and_stops_a_burst)
{
  auto* open = static_cast<open_commando*>(brain().add_goal(std::make_unique<open_commando>(&brain())));
  goal = open;
  hero_at({0.0f, 0.0f, 8.0f});
  gun* g = carry_gun("PISTOL", 0.0f, 20.0f, pistol);
  g->draw(false);
  goal->current[commando_ai_goal::RIGHT] = goal->inventory[commando_ai_goal::RIGHT][commando_ai_goal::GUN][0];
  const commando_ai_goal::commando_weapon& w = goal->current[commando_ai_goal::RIGHT];
  // The hero is the target and must not count as somebody in the way, so this is the starting
  // point for the checks that follow.
  EXPECT_TRUE(goal->check_friendly_fire(w)) << "only the hero ahead";
  entity* pal = fighter("PAL", {0.0f, 0.0f, 4.0f});
  entity* other_side = fighter("GOOD", {0.0f, 0.0f, 4.0f}, 10, good_1);
  // The second fighter is moved aside at first so that PAL alone stands in the line; later the two
  // change places.
  place(other_side, {3.0f, 0.0f, 4.0f});
  EXPECT_FALSE(goal->check_friendly_fire(w)) << "a friend of the same side in between";
  goal->friendly_fire = true;
  EXPECT_TRUE(goal->check_friendly_fire(w)) << "fires through friends when told";
  goal->friendly_fire = false;

  // A plain pistol fires 1 + 0 % 3 = 1 round with this draw, so the burst still has a shot left
  // that can be cut.
  enemy_random::queue({0});
  goal->fire_weapon(commando_ai_goal::RIGHT, true, the_hero->get_abs_position());
  ASSERT_NE(open->running_fire(commando_ai_goal::RIGHT), nullptr);
  // The first step of 0.04 s leaves 0.01 s on the timer, so nobody looks at the line of fire yet.
  // The second runs it out, finds the friend, takes the remaining shots away and starts the timer
  // again at 0.1.
  goal->friendly_fire_timer = 0.05f;
  goal->use_weapons(0.04f, 0.0f, 8.0f);
  EXPECT_GT(open->running_fire(commando_ai_goal::RIGHT)->shot_count, 0) << "checked only every 0.1 s";
  goal->use_weapons(0.04f, 0.0f, 8.0f);
  EXPECT_EQ(open->running_fire(commando_ai_goal::RIGHT)->shot_count, 0) << "cut short within 0.1 s";
  EXPECT_FLOAT_EQ(goal->friendly_fire_timer, 0.1f);

  place(pal, {3.0f, 0.0f, -4.0f});
  place(other_side, {0.0f, 0.0f, 4.0f});
  EXPECT_TRUE(goal->check_friendly_fire(w)) << "an enemy in the line is fair game";
  enemy_random::clear_queue();
}

TEST_F(commando_goal, in_a_fight_chooses_draws_fires_reloads_and_later_holsters_its_gun)
{
  // The idle goal gives the thug something to fall back on once the fight is over. One spare clip
  // and a fixed reload time of 0.2 s make the reload short and predictable.
  read_goals(thug, "idle:\nchunkend\ncommando:\nclips 1\nr_arm_reload_time 0.2\nr_arm_reload_time_var 0\nchunkend");
  place(thug, {0.0f, 0.0f, -4.0f});
  hero_at({0.0f, 0.0f, 3.0f});
  gun* g = carry_gun("PISTOL", 0.0f, 20.0f, pistol);
  // Two rounds per clip let the gun run dry soon.
  g->ammo_per_clip = 2;
  g->ammo_in_clip = 2;
  bool drawn = false;
  bool emptied = false;
  bool sighted = false;
  // The loop ends as soon as the clip is full again after having been empty, and after 10 s in any
  // case. The flags gather what was seen on the way, since drawing, aiming and an empty clip are
  // passing states.
  for (int n = 0; n < 300 && !(emptied && g->ammo_in_clip == 2); ++n)
  {
    run(1, frame);
    drawn |= g->is_drawn();
    emptied |= g->is_clip_empty();
    sighted |= g->is_targeting();
  }
  EXPECT_TRUE(drawn) << "the chosen pistol was drawn";
  EXPECT_TRUE(sighted) << "its targeting beam on while it aimed";
  EXPECT_TRUE(emptied) << "and fired until its clip ran dry";
  EXPECT_EQ(g->ammo_in_clip, 2) << "then reloaded";
  // One more frame is run before the spare clips are counted, so the reload action has finished
  // its bookkeeping.
  run(1, frame);
  EXPECT_EQ(goal->num_clips, 0) << "the spare clip is used up";
  goal->num_clips = -1;

  // Killing the hero takes away the threat, and the goal leaves service without being told to.
  the_hero->damage_ifc()->apply_damage(thug, 1000, DAMAGE_MELEE, ZEROVEC, YVEC, 0, pstring(), ZEROVEC);
  run(30, frame);
  EXPECT_FALSE(goal->is_in_service());
  EXPECT_FALSE(g->is_targeting()) << "the beam goes off with the fight";
  EXPECT_TRUE(g->is_drawn()) << "kept in hand a while";
  // With the second already run this makes about 7.7 s since the hero died, well past the 5 s for
  // which the gun stays in hand.
  run(200, frame);
  EXPECT_FALSE(g->is_drawn()) << "holstered 5 s after the fight";
}
