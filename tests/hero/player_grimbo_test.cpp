/*
 * Drives the player grimbo goal through whole frames in a small hall and checks its energy,
 * drones, pumpkins, speed attack and glider by what they leave behind. The fixture writes entity
 * files, then adds the goal to his brain, which builds the glider and drones from them, and then
 * wires up the locomotion. Each simulated frame presses buttons, runs the goal's vote and then its
 * work, and releases the buttons. Gestures span several frames, so tests of launches and throws
 * let the actions run out before they look at the energy. A second fixture swaps in a glider built
 * from named exhaust members, for the checks of mounting, disabling and start modes.
 */
#include "hero_hall.h"

#include "ai/ai_combo_data.h"
#include "ai/ai_links.h"
#include "core/signal.h"
#include "enemies/razorbat/razorbat_ai_goals.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "game/world_summary.h"
#include "hero/player_grimbo_ai_actions.h"
#include "hero/player_grimbo_ai_goal.h"
#include "hero/tarnok_controls.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "tools/conglomerate_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace
{
// One frame at sixty per second. Rates per second are scaled by it, so 10 energy a second costs
// about 0.167 in a frame.
constexpr float dt = 1.0f / 60.0f;
// Used both as a thug's team and as the brain's enemy mask; the two must share this bit for the
// thug to count as an enemy.
constexpr uint32_t evil_side = 0x1000000;
using G = player_grimbo_ai_goal;
namespace button = tarnok_button;

// Makes a fresh goal for the two type names the drones need and answers null for any other name.
// SetUp installs it as the hook through which villain goals are made.
ai_goal* test_villain_goal(const char* type, ai_interface* drone)
{
  if (std::string(type) == "RAZORBAT_COMBAT")
    return new razorbat_combat_ai_goal(drone);
  if (std::string(type) == "RAZORBAT_REPAIR")
    return new razorbat_repair_ai_goal(drone);
  return nullptr;
}

// Grimbo standing in the hall's open middle facing +z with the player grimbo goal, his
// glider and drones made from tiny entity files, the pad pressed for him frame by frame.
class player_grimbo : public hero_hall
{
protected:
  // The goal hook and the files have to be in place before make_grimbo, because adding the goal
  // there already creates the glider and the drones.
  void SetUp() override
  {
    hero_hall::SetUp();
    g_hero_hooks.make_villain_goal = test_villain_goal;
    // Asked from SetUp and not from a constructor, so a derived fixture's override is the one that
    // answers.
    if (with_files())
    {
      disc.write("items\\entities\\plrglider.ent", glider_file());
      disc.write("items\\entities\\plrglider.enx", "ai:\nlocomotion:\ntype helicopter\nchunkend\nvehicle:\nname "
                                                     "PLRGLIDER\nchunkend\ngoals:\nvehicle:\nchunkend\nchunkend\nchunkend\n");
      disc.write("characters\\plrrazorbat\\plrrazorbat.ent", "NEWENT\nnode plrrazorbat\nentity\nchunkend\n");
      disc.write("characters\\plrrazorbat\\plrrazorbat.enx", "ai:\nchunkend\n");
    }
    make_grimbo();
  }
  // Override to false to leave the disc without the glider and drone files.
  virtual bool with_files() const { return true; }
  // The glider's entity text. Override it to give him another glider; SetUp writes whatever it
  // returns before the goal is made.
  virtual std::string glider_file() const { return "NEWENT\nnode plrglider\nentity\nchunkend\n"; }
  // The cheat flag and the live thrown items outlast a single fixture, so both are reset here,
  // before the hall itself goes, or they would leak into the next test.
  void TearDown() override
  {
    god_mode_cheat = false;
    thrown_item::clear_all();
    hero_hall::TearDown();
  }
  // Builds him in dependent steps: the body and its physics, the seat on the glider, the goal,
  // then the locomotion that is pointed at the goal. He goes into service last, when all of these
  // exist.
  void make_grimbo()
  {
    body = character("GRIMBO", {20.0f, 1.0f, 0.0f});
    give_physics(body, true, true);
    body->physical_ifc()->manage_standing(false);
    brain = body->ai_ifc();
    // Seats him half a unit above the glider's origin. Tests that place the glider by hand
    // subtract the same 0.5 to keep him at floor height.
    vehicle_offset_info seat;
    seat.offset = {0.0f, 0.5f, 0.0f};
    seat.defined = true;
    brain->create_vehicle_ifc()->insert_vehicle_offset("PLRGLIDER", seat);
    // The goal is added inside the capture so that complaints about the glider or drones end up in
    // reports. The brain owns the goal; villain only points at it.
    reports = reports_of([&] { villain = static_cast<G*>(brain->add_goal(std::make_unique<G>(brain))); });
    goal = villain;
    brain->set_locomotion(std::make_unique<ai_locomotion_tarnok>(brain));
    hero = static_cast<ai_locomotion_tarnok*>(brain->get_locomotion());
    // The locomotion is tied to the goal by hand, and both its present and previous mode start as
    // standing, so no mode change is pending in the first frame.
    hero->hero_goal = goal;
    hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
    give_hero_animations({{"RELEASE_R", "duration 0.1\nnode -\nend\n"},
                          {"RELEASE_L", "duration 0.1\nnode -\nend\n"},
                          {"THROW", "duration 0.1\nnode -\nend\n"},
                          {"LAUNCH", "duration 0.1\nnode -\nend\n"}});
    stand();
    // The base of the energy sums in the tests: one drone leaves 95, one proximity pumpkin 85.
    villain->webbing = 100.0f;
    villain->going_into_service();
  }
  // Gives him a thrown item whose entity name is the upper-case form of its item id. The goal
  // picks it up only at its next going_into_service, so call that after carrying.
  thrown_item* carry(const char* id)
  {
    std::string name = id;
    for (char& ch : name)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto* it = new thrown_item(entity_id(name.c_str()), 0u);
    it->set_item_id(stringx(id));
    it->radius = 1.0f;
    // Plenty in stock, so that energy and the limit on live grenades are what stop a throw, not
    // the supply.
    it->set_count(99);
    body->add_item(it);
    return it;
  }
  // One frame of the goal's vote and work with the goal's buttons and controls pressed.
  void frame(std::initializer_list<int> pressed = {}, std::initializer_list<int> held_buttons = {})
  {
    // Held entries are indices into the goal's button table, while pressed entries are raw control
    // numbers. Both are plain ints, so the compiler won't catch a mix-up; use ctl to turn an index
    // into a control.
    for (int b : held_buttons)
      held()[goal->buttons[b].control] = 1.0f;
    for (int c : pressed)
      press(c);
    // The vote comes before the work, and the buttons stay down until both have run and the frame
    // has moved on.
    villain->calculate_priority(dt);
    villain->frame_advance(dt);
    next();
    for (int c : pressed)
      release(c);
    for (int b : held_buttons)
      held()[goal->buttons[b].control] = 0.0f;
  }
  // Control number behind a button index, for use in the pressed list of frame.
  int ctl(int b) const { return goal->buttons[b].control; }
  // A thug of 100 hit points at the point, on the side grimbo's brain fights, and his run
  // started into it with the speed attack's button.
  collision_body* speed_attack_into_thug(const vector3d& at)
  {
    collision_body* thug = character("THUG", at);
    thug->ai_ifc()->team = evil_side;
    // The mask has to be set before the frame below, since the attack looks for enemies in that
    // very frame.
    brain->enemy_mask = evil_side;
    damage_interface* points = thug->create_damage_ifc();
    // With 100 points a burn of 20 reads as 80 and a second one as 60, and the thug survives both.
    points->set_max_hit_points(100);
    points->set_hit_points(100);
    hero->run_input = true;
    frame({}, {button::web});
    return thug;
  }
  // Runs frames without input until the goal has no action left. After 30 passes it gives up
  // silently, so a gesture that never ends doesn't hang the test; the checks that follow must
  // notice it.
  void until_idle()
  {
    for (int i = 0; i < 30 && villain->has_actions(); ++i)
    {
      advance_slot(7, 1);
      frame();
    }
  }

  // The same object as goal, under its own type.
  G* villain = nullptr;
  // What was reported while the goal was being added; empty when the glider and all drones could
  // be made.
  std::string reports;
};

// The same hall and hero with no entity files written, so that making the glider and the drones
// fails.
class player_grimbo_without_files : public player_grimbo
{
protected:
  bool with_files() const override { return false; }
};
} // namespace

