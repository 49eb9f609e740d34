/*
 * Drives the hero goal with button presses, one brain frame at a time, and checks which web attack
 * starts, what it costs in fluid and what it then does. The attacks live in static pools, so a
 * test learns what started from the pools' used counts rather than from the goal. Their effects
 * are read from three places: the goal's own fields, the characters' hit points and the level
 * scripts the hall records. Nothing runs between frames, so a test steps past a cooldown, a
 * countdown or an animation itself; 60 frames make one second. Loops that try several cases in one
 * hall put the goal back to its starting state after each case.
 */
#include "web_attack_fixture.h"

#include "core/developer_options.h"
#include "entity/physical_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
namespace button = tarnok_button;
using dome = tarnok_webdome_ai_action;

// The web attacks as the hero goal chooses them.
class web_attacks : public web_attack_hall
{
protected:
  // Holds the web modifier and presses the button in one frame, as the new layout asks.
  void modified(int b)
  {
    // The modifier goes down before the frame because the vote inside frame() reads both buttons
    // together. frame() lets go of the button itself, but the modifier has to be let go here, or
    // it would still be held in the next frame.
    hold(button::web_modifier);
    frame({b});
    let_go(button::web_modifier);
  }
  // Plays the running actions out, the dome counting down to its burst.
  void play_out(int max_frames = 600)
  {
    // The limit of 600 frames is ten seconds, longer than the five-second advanced dome. An action
    // that never ends stops the loop without failing the test, so a test that cares checks the
    // used count afterwards.
    for (int i = 0; i < max_frames && goal->has_actions(); ++i)
      frame();
  }
  // Null while no dome stands, so a test makes sure that one was started before it reads through
  // the pointer.
  dome* running_dome() const { return goal->web_action; }
  // The hit points a burst of the damage and range leaves the character, measured from where
  // the hero stands.
  int after_burst(const entity* e, float damage, float range) const
  {
    // d is the distance as a share of the range, and the damage is cut to a whole number as it is
    // taken off. For 90 damage, range 6 and a character 3 away, d is 0.5, the damage 90 * 0.75 =
    // 67.5 becomes 67, and 933 points are left. The 1000 is foe()'s default, so the character must
    // be at full strength before the burst. Beyond the range the formula would add points, so it
    // holds inside the range alone.
    const float d = (e->get_abs_position() - body->get_abs_position()).length() / range;
    return 1000 - static_cast<int>(damage * (1.0f - d * d));
  }
};

// What a case expects and what started_attack() finds. The none value means that these three pools
// are empty; another kind of action may still be running.
enum class attack
{
  none,
  dome,
  spikes,
  yank
};

// Reports the first pool in use, in the order dome, spikes, yank, so a second attack running
// beside the first stays hidden. The counts are kept per class and not per goal, which is why a
// loop has to dump the actions of one case before it tries the next.
attack started_attack()
{
  if (dome::used_count())
    return attack::dome;
  if (tarnok_webspikes_ai_action::used_count())
    return attack::spikes;
  if (tarnok_webyank_ai_action::used_count())
    return attack::yank;
  return attack::none;
}

// Lets the checks compare text, so that a failure prints the attack's name instead of a bare
// number.
const char* name_of(attack a)
{
  switch (a)
  {
  case attack::dome: return "dome";
  case attack::spikes: return "spikes";
  case attack::yank: return "yank";
  default: return "none";
  }
}
} // namespace

// --- The choice -------------------------------------------------------------------------------

