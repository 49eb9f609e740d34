/*
 * Runs animation, attack, search and block actions step by step and checks what they do to the
 * character, its target, its flags and its messages. Each action is taken from its pool through a
 * goal driver, set up, given its extra fields, started and stepped until it is over. The extra
 * fields must come after setup, which clears at least one of them, and before the start, which
 * acts on them. The character's own brain is inactive, so that only the driver advances the
 * action.
 */
#include "action_anims.h"
#include "ai_fixture.h"
#include "behaviour_level.h"

#include "ai/activate_switch_ai_action.h"
#include "ai/anim_ai_action.h"
#include "ai/block_ai_action.h"
#include "ai/ai_radio.h"
#include "entity/anim/anim.h"
#include "entity/damage_interface.h"
#include "entity/sound_interface.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Raised by hand before a run to show that a raise from earlier is not taken for an attack moment.
constexpr unsigned attack_signal = 8;
constexpr float step = 1.0f / 30.0f;

class ai_actions : public behaviour_level
{
protected:
  // The leading colons are needed: without them the name would find this method itself instead of
  // the free function that also takes the disc.
  void animate(entity* e, const std::vector<anim_spec>& specs) { ::animate(disc, e, specs); }
  void give_sounds(entity* e, const std::vector<const char*>& names) { ::give_sounds(disc, e, names); }
  static bool played(const entity* e, const char* group) { return group_played(e, group); }

  // A character facing +z whose brain takes no part in the frames: the goal driver runs its
  // actions.
  entity* actor(const char* name, const vector3d& at, uint32_t team = evil_1, uint32_t enemies = all_good)
  {
    entity* e = walker(name, at, team, enemies);
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    return e;
  }
};
} // namespace

TEST_F(ai_actions, the_play_options_and_the_variant_bits_give_the_play_flags)
{
  entity* e = actor("A", {0, 0, 0});
  animate(e, {{"PLAIN", 1.0f},
              {"BACKWARD", 1.0f, {}, {"reverse"}},
              {"TWEENED", 1.0f, {}, {"force_tween"}},
              {"UNTWEENED", 1.0f, {}, {"force_no_tween"}},
              {"BOTH", 1.0f, {}, {"force_tween", "force_no_tween"}},
              {"VALUED", 1.0f, {}, {"damage 7", "recover_time 0.5"}}});
  give_sounds(e, {"GRUNT"});
  goal_driver g(e);
  // The five options are setup's flags in its own order. The first swaps a bit, turning 0x4009
  // into 0x4005; the other four together add 0x800, 0x200, 0x20 and 0x2, which gives 0x4a2b. In
  // the BOTH row the animation ends up untweened, so force_no_tween outweighs force_tween.
  const struct
  {
    const char* name;
    bool options[5];
    unsigned want_flags;
    bool reverse;
    bool tween;
  } cases[] = {
      {"PLAIN", {false, false, false, false, false}, 0x4009, false, false},
      {"PLAIN", {true, false, false, false, false}, 0x4005, false, false},
      {"PLAIN", {false, true, true, true, true}, 0x4a2b, true, true},
      {"BACKWARD", {false, false, false, false, false}, 0x4009, true, false},
      {"TWEENED", {false, false, false, false, false}, 0x4009, false, true},
      {"UNTWEENED", {false, false, false, true, false}, 0x4809, false, false},
      {"BOTH", {false, false, false, true, false}, 0x4809, false, false},
  };
  for (const auto& c : cases)
  {
    anim_ai_action* a = g.take<anim_ai_action>();
    a->setup(stringx(c.name), 7, stringx(), c.options[0], c.options[1], c.options[2], c.options[3], c.options[4],
             1.0f);
    // Read before the start, so it shows the options alone: BACKWARD still has 0x4009 here, and
    // its reversal appears only in the tree that plays.
    EXPECT_EQ(a->play_flags(), c.want_flags) << c.name;
    g.start(a);
    const entity_anim_tree* t = e->get_anim_tree(7);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->has(ANIM_LOOPING), c.options[0]) << c.name;
    EXPECT_EQ(t->has(ANIM_REVERSE), c.reverse) << c.name;
    EXPECT_EQ(t->has(ANIM_TWEEN), c.tween) << c.name;
    g.goal->dump_actions();
    EXPECT_EQ(e->get_anim_tree(7), nullptr) << "leaving service stops the slot";
  }

  anim_ai_action* a = g.take<anim_ai_action>();
  a->setup(stringx("VALUED"), 3, stringx("GRUNT"), false, false, false, false, false, 2.0f);
  g.start(a);
  EXPECT_EQ(a->variant_value, 7);
  EXPECT_FLOAT_EQ(a->variant_a, 0.5f);
  EXPECT_TRUE(played(e, "GRUNT")) << "its sound group plays as it starts";
  // A one second animation at scale 2 lasts 0.5 seconds, which is 15 steps of 1/30.
  EXPECT_EQ(drive(g, 60), 15) << "a second at twice the speed runs half a second";
  EXPECT_FLOAT_EQ(a->time_scale, 1.0f) << "set back when it ends";

  anim_ai_action* missing = g.take<anim_ai_action>();
  missing->setup(stringx("NO_SUCH"), 3, stringx(), false, false, false, false, false, 1.0f);
  g.start(missing);
  EXPECT_TRUE(g.step(step)) << "nothing to play: over at its first step";
}

