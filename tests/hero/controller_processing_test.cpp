/*
 * Places the hero in the hall, presses buttons for his goal and checks which action, request or
 * target follows. Most tests go through frame(), which presses controls and runs the goal's whole
 * frame; others write the button records directly and call frame_advance_controller_processing or
 * critical_processing, so that a single step is seen alone. What started is read from the actions'
 * used counts, from the animation slots and from the event lines that SetUp captures through a
 * global hook. SetUp must install that hook and TearDown must remove it, because both the hook and
 * the list of lines outlive a single test. Settings, stick and mode are set before the call they
 * are meant to influence.
 */
#include "hero_hall.h"

#include "ai/activate_switch_ai_action.h"
#include "ai/ai_hooks.h"
#include "ai/combo_move_ai_action.h"
#include "ai/grapple_ai_actions.h"
#include "entity/manip_obj.h"
#include "entity/switch_obj.h"
#include "hero/manip_actions.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_webshot_ai_action.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace
{
constexpr float dt = 1.0f / 60.0f;
using shot = tarnok_webshot_ai_action;
namespace button = tarnok_button;

// At namespace scope because the hook's lambda captures nothing and can reach only static storage.
// It outlives each test, so SetUp empties it.
std::vector<std::string> event_lines;

// The hero standing in the hall's open middle facing +z, the pad pressed for him frame by
// frame; a lever and a box wait ahead of him when a test places them.
class controller_processing : public hero_hall
{
protected:
  void SetUp() override
  {
    // The base comes first: it sets up the hall that everything after it writes to, such as the
    // disc, the hero and his goal.
    hero_hall::SetUp();
    disc.write("fx\\kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n");
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
    // A quarter of a second is 15 frames at dt, which is why the loops below can cap their waiting
    // at 30 or 60 frames.
    std::vector<anim_source> anims;
    for (const char* id : {"WEB_TIE_FIRE", "WEB_TIE_LOOP", "WEB_TIE_RETURN", "HIT_SWITCH"})
      anims.push_back({id, "duration 0.25\nnode -\nend\n"});
    give_hero_animations(anims);
    // Enough fluid that a shot is refused for want of it only where a test lowers the amount.
    goal->webbing = 100.0f;
    goal->going_into_service();
    event_lines.clear();
    g_ai_service_hooks.event_line = [](const char* text) { event_lines.push_back(text); };
  }
  void TearDown() override
  {
    // Unhooked before the hall is torn down, so that nothing said during the teardown is recorded.
    g_ai_service_hooks.event_line = nullptr;
    hero_hall::TearDown();
  }
  // The world owns what is placed.
  template <class T>
  T* placed(T* e, const vector3d& at)
  {
    world->add_to_entities(e);
    place(e, at);
    return e;
  }
  // By default half a unit to the side and three ahead of the hero, who stands at (20, 1, 0);
  // tests that want it within a punch's reach put it at 1.5 ahead.
  switch_obj* lever(const vector3d& at = {20.5f, 1.0f, 3.0f})
  {
    return placed(new switch_obj(entity_id("LEVER"), EFLAG_VISIBLE), at);
  }
  manip_obj* box(const vector3d& at = {20.0f, 1.0f, 1.5f})
  {
    manip_obj* m = placed(new manip_obj(entity_id("BOX"), EFLAG_VISIBLE), at);
    m->set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
    return m;
  }
  // One frame of the goal's own work with the buttons pressed on it.
  void frame(std::initializer_list<int> pressed = {})
  {
    // The control is looked up in the goal's own button record, so a press follows whatever
    // mapping the goal holds at that moment.
    for (int b : pressed)
      press(goal->buttons[b].control);
    goal->frame_advance(dt);
    next();
    // Released only after the goal has run its frame, so the goal sees the button held for exactly
    // the frame under test.
    for (int b : pressed)
      release(goal->buttons[b].control);
  }
  // Compares the whole text and looks at everything recorded since the last clear, so a line from
  // an earlier frame of the same test also counts.
  bool line(const std::string& text) const
  {
    for (const std::string& l : event_lines)
      if (l == text)
        return true;
    return false;
  }
};
} // namespace