// Looks at the state right after service begins. The glider and drones exist from the start but
// are hidden and disabled, so launching or mounting only has to reveal and enable them.
TEST_F(player_grimbo, he_gets_a_hidden_glider_and_five_waiting_drones_and_no_web_attacks)
{
  EXPECT_EQ(reports, "");
  entity* glider = villain->get_glider();
  ASSERT_NE(glider, nullptr);
  EXPECT_FALSE(glider->is_visible());
  EXPECT_GT(glider->ai_ifc()->get_disable_count(), 0);
  EXPECT_TRUE(glider->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_EQ(glider->damage_ifc()->get_hit_points().current, 666);
  const auto drones = villain->ready_drones();
  ASSERT_EQ(drones.size(), 5u);
  for (entity* d : drones)
  {
    EXPECT_FALSE(d->is_visible());
    EXPECT_GT(d->ai_ifc()->get_disable_count(), 0);
    EXPECT_EQ(d->damage_ifc()->get_hit_points().maximum, 666);
    // The maximum and the current value differ on purpose: the maximum is 666, but a waiting drone
    // holds only 5 points.
    EXPECT_EQ(d->damage_ifc()->get_hit_points().current, 5) << "restored to their own full points";
    float v = 0.0f;
    EXPECT_TRUE(d->ai_ifc()->get_goal_num(pstring("RAZORBAT_COMBAT"), pstring("DAMAGE_AMOUNT"), v));
    EXPECT_FLOAT_EQ(v, 5.0f);
    EXPECT_NE(d->ai_ifc()->get_goal(pstring("RAZORBAT_REPAIR")), nullptr);
    EXPECT_NE(d->ai_ifc()->get_goal(pstring("FOLLOW")), nullptr);
  }
  EXPECT_FALSE(villain->web_dome_enabled || villain->impact_web_enabled || villain->swing_attack_enabled);
  EXPECT_TRUE(villain->is_player_grimbo());
  EXPECT_FALSE(villain->is_player_tarnok());
  // The bans on swinging, zipping and crawling are checked after a vote, not straight after the
  // goal is added.
  villain->calculate_priority(dt);
  EXPECT_TRUE(hero->disable_swing && hero->disable_zip && hero->disable_crawl);
}

// Both failures must be named in the report, and the goal must still work: with no glider and no
// drones, either button leaves him on foot with his energy untouched.
TEST_F(player_grimbo_without_files, a_glider_or_drone_file_that_makes_nothing_is_reported_and_he_plays_without_it)
{
  EXPECT_NE(reports.find("'items\\entities\\plrglider' could not be made"), std::string::npos) << reports;
  EXPECT_NE(reports.find("'characters\\plrrazorbat\\plrrazorbat' could not be made"), std::string::npos) << reports;
  EXPECT_EQ(villain->get_glider(), nullptr);
  EXPECT_TRUE(villain->ready_drones().empty());
  frame({G::glider_control});
  frame({G::razorbat_control});
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr);
  EXPECT_FLOAT_EQ(villain->webbing, 100.0f);
}

