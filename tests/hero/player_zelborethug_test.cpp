/*
 * Plays the thug goal frame by frame and checks how it draws, aims, fires and reloads a pair of
 * pistols and a pair of machine guns. The fixture hands him the guns, a grenade and the arm aimers
 * first and puts the goal into service last, since that is when it looks for them. A draw shows at
 * once, but the arms take their aim a frame later, so tests of aiming run a second frame. The last
 * tests follow the same guns through the run's watch, his state line and the world hash.
 */
#include "hero_hall.h"

#include "ai/ai_auto_aim.h"
#include "game/player_thug_watch.h"
#include "game/world_summary.h"
#include "hero/player_zelborethug_ai_goal.h"
#include "hero/tarnok_controls.h"
#include "items/gun.h"
#include "items/thrown_item.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr float dt = 1.0f / 60.0f;
using Z = player_zelborethug_ai_goal;
namespace button = tarnok_button;

// A thug standing in the hall's open middle facing +z with the player thug goal, a pistol and
// a machine gun in each hand and an aimer on each arm, the pad pressed for him frame by frame.
class player_thug : public hero_hall
{
protected:
  // Everything the goal looks up must be on the body before going_into_service, or it is reported
  // as absent. The reports of that one call are kept for the tests.
  void SetUp() override
  {
    hero_hall::SetUp();
    body = character("THUG", {20.0f, 1.0f, 0.0f});
    give_physics(body, true, true);
    body->physical_ifc()->manage_standing(false);
    brain = body->ai_ifc();
    thug = static_cast<Z*>(brain->add_goal(std::make_unique<Z>(brain)));
    goal = thug;
    brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
    hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
    hero->hero_goal = goal;
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    give_hero_animations({{"AIM_GUN_L", "duration 1\nnode -\nend\n"}, {"AIM_GUN_R", "duration 1\nnode -\nend\n"}});
    stand();
    // The machine guns, recognised by mp5 in the id, are made continuous; the pistols fire once
    // for each press.
    for (const char* id : {"l_pistol", "r_pistol", "l_mp5", "r_mp5"})
      guns[id] = carry(id, std::string(id).find("mp5") != std::string::npos);
    auto* frag = new thrown_item(entity_id("R_GRENADE"), 0u);
    frag->set_item_id(stringx("r_grenade"));
    body->add_item(frag);
    left = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, pstring("L_ARM")));
    right = brain->add_aimer(std::make_unique<ai_auto_aim>(brain, pstring("R_ARM")));
    reports = reports_of([&] { thug->going_into_service(); });
  }
  // Every gun gets a unique entity id, and the goal finds it by its item id, which a test can
  // change to make it go unfound.
  gun* carry(const char* id, bool continuous)
  {
    auto* g = new gun(entity_id::make_unique_id(), ITEM, 0u);
    g->set_item_id(stringx(id));
    g->set_handheld_flag(gun::CONTINUOUS_FIRE, continuous);
    body->add_item(g);
    return g;
  }
  // One frame of the goal's vote and work with the buttons pressed and held.
  void frame(std::initializer_list<int> pressed = {}, std::initializer_list<int> held_buttons = {})
  {
    // Held entries are button indices and pressed entries are control numbers, so pressing a
    // button by its index needs ctl.
    for (int b : held_buttons)
      held()[goal->buttons[b].control] = 1.0f;
    for (int c : pressed)
      press(c);
    // Both steps see the buttons down: first the vote, then the work. The release comes after the
    // frame has moved on.
    thug->calculate_priority(dt);
    thug->frame_advance(dt);
    next();
    for (int c : pressed)
      release(c);
    for (int b : held_buttons)
      held()[goal->buttons[b].control] = 0.0f;
  }
  int ctl(int b) const { return goal->buttons[b].control; }
  // The id must be one of the four given in SetUp; the map would make a null entry for any other.
  bool is_drawn(const char* id) { return guns[id]->is_drawn(); }

  // The same object as goal, under its own type; the brain owns it.
  Z* thug = nullptr;
  std::map<std::string, gun*> guns;
  ai_auto_aim* left = nullptr;
  ai_auto_aim* right = nullptr;
  std::string reports;
};
} // namespace