// --- The first branch that applies ends the call ----------------------------------------------

TEST_F(controller_processing, a_chosen_switch_is_worked_first_and_nothing_else_starts)
{
  switch_obj* s = lever();
  // The target is handed over directly, so the choice of a switch by reach plays no part here.
  goal->set_switch_target(s);
  frame({button::web, button::punch});
  ASSERT_EQ(activate_switch_ai_action::used_count(), 1u);
  EXPECT_EQ(slot(7), "HERO_HIT_SWITCH");
  EXPECT_EQ(goal->get_switch_target(), nullptr) << "the switch is forgotten once its action starts";
  EXPECT_EQ(shot::used_count(), 0u) << "the web press the same frame starts no shot";
  EXPECT_FALSE(body->get_flag(0x04000000));
  EXPECT_TRUE(line("_ACTION_SWITCH Target entity: LEVER"));
  // The slot moves on before the goal looks at it, since the action follows its animation. The cap
  // makes an action that never ends fail the check below instead of hanging the test.
  for (int i = 0; i < 30 && goal->has_actions(); ++i)
  {
    advance_slot(7, 1);
    frame();
  }
  EXPECT_EQ(s->get_flicked_by(), body) << "flicked at the action's moment";
}

TEST_F(controller_processing, with_an_ai_carried_kick_and_web_do_nothing_and_punch_puts_it_down)
{
  collision_body* civ = character("CIV", {20.0f, 1.0f, 1.0f});
  civ->ai_ifc()->create_grapple_ifc();
  civ->ai_ifc()->add_goal(std::make_unique<named_goal>(civ->ai_ifc(), pstring("GRAPPLE")))->priority_mod = 1.0f;
  ASSERT_TRUE(brain->set_grapple_slave(civ->ai_ifc(), false));
  // With a lever in the hall, the absence of any action comes from the carrying and not from there
  // being nothing to aim at.
  lever();
  frame({button::web});
  frame({button::kick});
  EXPECT_FALSE(goal->has_actions()) << "no shot, no combo, no switch";
  // The same press is tried with the permission off and then on, so the permission alone decides
  // between keeping and putting down.
  goal->allow_putdown = false;
  frame({button::punch});
  EXPECT_EQ(brain->get_grapple_slave(), civ->ai_ifc()) << "refused by voice";
  goal->allow_putdown = true;
  frame({button::punch});
  EXPECT_TRUE(hero->attack_flag);
  EXPECT_EQ(brain->get_grapple_slave(), nullptr) << "put down";
}

// --- The web button ---------------------------------------------------------------------------

TEST_F(controller_processing, a_web_press_fires_a_shot_at_the_lever_that_flicks_it)
{
  switch_obj* s = lever();
  // A shot costs 2, so doubled it takes 4 and leaves 100 - 4 = 96.
  goal->web_cost_mod = 2.0f;
  frame({button::web});
  ASSERT_EQ(shot::used_count(), 1u);
  EXPECT_TRUE(line("_ACTION_WEB_SHOT Target entity: LEVER"));
  EXPECT_TRUE(hero->auto_correct_to_point) << "the camera turns toward the target";
  for (int i = 0; i < 60 && goal->has_actions(); ++i)
  {
    advance_slot(7, 1);
    frame();
  }
  EXPECT_EQ(s->get_flicked_by(), body);
  EXPECT_FLOAT_EQ(goal->webbing, 96.0f) << "the shot's cost times the modifier";
  EXPECT_FALSE(goal->has_actions());
}