TEST_F(web_attacks, each_attack_starts_only_with_its_unlock_its_switch_its_fluid_and_its_mode)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  // One row: the button pressed with the modifier, what is changed beforehand from the hall's
  // starting state, and the attack that should result. Each change is undone after its row, so the
  // rows don't build on each other.
  struct choice_case
  {
    const char* what;
    int button;
    std::function<void()> change;
    attack expected;
  };
  // Both mode fields get the same value, so the hero is settled in the mode and not in the middle
  // of changing into it.
  const auto crouch = [this] { hero->mode = hero->prev_mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING; };
  const auto swing = [this] { hero->mode = hero->prev_mode = loco::LOCO_MODE_SWINGING; };
  // The fluid rows mark the edge: 25 is enough for a dome that costs 25, while 24.99 is not. The
  // mode rows show that crouching rules out the dome and the spikes but not the yank, which
  // swinging does rule out.
  const choice_case cases[] = {
      {"dome", button::kick, [] {}, attack::dome},
      {"dome locked", button::kick, [] { hero_settings::values["ENABLE_WEB_DOME"] = 0.0f; }, attack::none},
      {"dome unlocked by the cheat row", button::kick,
       [] {
         // The setting stays at 0, so the cheat row by itself has to open the dome.
         hero_settings::values["ENABLE_WEB_DOME"] = 0.0f;
         hero_settings::cheats[17] = true;
       },
       attack::dome},
      {"dome switched off", button::kick, [this] { goal->web_dome_enabled = false; }, attack::none},
      {"dome with exactly its fluid", button::kick, [this] { goal->webbing = 25.0f; }, attack::dome},
      {"dome just short of its fluid", button::kick, [this] { goal->webbing = 24.99f; }, attack::none},
      {"dome with the cost doubled", button::kick,
       [this] {
         // 40 would pay the plain 25, but not 25 * 2 = 50, so the modifier must be applied before
         // the tank is compared with the cost.
         goal->webbing = 40.0f;
         goal->web_cost_mod = 2.0f;
       },
       attack::none},
      {"dome while crouched", button::kick, crouch, attack::none},
      {"dome in its grace time", button::kick, [this] { goal->dome_grace_time = 0.5f; }, attack::none},
      {"spikes", button::punch, [] {}, attack::spikes},
      {"spikes locked", button::punch, [] { hero_settings::values["ENABLE_WEB_GLOVES"] = 0.0f; }, attack::none},
      {"spikes switched off", button::punch, [this] { goal->web_spikes_enabled = false; }, attack::none},
      {"spikes short of fluid", button::punch, [this] { goal->webbing = 9.0f; }, attack::none},
      {"spikes while crouched", button::punch, crouch, attack::none},
      {"yank", button::jump, [] {}, attack::yank},
      {"yank locked", button::jump, [] { hero_settings::values["ENABLE_WEB_YANK"] = 0.0f; }, attack::none},
      {"yank switched off", button::jump, [this] { goal->web_yank_enabled = false; }, attack::none},
      {"yank short of fluid", button::jump, [this] { goal->webbing = 4.0f; }, attack::none},
      {"yank while crouched", button::jump, crouch, attack::yank},
      {"yank while swinging", button::jump, swing, attack::none},
      {"yank with the unlimited-web cheat", button::jump,
       [this] {
         // Any cost times 0 is 0, and an empty tank still covers that.
         goal->webbing = 0.0f;
         goal->web_cost_mod = 0.0f;
       },
       attack::yank},
  };
  for (const choice_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    c.change();
    modified(c.button);
    EXPECT_STREQ(name_of(started_attack()), name_of(c.expected));
    // The modifier counts as used just when an attack came of it; a refused press leaves the flag
    // down.
    EXPECT_EQ(goal->web_modifier_used, c.expected != attack::none);
    goal->dump_actions();
    // The dome it may point at has just been dumped, so the pointer must not survive into the next
    // row.
    goal->web_action = nullptr;
    for (const char* key : {"ENABLE_WEB_DOME", "ENABLE_WEB_GLOVES", "ENABLE_WEB_YANK"})
      hero_settings::values[key] = 1.0f;
    hero_settings::cheats.clear();
    goal->web_dome_enabled = goal->web_spikes_enabled = goal->web_yank_enabled = true;
    goal->webbing = 100.0f;
    goal->web_cost_mod = 1.0f;
    goal->dome_grace_time = 0.0f;
    // Spikes that started leave their state on, and the next punch would then ask for the advanced
    // spikes at 15 fluid instead of the plain ones at 10.
    goal->web_spikes_left = 0;
    goal->web_spikes_state[0] = goal->web_spikes_state[1] = false;
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    goal->web_modifier_used = false;
  }
}