TEST_F(ai_actions, stay_in_world_puts_the_character_back_and_is_dropped_when_it_starts_outside)
{
  entity* e = actor("A", {0, 0, 0});
  animate(e, {{"ROLL", 1.0f}});
  goal_driver g(e);
  anim_ai_action* a = g.take<anim_ai_action>();
  a->setup(stringx("ROLL"), 7, stringx(), false, false, false, false, false, 1.0f);
  a->stay_in_world = true;
  // Stands inside the room at the start, which gives the action a place to return to. The later
  // move to z = 20 is past the wall and plays the part of an animation that carries the character
  // out.
  place(e, {1, 1, 1});
  g.start(a);
  EXPECT_TRUE(a->stay_in_world);
  place(e, {1, 1, 20});
  g.step(step);
  EXPECT_NEAR(e->get_abs_position().z, 1.0f, 1e-5f) << "back where it last stood inside";
  // Gives the action back to the pool with stay_in_world still set, so that the next take gets an
  // object with an old value for setup to clear.
  g.goal->dump_actions();

  place(e, {1, 1, 20});
  anim_ai_action* b = g.take<anim_ai_action>();
  EXPECT_EQ(b, a) << "the pool hands the same action out again";
  b->setup(stringx("ROLL"), 7, stringx(), false, false, false, false, false, 1.0f);
  EXPECT_FALSE(b->stay_in_world) << "setup clears it";
  b->stay_in_world = true;
  g.start(b);
  EXPECT_FALSE(b->stay_in_world) << "dropped for the run: it started outside";
  g.step(step);
  EXPECT_NEAR(e->get_abs_position().z, 20.0f, 1e-5f);
}