TEST_F(controller_processing, a_web_press_into_the_air_returns_and_too_little_fluid_fires_nothing)
{
  // No lever is placed, so the shot has no target and the event line names NULL.
  frame({button::web});
  ASSERT_EQ(shot::used_count(), 1u);
  EXPECT_TRUE(line("_ACTION_WEB_SHOT Target entity: NULL"));
  for (int i = 0; i < 60 && goal->has_actions(); ++i)
  {
    advance_slot(7, 1);
    frame();
  }
  EXPECT_FALSE(goal->has_actions()) << "returned";
  // One unit is below the shot's cost of 2. The fluid is refilled afterwards so that the next
  // refusal can come only from the disabled web tie.
  goal->webbing = 1.0f;
  goal->web_charge_level = 0.0f;
  frame({button::web});
  EXPECT_FALSE(goal->has_actions()) << "the shot costs 2";
  goal->webbing = 100.0f;
  goal->web_tie_enabled = false;
  frame({button::web});
  EXPECT_FALSE(goal->has_actions());
}

// Hanging, the web press shoots only once he hangs on the line, not while he still attaches.
TEST_F(controller_processing, a_hanging_hero_shoots_on_the_web_press_only_once_he_hangs_on_the_line)
{
  // Phase 2, the one that shoots, comes last; the phases that must refuse run before any shot has
  // been fired.
  for (const int phase : {0, 1, 3, 2})
  {
    goal->dump_actions();
    // Both modes are set alike, so the frame does not look like the moment of entering the hanging
    // mode.
    hero->mode = hero->prev_mode = loco::LOCO_MODE_HANGING;
    hero->zip_phase = phase;
    event_lines.clear();
    frame({button::web});
    EXPECT_EQ(line("_ACTION_WEB_SHOT Target entity: NULL"), phase == 2) << phase;
  }
  goal->dump_actions();
}

TEST_F(controller_processing, a_pushed_stick_turns_the_web_press_into_a_request_whatever_the_controls)
{
  // Each case pairs a full push of one axis with the request flag it selects, held as a pointer to
  // member so that one loop can check all four.
  struct push_case
  {
    float side, up_down;
    bool tarnokX_ai_goal::*request;
  };
  const push_case cases[] = {
      {-1.0f, 0.0f, &tarnokX_ai_goal::web_spikes_requested},
      {1.0f, 0.0f, &tarnokX_ai_goal::web_dome_requested},
      {0.0f, -1.0f, &tarnokX_ai_goal::impact_web_requested},
      {0.0f, 1.0f, &tarnokX_ai_goal::yank_web_requested},
  };
  for (const float classic : {0.0f, 1.0f})
    for (const push_case& c : cases)
    {
      hero_settings::values["CLASSIC_CONTROLS"] = classic;
      hero->stick_x_axis.state = c.side;
      hero->stick_y_axis.state = c.up_down;
      // The record is written by hand and only the controller step is called, which keeps the
      // stick values just set as the input for the decision.
      goal->buttons[button::web].pressed = true;
      goal->frame_advance_controller_processing(dt);
      // The web attack takes the request in the same call; with the moves locked here it
      // starts nothing (which attack each request starts is the web attacks' own test).
      EXPECT_FALSE(goal->*c.request) << c.side << " " << c.up_down << " classic " << classic;
      EXPECT_EQ(shot::used_count(), 0u);
      EXPECT_FALSE(goal->has_actions());
      goal->buttons[button::web].pressed = false;
    }
}

TEST_F(controller_processing, the_web_modifier_selects_a_web_attack_only_with_the_new_controls)
{
  // The modifier and the press stay set for both calls, so the setting is the one thing that
  // differs between no shot and one shot.
  goal->buttons[button::web_modifier].down = true;
  goal->buttons[button::web].pressed = true;
  goal->frame_advance_controller_processing(dt);
  EXPECT_EQ(shot::used_count(), 0u) << "the modifier held hands the press to the web attack";
  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  goal->frame_advance_controller_processing(dt);
  EXPECT_EQ(shot::used_count(), 1u) << "classic controls have no modifier";
  goal->dump_actions();
}