TEST_F(web_attacks, one_call_starts_one_attack_the_dome_first)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  // A count other than 0, so that the dome's clearing of it can be seen.
  goal->web_spikes_left = 3;
  hold(button::web_modifier);
  frame({button::kick, button::punch, button::jump});
  EXPECT_EQ(running_domes(), 1u);
  EXPECT_EQ(running_spikes() + running_yanks(), 0u);
  EXPECT_EQ(goal->web_spikes_left, 0) << "a dome ends the spiked punches";
  // Still the full second after the frame, so the countdown does not touch it in the frame that
  // starts the attack.
  EXPECT_FLOAT_EQ(goal->web_attack_cooldown, 1.0f);
  EXPECT_FALSE(goal->web_dome_requested || goal->web_spikes_requested || goal->yank_web_requested ||
               goal->impact_web_requested)
      << "the requests live for one call";
}

TEST_F(web_attacks, classic_controls_ignore_the_new_layouts_triggers)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  classic(true);
  modified(button::kick);
  modified(button::punch);
  modified(button::jump);
  // One look after all three presses is enough: the create and fire animations last 0.25 seconds,
  // or 15 frames, so an attack started by the first press would still be running.
  EXPECT_STREQ(name_of(started_attack()), "none");
}

// The jump button is the yank's while the modifier is held: the locomotion must not also
// jump. With the classic controls the modifier's trigger is the zip's, and jumps stay.
TEST_F(web_attacks, the_held_modifier_takes_the_jump_button_from_the_locomotion_with_the_new_controls_only)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  for (const bool layout : {false, true})
  {
    SCOPED_TRACE(layout ? "classic" : "new");
    classic(layout);
    // classic() makes the goal remap its buttons; the locomotion has a mapping of its own that
    // must follow the same layout.
    hero->remap_controls();
    hold(button::web_modifier);
    hold(button::jump);
    // Spelled out instead of calling frame(), whose next() would come before update_controller()
    // has read the same jump press. The goal goes first because it sets web_aim, which the
    // locomotion looks at when it decides who owns the button.
    goal->calculate_priority(dt);
    goal->frame_advance(dt);
    EXPECT_TRUE(hero->web_aim);
    hero->update_controller(dt);
    EXPECT_EQ(hero->button_a.pressed, layout);
    EXPECT_EQ(running_yanks(), layout ? 0u : 1u);
    let_go(button::jump);
    let_go(button::web_modifier);
    goal->dump_actions();
    frame();
    EXPECT_FALSE(hero->web_aim) << "the modifier let go";
  }
  // The loop ended on the classic layout, so this last check runs with it.
  hold(button::web_modifier);
  hold(button::web);
  frame();
  EXPECT_FALSE(hero->web_aim) << "with the web button down the modifier aims no attack";
}

TEST_F(web_attacks, a_web_press_with_the_stick_pushed_starts_the_attack_it_asks_for_whatever_the_controls)
{
  foe("AHEAD", {20.0f, 1.0f, 6.0f});
  struct push_case
  {
    float side, up_down;
    attack expected;
  };
  // Right asks for the dome, left for the spikes and up for the yank. Down starts none of the
  // three.
  const push_case pushes[] = {
      {1.0f, 0.0f, attack::dome},
      {-1.0f, 0.0f, attack::spikes},
      {0.0f, 1.0f, attack::yank},
      {0.0f, -1.0f, attack::none},
  };
  for (const bool layout : {true, false})
    for (const push_case& p : pushes)
    {
      SCOPED_TRACE(std::string(name_of(p.expected)) + (layout ? " classic" : " new"));
      classic(layout);
      // Both axes are written in every case, so no push is left over from the one before.
      hero->stick_x_axis.state = p.side;
      hero->stick_y_axis.state = p.up_down;
      frame({button::web});
      EXPECT_STREQ(name_of(started_attack()), name_of(p.expected));
      EXPECT_FALSE(goal->impact_web_requested) << "the impact web's request is consumed, though with no item it fires nothing";
      goal->dump_actions();
      goal->web_action = nullptr;
      goal->webbing = 100.0f;
      goal->web_spikes_left = 0;
      goal->web_spikes_state[0] = false;
    }
}

