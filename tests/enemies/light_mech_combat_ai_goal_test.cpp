/*
 * Exercises the light mech's combat goal, its spin action and the supermech's idle goal. The mech
 * fixture supplies what the combat goal looks up by name: two arm aimers, eight guns and the
 * animations, plus a hero whose swing attack can be switched on. Cases let a frame bring the goal
 * into service, then force thought, timers and random draws to reach one decision at a time.
 * Actions from one pass are dumped before the next, because a running action would hold up a fresh
 * decision.
 */
#include "enemies/machines/light_mech_combat_ai_goal.h"
#include "enemies/machines/light_mech_spin_ai_action.h"
#include "enemies/machines/supermech_idle_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "ai/swing_attack_face.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Step length in seconds for direct calls, so 30 steps are one second.
constexpr float frame = 1.0f / 30.0f;
using mech_goal = light_mech_combat_ai_goal;

class open_mech : public light_mech_combat_ai_goal
{
public:
  using light_mech_combat_ai_goal::light_mech_combat_ai_goal;
  // Returns the running actions of type A, or of types derived from it, in list order. The
  // pointers belong to the goal and must not be used after dump_actions().
  template <class A>
  std::vector<A*> running() const
  {
    std::vector<A*> out;
    for (ai_action* a : actions)
      if (auto* x = dynamic_cast<A*>(a))
        out.push_back(x);
    return out;
  }
};

// Stands in for the hero's goal: its swing attack runs while `swinging` is set.
class swinging_hero_goal : public ai_goal, public swing_attack_face
{
public:
  // The type name matters: it is the name by which goals are looked up on a brain.
  explicit swinging_hero_goal(ai_interface* owner) : ai_goal(owner) { type_name = pstring("TARNOKX"); }
  ai_goal* make_copy(ai_interface* to) const override { return new swinging_hero_goal(to); }
  // Voting 0 keeps this goal from steering the hero; the mech needs it only to answer
  // swing_attack_running().
  float calculate_priority(float) override { return priority = 0.0f; }
  bool swing_attack_running() const override { return swinging; }
  bool swinging = false;
};

// A light mech at the origin facing +z with both arm aimers and its eight PPC guns, the
// hero (the world's hero, whom no volley kills) as its threat.
class light_mech_fight : public fight_fixture
{
protected:
  // Builds the ids l_ppc_1 to l_ppc_4 and r_ppc_1 to r_ppc_4, and left and right remember the guns
  // in that order so that a volley can be compared with a whole arm. The hero gets a million hit
  // points because several cases let volleys run.
  void SetUp() override
  {
    fight_fixture::SetUp();
    me = fighter("MECH", {0.0f, 0.0f, 0.0f});
    animate(disc, me,
            {{"IDLE", 1.0f},
             {"PUNCH", 0.5f, {0.2f}, {"damage 10"}},
             {"RUN", 1.0f},
             {"WALK", 1.0f},
             {"LEFT_AIM", 1.0f},
             {"RIGHT_AIM", 1.0f},
             {"SPIN_ATTACK_START", 0.3f},
             {"SPIN_ATTACK_LOOP", 1.0f},
             {"SPIN_ATTACK_END", 0.3f},
             {"LAUNCH", 0.5f, {}, {}, {0.3f}}});
    ai_interface* ai = me->ai_ifc();
    for (const char* arm : {"L_ARM", "R_ARM"})
      ai->add_aimer(std::make_unique<ai_auto_aim>(ai, pstring(arm)));
    for (const char* side : {"l", "r"})
      for (int i = 1; i <= 4; ++i)
      {
        const std::string id = std::string(side) + "_ppc_" + std::to_string(i);
        auto* g = new gun(entity_id(id.c_str()), ITEM, 0u);
        g->set_item_id(stringx(id.c_str()));
        // The safety has to be off for the gun to be able to fire.
        g->safety_on = false;
        me->add_item(g);
        (side[0] == 'l' ? left : right).push_back(g);
      }
    goal = static_cast<open_mech*>(ai->add_goal(std::make_unique<open_mech>(ai)));
    // Sets the distances for all cases: the limits are 6 and 9 in squared metres, about 2.45 and 3
    // m.
    goal->comfort_threshhold = 3.0f;
    the_hero = hero({0.0f, 0.0f, 4.0f});
    give_damage(the_hero, 1000000);
    world->set_hero(0, the_hero);
    hero_goal = static_cast<swinging_hero_goal*>(
        the_hero->ai_ifc()->add_goal(std::make_unique<swinging_hero_goal>(the_hero->ai_ifc())));
    threat(me, the_hero);
  }
  // The enemy mask changes together with the threat. With a null threat it is 0, so the hero's
  // team no longer counts as hostile.
  static void threat(entity* e, entity* t)
  {
    e->ai_ifc()->enemy_mask = t ? hero_team : 0;
    e->ai_ifc()->set_current_threat(t);
  }
  void TearDown() override
  {
    // Empties the world's hero slot before the base fixture takes the entities down, so the slot
    // never points at a destroyed hero.
    world->set_hero(0, nullptr);
    fight_fixture::TearDown();
  }
  int hit_points(entity* e) const { return e->damage_ifc()->get_hit_points().current; }
  // Joins the guns of all running fire sequences in firing order; an empty result means that no
  // volley is under way.
  std::vector<gun*> volley_guns() const
  {
    std::vector<gun*> out;
    for (fire_gun_sequence_ai_action* s : goal->running<fire_gun_sequence_ai_action>())
      out.insert(out.end(), s->guns.begin(), s->guns.end());
    return out;
  }
  // The whole signature has to match, argument type included. Each true comparison adds 1.
  int hooks_named(const std::string& signature) const
  {
    int n = 0;
    for (const hook_call& c : recorded())
      n += c.signature == signature;
    return n;
  }

