/*
 * Drives the boss thug's combat goal through its choices: which attack to use by distance, sight
 * and angle, when to dodge a blow or grenade, and when to throw a flash-bang and hide. The fixture
 * gives the boss animations with timed signals and a loaded pistol, and hero_at supplies the
 * threat that the goal reacts to. Tests force a choice by setting the goal's timers or state and
 * queuing random draws, then step frames or call one of the goal's methods. The outcome is read
 * from the running animation, the last move, the shots fired and the recorded script hooks.
 */
#include "enemies/thugs/bossthug_combat_ai_goal.h"

#include "ai/anim_ai_action.h"
#include "ai/gun_ai_actions.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using boss_goal = bossthug_combat_ai_goal;

// The goal with its running actions in view.
class open_bossthug : public bossthug_combat_ai_goal
{
public:
  using bossthug_combat_ai_goal::bossthug_combat_ai_goal;
  // The animation of the first running action; empty for none.
  std::string running_anim() const
  {
    // Actions of other types are passed over, so an empty result means that no animation action is
    // running, not that the goal has no actions at all.
    for (ai_action* a : actions)
    {
      if (auto* anim = dynamic_cast<anim_ai_action*>(a))
        return anim->anim_name.c_str();
      if (auto* use = dynamic_cast<use_weapon_and_animation_ai_action*>(a))
        return use->anim_name.c_str();
    }
    return "";
  }
  const use_weapon_and_animation_ai_action* running_use() const
  {
    for (ai_action* a : actions)
      if (auto* use = dynamic_cast<use_weapon_and_animation_ai_action*>(a))
        return use;
    return nullptr;
  }
};

// The boss thug at the origin facing +z with its move animations (shots and throws at 0.2 s)
// and a pistol, the hero as its threat.
class bossthug_combat_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("BOSS", {0.0f, 0.0f, 0.0f});
    // The last list of an entry holds the moments at which a shot or throw is signalled; PUNCH
    // uses the earlier lists for its hit at 0.2 s and the damage it does.
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"COMBAT_IDLE", 1.0f},
             {"PUNCH", 0.5f, {0.2f}, {"damage 10"}},
             {"RUN", 1.0f},
             {"WALK", 1.0f},
             {"ROLL_R", 0.5f},
             {"ROLL_L", 0.5f},
             {"FALL_BACK_SHOOT", 0.5f, {}, {}, {0.2f}},
             {"BERSERK", 0.5f, {}, {}, {0.2f}},
             {"CAP_YO_ASS", 0.5f, {}, {}, {0.2f}},
             {"THROW_GRENADE", 0.5f, {}, {}, {0.2f}}});
    // The brain takes ownership of the goal through the unique_ptr, and the raw pointer kept here
    // is a view of that same object.
    goal = static_cast<open_bossthug*>(brain().add_goal(std::make_unique<open_bossthug>(&brain())));
    pistol = new gun(entity_id("PISTOL"), ITEM, 0u);
    pistol->set_item_id(stringx("r_m9tactical"));
    pistol->safety_on = false;
    pistol->ammo_per_clip = 10;
    pistol->ammo_in_clip = 10;
    boss->add_item(pistol);
  }
  ai_interface& brain() const { return *boss->ai_ifc(); }
  void hero_at(const vector3d& at)
  {
    // The goal picks its moves relative to the current threat, so placing the hero without naming
    // him as the threat would not be enough.
    the_hero = hero(at);
    brain().set_current_threat(the_hero);
  }
  // A blow on the boss thug from the hero.
  void blow(int amount, eDamageType type = DAMAGE_MELEE) { hit(boss, the_hero, amount, type, {0.0f, 0.0f, -1.0f}); }
  int hit_points() const { return boss->damage_ifc()->get_hit_points().current; }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  open_bossthug* goal = nullptr;
  gun* pistol = nullptr;
};
} // namespace