// Follows the drones through their whole round, from ready to launched, dead, faded and ready
// again, with the energy checked at each stage.
TEST_F(player_grimbo, drones_launch_one_at_a_time_paid_at_the_release_and_come_back_when_they_fade)
{
  // The press only starts the gesture. The drone changes lists and the 5 energy goes when the
  // gesture lets it loose, which until_idle plays out.
  frame({G::razorbat_control});
  ASSERT_TRUE(villain->has_actions()) << "the release gesture";
  EXPECT_FLOAT_EQ(villain->webbing, 100.0f) << "nothing paid at the press";
  until_idle();
  ASSERT_EQ(villain->launched_drones().size(), 1u);
  EXPECT_FLOAT_EQ(villain->webbing, 95.0f);
  entity* first = villain->launched_drones().front();
  EXPECT_TRUE(first->is_visible());
  EXPECT_EQ(first->ai_ifc()->get_disable_count(), 0);
  EXPECT_GT(first->get_abs_position().y, body->get_abs_position().y) << "let go above his head";
  EXPECT_FALSE(villain->right_hand_next) << "the next gesture is the left hand's";

  // Four more launches at 5 each take 95 down to 75 and empty the ready list.
  for (int i = 0; i < 4; ++i)
  {
    frame({G::razorbat_control});
    until_idle();
  }
  ASSERT_EQ(villain->launched_drones().size(), 5u);
  EXPECT_FLOAT_EQ(villain->webbing, 75.0f);
  // With no drone ready the press starts no action, so nothing can be charged later either.
  frame({G::razorbat_control});
  EXPECT_FALSE(villain->has_actions()) << "none left to launch";
  EXPECT_FLOAT_EQ(villain->webbing, 75.0f);

  // Recalling kills those alive and gives back half the cost of each.
  villain->launched_drones()[0]->damage_ifc()->set_hit_points(0);
  villain->launched_drones()[1]->damage_ifc()->set_hit_points(0);
  // The modifier turns the launch button into a recall. Two of the five are already dead, so three
  // are refunded at 2.5 each: 75 + 7.5 = 82.5.
  frame({G::razorbat_control}, {button::web_modifier});
  EXPECT_FLOAT_EQ(villain->webbing, 82.5f);
  for (entity* d : villain->launched_drones())
    EXPECT_FALSE(d->is_alive());
  // The dead drones are still in the launched list here, so the refund has to go by life and not
  // by the length of the list.
  frame({G::razorbat_control}, {button::web_modifier});
  EXPECT_FLOAT_EQ(villain->webbing, 82.5f) << "no drone alive, no refund";

  // Fading out, not death, is what moves a drone back: the launched list drops to four and this
  // one becomes ready again.
  first->raise_signal(entity::FADED_OUT);
  EXPECT_EQ(villain->launched_drones().size(), 4u);
  ASSERT_EQ(villain->ready_drones().size(), 1u);
  EXPECT_EQ(villain->ready_drones().front(), first);
}