  entity* me = nullptr;
  entity* the_hero = nullptr;
  open_mech* goal = nullptr;
  swinging_hero_goal* hero_goal = nullptr;
  std::vector<gun*> left;
  std::vector<gun*> right;
};
} // namespace

TEST_F(light_mech_fight, reads_its_block_and_saturates_unsigned_script_values)
{
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(read_goals(other, "light_mech_combat:\nnum_guns_active 2\naccuracy 0.5\nallow_evasion 0\nchunkend"), "");
  auto* read = dynamic_cast<mech_goal*>(other->ai_ifc()->get_goal(pstring("LIGHT_MECH_COMBAT")));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->num_guns_active, 2u);
  EXPECT_FLOAT_EQ(read->accuracy, 0.5f);
  EXPECT_FALSE(read->allow_evasion);

  struct count_case
  {
    float in;
    uint32_t out;
  };
  // Converting a negative, NaN or too large float straight to an unsigned integer is undefined in
  // C++, so such input is pinned: below zero and NaN give 0, and 1e20 gives 4294967295. Ordinary
  // values lose their fraction, so 3.7 gives 3.
  const count_case counts[] = {{3.7f, 3u},
                               {-2.0f, 0u},
                               {std::numeric_limits<float>::quiet_NaN(), 0u},
                               {1e20f, std::numeric_limits<uint32_t>::max()}};
  for (const count_case& c : counts)
  {
    ASSERT_TRUE(read->set_num(pstring("NUM_ROUNDS"), c.in));
    EXPECT_EQ(read->num_rounds, c.out) << c.in;
  }
  EXPECT_TRUE(read->set_num(pstring("FIRE_NOW"), 1.0f));
  // Deliberately different from the default, to show below that priority_mod starts again at 1 in
  // a copy while the counts and fire_now carry over.
  EXPECT_TRUE(read->set_num(pstring("PRIORITY_MOD"), 3.0f));
  std::unique_ptr<ai_goal> copy(read->make_copy(other->ai_ifc()));
  auto* c = static_cast<mech_goal*>(copy.get());
  EXPECT_TRUE(c->fire_now) << "script requests are copied";
  EXPECT_EQ(c->num_rounds, read->num_rounds);
  EXPECT_EQ(c->num_guns_active, 2u);
  EXPECT_FLOAT_EQ(c->priority_mod, 1.0f);
  float out = 0.0f;
  EXPECT_FALSE(read->get_num(pstring("BOGUS"), out));
}

TEST_F(light_mech_fight, distance_bands_split_at_twice_and_the_square_of_the_comfort_threshold)
{
  frames(1);
  ASSERT_TRUE(goal->is_in_service());
  struct band_case
  {
    float z;
    uint32_t band;
  };
  // Comfort 3: close below a squared distance of 6, far from 9.
  const band_case cases[] = {{2.4f, 1u}, {std::sqrt(6.0f) + 0.01f, 2u}, {2.95f, 2u}, {3.05f, 4u}};
  for (const band_case& c : cases)
  {
    place(the_hero, {0.0f, 0.0f, c.z});
    // Condition results are kept for the current frame count; without this step the check would
    // answer for the previous distance.
    ++goal->frame_count;
    EXPECT_EQ(goal->condition_check(frame, mech_goal::band), c.band) << c.z;
    // Asking for the single bit must agree with asking for the whole band mask.
    EXPECT_EQ(goal->condition_check(frame, static_cast<mech_goal::thought_condition_t>(c.band)), c.band) << c.z;
  }
}

