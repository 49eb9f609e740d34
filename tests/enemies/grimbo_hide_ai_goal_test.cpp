/*
 * Puts a Grimbo with the hide goal against a hero and checks how the goal swaps between hiding and
 * bursts of attack. The fixture builds both fighters and finds the goal. The tests then set
 * timers, modes and positions directly on it, queue the random draws it will take, and run
 * calculate_priority, frame_advance or use_weapons before reading its fields back. Draws are used
 * up in order, so a queue has to be filled just before the call it is meant for; 0 gives the
 * bottom of a spread and 32767 the top.
 */
#include "enemies/grimbo/grimbo_hide_ai_goal.h"

#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "entity/damage_interface.h"
#include "support/fight_fixture.h"
#include "tools/combo_file_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using H = grimbo_hide_ai_goal;

// Grimbo at the origin facing +z with the hide goal, the hero in front of him as his threat.
class hide_goal : public fight_fixture
{
protected:
  // The goal stays null if the lookup or the cast fails, which is why the tests open with an
  // ASSERT_NE on it. What the read reported is kept for the key test to compare.
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.0f, 0.0f});
    the_hero = hero({0.0f, 0.0f, 4.0f});
    give_damage(the_hero, 1000);
    reports = read_goals(grimbo, "grimbo_hide:\nchunkend");
    goal = dynamic_cast<H*>(brain().get_goal(pstring("GRIMBO_HIDE")));
  }
  ai_interface& brain() const { return *grimbo->ai_ifc(); }
  // The facing is fixed at -z with +y up, so a hero placed at positive z looks back at Grimbo.
  void hero_at(const vector3d& at) { the_hero->set_rel_po(po(vector3d{0.0f, 0.0f, -1.0f}, vector3d{0.0f, 1.0f, 0.0f}, at)); }
  void strike_grimbo(int amount)
  {
    grimbo->damage_ifc()->apply_damage(the_hero, amount, DAMAGE_MELEE, the_hero->get_abs_position(),
                                       vector3d{0.0f, 0.0f, -1.0f}, 0, pstring(), vector3d{0.0f, 0.0f, 0.0f});
  }
  // Returns the first running action that is an A or derives from it, or null when there is none.
  template <class A>
  A* running() const
  {
    for (ai_action* a : goal->get_actions())
      if (auto* found = dynamic_cast<A*>(a))
        return found;
    return nullptr;
  }
  int grimbo_points() const { return grimbo->damage_ifc()->get_hit_points().current; }
  // In service against the hero, mid-burst with no action running.
  void in_a_burst()
  {
    brain().set_current_threat(the_hero);
    goal->going_into_service();
    // Set after entering service, because a burst timer that has run out would make the next
    // frame_advance start a hide.
    goal->attack_timer = 4.0f;
    goal->attack_mode = H::HIDE_NONE;
    goal->point_at_threat();
  }

  entity* grimbo = nullptr;
  entity* the_hero = nullptr;
  H* goal = nullptr;
  std::string reports;
};
} // namespace