TEST_F(ai_actions, a_blow_lands_only_within_reach_and_in_front_at_each_attack_moment)
{
  // Targets are given relative to an attacker facing +z. Both radii are 1, so a blow carries 2
  // plus the extra reach: a target at 2.1 is missed with no extra, and hit with 0.5, which makes
  // the limit 2.5.
  const struct
  {
    vector3d target;
    float reach;
    int damage;
    bool hit;
    bool miss_sound;
    const char* what;
    float damage_mod = 1.0f;
  } cases[] = {
      {{0, 0, 1.9f}, 0.0f, 3, true, false, "in front, within both radii"},
      {{1.9f, 0, 0.02f}, 0.0f, 3, true, false, "beside, just short of a right angle"},
      {{1.9f, 0, 0}, 0.0f, 3, false, false, "at a right angle: the limit lies a hair short of it"},
      {{0, 0, 0}, 0.0f, 3, true, false, "on the attacker: its facing is the blow's way"},
      {{0.2f, 0, -1.8f}, 0.0f, 3, false, false, "behind: neither hit nor a miss heard"},
      {{0, 0, 2.1f}, 0.0f, 3, false, true, "beyond the radii"},
      {{0, 0, 2.1f}, 0.5f, 3, true, false, "within the extra reach"},
      {{0, 0, 1.5f}, 0.0f, 0, false, true, "a blow of 0 is not applied"},
      {{0, 0, 1.5f}, 0.0f, 3, true, false, "a weapon's modifier scales the blow, rounded", 1.5f},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    // The characters of earlier rows stay in the level, so names are numbered and each pair stands
    // 1.5 further along x.
    const std::string a_name = "P" + std::to_string(n);
    const std::string t_name = "T" + std::to_string(n);
    const float x = -4.0f + 1.5f * static_cast<float>(n++);
    entity* p = actor(a_name.c_str(), {x, 0, 0});
    p->set_radius(1.0f);
    animate(p, {{"PUNCH", 0.5f, {0.2f}, {"damage " + std::to_string(c.damage), "big_hit"}}});
    entity* t = character(t_name.c_str(), {x + c.target.x, 0, c.target.z}, good_1, 0);
    t->set_radius(1.0f);
    give_damage(t, 10);
    give_sounds(t, {"IMPACT", "MELEE_MISS"});
    goal_driver g(p);
    g.goal->wants_hits = true;
    p->ai_ifc()->set_attack_target(t);
    attack_ai_action* a = g.take<attack_ai_action>();
    a->setup(stringx("PUNCH"), 7, stringx(), false, false, true, true, false, 1.0f);
    a->reach = c.reach;
    a->damage_mod = c.damage_mod;
    g.start(a);
    drive(g, 30);
    EXPECT_FALSE(g.goal->has_actions()) << c.what;
    // Adding 0.5 before the cut to a whole number rounds to the nearest: 3 * 1.5 = 4.5, plus 0.5
    // is 5, which leaves 5 of the 10 points. With a modifier of 1 the damage is unchanged.
    const int dealt = static_cast<int>(static_cast<float>(c.damage) * c.damage_mod + 0.5f);
    EXPECT_EQ(static_cast<int>(t->get_hit_points()), c.hit ? 10 - dealt : 10) << c.what;
    EXPECT_EQ(played(t, "IMPACT"), c.hit) << c.what;
    EXPECT_EQ(played(t, "MELEE_MISS"), c.miss_sound) << c.what;
    ASSERT_EQ(g.goal->hits.size(), c.hit ? 1u : 0u) << c.what;
    if (c.hit)
    {
      EXPECT_EQ(g.goal->hits[0].target, t);
      EXPECT_EQ(g.goal->hits[0].amount, dealt) << c.what;
      EXPECT_EQ(g.goal->hits[0].damage_type, 3);
      EXPECT_EQ(g.goal->hits[0].variant_bits, static_cast<unsigned>(animation_interface::BIG_HIT));
    }
  }
}

TEST_F(ai_actions, an_attack_tells_its_target_and_strikes_once_for_each_raise_of_its_run)
{
  entity* p = actor("P", {0, 0, 0});
  animate(p, {{"COMBO", 1.0f, {0.2f, 0.6f}, {"damage 2"}}});
  entity* t = character("T", {0, 0, 1.5f}, good_1, 0);
  give_damage(t, 10);
  // Counts the attacker's signals 6 and 7, which a run raises once as it begins and once as it
  // ends.
  signal_count begins(p, 6);
  signal_count ends(p, 7);
  goal_driver g(p);
  ai_interface* ai = p->ai_ifc();
  ai->set_attack_target(t);
  // Raised too early on purpose. If the start did not clear it, the first step would strike before
  // the animation reaches its attack moment.
  p->raise_signal(attack_signal);
  attack_ai_action* a = g.take<attack_ai_action>();
  a->setup(stringx("COMBO"), 7, stringx(), false, false, true, true, false, 1.0f);
  g.start(a);
  EXPECT_FALSE(p->signal_raised(attack_signal)) << "only a raise during the run counts";
  EXPECT_EQ(begins.count, 1);
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_attacking));
  // Held by reference, so the checks after the run read the message that is in the target's radio
  // by then.
  const ai_radio_message& m = t->ai_ifc()->get_radio().get_message();
  ASSERT_TRUE(m.pending);
  EXPECT_EQ(m.kind, RADIO_ATTACK_BEGIN);
  EXPECT_FLOAT_EQ(m.priority, 256.0f);
  EXPECT_EQ(m.param, 1);
  EXPECT_EQ(m.get_sender(), ai);
  // Takes the begin message out of the mailbox, so that a pending message after the run can only
  // be a newer one.
  t->ai_ifc()->get_radio().frame_advance(0.0f);
  g.step(step);
  EXPECT_EQ(static_cast<int>(t->get_hit_points()), 10) << "no blow before the attack moment";
  // The attack moments lie at 0.2 and 0.6 seconds and each blow is worth 2, so 10 points go down
  // to 6.
  drive(g, 60);
  EXPECT_EQ(static_cast<int>(t->get_hit_points()), 6) << "two moments, two blows";
  EXPECT_EQ(ends.count, 1);
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_attacking));
  EXPECT_EQ(ai->get_attack_target(), nullptr) << "the run lets its target go";
  ASSERT_TRUE(m.pending);
  EXPECT_EQ(m.kind, RADIO_ATTACK_OVER);
  EXPECT_FLOAT_EQ(m.priority, 256.0f);

  // The first run cleared the attack target and no new one is set, so this run also shows that a
  // reused action keeps no hold on its former target.
  attack_ai_action* again = g.take<attack_ai_action>();
  EXPECT_EQ(again, a);
  again->setup(stringx("COMBO"), 7, stringx(), false, false, true, true, false, 1.0f);
  g.start(again);
  drive(g, 60);
  EXPECT_EQ(static_cast<int>(t->get_hit_points()), 6) << "taken again without a target it strikes nothing";
  EXPECT_EQ(begins.count, 2);
}