TEST_F(web_attacks, a_yank_at_a_character_of_the_heros_own_team_does_nothing_and_spends_nothing)
{
  // The hero and the friend get the same team value, while the hero's enemy mask is widened below
  // to take in his own team. By the mask alone the friend would count as an enemy, so it is the
  // shared team that has to stop the yank.
  brain->team = hero_team | 0x05;
  foe("FRIEND", {20.0f, 1.0f, 6.0f}, 1000, hero_team | 0x05)->ai_ifc()->enemy_mask = all_evil;
  brain->enemy_mask = all_evil | hero_team;
  modified(button::jump);
  EXPECT_EQ(running_yanks(), 0u);
  EXPECT_FLOAT_EQ(goal->webbing, 100.0f);
}

// --- The impact web's charge ------------------------------------------------------------------

TEST_F(web_attacks, the_charge_drains_while_both_buttons_are_held_but_spares_the_shots_fluid)
{
  hold(button::web_modifier);
  hold(button::web);
  // 60 frames of 1/60 second drain about one unit. The tolerance of 0.05 leaves room for a frame
  // more or less, which is worth about 0.017.
  frames(60);
  EXPECT_NEAR(goal->webbing, 99.0f, 0.05f) << "one unit a second";
  // Five seconds would take five units and leave 7, so the drain has to stop at 10 on the way.
  goal->webbing = 12.0f;
  frames(300);
  EXPECT_FLOAT_EQ(goal->webbing, 10.0f) << "never below the plain shot's cost";
  goal->webbing = 40.0f;
  goal->web_cost_mod = 0.0f;
  frames(60);
  EXPECT_FLOAT_EQ(goal->webbing, 40.0f) << "the unlimited-web cheat drains nothing";
  goal->web_cost_mod = 1.0f;
  let_go(button::web);
  frame();
  EXPECT_FALSE(goal->has_actions()) << "a hero without an impact-web item fires nothing";
  EXPECT_FLOAT_EQ(goal->webbing, 40.0f);
  let_go(button::web_modifier);
}

TEST_F(web_attacks, a_released_charge_ends_the_choice_before_the_spikes)
{
  hold(button::web_modifier);
  hold(button::web);
  frame();
  let_go(button::web);
  // The modifier is still down, so this punch would start the spikes if the released charge did
  // not end the choice first. The release and the punch must fall in the same frame for the two to
  // compete.
  frame({button::punch});
  EXPECT_EQ(running_spikes(), 0u) << "an impact web that would fire takes the call";
  let_go(button::web_modifier);
}

// --- The dome ---------------------------------------------------------------------------------