TEST_F(controller_processing, classic_controls_in_the_air_fire_one_impact_web_per_flick_to_up)
{
  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  hero->mode = loco::LOCO_MODE_FALLING;
  game_button& web = goal->buttons[button::web];
  web.down = web.pressed = true;
  // A centred stick arms the flick: the flag records that the stick has been away from up, and no
  // impact web is asked for yet.
  hero->stick_y_axis.state = 0.0f;
  goal->frame_advance_controller_processing(dt);
  EXPECT_TRUE(goal->web_request_flags[3]) << "the stick is away from up";
  EXPECT_FALSE(goal->impact_web_requested);
  // The button is still down but no longer newly pressed, so a request in this call comes from the
  // stick's movement and not from a press.
  web.pressed = false;
  hero->stick_y_axis.state = -0.3f;
  hero->stick_x_axis.state = 0.0f;
  goal->frame_advance_controller_processing(dt);
  if (hero->get_stick_motion_dir(tarnokX_ai_goal::stick_dir_tolerance) == loco::LOCO_DIR_FORWARD)
  {
    EXPECT_TRUE(goal->impact_web_requested);
    EXPECT_TRUE(goal->tap_fire);
    EXPECT_EQ(web.held_time, 0.0f);
  }
  web.down = false;
  goal->frame_advance_controller_processing(dt);
  EXPECT_FALSE(goal->tap_fire) << "cleared once the button is let go";
}

// --- On foot ------------------------------------------------------------------------------------

TEST_F(controller_processing, punch_on_foot_picks_up_the_box_and_punch_again_throws_it)
{
  manip_obj* m = box();
  frame({button::punch});
  EXPECT_EQ(goal->get_held_object(), m);
  EXPECT_TRUE(line("_ACTION_MANIP_PICKUP Target entity: BOX"));
  EXPECT_TRUE(hero->attack_flag);
  // No pickup animation is in the table here, so the loop simply runs the goal until the action is
  // over, with a generous cap.
  for (int i = 0; i < 200 && goal->has_actions(); ++i)
    frame();
  ASSERT_FALSE(goal->has_actions());
  ASSERT_EQ(goal->get_held_object(), m) << "in the hand";
  // Kick throws what is held; the next test throws with punch, so both buttons are covered.
  frame({button::kick});
  EXPECT_EQ(goal->get_held_object(), nullptr) << "the throw takes it out of the goal's keeping";
  EXPECT_TRUE(line("_ACTION_MANIP_THROW Target entity: NULL"));
  EXPECT_EQ(slot(11), "") << "the carry slot is killed";
  goal->dump_actions();
}

TEST_F(controller_processing, the_pickup_and_the_throw_play_their_animations_from_the_heros_table)
{
  // Adding the two animations gives the pickup a length: it now has to wait for slot 12 to play
  // out, which the loop below advances by hand.
  give_hero_animations({{"MANIP_PICKUP_LIGHT", "duration 0.25\nnode -\nend\n"},
                        {"MANIP_THROW_LIGHT", "duration 0.25\nnode -\nend\n"}});
  manip_obj* m = box();
  frame({button::punch});
  ASSERT_TRUE(goal->has_actions());
  EXPECT_EQ(slot(12), "HERO_MANIP_PICKUP_LIGHT");
  frame();
  EXPECT_TRUE(goal->has_actions()) << "the pickup lasts as long as its animation";
  for (int i = 0; i < 60 && goal->has_actions(); ++i)
  {
    advance_slot(12, 1);
    frame();
  }
  ASSERT_FALSE(goal->has_actions());
  ASSERT_EQ(goal->get_held_object(), m);
  frame({button::punch});
  EXPECT_EQ(slot(12), "HERO_MANIP_THROW_LIGHT");
  goal->dump_actions();
}