TEST_F(ai_actions, a_search_walks_to_points_clear_of_walls_until_its_time_is_up)
{
  entity* e = actor("S", {0, 0, 0});
  goal_driver g(e);
  ai_interface* ai = e->ai_ifc();
  search_ai_action* s = g.take<search_ai_action>();
  // Three steps of 0.1 stay below 0.35 and the fourth passes it, which leaves three points to
  // check before the search ends.
  s->search_time = 0.35f;
  g.start(s);
  for (int i = 0; i < 3; ++i)
  {
    // The search picks its next point on arrival, so arrival is claimed before each step instead
    // of walking there.
    ai->set_reached_dest(true);
    EXPECT_FALSE(g.step(0.1f));
    ai_locomotion* l = ai->get_locomotion();
    const float d = xz_distance(e, l->get_destination());
    // The room's walls stand 5 away on every side: each point is 1.5 short of the wall hit.
    EXPECT_GE(d, 3.5f - 1e-3f) << i;
    // A ray up to 0.2617994 radians off the straight line to a wall is at most 5 / cos(0.2617994)
    // = 5.18 long; less the 1.5 kept from the wall, the point is at most 3.68 away.
    EXPECT_LE(d, 5.0f / std::cos(0.2617994f) - 1.5f + 1e-3f) << i;
    EXPECT_NEAR(l->get_dest_radius(), 1.5f, 1e-6f);
  }
  ai->set_reached_dest(false);
  EXPECT_TRUE(g.step(0.1f)) << "its time is up";

  // Boxed in on every side within 2, it stays where it stands.
  for (const vector3d& at : {vector3d{0, 0.5f, 1.5f}, vector3d{0, 0.5f, -1.5f}, vector3d{1.5f, 0.5f, 0},
                             vector3d{-1.5f, 0.5f, 0}})
    add_prop(("BOX" + std::to_string(static_cast<int>(at.x * 10 + at.z))).c_str(), at, {0.5f, 0.5f, 0.5f});
  frames(1, step);
  search_ai_action* boxed = g.take<search_ai_action>();
  boxed->search_time = 1.0f;
  g.start(boxed);
  ai->set_reached_dest(true);
  g.step(0.1f);
  // The boxes' centres are 1.5 away, so their near faces are closer than the 1.5 a point must keep
  // from a hit. No room is left and the point falls back to where the character stands.
  EXPECT_LT(xz_distance(e, ai->get_locomotion()->get_destination()), 1e-4f);
}

namespace
{
// A blocker of 100 hit points holding "BLOCK" (two seconds) in slot 7 with options 1 and 4,
// with both its wound-reaction and knockdown flags set.
block_ai_action* start_block(goal_driver& g, float time, float scale, bool keep_knockdown)
{
  block_ai_action* b = g.take<block_ai_action>();
  b->setup(stringx("BLOCK"), 7, stringx(), true, false, false, true, false, 1.0f);
  // A negative time means no limit; the block then lasts until it is broken, dumped or told that
  // the attack is over.
  b->block_time = time;
  b->blocked_damage_scale = scale;
  b->keep_knockdown = keep_knockdown;
  g.start(b);
  return b;
}

// Returns the points really lost, not the amount asked for, which is how a scaled blow is told
// from a full one.
int blow(entity* e, int amount, eDamageType type)
{
  const int before = e->damage_ifc()->get_hit_points().current;
  e->damage_ifc()->apply_damage(nullptr, amount, type, {0, 0, 0}, {0, 0, 1}, 0, pstring(), {0, 0, 0});
  return before - e->damage_ifc()->get_hit_points().current;
}
} // namespace