// Only the vote runs after the drone is moved 51 units off, so the distance check has to sit in
// calculate_priority. Unlike a recall, this death pays nothing back.
TEST_F(player_grimbo, a_drone_that_wanders_too_far_dies_without_refund)
{
  frame({G::razorbat_control});
  until_idle();
  entity* drone = villain->launched_drones().at(0);
  place(drone, body->get_abs_position() + vector3d{0.0f, 0.0f, 51.0f});
  const float before = villain->webbing;
  villain->calculate_priority(dt);
  EXPECT_FALSE(drone->is_alive());
  EXPECT_FLOAT_EQ(villain->webbing, before);
}

TEST_F(player_grimbo, pumpkins_are_paid_when_they_leave_the_hand_within_their_live_limits)
{
  thrown_item* prox = carry("proximity_grenade");
  thrown_item* mirv = carry("mirv_grenade");
  // SetUp already put the goal into service before these items were carried, so it must go in
  // again to find them.
  villain->going_into_service();
  ASSERT_EQ(villain->prox_pumpkin_item, prox);
  ASSERT_EQ(villain->mirv_pumpkin_item, mirv);
  EXPECT_EQ(villain->guided_pumpkin_item, nullptr) << "not carried: that weapon never fires";

  // With the modifier held, punch throws the proximity pumpkin and jump the MIRV one.
  frame({ctl(button::punch)}, {button::web_modifier});
  ASSERT_TRUE(villain->has_actions());
  // Checks the type of the queued action before its cost is read, so a different action fails here
  // instead of being misread.
  auto* throw_action = dynamic_cast<grimbo_pumpkin_grenade_ai_action*>(villain->get_actions().front());
  ASSERT_NE(throw_action, nullptr);
  EXPECT_FLOAT_EQ(throw_action->cost, 15.0f);
  EXPECT_EQ(prox->drawn_limb, stringx("BIP01 R HAND")) << "on foot the proximity pumpkin is right-handed";
  EXPECT_FLOAT_EQ(villain->webbing, 100.0f) << "not yet thrown";
  until_idle();
  // The charge comes with the release: 100 - 15 = 85, and 70 after the second throw.
  EXPECT_FLOAT_EQ(villain->webbing, 85.0f);
  EXPECT_EQ(prox->get_num_live_grenades(true), 1);

  frame({ctl(button::punch)}, {button::web_modifier});
  until_idle();
  EXPECT_EQ(prox->get_num_live_grenades(true), 2);
  // Two are alive, so a third press is refused before any action starts and the energy stays at
  // 70.
  frame({ctl(button::punch)}, {button::web_modifier});
  EXPECT_FALSE(villain->has_actions()) << "two proximity pumpkins alive at most";
  EXPECT_FLOAT_EQ(villain->webbing, 70.0f);

  frame({ctl(button::jump)}, {button::web_modifier});
  EXPECT_EQ(mirv->drawn_limb, stringx("BIP01 L HAND"));
  // Drops the throw while the pumpkin is still in his hand, before the moment at which it would be
  // paid.
  villain->dump_actions();
  EXPECT_FLOAT_EQ(villain->webbing, 70.0f) << "a throw cut short costs nothing";

  // One below the price of 20 is refused. Exactly 20 is enough, as the throw after it shows.
  villain->webbing = 19.0f;
  frame({ctl(button::jump)}, {button::web_modifier});
  EXPECT_FALSE(villain->has_actions()) << "the MIRV pumpkin costs 20";
  villain->webbing = 20.0f;
  god_mode_cheat = true;
  frame({ctl(button::jump)}, {button::web_modifier});
  until_idle();
  EXPECT_FLOAT_EQ(villain->webbing, villain->max_webbing) << "god mode fills the energy instead";
}