TEST_F(bossthug_combat_goal, reads_from_its_block_and_every_key_round_trips)
{
  // A second fighter is used because the boss already carries the goal that SetUp added, and this
  // test is about the one built from text.
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  const std::string reports = read_goals(other, "bossthug_combat:\nmelee_threshhold 50\nhide_time 7\nboldness 0.5\nchunkend");
  EXPECT_EQ(reports, "");
  auto* read = dynamic_cast<boss_goal*>(other->ai_ifc()->get_goal(pstring("BOSSTHUG_COMBAT")));
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->melee_threshhold, 50.0f);
  EXPECT_FLOAT_EQ(read->hide_time, 7.0f);
  EXPECT_FLOAT_EQ(read->boldness, 0.5f) << "other keys go to the armed thug";
  EXPECT_FLOAT_EQ(read->hide_timer, 20.0f) << "the hide timer keeps the default whatever the file says";
  EXPECT_FLOAT_EQ(read->gun_pref, 1.0f);
  EXPECT_FLOAT_EQ(read->melee_pref + read->grenade_pref + read->rocket_pref, 0.0f);

  const char* names[] = {"MELEE_THRESHHOLD", "HIDE_TIME", "HIDE_TIME_VAR", "BERSERK_CHANCE", "MELEE_DODGE_CHANCE",
                         "EXPLOSIVE_DODGE_CHANCE", "BOLDNESS"};
  // Each key gets a value of its own, 0.25, 1.25 and so on, so two keys sharing one field would
  // show up. The sixth, EXPLOSIVE_DODGE_CHANCE, gets 5.25, and BOLDNESS gets 6.25, which the copy
  // below must not carry over.
  float v = 0.25f;
  for (const char* name : names)
  {
    float out = -1.0f;
    EXPECT_TRUE(read->set_num(pstring(name), v)) << name;
    EXPECT_TRUE(read->get_num(pstring(name), out)) << name;
    EXPECT_FLOAT_EQ(out, v) << name;
    v += 1.0f;
  }
  std::unique_ptr<ai_goal> copy(read->make_copy(&brain()));
  auto* c = static_cast<boss_goal*>(copy.get());
  EXPECT_FLOAT_EQ(c->explosive_dodge_chance, 5.25f) << "its own tuning is copied";
  EXPECT_FLOAT_EQ(c->boldness, 0.85f) << "the armed thug's is not";
}

TEST_F(bossthug_combat_goal, moves_by_distance_and_sight)
{
  struct move_case
  {
    float z;
    int state;
    const char* what;
  };
  const move_case cases[] = {
      {4.4f, boss_goal::FAR, "beyond 8: the special attack"},
      {0.6f, boss_goal::WEAPONS, "in between: the armed thug's weapons"},
      {-2.9f, boss_goal::CLOSE, "within 2: punch or berserk"},
  };
  // With the boss at z = -4.4 the hero's three places lie 8.8, 5 and 1.5 units away, one in each
  // distance band.
  place(boss, {0.0f, 0.0f, -4.4f});
  hero_at({0.0f, 0.0f, 0.6f});
  for (const move_case& c : cases)
  {
    place(the_hero, {0.0f, 0.0f, c.z});
    // A timer far from running out keeps an attack from starting, so a row tests the choice of
    // state alone.
    goal->attack_timer = 100.0f;
    run(1, frame);
    ASSERT_EQ(brain().get_current_goal(), goal) << c.what << " " << brain().get_current_goal()->get_type().unpack_string();
    EXPECT_EQ(goal->get_state(), c.state) << c.what;
    EXPECT_EQ(goal->running_anim(), "") << c.what;
  }
  place(the_hero, {0.0f, 0.0f, 4.4f});
  // Sight is cut to 1 unit while the hero stands 8.8 away, so the distance alone would still call
  // for the special attack.
  brain().get_eyes().max_dist = 1.0f;
  goal->frame_advance(frame);
  EXPECT_EQ(goal->get_state(), boss_goal::WEAPONS) << "far but unseen: weapons";
}