// Drawing one pair puts the other away, and the button of the pair already drawn holsters it.
TEST_F(player_thug, the_modifier_draws_one_pair_at_a_time_and_a_repeat_puts_it_away)
{
  EXPECT_EQ(reports, "");
  EXPECT_EQ(thug->left_pistol, guns["l_pistol"]);
  EXPECT_NE(thug->grenade, nullptr);
  for (const auto& [id, g] : guns)
    EXPECT_FALSE(g->is_drawn()) << id << " holstered when the goal comes in";
  struct step
  {
    // The lists stay valid as long as the table does, because it is initialised in place by
    // braces.
    std::initializer_list<int> pressed;
    bool pistols;
    bool mp5s;
    const char* what;
  };
  // The rows are one sequence, each starting from the guns the row before left drawn. The machine
  // guns drawn in the second row are still out for the third and fourth, where a second button
  // cancels the press.
  const step steps[] = {
      {{ctl(button::punch)}, true, false, "B draws the pistols"},
      {{ctl(button::kick)}, false, true, "X the machine guns, the pistols away"},
      {{ctl(button::kick), ctl(button::web)}, false, true, "X with Y changes nothing"},
      {{ctl(button::kick), ctl(button::jump)}, false, true, "X with A changes nothing"},
      {{ctl(button::kick)}, false, false, "X again puts them away"},
      {{ctl(button::punch)}, true, false, "B again"},
      {{ctl(button::punch)}, false, false, "and away"},
  };
  for (const step& s : steps)
  {
    frame(s.pressed, {button::web_modifier});
    EXPECT_EQ(is_drawn("l_pistol") && is_drawn("r_pistol"), s.pistols) << s.what;
    EXPECT_EQ(is_drawn("l_mp5") || is_drawn("r_mp5"), s.mp5s) << s.what;
    // Together with the check above it, this demands both machine guns out or both away, never
    // just one.
    EXPECT_EQ(is_drawn("l_mp5") && is_drawn("r_mp5"), s.mp5s) << s.what;
  }
}

TEST_F(player_thug, each_arm_aims_its_drawn_gun_ahead_to_either_side_and_stops_when_it_is_put_away)
{
  frame({ctl(button::punch)}, {button::web_modifier});
  frame();
  ASSERT_TRUE(left->is_active());
  ASSERT_TRUE(right->is_active());
  EXPECT_EQ(playing(body, Z::left_aim_slot), "HERO_AIM_GUN_L");
  EXPECT_EQ(playing(body, Z::right_aim_slot), "HERO_AIM_GUN_R");
  const vector3d at = body->get_abs_position();
  // The aim point lies 500 units ahead along +z, and the two points are 0.15 + 0.15 = 0.3 apart
  // across it.
  EXPECT_NEAR(right->get_target().z - at.z, 500.0f, 0.01f);
  EXPECT_NEAR(right->get_target().x - left->get_target().x, 0.3f, 0.01f) << "0.15 to either side of the facing line";

  // Falling is not an aiming stance. The next frame must stop both aimers and free the left arm's
  // slot, though the guns stay drawn.
  hero->mode = loco::LOCO_MODE_FALLING;
  frame();
  EXPECT_FALSE(left->is_active() || right->is_active()) << "out of the aiming stance";
  EXPECT_EQ(playing(body, Z::left_aim_slot), "");
}