// The keys get rising values from 2.0 in table order, so two swapped fields would show. The
// literal checks depend on that order: 8 belongs to the seventh key (2 + 6) and 13 to the twelfth
// (2 + 11), so a key inserted ahead of them shifts both numbers.
TEST_F(hide_goal, its_keys_read_under_their_file_names_and_script_names_differ_for_three)
{
  ASSERT_NE(goal, nullptr) << "made by its keyword";
  EXPECT_EQ(reports, "");
  EXPECT_FLOAT_EQ(goal->grenade_pref, 1.0f);
  EXPECT_FLOAT_EQ(goal->gun_pref + goal->melee_pref + goal->rocket_pref, 0.0f) << "grenades alone";
  std::string block = "grimbo_hide:\n";
  float value = 2.0f;
  for (const H::hide_key& k : H::hide_keys())
  {
    block += std::string(k.keyword) + " " + std::to_string(value) + "\n";
    value += 1.0f;
  }
  EXPECT_EQ(read_goals(grimbo, block + "boldness 0.5\nchunkend"), "");
  EXPECT_FLOAT_EQ(goal->medium_range, 8.0f) << "read under its spelling \"mediun_range\"";
  EXPECT_FLOAT_EQ(goal->attack_time_var, 13.0f) << "read under \"hide_attack_var\"";
  EXPECT_FLOAT_EQ(goal->boldness, 0.5f) << "armed-thug keys pass on";
  value = 2.0f;
  for (const H::hide_key& k : H::hide_keys())
  {
    // No key was given -1, so a get_num that returns true without writing a value fails the
    // comparison.
    float read = -1.0f;
    ASSERT_TRUE(goal->get_num(pstring(k.get_name), read)) << k.get_name;
    EXPECT_FLOAT_EQ(read, value) << k.keyword;
    value += 1.0f;
  }
  struct script_case
  {
    const char* set_name;
    bool reaches;
  } cases[] = {{"TUNABLE_COMBO_CHANCE", true},
               {"COMBO_CHANCE", false},
               {"TUNABLE_COMFORT_THRESHHOLD", true},
               {"COMFORT_THRESHHOLD", false},
               {"TUNABLE_EXPLOSIVE_DODGE_CHANCE", true},
               {"EXPLOSIVE_DODGE_CHANCE", false}};
  for (const script_case& c : cases)
  {
    const float before[] = {goal->combo_chance, goal->comfort_threshhold, goal->explosive_dodge_chance};
    goal->set_num(pstring(c.set_name), 0.25f);
    const float after[] = {goal->combo_chance, goal->comfort_threshhold, goal->explosive_dodge_chance};
    EXPECT_EQ(before[0] != after[0] || before[1] != after[1] || before[2] != after[2], c.reaches) << c.set_name;
  }
  float read = 0.0f;
  EXPECT_FALSE(goal->get_num(pstring("TUNABLE_COMBO_CHANCE"), read) && read == 0.25f) << "reading uses the plain name";

  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "no target";
  // The 0.5 comes back as 1.0, so the setting acts as a flag and does not keep the number.
  EXPECT_TRUE(goal->set_num(pstring("FORCE_IN_SERVICE"), 0.5f));
  EXPECT_TRUE(goal->get_num(pstring("FORCE_IN_SERVICE"), read));
  EXPECT_FLOAT_EQ(read, 1.0f);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f) << "held in service without a target";
}

// Walks one full cycle: the first frame starts a hide and saves the old values, and a frame with
// the hide timer run out puts them back and draws a burst. Both new timers are checked at their
// full drawn length, so the frame that starts one must not also take its own time off it.
TEST_F(hide_goal, a_new_goal_hides_first_and_the_hide_ending_restores_the_boldness_and_draws_a_burst)
{
  ASSERT_NE(goal, nullptr);
  brain().set_current_threat(the_hero);
  goal->going_into_service();
  enemy_random::queue({32767});
  goal->frame_advance(frame);
  EXPECT_EQ(goal->attack_mode, H::HIDE_HIDING) << "the burst timer starts run out";
  EXPECT_FLOAT_EQ(goal->boldness, 0.0f);
  EXPECT_FLOAT_EQ(goal->boldness_timer, 0.0f);
  EXPECT_FLOAT_EQ(goal->hide_timer, 25.0f) << "hide time + its spread at the top draw";
  EXPECT_FLOAT_EQ(goal->hiding_time, 25.0f);
  EXPECT_FLOAT_EQ(goal->saved_boldness, 0.85f);
  EXPECT_FLOAT_EQ(goal->saved_hiding_time, 4.5f);

  // By now boldness is 0 and hiding time 25. Saving again would replace 0.85 and 4.5 with those,
  // and the ending would restore the wrong pair.
  goal->prep_for_hide();
  EXPECT_FLOAT_EQ(goal->saved_boldness, 0.85f) << "a hide begun while hiding keeps the first saved values";
  EXPECT_FLOAT_EQ(goal->saved_hiding_time, 4.5f);

  goal->hide_timer = 0.0f;
  enemy_random::queue({0});
  goal->frame_advance(frame);
  EXPECT_FLOAT_EQ(goal->boldness, 0.85f);
  EXPECT_FLOAT_EQ(goal->hiding_time, 4.5f);
  EXPECT_NE(goal->attack_mode, H::HIDE_HIDING);
  EXPECT_NEAR(goal->attack_timer, 2.0f, 1e-4f) << "a burst of attack time minus its spread at the bottom draw";
}

