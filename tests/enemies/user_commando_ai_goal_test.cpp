#include "enemies/thugs/user_commando_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "hero/tarnok_controls.h"
#include "items/gun.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float frame = 1.0f / 30.0f;

float pad_state(int control) { return input_mgr::instance->get_control_state(control); }
float pad_delta(int control) { return input_mgr::instance->get_control_delta(control); }

// One control held (state 1) and just pressed (delta 1), set by the case.
int pressed_control = 0;
float pressed_state(int control) { return control == pressed_control ? 1.0f : 0.0f; }

// A pad thug at the origin facing +z with a pistol in its right hand's list, the world's hero
// ahead of it with a brain of its own, and the pad in the first port played from an input file
// through the menu controls as the game maps them.
class user_commando_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    console::vi::init();
    console::os::set_deterministic_time(true);
    console::pad::unplug_all();
    register_menu_controls();
    map_menu_controls();
    g_ai_service_hooks.control_state = pad_state;
    g_ai_service_hooks.control_delta = pad_delta;
    thug = fighter("THUG", {0.0f, 0.0f, 0.0f});
    read_goals(thug, "user_commando:\nchunkend");
    goal = static_cast<user_commando_ai_goal*>(thug->ai_ifc()->get_goal(pstring("USER_COMMANDO")));
    the_hero = hero({0.0f, 0.0f, 4.0f});
    read_goals(the_hero, "idle:\nchunkend", "hero.txt");
    world->set_hero(0, the_hero);
    thug->ai_ifc()->set_current_threat(the_hero);
  }
  void TearDown() override
  {
    world->set_hero(0, nullptr);
    g_ai_service_hooks.control_state = nullptr;
    g_ai_service_hooks.control_delta = nullptr;
    console::input_file::clear();
    console::pad::unplug_all();
    console::os::set_deterministic_time(false);
  }
  gun* carry_pistol()
  {
    auto* g = new gun(entity_id("PISTOL"), ITEM, 0u);
    g->name = stringx("PISTOL");
    g->min_range = 0.0f;
    g->max_range = 20.0f;
    g->ai_flags = handheld_item::AI_PISTOL;
    g->drawn_limb = stringx("BIP01 R HAND");
    g->ammo_per_clip = 3;
    g->ammo_in_clip = 3;
    g->safety_on = false;
    g->reload_time = 0.5f;
    thug->add_item(g);
    pistol = g;
    goal->inventory_sorted = false;
    goal->sort_inventory();
    return g;
  }
  void play(const std::string& script)
  {
    std::string fault;
    ASSERT_TRUE(console::input_file::parse(script, "pad", fault)) << fault;
  }
  // One pass as the game makes it: the retrace plays the input file, the pad is read, then
  // the world runs its frame; the pistol's refire delay runs as a level's item pass runs it.
  void pass(int n = 1)
  {
    for (int i = 0; i < n; ++i)
    {
      console::vi::wait_for_retrace();
      manager.scan_devices();
      manager.poll_devices();
      run(1, frame);
      if (pistol)
        pistol->frame_advance(frame);
    }
  }
  float yaw() const
  {
    const vector3d f = thug->get_abs_po().get_facing();
    return std::atan2(f.x, f.z);
  }

  pad_input_mgr pads;
  input_mgr manager;
  entity* thug = nullptr;
  entity* the_hero = nullptr;
  gun* pistol = nullptr;
  user_commando_ai_goal* goal = nullptr;
};
} // namespace

TEST_F(user_commando_goal, votes_one_keeps_the_hero_switched_off_and_copies_as_a_plain_armed_thug)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->aim_speed, 1.0f);
  play("0 0 - 0 0 0 0 0 0\n");
  pass(3);
  EXPECT_EQ(thug->ai_ifc()->get_current_goal(), goal);
  EXPECT_FLOAT_EQ(goal->priority, 1.0f);
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 1) << "pushed once, not every frame";
  the_hero->ai_ifc()->pop_disable();
  pass(1);
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 1) << "pushed again once released";

  std::unique_ptr<ai_goal> copy(goal->make_copy(thug->ai_ifc()));
  EXPECT_EQ(dynamic_cast<user_commando_ai_goal*>(copy.get()), nullptr);
  EXPECT_NE(dynamic_cast<commando_ai_goal*>(copy.get()), nullptr);

  world->set_hero(0, nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f) << "a level without a hero";
}