TEST_F(bossthug_combat_goal, the_special_attack_fires_at_the_animations_moment_only_straight_ahead_and_level)
{
  place(boss, {0.0f, 0.0f, -4.4f});
  hero_at({0.0f, 0.0f, 4.4f});
  // The goal must be in service before its timer is set to zero, or taking over could set the
  // timer again.
  run(1, frame);
  goal->attack_timer = 0.0f;
  run(1, frame);
  EXPECT_EQ(goal->running_anim(), "CAP_YO_ASS");
  EXPECT_EQ(goal->last_move, boss_goal::PISTOL_MOVE);
  EXPECT_GT(goal->attack_timer, 0.0f) << "the timers are reset";
  // Together with the frame that started the attack this makes 5 frames, 0.17 s, just short of the
  // signal at 0.2 s. Four more bring it to 0.3 s, past the signal.
  run(4, frame);
  EXPECT_EQ(pistol->shots_fired, 0) << "not before the animation's moment";
  run(4, frame);
  EXPECT_EQ(pistol->shots_fired, 1) << "one shot at 0.2 s";
  // The attack has now had 24 frames, 0.8 s, which is more than the 0.5 s the animation lasts.
  run(15, frame);
  EXPECT_EQ(goal->running_anim(), "");

  // From the boss the hero is 4.4 to the side and 7.6 ahead, about 30 degrees off and still 8.8
  // units away, so the angle rules out the attack and not the distance.
  place(the_hero, {4.4f, 0.0f, 3.2f});
  goal->attack_timer = 0.0f;
  run(1, frame);
  ASSERT_EQ(brain().get_current_goal(), goal);
  EXPECT_EQ(goal->running_anim(), "") << "30 degrees aside is out of its 22.5";
  EXPECT_EQ(goal->get_state(), boss_goal::FAR);
  // He is straight ahead again but 2.5 units up, which leaves the height as the one reason not to
  // attack.
  place(the_hero, {0.0f, 2.5f, 4.4f});
  goal->attack_timer = 0.0f;
  run(1, frame);
  ASSERT_EQ(brain().get_current_goal(), goal);
  EXPECT_EQ(goal->get_state(), boss_goal::FAR);
  EXPECT_EQ(goal->running_anim(), "") << "more than 2 above";
}

TEST_F(bossthug_combat_goal, at_close_range_the_draw_picks_punch_or_berserk_and_a_target_aside_only_turns_it)
{
  hero_at({0.0f, 0.0f, 1.5f});
  run(1, frame);
  struct close_case
  {
    int draw;
    const char* anim;
    int last_move;
  };
  // Draws run from 0 to 32767, and low ones mean berserk. 13106 is just under 0.4 of the range and
  // goes berserk, while 16384, about one half, still punches.
  const close_case cases[] = {
      {32767, "PUNCH", boss_goal::PUNCH_MOVE},
      {16384, "PUNCH", boss_goal::PUNCH_MOVE},
      {13106, "BERSERK", boss_goal::PISTOL_MOVE},
      {0, "BERSERK", boss_goal::PISTOL_MOVE},
  };
  for (const close_case& c : cases)
  {
    goal->attack_timer = 100.0f;
    // One second is enough for the 0.5 s move of the previous row to finish; otherwise its
    // animation would be taken for the new one.
    run(30, frame);
    ASSERT_EQ(goal->running_anim(), "");
    goal->state = boss_goal::CLOSE;
    goal->attack_timer = 0.0f;
    // use_weapons is called directly here, outside a normal frame, so the test sets the state, the
    // timer and the target itself.
    goal->relation.target = the_hero;
    goal->relation.valid = 0;
    enemy_random::queue({c.draw});
    goal->use_weapons(frame, 0.0f, 1.5f);
    EXPECT_EQ(goal->running_anim(), c.anim) << c.draw;
    EXPECT_EQ(goal->last_move, c.last_move) << c.draw;
    // Draws left over from one row would be used first in the next and upset its choice.
    enemy_random::clear_queue();
  }
}