TEST_F(light_mech_fight, decides_by_band_punching_close_and_shooting_beyond)
{
  frames(1);
  ASSERT_TRUE(goal->is_in_service());
  struct decide_case
  {
    float z;
    bool seen;
    uint32_t thought;
  };
  // Comfort 3 makes 2.0 close (4 < 6), 2.8 the middle band (7.84) and 4.0 far (16 > 9). Sight
  // matters when close and when far, but the middle band shoots even unseen.
  const decide_case cases[] = {{2.0f, true, mech_goal::punch},  {2.0f, false, mech_goal::move},
                               {2.8f, false, mech_goal::shoot}, {4.0f, true, mech_goal::shoot},
                               {4.0f, false, mech_goal::move}};
  for (const decide_case& c : cases)
  {
    goal->dump_actions();
    goal->punch_started = false;
    goal->thought = mech_goal::decide;
    place(the_hero, {0.0f, 0.0f, c.z});
    me->ai_ifc()->set_flag(ai_interface::flag_eyes_detected, c.seen);
    // High draws keep the chance-based choices from taking over the decision.
    enemy_random::queue({32767, 32767, 32767});
    goal->frame_advance(frame);
    // For rows that expect move, a goal that is still deciding is accepted too; the other rows
    // must match exactly.
    EXPECT_EQ(static_cast<uint32_t>(goal->thought), c.thought == mech_goal::move && goal->thought == mech_goal::decide
                                                        ? static_cast<uint32_t>(mech_goal::decide)
                                                        : c.thought)
        << c.z << " " << c.seen;
    EXPECT_EQ(goal->running<attack_ai_action>().size(), c.thought == mech_goal::punch ? 1u : 0u) << c.z;
  }
}