// The safety tells which pistol fired: a shot takes it off and a reload puts it back on.
TEST_F(player_thug, pistols_take_turns_from_the_right_and_a_reload_puts_the_safety_back)
{
  frame({ctl(button::punch)}, {button::web_modifier});
  gun* l = guns["l_pistol"];
  gun* r = guns["r_pistol"];
  EXPECT_FALSE(thug->left_pistol_next);
  frame({ctl(button::web)});
  EXPECT_FALSE(r->safety_on) << "the right pistol fires first, its safety off";
  EXPECT_TRUE(l->safety_on);
  EXPECT_TRUE(thug->left_pistol_next);
  // Held without a new press, so the turn stays with the left pistol.
  frame({}, {button::web});
  EXPECT_TRUE(l->safety_on) << "holding fires no pistol";
  frame({ctl(button::web)});
  EXPECT_FALSE(l->safety_on);
  EXPECT_FALSE(thug->left_pistol_next);

  // A reload asked for while fire is held is refused, so the right pistol's safety is still off
  // from its shot.
  frame({Z::reload_control}, {button::web});
  EXPECT_FALSE(r->safety_on) << "no reload while firing";
  frame({Z::reload_control});
  EXPECT_TRUE(l->safety_on && r->safety_on) << "every drawn gun reloaded";
}

// The refill is 6 * 0.5 = 3, which takes 2 to 5. Done twice it would give 8, still under the cap
// of 10, so a doubled step could not hide behind the cap.
TEST_F(player_thug, the_every_frame_work_runs_once_a_frame)
{
  thug->webbing = 2.0f;
  thug->web_charge_level = 10.0f;
  thug->web_charge_rate = 6.0f;
  thug->calculate_priority(0.5f);
  EXPECT_FLOAT_EQ(thug->webbing, 5.0f) << "the fluid refills by one frame's worth";
}

TEST_F(player_thug, a_missing_gun_grenade_or_arm_aimer_is_reported_once_and_its_part_skipped)
{
  // Renaming the item is enough to lose it, as the goal looks guns up by item id when it goes into
  // service.
  guns["l_mp5"]->set_item_id(stringx("spare"));
  brain->get_aimer(pstring("L_ARM"))->set_active(false);
  std::string out = reports_of([&] { thug->going_into_service(); });
  EXPECT_NE(out.find("player_zelborethug: THUG has no gun 'l_mp5'"), std::string::npos) << out;
  EXPECT_EQ(thug->left_mp5, nullptr);
  // Service, a draw and held fire all meet the absent gun again, and none of them may report it a
  // second time.
  out = reports_of([&] {
    thug->going_into_service();
    frame({ctl(button::kick)}, {button::web_modifier});
    frame({}, {button::web});
  });
  EXPECT_EQ(out, "") << "reported once";
  EXPECT_TRUE(is_drawn("r_mp5")) << "the other hand's gun still works";
}

TEST_F(player_thug, machine_guns_stream_while_fire_is_held_and_stop_on_the_first_frame_it_is_not)
{
  frame({ctl(button::kick)}, {button::web_modifier});
  gun* l = guns["l_mp5"];
  gun* r = guns["r_mp5"];
  // The press starts the streams and the hold keeps them up; the next frame holds without a press
  // and must find them still running.
  frame({ctl(button::web)}, {button::web});
  EXPECT_TRUE(l->is_activated() && r->is_activated()) << "both streams on";
  frame({}, {button::web});
  EXPECT_TRUE(l->is_activated() && r->is_activated()) << "a running stream is not used again";
  frame();
  EXPECT_FALSE(l->is_activated() || r->is_activated()) << "released: both streams end";

  // The guns are still drawn, but once he is falling the goal leaves the fire button alone and no
  // stream starts.
  hero->mode = loco::LOCO_MODE_FALLING;
  frame({ctl(button::web)}, {button::web});
  EXPECT_FALSE(l->is_activated()) << "out of the aiming stance fire goes to the hero's controls";
}