TEST_F(hide_goal, a_hide_ending_before_any_was_saved_restores_the_armed_thug_values_it_started_with)
{
  ASSERT_NE(goal, nullptr);
  // Boldness 0 is also what a running hide leaves, so prep_for_hide saves nothing here and the
  // ending has to fall back on the starting values.
  EXPECT_EQ(read_goals(grimbo, "grimbo_hide:\nboldness 0\nchunkend"), "");
  brain().set_current_threat(the_hero);
  goal->going_into_service();
  goal->prep_for_hide();
  goal->attack_mode = H::HIDE_HIDING;
  goal->hide_timer = 0.0f;
  goal->attack_timer = 0.0f;
  goal->frame_advance(frame);
  EXPECT_FLOAT_EQ(goal->boldness, 0.85f) << "never an unset value";
  EXPECT_FLOAT_EQ(goal->hiding_time, 4.5f);
}

TEST_F(hide_goal, counted_damage_cuts_a_burst_short_and_is_cleared_when_that_hide_starts)
{
  ASSERT_NE(goal, nullptr);
  in_a_burst();
  goal->calculate_priority(frame);
  const int before = grimbo_points();
  // A strike can be dodged while the goal is listening, and would then cost no points. With it off
  // both hits land, and 50 + 40 gives the 90 checked below.
  goal->listening = false;
  strike_grimbo(50);
  strike_grimbo(40);
  EXPECT_EQ(grimbo_points(), before - 90) << "hits taken while not listening still count";
  EXPECT_FLOAT_EQ(goal->damage_taken, 90.0f);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f);
  strike_grimbo(10);
  EXPECT_FLOAT_EQ(goal->damage_taken, 90.0f) << "not counted while the hide is due";

  // A hide already under way only changes the mode; the count waits for it to end.
  goal->hide_timer = 3.0f;
  goal->frame_advance(frame);
  EXPECT_EQ(goal->attack_mode, H::HIDE_HIDING);
  EXPECT_FLOAT_EQ(goal->damage_taken, 90.0f);
  // Ending the running hide lets the one still due begin in the same frame. Boldness at 0 with a
  // fresh hide timer tells this from a plain ending, which would have restored 0.85.
  goal->hide_timer = 0.0f;
  goal->frame_advance(frame);
  EXPECT_FLOAT_EQ(goal->damage_taken, 0.0f);
  EXPECT_FLOAT_EQ(goal->boldness, 0.0f) << "a second hide right after the first";
  EXPECT_GT(goal->hide_timer, 0.0f);
}

TEST_F(hide_goal, a_hide_keeps_every_weapon_unready_and_ends_early_at_cover_with_the_target_seen)
{
  ASSERT_NE(goal, nullptr);
  in_a_burst();
  goal->prep_for_hide();
  goal->attack_mode = H::HIDE_HIDING;
  brain().set_reached_dest(false);
  // Three top draws, one for each of the three timers checked below.
  enemy_random::queue({32767, 32767, 32767});
  goal->use_weapons(frame, 0.0f, 4.0f);
  // The qualified name reaches the base class's timer, which is separate from the burst timer that
  // in_a_burst sets to 4.
  EXPECT_FLOAT_EQ(goal->slugger2_ai_goal::attack_timer, 3.0f) << "melee-thug reload time + its spread";
  EXPECT_FLOAT_EQ(goal->arm_reload_timer[H::RIGHT], 3.0f);
  EXPECT_FLOAT_EQ(goal->arm_reload_timer[H::LEFT], 3.0f);
  EXPECT_GT(goal->hide_timer, 0.0f) << "not yet at cover";

  // The second call differs in having reached its destination, in hiding combat mode and pointed
  // at the hero; it ends the hide although time was left on its timer.
  brain().set_reached_dest(true);
  goal->combat_mode = H::HIDING;
  goal->point_at_threat();
  goal->use_weapons(frame, 0.0f, 4.0f);
  EXPECT_FLOAT_EQ(goal->hide_timer, 0.0f);
  EXPECT_EQ(goal->combat_mode, H::FIGHTING);
  EXPECT_FLOAT_EQ(goal->boldness, 0.85f);
  EXPECT_GT(goal->attack_timer, 0.0f);
  EXPECT_GT(goal->arm_reload_timer[H::RIGHT], 0.0f) << "still unready after the early end";
}