TEST_F(light_mech_fight, dodged_hits_take_nothing_and_undodged_ones_add_up)
{
  frames(1);
  ASSERT_TRUE(goal->is_armed());
  // The lowest draw makes the dodge succeed and the highest makes it fail. A dodge is not only the
  // lost damage: it also requests an evasion and switches the thought to move.
  enemy_random::queue({0});
  hit(me, the_hero, 20, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(hit_points(me), 100) << "a dodged blow takes nothing";
  EXPECT_TRUE(goal->evade_request);
  EXPECT_EQ(goal->thought, mech_goal::move);

  goal->evade_request = false;
  enemy_random::queue({32767});
  hit(me, the_hero, 20, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(hit_points(me), 80);
  // The total counts blast damage as well as blows, despite its name, and a dodged hit adds
  // nothing.
  EXPECT_EQ(goal->melee_damage_taken, 20u);

  hero_goal->swinging = true;
  // The same draw that dodged the first blow is useless here, so the hero's swing is what blocks
  // the dodge. The total goes from 20 to 30.
  enemy_random::queue({0});
  hit(me, the_hero, 10, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(hit_points(me), 70) << "a swinging hero's blast is never dodged";
  EXPECT_EQ(goal->melee_damage_taken, 30u);
  EXPECT_FALSE(goal->evade_request);

  enemy_random::queue({0});
  hit(me, the_hero, 10, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(hit_points(me), 70) << "its blows still can be";
}

TEST_F(light_mech_fight, volleys_fire_from_the_arm_facing_the_threat)
{
  // A short aim, three frames, so that the volley starts within the wait below.
  goal->tracking_time = 0.1f;
  place(the_hero, {0.0f, 0.0f, 2.8f});
  frames(2);
  ASSERT_EQ(goal->thought, mech_goal::shoot);
  // Waits one second at most for a volley. The emptiness test comes first, so waited only grows
  // while there is none.
  int waited = 0;
  while (volley_guns().empty() && waited++ < 30)
    frames(1);
  ASSERT_FALSE(volley_guns().empty());
  EXPECT_EQ(volley_guns(), right) << "dead ahead is the right arm's";
  for (gun* g : right)
    EXPECT_EQ(g->damage, 2);
  const auto seqs = goal->running<fire_gun_sequence_ai_action>();
  ASSERT_EQ(seqs.size(), 1u);
  EXPECT_EQ(seqs[0]->passes_left, 5);
  EXPECT_TRUE(goal->volley_started);
}

TEST_F(light_mech_fight, a_missing_gun_or_arm_aimer_is_skipped)
{
  // The gun stays in the inventory but no longer answers to r_ppc_2. The volley must close the gap
  // and not stop at it.
  right[1]->set_item_id(stringx("spare"));
  goal->tracking_time = 0.1f;
  place(the_hero, {0.0f, 0.0f, 2.8f});
  frames(2);
  int waited = 0;
  while (volley_guns().empty() && waited++ < 30)
    frames(1);
  EXPECT_EQ(volley_guns(), (std::vector<gun*>{right[0], right[2], right[3]}));

  entity* bare = fighter("BARE", {-3.0f, 0.0f, 0.0f});
  auto* bare_goal =
      static_cast<open_mech*>(bare->ai_ifc()->add_goal(std::make_unique<open_mech>(bare->ai_ifc())));
  bare_goal->comfort_threshhold = 3.0f;
  // Tuned like the first mech, and then given as many frames as that one's longest wait, so
  // silence is not merely slowness.
  bare_goal->tracking_time = 0.1f;
  threat(bare, the_hero);
  frames(30);
  EXPECT_TRUE(bare_goal->running<fire_gun_sequence_ai_action>().empty()) << "no arm aimers, no volley";
}

TEST_F(light_mech_fight, missiles_fly_only_when_forced_or_beyond_their_range)
{
  auto* missile = new thrown_item(entity_id("R_MISSILE"), 0u);
  missile->set_item_id(stringx("r_missile"));
  me->add_item(missile);
  goal->tracking_time = 0.1f;
  place(the_hero, {0.0f, 0.0f, 2.8f});
  frames(2);
  // Low draws would favour a missile if chance alone decided, so its absence comes from the
  // distance of 2.8.
  enemy_random::queue({0, 0, 0, 0, 0, 0, 0, 0});
  int waited = 0;
  while (volley_guns().empty() && waited++ < 30)
    frames(1);
  EXPECT_TRUE(goal->running<fire_rocket_ai_action>().empty()) << "within 20 the guns fire";

  // The volley and the aimers are stopped first; otherwise the attack already running would hide
  // the new choice. The hero is still near, so only fire_missile_now can bring out the rocket.
  goal->dump_actions();
  goal->activate_aimers(false, false);
  goal->thought = mech_goal::shoot;
  goal->fire_missile_now = true;
  frames(1);
  const auto rockets = goal->running<fire_rocket_ai_action>();
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_EQ(rockets[0]->weapon, missile);
}

TEST_F(light_mech_fight, the_swing_attack_is_sidestepped_or_spun_against_as_tuned)
{
  struct swing_case
  {
    float spin_chance;
    float dodge_chance;
    int draw;
    bool spins;
    bool dodges;
  };
  // As unit values the draws are about 0.09 and 0.61. In the first row 0.09 is under both chances
  // and the dodge wins; in the second 0.61 is over both; in the third a dodge chance of 0 leaves
  // the spin.
  const swing_case cases[] = {
      {0.3f, 0.4f, 3000, false, true},   // the default chances never spin: every low draw dodges
      {0.3f, 0.4f, 20000, false, false}, // a high draw rearms the cooldown
      {1.0f, 0.0f, 3000, true, false},
  };
  frames(1);
  hero_goal->swinging = true;
  for (const swing_case& c : cases)
  {
    // Everything the previous row may have left is reset, above all the cooldown, which would
    // suppress the next reaction.
    goal->dump_actions();
    goal->swing_dodge = false;
    goal->swing_dodge_cooldown = 0.0f;
    goal->moving = false;
    goal->thought = mech_goal::decide;
    goal->spin_attack_chance = c.spin_chance;
    goal->explosive_dodge_chance = c.dodge_chance;
    enemy_random::queue({c.draw});
    goal->frame_advance(frame);
    EXPECT_EQ(goal->running<light_mech_spin_ai_action>().size(), c.spins ? 1u : 0u) << c.draw;
    EXPECT_EQ(goal->swing_dodge, c.dodges) << c.draw;
    EXPECT_EQ(goal->swing_dodge_cooldown > 0.0f, !c.dodges) << c.draw;
  }
}

TEST_F(light_mech_fight, the_spin_hits_once_within_reach_and_a_swinging_hero_is_hurt_both_ways)
{
  frames(1);
  for (const bool swinging : {false, true})
  {
    // Hook calls pile up over the test, so each pass starts its count of spin starts and ends from
    // zero.
    recorded().clear();
    hero_goal->swinging = swinging;
    // Back to 100 from the fixture's million, so the spin's 30 damage shows as 70.
    the_hero->damage_ifc()->set_hit_points(100);
    me->damage_ifc()->set_hit_points(100);
    goal->dump_actions();
    place(the_hero, {0.0f, 0.0f, 2.5f});
    goal->thought = mech_goal::spin;
    // A long cooldown keeps the mech from reacting to the swing, which could start a dodge or
    // another spin.
    goal->swing_dodge_cooldown = 100.0f;
    frames(1);
    ASSERT_EQ(goal->running<light_mech_spin_ai_action>().size(), 1u);
    frames(3);
    EXPECT_TRUE(goal->running<light_mech_spin_ai_action>().empty()) << "the hit ends the spin";
    EXPECT_EQ(hit_points(the_hero), 70) << swinging;
    EXPECT_EQ(hit_points(me), swinging ? 70 : 100) << swinging;
    EXPECT_EQ(hooks_named("lightmech_spin_start(entity)"), 1);
    EXPECT_EQ(hooks_named("lightmech_spin_end(entity)"), 1);
  }
}

TEST_F(light_mech_fight, a_spin_without_a_threat_runs_its_timers_out)
{
  light_mech_spin_ai_action* spin = light_mech_spin_ai_action::acquire(goal);
  spin->damage = 30.0f;
  threat(me, nullptr);
  // Both draws are needed before add_action, which starts the spin and sets its timer. About one
  // half gives 3 seconds.
  enemy_random::queue({16384, 16384});
  goal->add_action(spin);
  EXPECT_NEAR(spin->spin_timer, 3.0f, 0.01f);
  int n = 0;
  // The action is advanced directly and returns true when it is finished. Six seconds are 180
  // steps; 400 is only a stop for a spin that never ends.
  while (!spin->frame_advance(frame) && n < 400)
    ++n;
  EXPECT_NEAR(n * frame, 6.0f, 3 * frame) << "spin and wind-down, 3 s each";
  EXPECT_EQ(hit_points(the_hero), 1000000);
  // The goal did not run the action itself, so it still holds the finished spin and has to let it
  // go.
  goal->dump_actions();
}

TEST_F(light_mech_fight, an_engaged_threat_that_leaves_the_world_is_dropped)
{
  place(the_hero, {0.0f, 0.0f, 2.8f});
  frames(3);
  ASSERT_EQ(goal->engaged_threat(), the_hero);
  // The hero slot is emptied before the entity is destroyed, and the fixture's own pointer is
  // cleared so that nothing later follows it.
  world->set_hero(0, nullptr);
  world->destroy_entity(the_hero);
  the_hero = nullptr;
  // Shooting and moving both work from the threat, so each is run once after the loss; the case
  // passes if neither touches the destroyed hero.
  goal->thought = mech_goal::shoot;
  EXPECT_EQ(goal->engaged_threat(), nullptr);
  goal->frame_advance(frame);
  goal->thought = mech_goal::move;
  goal->frame_advance(frame);
  frames(5);
  SUCCEED();
}

namespace
{
class supermech_idle : public fight_fixture
{
};
} // namespace

TEST_F(supermech_idle, discards_the_frame_movement_in_every_vote_and_an_idle_block_tunes_it)
{
  entity* m = fighter("SUPERMECH", {0.0f, 0.0f, 0.0f});
  // Two blocks in a row: the first creates the goal, and the second finds it under IDLE and
  // changes it instead of adding another.
  EXPECT_EQ(read_goals(m, "supermech_idle:\nchunkend\nidle:\nfidget_time 2\nchunkend"), "");
  auto* g = dynamic_cast<supermech_idle_ai_goal*>(m->ai_ifc()->get_goal(pstring("IDLE")));
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->fidget_time, 2.0f) << "the idle block finds the supermech goal under IDLE";
  EXPECT_EQ(m->ai_ifc()->get_goal(pstring("SUPERMECH_IDLE")), nullptr);
  // Gives the entity a movement for this frame, so that the vote has something to discard. It
  // happens inside calculate_priority, so it applies even when the goal does not win.
  m->set_frame_delta_trans({1.0f, 0.0f, 0.0f}, frame);
  ASSERT_TRUE(m->is_frame_delta_valid());
  g->calculate_priority(frame);
  EXPECT_FALSE(m->is_frame_delta_valid());
  EXPECT_FLOAT_EQ(g->priority, 0.01f);
  std::unique_ptr<ai_goal> copy(g->make_copy(m->ai_ifc()));
  EXPECT_NE(dynamic_cast<supermech_idle_ai_goal*>(copy.get()), nullptr);
  // The copy keeps both the derived type and the tuned time.
  EXPECT_FLOAT_EQ(static_cast<supermech_idle_ai_goal*>(copy.get())->fidget_time, 2.0f);
}