// The run's watch of the player thug: a first look, then a line for each change, in the order
// of his guns and then his arms; a hero who is not the thug has no lines and no state.
TEST_F(player_thug, the_runs_watch_names_each_draw_aim_shot_reload_and_stream_after_a_first_look)
{
  // Eight rounds in every clip, so one shot reads as clip 7 and a reload as clip 8.
  for (const auto& [id, g] : guns)
    g->ammo_in_clip = g->ammo_per_clip = 8;
  g_world_ptr->set_hero(0, body);
  player_thug_watch watch;
  EXPECT_TRUE(watch.poll(*g_world_ptr).empty()) << "the first call only looks";
  EXPECT_EQ(player_thug_state(*g_world_ptr),
            "drawn none  aiming none  next pistol right  clips l_pistol 8 r_pistol 8 l_mp5 8 r_mp5 8");
  struct step
  {
    std::initializer_list<int> pressed;
    std::initializer_list<int> held;
    std::vector<std::string> lines;
  };
  // One running sequence, polled after every frame. The aim lines come a frame after the draw, and
  // a stream names its clip only when it stops, each gun then having used one round.
  const step steps[] = {
      {{ctl(button::punch)}, {button::web_modifier}, {"thug THUG draws l_pistol", "thug THUG draws r_pistol"}},
      {{}, {}, {"thug THUG aims L_ARM playing HERO_AIM_GUN_L", "thug THUG aims R_ARM playing HERO_AIM_GUN_R"}},
      {{ctl(button::web)}, {}, {"thug THUG fires r_pistol: clip 7"}},
      {{Z::reload_control}, {}, {"thug THUG reloads r_pistol: clip 8"}},
      {{ctl(button::kick)},
       {button::web_modifier},
       {"thug THUG puts away l_pistol", "thug THUG puts away r_pistol", "thug THUG draws l_mp5",
        "thug THUG draws r_mp5"}},
      {{ctl(button::web)}, {button::web}, {"thug THUG streams l_mp5", "thug THUG streams r_mp5"}},
      {{}, {}, {"thug THUG stops l_mp5: clip 7", "thug THUG stops r_mp5: clip 7"}},
  };
  for (const step& s : steps)
  {
    frame(s.pressed, s.held);
    EXPECT_EQ(watch.poll(*g_world_ptr), s.lines) << s.lines.front();
  }
  // Only the right pistol has fired, so the left is still next; neither the reload nor the change
  // to machine guns moves the turn.
  EXPECT_EQ(player_thug_state(*g_world_ptr),
            "drawn l_mp5 r_mp5  aiming L_ARM R_ARM  next pistol left  clips l_pistol 8 r_pistol 8 l_mp5 7 r_mp5 7");

  g_world_ptr->set_hero(0, nullptr);
  EXPECT_TRUE(watch.poll(*g_world_ptr).empty());
  EXPECT_EQ(player_thug_state(*g_world_ptr), "") << "no thug, no state";
  g_world_ptr->set_hero(0, body);
  // Guns change hands in this frame, yet no line is due: losing the thug made the watch forget
  // him, so this poll only looks.
  frame({ctl(button::kick)}, {button::web_modifier});
  EXPECT_TRUE(watch.poll(*g_world_ptr).empty()) << "back again, the watch looks first";
  g_world_ptr->set_hero(0, nullptr);
}

TEST_F(player_thug, the_pistol_whose_turn_it_is_enters_the_world_hash_as_his_state_line_shows_it)
{
  g_world_ptr->set_hero(0, body);
  const world_summary before = summarize_world(*g_world_ptr);
  EXPECT_NE(before.player_thug.find("next pistol right"), std::string::npos) << before.player_thug;
  // The turn is switched directly, with no frame in between, so the hash can differ only because
  // of it.
  thug->left_pistol_next = true;
  const world_summary after = summarize_world(*g_world_ptr);
  EXPECT_NE(after.player_thug.find("next pistol left"), std::string::npos) << after.player_thug;
  EXPECT_NE(after.hash, before.hash);
  // Also clears the world's pointer to the body before the hall goes.
  g_world_ptr->set_hero(0, nullptr);
  EXPECT_EQ(summarize_world(*g_world_ptr).player_thug, "");
}