// The thug starts one unit in front of him and is moved away and back, to show that a burn is
// remembered by distance and not by time.
TEST_F(player_grimbo, the_speed_attack_burns_each_enemy_once_and_stops_when_the_energy_runs_low)
{
  collision_body* thug = speed_attack_into_thug({20.0f, 1.0f, 1.0f});
  ASSERT_TRUE(villain->speed_attack_active);
  // The first frame takes the starting 5 and also one frame of the running cost: 100 - 5 - 0.167
  // is about 94.833.
  EXPECT_NEAR(villain->webbing, 100.0f - 5.0f - 10.0f * dt, 1e-3f) << "half the cost to start, then per second";
  EXPECT_EQ(thug->damage_ifc()->get_hit_points().current, 80);
  EXPECT_FLOAT_EQ(hero->jump_force_mod, 1.5f);
  frame({}, {button::web});
  EXPECT_EQ(thug->damage_ifc()->get_hit_points().current, 80) << "once while it stays near";
  // Five units off is beyond the 3 at which a burnt enemy is forgotten. A frame has to pass out
  // there, because the goal notices the distance only when it runs.
  place(thug, {20.0f, 1.0f, 5.0f});
  frame({}, {button::web});
  place(thug, {20.0f, 1.0f, 1.0f});
  frame({}, {button::web});
  EXPECT_EQ(thug->damage_ifc()->get_hit_points().current, 60) << "again after it was more than 3 units away";

  // One frame's cost takes 1.1 to about 0.933, which is at or below the limit of 1, so the attack
  // ends within that frame.
  villain->webbing = 1.1f;
  frame({}, {button::web});
  EXPECT_FALSE(villain->speed_attack_active) << "stopped at 1 or less";
  // The jump force is checked after one more frame, now without the button held.
  frame();
  EXPECT_FLOAT_EQ(hero->jump_force_mod, 1.0f);
}

TEST_F(player_grimbo, his_keys_copy_and_the_combo_missile)
{
  // The value is cut toward zero when stored as a whole number: -7.9 becomes -7, not -8, and reads
  // back as -7.
  EXPECT_TRUE(villain->set_num(pstring("SPEED_ATTACK_DAMAGE"), -7.9f));
  EXPECT_EQ(villain->speed_attack_damage, -7);
  EXPECT_TRUE(villain->set_num(pstring("RAZORBAT_COST"), 9.0f));
  EXPECT_TRUE(villain->set_num(pstring("PROX_PUMPKIN_COST"), 3.0f));
  float v = 0.0f;
  EXPECT_TRUE(villain->get_num(pstring("SPEED_ATTACK_DAMAGE"), v));
  EXPECT_FLOAT_EQ(v, -7.0f);
  // The test owns the copy, which is never added to the brain. The original's drone cost is now 9,
  // so the 5 in the copy shows that this key stays at its default.
  std::unique_ptr<ai_goal> copy(villain->make_copy(brain));
  auto* c = static_cast<G*>(copy.get());
  EXPECT_FLOAT_EQ(c->razorbat_cost, 5.0f) << "the drones' cost is not copied";
  EXPECT_FLOAT_EQ(c->prox_pumpkin_cost, 3.0f);
  EXPECT_EQ(c->speed_attack_damage, -7);

  thrown_item* rocket = carry("pumpkin_missile");
  villain->going_into_service();
  // The combo missile ignores the energy check that holds for pumpkins. With only 4 left it still
  // flies, and the energy stops at 0 instead of going negative.
  villain->webbing = 4.0f;
  combo_move move;
  villain->process_code_combo(0, move, nullptr, 0, DAMAGE_MELEE, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(rocket->get_num_live_grenades(true), 1) << "fired without enough energy";
  EXPECT_FLOAT_EQ(villain->webbing, 0.0f) << "taking what was left";
}

// Mounting reveals the glider and takes back its disable, so the count must return to exactly 0,
// both by the button and by the remount.
TEST_F(player_grimbo, the_glider_button_mounts_him_and_the_locomotion_puts_him_back_on)
{
  frame({G::glider_control});
  entity* glider = villain->get_glider();
  ASSERT_NE(brain->get_vehicle_slave(), nullptr);
  EXPECT_EQ(brain->get_vehicle_slave(), glider->ai_ifc());
  EXPECT_TRUE(glider->is_visible());
  EXPECT_EQ(glider->ai_ifc()->get_disable_count(), 0);
  frame({G::glider_control});
  EXPECT_EQ(brain->get_vehicle_slave(), glider->ai_ifc()) << "once riding, the button does nothing";

  // Riding the glider in a mode that is not riding: the locomotion puts him back on it.
  place(glider, body->get_abs_position() + vector3d{3.0f, 0.0f, 0.0f});
  // The mode says standing while he is still on the glider, and the glider has been moved 3 units
  // aside, so the remount has to get him off, bring the glider over and seat him again.
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  hero->remount_villain_glider();
  EXPECT_EQ(brain->get_vehicle_slave(), glider->ai_ifc());
  EXPECT_EQ(glider->ai_ifc()->get_disable_count(), 0) << "the dismount's disable taken back by the mount";
  EXPECT_LT((glider->get_abs_position() - body->get_abs_position()).length(), 2.0f) << "placed under him again";
}

// The run's hero watch and summary with the player grimbo as the level's hero: his energy by
// whole numbers, his drones in flight and each enemy his speed attack burns, none on the
// first look; the drones in flight and their placements enter the hash.
TEST_F(player_grimbo, the_runs_hero_watch_prints_his_energy_drones_and_burns_and_the_hash_takes_his_drones)
{
  // The watch reports changes since its previous poll, so the first poll only records the starting
  // values.
  world->set_hero(0, body);
  hero_event_watch watch;
  EXPECT_TRUE(watch.poll(*world).empty());
  // 100 - 0.4 = 99.6, which still rounds to 100, so no line is due.
  villain->charge(0.4f);
  EXPECT_TRUE(watch.poll(*world).empty()) << "100 rounds to 100";
  // Now 99.4, which rounds to 99. The drone's cost of 5 later gives 94.4, printed as 94.
  villain->charge(0.2f);
  EXPECT_EQ(watch.poll(*world), std::vector<std::string>{"grimbo energy 100 -> 99"});
  EXPECT_EQ(summarize_world(*world).villain_drones, 0);

  frame({G::razorbat_control});
  until_idle();
  EXPECT_EQ(watch.poll(*world), (std::vector<std::string>{"grimbo energy 99 -> 94", "grimbo drones in flight 0 -> 1"}));
  const world_summary one = summarize_world(*world);
  EXPECT_EQ(one.villain_drones, 1);
  EXPECT_NE(hero_line(one).find("  drones 1"), std::string::npos) << hero_line(one);
  // Back among the ready ones where it flies: only the count in flight has changed.
  villain->drone_faded(villain->launched_drones().front());
  const world_summary none = summarize_world(*world);
  EXPECT_EQ(none.villain_drones, 0);
  EXPECT_NE(none.hash, one.hash) << "the drones in flight enter the hash";
  EXPECT_EQ(watch.poll(*world), std::vector<std::string>{"grimbo drones in flight 1 -> 0"});

  frame({G::razorbat_control});
  until_idle();
  // Polled and thrown away, so that the lines of this launch don't mix with the check that
  // follows.
  watch.poll(*world);
  // Killed but not faded, so it is still in the launched list; the count in flight must leave it
  // out all the same.
  villain->launched_drones().front()->damage_ifc()->set_hit_points(0);
  EXPECT_EQ(watch.poll(*world), std::vector<std::string>{"grimbo drones in flight 1 -> 0"}) << "a dead drone is not in flight";

  speed_attack_into_thug({20.0f, 1.0f, 1.0f});
  std::vector<std::string> lines = watch.poll(*world);
  ASSERT_FALSE(lines.empty());
  // The energy changes in the same frame, so the burn line is looked for at the end of the list
  // and not as the only one.
  EXPECT_EQ(lines.back(), "grimbo's speed attack burns THUG");
  frame({}, {button::web});
  lines = watch.poll(*world);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "grimbo's speed attack burns THUG"), 0) << "once while it stays burnt";
  // The world must not keep pointing at the body once the hall is torn down.
  world->set_hero(0, nullptr);
}