TEST_F(bossthug_combat_goal, a_dodged_hit_takes_nothing_and_becomes_a_roll_to_the_free_side_or_a_fall_back_shot)
{
  struct dodge_case
  {
    float side;
    int evade_draw;
    const char* anim;
    const char* what;
  };
  // The second draw selects the evasion. 24575 is just under three quarters of 32767 and still
  // rolls, while 32767 falls back and shoots. The roll goes right unless the wall is too near on
  // that side, which the shift of 3.5 units brings about.
  const dodge_case cases[] = {
      {0.0f, 0, "ROLL_R", "room to the side: rolls right"},
      {3.5f, 24575, "ROLL_L", "a wall within 3 units: rolls left"},
      {0.0f, 32767, "FALL_BACK_SHOOT", "a quarter of dodges: shoots falling back"},
  };
  hero_at({0.0f, 0.0f, 5.0f});
  for (const dodge_case& c : cases)
  {
    place(boss, boss->get_abs_po().get_x_facing() * c.side);
    goal->attack_timer = 100.0f;
    run(30, frame);
    ASSERT_EQ(goal->running_anim(), "") << c.what;
    brain().set_reached_dest(true);
    const int before = hit_points();
    // The first draw, 0, makes the dodge succeed whatever its chance; the second decides what form
    // it takes.
    enemy_random::queue({0, c.evade_draw});
    blow(10);
    EXPECT_EQ(hit_points(), before) << c.what;
    // The blow only records a request and raises the priority to evade_priority. The roll or shot
    // itself starts in the next frame, which also clears the request.
    EXPECT_TRUE(goal->evade_request) << c.what;
    EXPECT_FLOAT_EQ(goal->calculate_priority(0.0f), boss_goal::evade_priority) << c.what;
    EXPECT_TRUE(brain().flags2 & ai_interface::flags2_no_wound) << c.what;
    run(1, frame);
    EXPECT_FALSE(goal->evade_request) << c.what;
    EXPECT_EQ(goal->running_anim(), c.anim) << c.what;
    EXPECT_FLOAT_EQ(goal->melee_damage_taken, 0.0f) << c.what;
    enemy_random::clear_queue();
  }

  run(30, frame);
  brain().set_reached_dest(true);
  // The highest draw misses the dodge chance, so this hit goes through.
  enemy_random::queue({32767});
  const int before = hit_points();
  blow(10, DAMAGE_BLAST);
  EXPECT_LT(hit_points(), before) << "an undodged blast lands";
  EXPECT_FLOAT_EQ(goal->melee_damage_taken, 10.0f) << "and counts toward the flash-bang";
  // A draw of 0 would bring on a dodge if one were tried, so finding it still in the queue proves
  // that gunfire never reaches that test.
  enemy_random::queue({0});
  blow(10, DAMAGE_GUN);
  EXPECT_EQ(enemy_random::queued(), 1) << "gunfire is neither dodged nor counted";
  EXPECT_FLOAT_EQ(goal->melee_damage_taken, 10.0f);
}

TEST_F(bossthug_combat_goal, enough_melee_damage_throws_one_flash_bang_then_hides_for_its_time)
{
  hero_at({0.0f, 0.0f, 5.0f});
  goal->melee_threshhold = 15.0f;
  goal->hide_time = 1.0f;
  goal->hide_time_var = 0.0f;
  run(1, frame);
  // Keeps count of the simulated time since the goal took over, as the limit for the waiting loop
  // below.
  float served = frame;
  for (int i = 0; i < 2; ++i)
  {
    brain().set_reached_dest(true);
    // The highest draw makes the dodge fail each time, so both blows land. They add up to 20, past
    // the threshold of 15, where one alone would not be enough.
    enemy_random::queue({32767});
    blow(10);
  }
  EXPECT_FLOAT_EQ(goal->melee_damage_taken, 20.0f);
  run(1, frame);
  served += frame;
  EXPECT_EQ(goal->get_state(), boss_goal::HIDING_MOVE);
  EXPECT_TRUE(recorded().empty()) << "the hide timer starts at 20 s";
  EXPECT_FLOAT_EQ(goal->priority, boss_goal::evade_priority);
  goal->apply_melee_damage(50);
  EXPECT_FLOAT_EQ(goal->melee_damage_taken, 20.0f) << "not added up while the vote is 1002";
  // The throw has to wait for the 20 s hide timer. The limit of 25 s ends the loop if the throw
  // never comes, and the size check after it then fails.
  while (recorded().empty() && served < 25.0f)
  {
    run(1, frame);
    served += frame;
  }
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].signature, "bossthug_throw_flashbang(entity)");
  EXPECT_EQ(goal->running_anim(), "THROW_GRENADE");
  EXPECT_EQ(goal->last_move, boss_goal::FLASHBANG_MOVE);
  EXPECT_FLOAT_EQ(goal->melee_damage_taken, 0.0f);
  EXPECT_FLOAT_EQ(goal->boldness, 0.0f) << "hides";
  // hide_time is 1 and its variation 0, so the time to hide is exactly 1 s with no luck involved.
  EXPECT_FLOAT_EQ(goal->hiding_time, 1.0f);
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_hit_reactions)) << "no reactions while throwing";
  // Two seconds cover both the 0.5 s throw and the 1 s of hiding, so the goal must have left the
  // hiding state by now.
  run(60, frame);
  EXPECT_EQ(recorded().size(), 1u) << "one hook per throw";
  EXPECT_NE(goal->get_state(), boss_goal::HIDING_MOVE) << "the hiding time is over";
  EXPECT_FLOAT_EQ(goal->boldness, 0.85f) << "its nerve back";
  EXPECT_FLOAT_EQ(goal->hiding_time, 4.5f);
}