// The input file walks the thug ahead, runs it, steps it back, turns it, draws the pistol,
// fires it while the right trigger is held, reloads it by B and holsters it by Z again.
TEST_F(user_commando_goal, walks_turns_draws_fires_reloads_and_holsters_from_the_input_file)
{
  gun* g = carry_pistol();
  play("0   0 -    0   0 0 0 0 0\n"
       "2   0 -    0  24 0 0 0 0\n"  // stick a little up: -0.3
       "4   0 -    0  56 0 0 0 0\n"  // further: -0.7
       "6   0 -    0 -40 0 0 0 0\n"  // down: step back
       "8   0 -   80   0 0 0 0 0\n"  // right: turn
       "38  0 -    0   0 0 0 0 0\n"
       "40  0 Z    0   0 0 0 0 0\n"
       "41  0 -    0   0 0 0 0 0\n"
       "60  0 R    0   0 0 0 0 0\n"
       "98  0 -    0   0 0 0 0 0\n"
       "100 0 B    0   0 0 0 0 0\n"
       "120 0 -    0   0 0 0 0 0\n"
       "140 0 Z    0   0 0 0 0 0\n"
       "141 0 -    0   0 0 0 0 0\n");
  const ai_locomotion* loco = thug->ai_ifc()->get_locomotion();
  pass(3);
  EXPECT_NEAR(loco->get_destination().z, 5.0f, 0.3f) << "walks toward 5 m ahead";
  EXPECT_FLOAT_EQ(loco->get_dest_radius(), 0.25f);
  EXPECT_FALSE(loco->is_running());
  pass(2);
  EXPECT_TRUE(loco->is_running()) << "a harder push sets the first movement flag";
  pass(2);
  EXPECT_TRUE(thug->ai_ifc()->is_jockeying()) << "pulled back, it steps back";
  const float before = yaw();
  pass(30);
  EXPECT_NEAR(std::remainder(yaw() - before, 6.2831853f), 1.5708f, 0.15f) << "a quarter turn a second";
  EXPECT_FALSE(g->is_drawn());

  pass(15);
  EXPECT_TRUE(g->is_drawn()) << "Z draws the right hand's gun";
  EXPECT_EQ(goal->current[commando_ai_goal::RIGHT].item, script_handles::of(g));
  EXPECT_EQ(goal->chosen[commando_ai_goal::RIGHT].item, 0u);
  EXPECT_EQ(g->ammo_in_clip, 3) << "nothing without the trigger";
  pass(26);
  EXPECT_EQ(g->ammo_in_clip, 1) << "one round each time the gun is ready again";
  pass(14);
  EXPECT_TRUE(g->is_clip_empty());
  pass(30);
  EXPECT_EQ(g->ammo_in_clip, 3) << "B reloads once the gun is ready";
  pass(30);
  EXPECT_FALSE(g->is_drawn()) << "Z again holsters";
  EXPECT_EQ(goal->current[commando_ai_goal::RIGHT].item, 0u);
}

TEST_F(user_commando_goal, the_draw_button_without_a_gun_in_the_hands_list_does_nothing)
{
  play("0 0 - 0 0 0 0 0 0\n"
       "2 0 Z 0 0 0 0 0 0\n"
       "3 0 - 0 0 0 0 0 0\n");
  pass(10);
  EXPECT_EQ(goal->current[commando_ai_goal::RIGHT].item, 0u);
  EXPECT_FALSE(goal->has_actions());
}

TEST_F(user_commando_goal, the_pad_s_holster_and_reload_keep_the_aiming_flag_for_a_pistol_only)
{
  constexpr uint32_t pistol_class = handheld_item::AI_PISTOL;
  constexpr uint32_t dual_class = handheld_item::AI_DUAL;
  constexpr uint32_t aiming_flag = ai_interface::flag_head_forced_off;
  const struct
  {
    uint32_t classes;
    int control;
    bool kept;
  } rows[] = {
      {pistol_class, user_commando_ai_goal::draw_right_control, true},
      {pistol_class | dual_class, user_commando_ai_goal::draw_right_control, true},
      {dual_class, user_commando_ai_goal::draw_right_control, false},
      {handheld_item::AI_RIFLE, user_commando_ai_goal::draw_right_control, false},
      {pistol_class, user_commando_ai_goal::reload_right_control, true},
      {dual_class, user_commando_ai_goal::reload_right_control, false},
  };
  g_ai_service_hooks.control_state = pressed_state;
  g_ai_service_hooks.control_delta = pressed_state;
  thug->ai_ifc()->set_current_threat(nullptr);
  ai_auto_aim aimer(thug->ai_ifc(), pstring("R_ARM_AIMER"));
  gun* g = carry_pistol();
  for (const auto& r : rows)
  {
    pressed_control = 0;
    pass(1);
    goal->dump_actions();
    g->ai_flags = r.classes;
    goal->current[commando_ai_goal::RIGHT].item = script_handles::of(g);
    goal->current[commando_ai_goal::RIGHT].kind = commando_ai_goal::GUN;
    goal->current[commando_ai_goal::RIGHT].aimer = &aimer;
    aimer.set_active(true);
    thug->ai_ifc()->set_flag(aiming_flag, true);
    pressed_control = r.control;
    pass(1);
    EXPECT_FALSE(aimer.is_active()) << r.classes << " by " << r.control;
    EXPECT_EQ(thug->ai_ifc()->get_flag(aiming_flag), r.kept) << r.classes << " by " << r.control;
  }
  goal->dump_actions();
  goal->current[commando_ai_goal::RIGHT] = commando_ai_goal::commando_weapon();
}