namespace
{
// The same names build the glider's file and look its members up again, so the two can't drift
// apart.
constexpr const char* exhaust_members[] = {"EXHGLOWL", "EXHGLOWR", "EXHFLASH", "EXHFIRE", "EXHSMOKE", "EXHSPARK"};

// A member that counts the frames it is told are done.
struct counting_member : entity
{
  using entity::entity;
  // Counts the call and does nothing else, leaving out the base class's own work.
  void frame_done() override { ++done; }
  int done = 0;
};

// The villain whose glider is a figure with the six exhaust members.
class villain_on_figured_glider : public player_grimbo
{
protected:
  // Replaces the plain glider of the base fixture with one written as a conglomerate. SetUp asks
  // for it before the goal is made, so the goal loads this glider itself.
  std::string glider_file() const override
  {
    std::vector<node_source> members;
    for (const char* name : exhaust_members)
      members.push_back(node_source{name});
    return write_conglomerate_file("plrglider", "conglom", "", members);
  }
  // The cast is unchecked, so this may be used only where the glider came from glider_file above.
  entity* member(const char* name) const
  {
    return static_cast<conglomerate*>(villain->get_glider())->get_member(stringx(name));
  }
  // On his glider by its button, riding it; null when the mount failed.
  ai_interface* ride(bool advanced)
  {
    // The button is pressed only when he is not yet on a vehicle, so calling this again while
    // riding just changes the controls. Both modes are set by hand to match the ride.
    hero->adv_glider_controls = advanced;
    if (!brain->get_vehicle_slave())
      frame({G::glider_control});
    hero->mode = hero->prev_mode = loco::LOCO_MODE_VEHICLE;
    return brain->get_vehicle_slave();
  }
  // A continuous gun of the glider.
  gun* continuous_gun(const char* id)
  {
    // The gun goes to the glider, not to him. The continuous flag makes it a gun that keeps
    // running until it is stopped.
    auto* g = new gun(entity_id::make_unique_id(), ITEM, 0);
    g->name = id;
    g->set_item_id(id);
    g->set_handheld_flag(gun::CONTINUOUS_FIRE, true);
    villain->get_glider()->add_item(g);
    return g;
  }
};
} // namespace