TEST_F(bossthug_combat_goal, ending_a_hide_before_any_flash_bang_keeps_the_tuned_boldness_and_hiding_time)
{
  goal->set_num(pstring("BOLDNESS"), 0.6f);
  goal->set_num(pstring("HIDING_TIME"), 3.0f);
  hero_at({0.0f, 0.0f, 5.0f});
  run(1, frame);
  // Entering the state by hand skips the throw, the step that lowers boldness and sets the hiding
  // time. The end of the hide then has nothing to put back and must leave the tuned 0.6 and 3
  // alone, not overwrite them with defaults.
  goal->state = boss_goal::HIDING_MOVE;
  goal->hide_timer = 0.0f;
  run(1, frame);
  EXPECT_NE(goal->get_state(), boss_goal::HIDING_MOVE);
  EXPECT_FLOAT_EQ(goal->boldness, 0.6f);
  EXPECT_FLOAT_EQ(goal->hiding_time, 3.0f);
}

TEST_F(bossthug_combat_goal, an_approaching_grenade_may_be_dodged_while_it_listens)
{
  hero_at({0.0f, 0.0f, 4.0f});
  run(1, frame);
  auto* frag = new thrown_item(entity_id("FRAG"), 0u);
  boss->add_item(frag);
  struct grenade_case
  {
    vector3d from;
    vector3d dir;
    bool listening;
    int draws_used;
    const char* what;
  };
  const grenade_case cases[] = {
      {{0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, true, 1, "coming at it: a dodge is drawn"},
      {{0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, true, 0, "flying away: ignored"},
      {{0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -1.0f}, false, 0, "not listening: ignored"},
  };
  for (const grenade_case& c : cases)
  {
    // Grenades of the previous row must go first, because entry 0 of the shared list is taken as
    // the new one.
    thrown_item::clear_all();
    frag->spawn_grenade(c.dir, 5.0f, true, c.from);
    ASSERT_EQ(thrown_item::all_grenades.size(), 1u) << c.what;
    grenade* g = thrown_item::all_grenades[0];
    // Position and velocity are set outright after the spawn, so the approach is exactly the one
    // in the table.
    place(g, c.from);
    g->physical_ifc()->set_velocity(c.dir * 5.0f);
    goal->evade_request = false;
    goal->listening = c.listening;
    // Two draws are queued although at most one should be used, so one too many would also be
    // noticed. A value of 0 turns a dodge that is considered into a dodge that is made.
    enemy_random::queue({0, 0});
    goal->check_grenade_evasion(frame);
    // What is missing from the queue is what the check used: 1 for the approaching grenade, 0 when
    // it is ignored.
    EXPECT_EQ(2 - enemy_random::queued(), c.draws_used) << c.what;
    EXPECT_EQ(goal->evade_request, c.draws_used == 1) << c.what;
    enemy_random::clear_queue();
  }
  thrown_item::clear_all();
}