TEST_F(web_attacks, the_dome_freezes_the_hero_and_its_burst_falls_off_with_the_square_of_the_distance)
{
  // With range 6 the characters stand at 0, 3, 6 and 7 from the hero. The friend at 2 and both
  // props are well inside the range, so what spares the friend and the piece cannot be the
  // distance.
  collision_body* centre = foe("CENTRE", {20.0f, 1.0f, 0.0f});
  collision_body* half = foe("HALF", {23.0f, 1.0f, 0.0f});
  collision_body* edge = foe("EDGE", {20.0f, 1.0f, -6.0f});
  collision_body* outside = foe("OUTSIDE", {13.0f, 1.0f, 0.0f});
  collision_body* friendly = foe("FRIEND", {20.0f, 1.0f, 2.0f}, 1000, good_1);
  entity* crate = add_prop("CRATE", {18.0f, 1.0f, 0.0f}, {0.2f, 0.2f, 0.2f});
  give_damage(crate, 100);
  // The flag is what sets the crate apart from the other prop, which has the same hit points and
  // is even nearer. At distance 2 the burst takes 80 of the crate's 100 points.
  crate->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
  entity* wall_piece = add_prop("PIECE", {21.0f, 1.0f, 1.0f}, {0.2f, 0.2f, 0.2f});
  give_damage(wall_piece, 100);

  modified(button::kick);
  ASSERT_EQ(running_domes(), 1u);
  EXPECT_FLOAT_EQ(goal->webbing, 75.0f);
  ASSERT_EQ(started("tarnok_web_dome_init").size(), 1u);
  EXPECT_EQ(started("tarnok_web_dome_init")[0].args[1].entity, script_handles::of(goal->get_dome_effect()));
  EXPECT_EQ(goal->get_dome_effect()->link_ifc()->get_parent(), body) << "the shell sits on the hero";
  EXPECT_TRUE(body->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_FALSE(body->are_terrain_collisions_active());
  frames(60);
  EXPECT_EQ(points(centre), 1000) << "nothing is hurt before the burst";
  play_out();
  EXPECT_EQ(running_domes(), 0u);
  // His place is checked before the damage, because after_burst() measures from where he stands
  // now.
  EXPECT_NEAR(body->get_abs_position().x, 20.0f, 1e-3f) << "held in place";
  EXPECT_NEAR(body->get_abs_position().z, 0.0f, 1e-3f);
  EXPECT_EQ(points(centre), after_burst(centre, 90.0f, 6.0f)) << "full damage at the centre";
  EXPECT_EQ(points(half), after_burst(half, 90.0f, 6.0f)) << "three quarters at half the range";
  EXPECT_GT(points(half), points(centre));
  EXPECT_EQ(points(edge), 1000) << "none at the edge";
  EXPECT_EQ(points(outside), 1000);
  EXPECT_EQ(points(friendly), 1000) << "no friend is hurt";
  EXPECT_LT(points(crate), 100) << "a special target without a brain is";
  EXPECT_EQ(points(wall_piece), 100) << "an ordinary prop is not";
  const std::vector<started_script> destroyed = started("tarnok_web_dome_destroy");
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_FLOAT_EQ(destroyed[0].args[4].num, 0.0f) << "not advanced";
  EXPECT_EQ(goal->get_dome_effect()->link_ifc()->get_parent(), nullptr);
  EXPECT_FALSE(body->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_TRUE(body->are_terrain_collisions_active());
}

TEST_F(web_attacks, a_second_dome_command_upgrades_the_dome_once_to_the_longer_time)
{
  goal->web_dome_duration = 3.0f;
  goal->adv_web_dome_duration = 5.0f;
  // At distance 6 the plain dome, with its range of 6, would do nothing. The advanced one reaches
  // 9, so (6 / 9) squared leaves 5/9 of 175, which is 97 points. Any damage here therefore comes
  // from the upgrade.
  collision_body* far = foe("FAR", {26.0f, 1.0f, 0.0f});
  modified(button::kick);
  ASSERT_NE(running_dome(), nullptr);
  // Two of the three seconds go by, which takes the dome past its one-second attack cooldown while
  // it still stands and can be upgraded.
  while (running_dome()->duration > 1.0f)
    frame();
  modified(button::kick);
  ASSERT_TRUE(running_dome()->is_advanced());
  // The time is set anew and not added to the second that was left. The tolerance allows for one
  // frame already counted down.
  EXPECT_NEAR(running_dome()->duration, 5.0f, 0.02f) << "five seconds from the upgrade";
  EXPECT_FLOAT_EQ(goal->webbing, 60.0f) << "both costs paid";
  EXPECT_FLOAT_EQ(goal->web_attack_cooldown, 1.0f);
  ASSERT_EQ(started("tarnok_web_dome_adv_init").size(), 1u);
  modified(button::kick);
  EXPECT_EQ(started("tarnok_web_dome_adv_init").size(), 1u) << "once only";
  EXPECT_FLOAT_EQ(goal->webbing, 60.0f);
  play_out();
  EXPECT_EQ(points(far), after_burst(far, 175.0f, 9.0f)) << "the advanced damage and range";
  EXPECT_LT(points(far), 1000);
  EXPECT_FLOAT_EQ(started("tarnok_web_dome_destroy").back().args[4].num, 1.0f);
}

TEST_F(web_attacks, the_upgrade_needs_its_own_unlock)
{
  hero_settings::values["ENABLE_ADV_WEB_DOME"] = 0.0f;
  modified(button::kick);
  // 70 frames outlast the one-second cooldown, so the refusal that follows comes from the missing
  // unlock.
  frames(70);
  modified(button::kick);
  EXPECT_FALSE(running_dome()->is_advanced());
  EXPECT_FLOAT_EQ(goal->webbing, 75.0f);
}

TEST_F(web_attacks, a_press_after_the_cooldown_bursts_the_dome_and_the_next_waits_its_grace_time)
{
  collision_body* near = foe("NEAR", {21.0f, 1.0f, 0.0f});
  modified(button::kick);
  frame({button::punch});
  EXPECT_GT(running_dome()->duration, 3.0f) << "a fresh dome does not burst at once";
  frames(60);
  // The press only sets the remaining time to 0; the damage comes in the action's next frame,
  // hence the separate frame() before the hit points are read.
  frame({button::punch});
  EXPECT_FLOAT_EQ(running_dome()->duration, 0.0f);
  frame();
  EXPECT_LT(points(near), 1000) << "burst in the next frame of the action";
  EXPECT_FLOAT_EQ(goal->dome_grace_time, 0.75f - dt) << "set while the dome no longer charges";
  play_out();
  // Set by hand because playing the dome out has used up some or all of the grace time by now.
  goal->dome_grace_time = 0.5f;
  modified(button::kick);
  EXPECT_EQ(running_domes(), 0u);
}

TEST_F(web_attacks, the_burst_waits_for_the_advanced_init_script)
{
  collision_body* near = foe("NEAR", {21.0f, 1.0f, 0.0f});
  modified(button::kick);
  frames(61);
  modified(button::kick);
  const uint32_t thread = started("tarnok_web_dome_adv_init").at(0).id;
  // With the upgrade script's id in the set, the hall's hook reports its thread as still running,
  // until the set is cleared.
  running_threads().insert(thread);
  // The upgrade started a new one-second cooldown, which has to pass before a press can ask for
  // the burst.
  frames(61);
  frame({button::punch});
  frames(5);
  EXPECT_EQ(points(near), 1000) << "held while the script still runs";
  running_threads().clear();
  frame();
  EXPECT_LT(points(near), 1000);
}

TEST_F(web_attacks, an_interrupted_dome_is_destroyed_without_damage_and_gives_the_hero_back)
{
  collision_body* near = foe("NEAR", {21.0f, 1.0f, 0.0f});
  modified(button::kick);
  frames(30);
  goal->going_out_of_service();
  EXPECT_EQ(running_domes(), 0u);
  EXPECT_EQ(started("tarnok_web_dome_destroy").size(), 1u);
  EXPECT_EQ(points(near), 1000);
  EXPECT_TRUE(body->are_terrain_collisions_active());
  EXPECT_FALSE(body->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_FALSE(body->physical_ifc()->is_flagged(physical_interface::IMMOVABLE));
  EXPECT_EQ(goal->get_dome_effect()->link_ifc()->get_parent(), nullptr);
}

TEST_F(web_attacks, a_dome_without_range_hurts_no_one)
{
  // The falloff squares distance over range. At the hero's own place a range of 0 would give 0 /
  // 0, and a range of -2 would give 0 and so the full damage, as the square hides the sign. Both
  // have to be turned away before the division.
  for (const float range : {0.0f, -2.0f})
  {
    SCOPED_TRACE(range);
    collision_body* inside = foe(range == 0.0f ? "AT_ZERO" : "AT_NEGATIVE", {20.0f, 1.0f, 0.0f});
    goal->web_dome_range = range;
    modified(button::kick);
    play_out();
    EXPECT_EQ(points(inside), 1000);
    EXPECT_EQ(started("tarnok_web_dome_destroy").size(), range == 0.0f ? 1u : 2u) << "it still bursts";
    inside->set_visible(false);
    // The burst set the grace time, and the next kick would be refused while it lasts.
    goal->dome_grace_time = 0.0f;
  }
}

TEST_F(web_attacks, a_dome_without_both_shells_never_bursts_and_lets_the_hero_go_when_its_time_is_up)
{
  collision_body* near = foe("NEAR", {21.0f, 1.0f, 0.0f});
  // Takes away the advanced shell alone: even a plain dome, which never shows it, needs both
  // shells to run its script and burst.
  world->destroy_entity(goal->get_adv_dome_effect());
  modified(button::kick);
  EXPECT_TRUE(started("tarnok_web_dome_init").empty());
  play_out();
  EXPECT_EQ(running_domes(), 0u) << "the standing loop does not hold him for good";
  EXPECT_EQ(points(near), 1000);
  EXPECT_FALSE(body->get_ext_flag(EXFLAG_INVULNERABLE));

  goal->dome_grace_time = 0.0f;
  modified(button::kick);
  ASSERT_EQ(running_domes(), 1u);
  // Two seconds in, the dome still stands, so the remaining shell is lost in mid-action and not
  // before the start.
  frames(120);
  world->destroy_entity(goal->get_dome_effect());
  play_out();
  EXPECT_EQ(running_domes(), 0u) << "nor when a shell leaves the world while it stands";
  EXPECT_EQ(points(near), 1000);
}

// --- The spikes -------------------------------------------------------------------------------

TEST_F(web_attacks, a_second_spikes_command_while_the_first_are_on_grows_the_advanced_spikes)
{
  modified(button::punch);
  ASSERT_EQ(running_spikes(), 1u);
  EXPECT_EQ(slot(9), "HERO_WEB_SPIKES_CREATE");
  EXPECT_FLOAT_EQ(goal->webbing, 90.0f);
  EXPECT_EQ(goal->web_spikes_left, 5);
  std::vector<started_script> init = started("tarnok_web_spike_init");
  ASSERT_EQ(init.size(), 1u);
  ASSERT_EQ(init[0].args.size(), 6u) << "the hero, the four plain gloves and the nuke flag";
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(init[0].args[1 + i].entity, script_handles::of(goal->get_glove(i)));
  // Plays out the create animation. The spikes themselves stay on afterwards, which is what turns
  // the next punch into the advanced command.
  play_out();

  // A running timer turns up as 1 in the script's last argument.
  goal->nuke_web_timer = 5.0f;
  modified(button::punch);
  ASSERT_EQ(running_spikes(), 1u);
  EXPECT_EQ(slot(9), "HERO_ADV_WEB_SPIKES_CREATE");
  EXPECT_FLOAT_EQ(goal->webbing, 75.0f);
  EXPECT_TRUE(goal->web_spikes_state[0]);
  EXPECT_TRUE(goal->web_spikes_state[1]);
  init = started("tarnok_web_spike_adv_init");
  ASSERT_EQ(init.size(), 1u);
  ASSERT_EQ(init[0].args.size(), 10u);
  // The advanced script gets all eight gloves, the four plain ones first and then the four
  // advanced.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(init[0].args[1 + i].entity, script_handles::of(goal->get_glove(i)));
  EXPECT_FLOAT_EQ(init[0].args[9].num, 1.0f);
  play_out();

  modified(button::punch);
  EXPECT_EQ(running_spikes(), 0u) << "nothing more while the advanced spikes are on";
  EXPECT_FLOAT_EQ(goal->webbing, 75.0f);
}

TEST_F(web_attacks, the_advanced_spikes_need_their_unlock_and_fluid)
{
  modified(button::punch);
  play_out();
  hero_settings::values["ENABLE_ADV_WEB_GLOVES"] = 0.0f;
  modified(button::punch);
  EXPECT_EQ(running_spikes(), 0u);
  hero_settings::values["ENABLE_ADV_WEB_GLOVES"] = 1.0f;
  // Between the two costs: 14 would pay for the plain 10 but not for the advanced 15.
  goal->webbing = 14.0f;
  modified(button::punch);
  EXPECT_EQ(running_spikes(), 0u) << "15 is the advanced cost, the plain 10 does not count";
}

TEST_F(web_attacks, spikes_with_a_glove_gone_play_and_cost_but_start_no_script)
{
  // Glove 6 is one of the advanced four, yet losing it silences the plain script too: the scripts
  // need the full set of eight.
  world->destroy_entity(goal->get_glove(6));
  modified(button::punch);
  EXPECT_EQ(slot(9), "HERO_WEB_SPIKES_CREATE");
  EXPECT_FLOAT_EQ(goal->webbing, 90.0f);
  EXPECT_TRUE(started("tarnok_web_spike_init").empty());
}