// Triggers ignore what belongs to him but not his own body, so a drone or an empty glider can't
// set off what is meant for the hero.
TEST_F(villain_on_figured_glider, his_glider_and_drones_set_off_no_trigger_and_a_mount_finishes_its_members_frame)
{
  entity* glider = villain->get_glider();
  ASSERT_TRUE(glider && glider->is_a_conglomerate());
  EXPECT_TRUE(ai_interface::ignores_triggers(glider));
  for (entity* d : villain->ready_drones())
    EXPECT_TRUE(ai_interface::ignores_triggers(d));
  EXPECT_FALSE(ai_interface::ignores_triggers(body)) << "he sets them off himself";
  // Added after the glider was made and before the mount, so a count of exactly 1 can come only
  // from the mount.
  auto* counter = new counting_member(entity_id("COUNTER"), ENTITY, 0);
  static_cast<conglomerate*>(glider)->add_member(counter, stringx("COUNTER"));
  ASSERT_NE(ride(true), nullptr);
  EXPECT_EQ(counter->done, 1) << "placed under him, the glider's members start from there";
}

// Switched off on his glider under advanced controls he stays on it, his animations and
// physics untouched, and a frozen brain stills the glider; under simple controls he gets
// down like anyone off a ride.
TEST_F(villain_on_figured_glider, disable_keeps_him_on_his_own_glider_only_under_advanced_controls)
{
  // The columns are the two conditions and then the two results. In the second row, advanced and
  // frozen, he stays on the glider but it loses its speed; in the third, simple controls, he gets
  // off and it is stilled as well.
  const struct
  {
    bool advanced, frozen, stays, glider_stilled;
  } cases[] = {{true, false, true, false}, {true, true, true, true}, {false, false, false, true}};
  for (const auto& c : cases)
  {
    const int i = static_cast<int>(&c - cases);
    ai_interface* v = ride(c.advanced);
    ASSERT_NE(v, nullptr) << i;
    entity* glider = villain->get_glider();
    physical_interface* gp = glider->physical_ifc() ? glider->physical_ifc() : glider->create_physical_ifc();
    // A known speed, so that a glider left alone can be told from one brought to rest.
    gp->set_velocity({3.0f, 0.0f, 0.0f});
    // Slots 2 and 3 should survive when he stays on, while slot 9 has to stop in every case.
    brain->play_animation(pstring("THROW"), 2, 0x205, nullptr, false);
    brain->play_animation(pstring("LAUNCH"), 3, 0x205, nullptr, false);
    brain->play_animation(pstring("RELEASE_R"), 9, 0x205, nullptr, false);
    ASSERT_NE(slot(9), "") << i;
    // Gravity is switched off first because a disable that touches his physics turns it on again;
    // if it is still off, his physics were left alone.
    phys()->set_gravity(false);
    if (c.frozen)
      brain->push_disable();
    hero->disable();
    EXPECT_EQ(brain->get_vehicle_slave() == v, c.stays) << i;
    EXPECT_EQ(slot(2).empty(), !c.stays) << i;
    EXPECT_EQ(slot(3).empty(), !c.stays) << i;
    EXPECT_EQ(phys()->is_flagged(physical_interface::GRAVITY), !c.stays) << "physics left alone: " << i;
    EXPECT_EQ(gp->get_velocity().length2() == 0.0f, c.glider_stilled) << i;
    EXPECT_EQ(slot(9), "") << "stopped in every case: " << i;
    // Balances the push above, or the next case would start with a frozen brain.
    if (c.frozen)
      brain->pop_disable();
  }
}