TEST_F(ai_actions, a_block_scales_melee_blows_breaks_on_a_nonblocking_one_and_lets_go_after)
{
  entity* e = actor("A", {0, 0, 0});
  animate(e, {{"BLOCK", 2.0f}});
  // Plenty of points, because the blows of all rounds add up on the same character; together they
  // take 56.
  e->create_damage_ifc()->set_max_hit_points(1000);
  e->damage_ifc()->set_hit_points(1000);
  ai_interface* ai = e->ai_ifc();
  constexpr uint32_t both = block_ai_action::wound_reaction_flag | block_ai_action::knockdown_flag;
  ai->set_flag(both, true);
  goal_driver g(e);
  // The scaled blow is cut down to a whole number, but a blow that is not scaled to nothing takes
  // at least 1. So 5 * 0.1 = 0.5 takes 1, 7 * 0.25 = 1.75 also takes 1, and a scale of 0 takes
  // none.
  const struct
  {
    float scale;
    int blow;
    int dealt;
  } cases[] = {{0.1f, 5, 1}, {0.0f, 5, 0}, {0.5f, 10, 5}, {0.25f, 7, 1}};
  for (const auto& c : cases)
  {
    start_block(g, -1.0f, c.scale, false);
    EXPECT_FALSE(ai->get_flag(block_ai_action::wound_reaction_flag)) << "no wound reactions while blocking";
    EXPECT_FALSE(ai->get_flag(block_ai_action::knockdown_flag)) << "not kept";
    EXPECT_EQ(blow(e, c.blow, DAMAGE_MELEE), c.dealt) << c.scale;
    EXPECT_EQ(blow(e, 4, DAMAGE_GUN), 4) << "only melee is blocked";
    // Ends an unbroken block from outside. This way of leaving must also give the flags back and
    // remove the damage callback, or the full blow below would still be scaled.
    g.goal->dump_actions();
    EXPECT_TRUE(ai->get_flag(both));
    EXPECT_EQ(blow(e, c.blow, DAMAGE_MELEE), c.blow) << "the callback went with the block";
  }

  block_ai_action* b = start_block(g, -1.0f, 0.5f, true);
  EXPECT_TRUE(ai->get_flag(block_ai_action::knockdown_flag)) << "kept when asked and set";
  EXPECT_FALSE(g.step(step));
  EXPECT_EQ(blow(e, 6, DAMAGE_NONBLOCKING_MELEE), 6) << "not scaled";
  EXPECT_TRUE(b->is_broken());
  EXPECT_TRUE(ai->get_flag(block_ai_action::wound_reaction_flag)) << "given back at once";
  // Cleared by hand after the breaking blow gave it back. If leaving service restored it a second
  // time, the check after the next step would find it set again.
  ai->set_flag(block_ai_action::wound_reaction_flag, false);
  EXPECT_TRUE(g.step(step)) << "broken: over at the next step";
  EXPECT_FALSE(ai->get_flag(block_ai_action::wound_reaction_flag)) << "a broken block leaves the flag as it is";
  EXPECT_EQ(e->get_anim_tree(7), nullptr);

  ai->set_flag(both, true);
  start_block(g, -1.0f, 0.5f, false);
  // drive stops at its cap of 30 steps, so getting 30 back, together with the later step that ends
  // the block, shows it was still holding.
  EXPECT_EQ(drive(g, 30), 30) << "no time limit: it holds";
  // The brain sends the message to itself in place of an attacker.
  ai_radio_message over(ai, RADIO_ATTACK_OVER, 1.0f);
  ASSERT_TRUE(ai->send_message(ai, over));
  EXPECT_TRUE(g.step(step)) << "the attacker's end-of-attack message ends it";
  EXPECT_TRUE(ai->get_radio().get_message().pending) << "and stays in the mailbox";

  // Empties the mailbox first. The message left there would end the next block at once, and not
  // after 0.1 seconds, which is 3 steps of 1/30.
  ai->get_radio().frame_advance(step);
  start_block(g, 0.1f, 0.5f, false);
  EXPECT_EQ(drive(g, 30), 3) << "its time runs out";
}