// At 1.5 the draw decides: 0 starts the combo and 32767 the single punch. At 6.0 the same draw of
// 0 leads to ranged mode with neither.
TEST_F(hide_goal, within_short_range_a_punch_or_the_punch_kick_combo_by_the_draw)
{
  ASSERT_NE(goal, nullptr);
  disc.write("grimbo_moves.txt",
             write_combo_file("anims\\", {{"PUNCH", "punch", "DAMAGE 10 R_HAND"}, {"KICK", "kick", "DAMAGE 10 R_FOOT"}},
                              {{"KICK", "KICK", "BUTTON KICK"}, {"PUNCH", "PUNCH", "BUTTON PUNCH"}}));
  animate(disc, grimbo, {{"IDLE", 1.0f}, {"COMBAT_IDLE", 1.0f}, {"PUNCH", 0.3f}, {"KICK", 0.3f}});
  brain().create_combo_data()->read_data(stringx("grimbo_moves.txt"), false);
  struct close_case
  {
    float distance;
    int draw;
    int mode;
    bool combo;
    bool punch;
  } cases[] = {{1.5f, 0, H::HIDE_CLOSE_RANGE, true, false},
               {1.5f, 32767, H::HIDE_CLOSE_RANGE, false, true},
               {6.0f, 0, H::HIDE_RANGED, false, false}};
  for (const close_case& c : cases)
  {
    // The cases share one goal, so actions and the melee flag left by the last case would
    // otherwise decide the next one's checks.
    goal->dump_actions();
    H::melee_attack() = false;
    hero_at({0.0f, 0.0f, c.distance});
    in_a_burst();
    // Cleared after in_a_burst so that the case's own draw is the first one frame_advance takes.
    enemy_random::clear_queue();
    enemy_random::queue({c.draw});
    goal->frame_advance(frame);
    EXPECT_EQ(goal->attack_mode, c.mode) << c.distance;
    EXPECT_EQ(running<combo_move_ai_action>() != nullptr, c.combo) << c.draw;
    EXPECT_EQ(goal->live_combo() != nullptr, c.combo);
    auto* punch = running<attack_ai_action>();
    EXPECT_EQ(punch != nullptr, c.punch) << c.draw;
    if (punch)
    {
      EXPECT_EQ(punch->anim_name, stringx("PUNCH"));
      EXPECT_EQ(punch->anim_slot, 7);
    }
    EXPECT_EQ(H::melee_attack(), c.combo || c.punch);
    if (c.combo || c.punch)
      EXPECT_EQ(brain().get_attack_target(), the_hero) << c.draw;
  }
}

TEST_F(hide_goal, a_dodge_cancels_the_hit_and_rolls_even_while_a_blow_runs)
{
  ASSERT_NE(goal, nullptr);
  hero_at({0.0f, 0.0f, 1.5f});
  in_a_burst();
  // At this distance the top draw picks the single punch, giving the dodge a blow to interrupt.
  enemy_random::queue({32767});
  goal->grimbo_hide_close_range();
  ASSERT_NE(running<attack_ai_action>(), nullptr);
  const int before = grimbo_points();
  goal->listening = true;
  // With both draws at 0 the strike is dodged: no points are lost, nothing is added to the damage
  // count, and listening is switched off.
  enemy_random::queue({0, 0});
  strike_grimbo(10);
  EXPECT_EQ(grimbo_points(), before) << "dodged";
  // Searched by animation name, since running() would stop at the first animation action,
  // whichever it was. The roll's slot 9 differs from the punch's 7.
  const anim_ai_action* roll = nullptr;
  for (ai_action* a : goal->get_actions())
    if (auto* anim = dynamic_cast<anim_ai_action*>(a); anim && anim->anim_name == stringx("ROLL_R"))
      roll = anim;
  ASSERT_NE(roll, nullptr) << "added beside the punch";
  EXPECT_EQ(roll->anim_slot, 9);
  EXPECT_FALSE(goal->listening);
  EXPECT_FLOAT_EQ(goal->damage_taken, 0.0f);
}