// Switched off while riding, the glider's running guns stop, and under advanced controls its
// exhaust goes out.
TEST_F(villain_on_figured_glider, switched_off_on_the_glider_its_guns_stop_and_advanced_controls_hide_its_exhaust)
{
  gun* left = continuous_gun("l_ac");
  gun* right = continuous_gun("r_ac");
  // Each pass starts the guns and shows the exhaust anew, so the second doesn't inherit what the
  // first switched off.
  for (const bool advanced : {false, true})
  {
    ai_interface* v = ride(advanced);
    ASSERT_NE(v, nullptr);
    for (gun* g : {left, right})
      g->apply_effects(villain->get_glider());
    ASSERT_TRUE(left->is_activated() && right->is_activated());
    for (const char* name : exhaust_members)
      member(name)->set_visible(true);
    // The mode is set directly, and one call of process_movement must then do the stopping and
    // still report the movement as handled.
    hero->mode = loco::LOCO_MODE_DISABLED;
    EXPECT_TRUE(hero->process_movement(dt));
    EXPECT_FALSE(left->is_activated()) << advanced;
    EXPECT_FALSE(right->is_activated()) << advanced;
    for (const char* name : exhaust_members)
      EXPECT_EQ(member(name)->is_visible(), !advanced) << name << " " << advanced;
    // Gets him off so that the next pass mounts afresh under its own kind of controls.
    brain->dismount_vehicle();
  }
}

// A start under advanced controls puts him back on his glider wherever the request begins
// with the remount; standing, and anything under simple controls, start as for the hero.
TEST_F(villain_on_figured_glider, a_start_mode_puts_him_back_on_his_glider_under_advanced_controls)
{
  // Each row gives the requested mode, the mode before, whether he already rides, the controls,
  // and the mode expected. With no request, a crouch before and advanced controls, he ends up
  // riding; a swing under simple controls stays a swing.
  const struct
  {
    loco::eLocoMode request, before;
    bool riding, advanced;
    loco::eLocoMode mode;
  } cases[] = {
      {loco::LOCO_MODE_NONE, loco::LOCO_MODE_CROUCHED_AND_CRAWLING, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_NONE, loco::LOCO_MODE_STANDING_AND_RUNNING, true, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_SWINGING, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_ZIPPING, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_VEHICLE, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_HANGING, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_VEHICLE},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, loco::LOCO_MODE_NONE, false, true, loco::LOCO_MODE_STANDING_AND_RUNNING},
      {loco::LOCO_MODE_SWINGING, loco::LOCO_MODE_NONE, false, false, loco::LOCO_MODE_SWINGING},
  };
  const vector3d start = body->get_abs_position();
  for (const auto& c : cases)
  {
    const int i = static_cast<int>(&c - cases);
    // Cases run on one hero, so he is taken off the glider and put back at the start point before
    // the next one.
    if (brain->get_vehicle_slave())
      brain->dismount_vehicle();
    face(body, {0.0f, 0.0f, 1.0f});
    place(body, start);
    entity* glider = villain->get_glider();
    // Riding, he sits half a unit over the glider: it is lowered to leave him on the floor.
    if (c.riding)
      ASSERT_NE(ride(true), nullptr) << i;
    // When he isn't riding, the glider waits 3 units aside, so a mount has to bring it to him.
    place(glider, c.riding ? start - vector3d{0.0f, 0.5f, 0.0f} : start + vector3d{3.0f, 0.0f, 0.0f});
    stand();
    // Serves as a marker: a mount clears slot 5, while an ordinary start leaves it playing.
    brain->play_animation(pstring("THROW"), 5, 0x205, nullptr, false);
    hero->adv_glider_controls = c.advanced;
    hero->mode = loco::LOCO_MODE_NONE;
    hero->prev_mode = c.before;
    hero->desired_mode = c.request;
    hero->choose_start_mode(dt);
    EXPECT_EQ(hero->mode, c.mode) << i;
    const bool on = c.mode == loco::LOCO_MODE_VEHICLE;
    EXPECT_EQ(brain->get_vehicle_slave() == glider->ai_ifc(), on) << i;
    EXPECT_EQ(slot(5).empty(), on) << "a mount stops his animations: " << i;
  }
}

// Leaving the play area facing out, he takes his glider instead of turning round on a web.
TEST_F(villain_on_figured_glider, out_of_bounds_facing_out_he_takes_his_glider_instead_of_a_turnaround)
{
  // He stands at x 20, so a limit of 19 puts him outside. Facing -x looks back in and +x looks
  // further out.
  hero->adv_glider_controls = true;
  hero->max_x = 19.0f;
  face(body, {-1.0f, 0.0f, 0.0f});
  EXPECT_FALSE(hero->check_swing_turnaround());
  EXPECT_EQ(brain->get_vehicle_slave(), nullptr) << "facing back in";
  face(body, {1.0f, 0.0f, 0.0f});
  // The answer is false in both directions, so only the vehicle tells the two apart: facing out he
  // is on the glider and no turnaround has begun.
  EXPECT_FALSE(hero->check_swing_turnaround());
  EXPECT_NE(brain->get_vehicle_slave(), nullptr);
  EXPECT_FALSE(hero->swing_turnaround);
}