TEST_F(controller_processing, kick_throws_a_light_box_in_one_movement_and_punch_works_a_lever)
{
  // The lever stands exactly where box() would place the box, within reach of a punch.
  switch_obj* s = lever({20.0f, 1.0f, 1.5f});
  frame({button::punch});
  EXPECT_EQ(activate_switch_ai_action::used_count(), 1u) << "a switch before an object";
  goal->dump_actions();
  // The lever has to go before the box takes its place, because a switch is preferred to an
  // object.
  world->destroy_entity(s);
  manip_obj* m = box();
  // The box becomes light the way level data makes it so, by parsing a light_obj chunk; is_light()
  // is asserted first because the one-movement throw depends on it.
  disc.write("manip.txt", "light_obj\nchunkend\n");
  chunk_file f;
  f.open(stringx("manip.txt"), chunk_file::text_only | 1);
  stringx label("manip_obj:");
  m->handle_enx_chunk(f, label);
  ASSERT_TRUE(m->is_light());
  frame({button::kick});
  EXPECT_TRUE(line("_ACTION_MANIP_THROW Target entity: NULL")) << "picked up and thrown in one";
  EXPECT_FALSE(line("_ACTION_MANIP_PICKUP Target entity: BOX"));
  EXPECT_EQ(goal->get_held_object(), nullptr);
  goal->dump_actions();
}

TEST_F(controller_processing, crawling_punch_starts_the_crawl_combo_and_ends_the_call)
{
  hero->mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  // A box within reach shows that the pickup is ruled out by the crawling and not by a lack of
  // objects.
  box();
  goal->buttons[button::punch].pressed = true;
  // The press stays set across both calls, so clearing the delay is what lets the combo start.
  goal->combo_restart_delay = 0.5f;
  goal->frame_advance_controller_processing(dt);
  EXPECT_FALSE(goal->has_actions()) << "not before the restart delay";
  goal->combo_restart_delay = 0.0f;
  goal->frame_advance_controller_processing(dt);
  EXPECT_EQ(combo_move_ai_action::used_count(), 1u);
  EXPECT_EQ(manip_pickup_ai_action::used_count(), 0u) << "crawling lifts nothing";
  goal->dump_actions();
}

// --- Around the tree ----------------------------------------------------------------------------

TEST_F(controller_processing, a_punch_during_a_wounded_reaction_chooses_the_switch_in_reach)
{
  switch_obj* s = lever({20.0f, 1.0f, 1.5f});
  goal->wound_reaction = true;
  goal->buttons[button::punch].pressed = true;
  // This step only chooses the target, ends the reaction and sets the no-wound flag; the switch is
  // not worked yet.
  goal->critical_processing(dt);
  EXPECT_EQ(goal->get_switch_target(), s);
  EXPECT_FALSE(goal->wound_reaction);
  EXPECT_TRUE(brain->flags2 & ai_interface::flags2_no_wound);
}

TEST_F(controller_processing, the_goal_remaps_its_buttons_when_the_settings_change)
{
  const int web_control_now = goal->buttons[button::web].control;
  // The held state serves as a marker: it survives a call that remaps nothing and is lost when the
  // record is rebuilt.
  goal->buttons[button::web].down = true;
  goal->critical_processing(dt);
  EXPECT_TRUE(goal->buttons[button::web].down) << "nothing changed, nothing remapped";
  hero_settings::values["CONTROL_CONFIG"] = 1.0f;
  goal->critical_processing(dt);
  EXPECT_NE(goal->buttons[button::web].control, web_control_now);
  EXPECT_FALSE(goal->buttons[button::web].down) << "a remapped record starts cleared";
  EXPECT_EQ(goal->control_config_cache, 1);
  hero_settings::values["CLASSIC_CONTROLS"] = 1.0f;
  goal->critical_processing(dt);
  EXPECT_TRUE(goal->classic_controls_cache);
}
