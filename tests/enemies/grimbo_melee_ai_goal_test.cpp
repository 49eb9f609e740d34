/*
 * Checks how grimbo's melee goal reads its keys, picks an attack mode, answers blows and grenades,
 * and hands each attack to an action. Most tests call single steps of the goal directly, after
 * placing the hero, making him the threat and queueing the random draws, so a choice depends on
 * known numbers; a few let the world run frames instead. Results are read from the goal's fields,
 * its list of actions, the brain's flags, the recorded script calls and the event lines. A draw of
 * 0 makes a chance roll succeed and 32767 makes it fail, so the queued draws must match the order
 * in which the goal asks for them.
 */
#include "enemies/grimbo/grimbo_melee_ai_goal.h"

#include "ai/ai_combo_data.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"
#include "tools/combo_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using M = grimbo_melee_ai_goal;
constexpr uint32_t reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;
// The event lines of the running test.
std::vector<std::string> event_lines;

// The order is fixed: trail marker i hangs on bone i. Even places are hands and feet (0 right
// hand, 2 left hand, 4 right foot, 6 left foot), each followed by its forearm or calf.
constexpr const char* limb_bones[] = {"BIP01 R HAND", "BIP01 R FOREARM", "BIP01 L HAND", "BIP01 L FOREARM",
                                      "BIP01 R FOOT", "BIP01 R CALF",    "BIP01 L FOOT", "BIP01 L CALF"};

// Grimbo at the origin facing +z with the melee goal, the hero in front of him as his threat.
class melee_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    disc.write("items\\entities\\marker.ent", "NEWENT\nnode marker\nentity\nchunkend\n");
    grimbo = fighter("GRIMBO", {0.0f, 0.0f, 0.0f});
    the_hero = hero({0.0f, 0.0f, 4.0f});
    give_damage(the_hero, 1000);
    // The goal is made through its keyword, as from a file, and anything reported on the way is
    // kept for the first test.
    reports = read_goals(grimbo, "grimbo_melee:\nchunkend");
    // Null if the keyword made no such goal, which is why the tests assert it before use.
    goal = dynamic_cast<M*>(brain().get_goal(pstring("GRIMBO_MELEE")));
    event_lines.clear();
    // The hook takes a plain function pointer, so the lambda captures nothing and writes to the
    // file-level list.
    g_ai_service_hooks.event_line = [](const char* text) { event_lines.emplace_back(text); };
  }
  void TearDown() override
  {
    // Cleared before the base tears the world down, so nothing done there adds lines, and the
    // global hook does not stay set for other tests.
    g_ai_service_hooks.event_line = nullptr;
    fight_fixture::TearDown();
  }
  static bool said(const std::string& line)
  {
    // Compares whole lines, so the wording and both names in an event have to match exactly.
    return std::find(event_lines.begin(), event_lines.end(), line) != event_lines.end();
  }
  ai_interface& brain() const { return *grimbo->ai_ifc(); }
  // Turns the hero toward -z, that is, facing grimbo at the origin when he stands in front of him.
  void hero_at(const vector3d& at) { the_hero->set_rel_po(po(vector3d{0.0f, 0.0f, -1.0f}, vector3d{0.0f, 1.0f, 0.0f}, at)); }
  // The mode the choice gives with the draws queued, the goal in service.
  int choice(const vector3d& at, std::initializer_list<int> draws)
  {
    // The order matters: the hero is moved and made the threat before point_at_threat takes its
    // bearings. The mode is reset so the last choice does not carry over, and the queue is emptied
    // because a draw left by one case would decide the next.
    hero_at(at);
    brain().set_current_threat(the_hero);
    goal->point_at_threat();
    goal->attack_mode = M::MELEE_NONE;
    enemy_random::clear_queue();
    enemy_random::queue(draws);
    goal->choose_mode();
    return goal->attack_mode;
  }
  template <class A>
  A* running() const
  {
    // Finds the first action of the wanted type, or null. The pointer is borrowed from the goal
    // and is good only until the action ends or dump_actions clears the list.
    for (ai_action* a : goal->get_actions())
      if (auto* found = dynamic_cast<A*>(a))
        return found;
    return nullptr;
  }
  // A hit on grimbo as the hero's blows deal it.
  void strike_grimbo(int amount, unsigned int flags, eDamageType type = DAMAGE_MELEE)
  {
    // The blow comes from the hero's position and travels along -z, from in front of grimbo toward
    // him.
    grimbo->damage_ifc()->apply_damage(the_hero, amount, type, the_hero->get_abs_position(),
                                       vector3d{0.0f, 0.0f, -1.0f}, static_cast<int>(flags), pstring(),
                                       vector3d{0.0f, 0.0f, 0.0f});
  }
  // A body of the first n limb bones with an active brain.
  conglomerate* skeleton(const char* name, std::size_t n)
  {
    // The first n bones are added, so a smaller n leaves off the end of the list: two fewer means
    // no left foot and no left calf.
    auto* body = new conglomerate(entity_id(name), EFLAG_VISIBLE | EFLAG_MAY_MOVE);
    world->add_to_entities(body);
    for (std::size_t i = 0; i < n; ++i)
    {
      auto* member = new entity(entity_id::make_unique_id(), EFLAG_VISIBLE);
      world->add_to_entities(member);
      member->link_ifc()->set_parent(body);
      body->add_member(member, stringx(limb_bones[i]));
    }
    // The body has no goal yet; melee_on adds it later, when the limbs are already there for the
    // markers to hang on.
    body->create_ai_ifc()->set_flag(ai_interface::flag_active, true);
    return body;
  }
  M* melee_on(entity* body, std::string* out)
  {
    // Captures what is reported while the goal is being added, since that is when missing bones
    // are named. The brain owns the goal; the returned pointer is borrowed.
    M* g = nullptr;
    *out = reports_of([&] { g = static_cast<M*>(body->ai_ifc()->add_goal(std::make_unique<M>(body->ai_ifc()))); });
    return g;
  }
  int grimbo_points() const { return grimbo->damage_ifc()->get_hit_points().current; }

  entity* grimbo = nullptr;
  entity* the_hero = nullptr;
  M* goal = nullptr;
  std::string reports;
};
} // namespace

TEST_F(melee_goal, its_keys_come_from_files_and_scripts_and_the_rest_go_to_the_armed_thug)
{
  ASSERT_NE(goal, nullptr) << "made by its keyword";
  EXPECT_EQ(reports, "") << "a body without a skeleton has no trails to light";
  std::string block = "grimbo_melee:\n";
  // Each key gets its own number, 2, 3, 4 and so on, so two keys bound to each other's fields
  // would show up when read back.
  float value = 2.0f;
  for (const tuning_key<M>& k : M::melee_tuning())
  {
    block += std::string(k.keyword) + " " + std::to_string(value) + "\n";
    value += 1.0f;
  }
  // The same goal object is filled again by a second reading, so the pointer taken in SetUp stays
  // in use.
  EXPECT_EQ(read_goals(grimbo, block + "boldness 0.5\nweapon_hold_time 7\nmove_time 3\nchunkend"), "");
  value = 2.0f;
  for (const tuning_key<M>& k : M::melee_tuning())
  {
    // The script name of a key has to be its file keyword in capitals, letter for letter.
    std::string upper = k.keyword;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_STREQ(k.script, upper.c_str());
    float read = -1.0f;
    ASSERT_TRUE(goal->get_num(pstring(k.script), read)) << k.script;
    EXPECT_FLOAT_EQ(read, value) << k.keyword;
    value += 1.0f;
  }
  EXPECT_FLOAT_EQ(goal->boldness, 0.5f) << "armed-thug keys pass on";
  EXPECT_FLOAT_EQ(goal->weapon_hold_time, 7.0f);
  EXPECT_FLOAT_EQ(goal->move_time, 3.0f) << "and on to the melee thug";
  // Both classes have a field named reload_time, and the derived one hides the base's. The
  // qualified name reaches the base field, which neither the file nor the script value may touch.
  EXPECT_FLOAT_EQ(goal->slugger2_ai_goal::reload_time, 2.0f) << "the goal's own reload time is its own";

  EXPECT_TRUE(goal->set_num(pstring("RELOAD_TIME"), 9.0f));
  EXPECT_FLOAT_EQ(goal->reload_time, 9.0f);
  EXPECT_FLOAT_EQ(goal->slugger2_ai_goal::reload_time, 2.0f);
  // The two switches store whole numbers cut toward zero: -2.7 becomes -2, where rounding down
  // would give -3, and 0.9 counts as off.
  const std::pair<float, float> truncated[] = {{0.9f, 0.0f}, {1.5f, 1.0f}, {-2.7f, -2.0f}};
  for (const auto& [set, stored] : truncated)
  {
    EXPECT_TRUE(goal->set_num(pstring("ALLOW_BLUR_ATTACK"), set));
    EXPECT_FLOAT_EQ(goal->allow_blur_attack, stored) << set;
    EXPECT_TRUE(goal->set_num(pstring("ALLOW_GROUND_ZERO"), set));
    EXPECT_FLOAT_EQ(goal->allow_ground_zero, stored) << set;
  }
  float stuck = -1.0f;
  EXPECT_TRUE(goal->get_num(pstring("STUCK_TIMER"), stuck));
  // Passes if the call is refused or if it leaves the value alone; only an accepted call that
  // really stores 3 fails.
  EXPECT_FALSE(goal->set_num(pstring("STUCK_TIMER"), 3.0f) && goal->stuck_timer == 3.0f) << "read only";

  // Valueless hiding keys in file order with the thug's boldness.
  EXPECT_EQ(read_goals(grimbo, "grimbo_melee:\nboldness 0.3\ndisallow_hide\nchunkend"), "");
  // The hiding key comes after boldness 0.3 and overrides it with 1. In the next block the order
  // is reversed, so the 0.4 stands.
  EXPECT_FLOAT_EQ(goal->boldness, 1.0f);
  float hide = -1.0f;
  EXPECT_TRUE(goal->get_num(pstring("DISALLOW_HIDE"), hide));
  EXPECT_FLOAT_EQ(hide, 0.0f);
  EXPECT_EQ(read_goals(grimbo, "grimbo_melee:\nno_hide\nboldness 0.4\nchunkend"), "");
  EXPECT_FLOAT_EQ(goal->boldness, 0.4f) << "the later keyword decides";
  EXPECT_TRUE(goal->set_num(pstring("HIDING_TIME"), 2.0f));
  EXPECT_FLOAT_EQ(goal->boldness, 1.0f) << "grimbo who may not hide is made bold again";
  // Setting boldness itself is not overridden, while setting another key, as with HIDING_TIME
  // before, brings it back to 1 as long as hiding is forbidden.
  EXPECT_TRUE(goal->set_num(pstring("BOLDNESS"), 0.2f));
  EXPECT_FLOAT_EQ(goal->boldness, 0.2f);
  // The number given to this key is stored as the permission, opposite to what its name suggests:
  // 1 allows hiding, and the 0 read back earlier meant forbidden.
  EXPECT_TRUE(goal->set_num(pstring("NO_HIDE"), 1.0f));
  EXPECT_TRUE(goal->hide_allowed) << "a script's 1 allows hiding";
  EXPECT_TRUE(brain().set_goal_num(pstring("GRIMBO_MELEE"), pstring("GRAB_CHANCE"), 0.75f));
  EXPECT_FLOAT_EQ(goal->grab_chance, 0.75f);
  // An unknown key must be reported by name instead of being dropped silently.
  EXPECT_NE(read_goals(grimbo, "grimbo_melee:\nno_such_key 2\nchunkend").find("no_such_key"), std::string::npos);
}

TEST_F(melee_goal, the_mode_follows_distance_angle_height_and_rolls)
{
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  struct mode_case
  {
    const char* why;
    vector3d at;
    float allow_blur;
    // In the case beside him the draw of 0 would win a grab, so close range there shows that the
    // angle, about 82 degrees off his front, rules the grab out before the roll can matter.
    std::initializer_list<int> draws;
    int mode;
  } cases[] = {
      {"close, in front, grab roll", {0.0f, 0.0f, 1.5f}, 0.0f, {0}, M::MELEE_GRAB},
      {"close, in front, grab roll missed", {0.0f, 0.0f, 1.5f}, 0.0f, {32767}, M::MELEE_CLOSE_RANGE},
      {"close, beside him", {1.5f, 0.0f, 0.2f}, 0.0f, {0}, M::MELEE_CLOSE_RANGE},
      {"between short and half medium, blur roll", {0.0f, 0.0f, 3.0f}, 1.0f, {0}, M::MELEE_BLUR},
      {"blur roll without the blur", {0.0f, 0.0f, 3.0f}, 0.0f, {0}, M::MELEE_RANGED},
      {"blur roll missed", {0.0f, 0.0f, 3.0f}, 1.0f, {32767}, M::MELEE_CLOSE_RANGE},
      {"beyond half medium", {0.0f, 0.0f, 4.5f}, 1.0f, {0}, M::MELEE_CLOSE_RANGE},
  };
  for (const mode_case& c : cases)
  {
    // Set anew for each case, since choosing a mode may change them. A cooldown of 5 keeps the
    // blur in its distance band, and a medium range of 8.5 puts the half at 4.25: 3.0 lies inside
    // it, 4.5 outside.
    goal->allow_blur_attack = c.allow_blur;
    goal->blur_cooldown = 5.0f;
    goal->medium_range = 8.5f;
    EXPECT_EQ(choice(c.at, c.draws), c.mode) << c.why;
  }
  hero_at({0.0f, 4.5f, 1.0f});
  goal->point_at_threat();
  EXPECT_FALSE(goal->y_delta_okay()) << "more than 4 above is fought from range";
  hero_at({0.0f, 3.9f, 1.0f});
  EXPECT_TRUE(goal->y_delta_okay());
  // Now 4.5 is beyond the full medium range, not just its half, and the choice goes from close
  // range to ranged.
  goal->medium_range = 4.0f;
  EXPECT_EQ(choice({0.0f, 0.0f, 4.5f}, {0}), M::MELEE_RANGED) << "beyond medium range";
  goal->allow_blur_attack = 1.0f;
  // At 0 the cooldown is over and the blur roll comes first, even at 1.5 m. A miss gives no mode
  // at all, where the same distance gave close range before.
  goal->blur_cooldown = 0.0f;
  EXPECT_EQ(choice({0.0f, 0.0f, 1.5f}, {32767}), M::MELEE_NONE) << "a cooled-down blur rolls and nothing else";
  EXPECT_EQ(choice({0.0f, 0.0f, 1.5f}, {0}), M::MELEE_BLUR);
  EXPECT_EQ(brain().get_attack_target(), the_hero) << "the melee cases set the melee target";
  goal->going_out_of_service();
}

TEST_F(melee_goal, damage_piling_up_forces_ground_zero_with_the_blast_radius)
{
  ASSERT_NE(goal, nullptr);
  // The move runs only with its animations.
  animate(disc, grimbo,
          {{"IDLE", 1.0f},
           {"COMBAT_IDLE", 1.0f},
           {"RUN", 1.0f},
           {"WALK", 1.0f},
           {"GROUND_ZERO_LAUNCH", 0.3f},
           {"GROUND_ZERO_LOOPING", 1.0f},
           {"GROUND_ZERO_BLAST", 0.3f}});
  hero_at({0.0f, 0.0f, 2.0f});
  brain().set_current_threat(the_hero);
  // Lets the brain pick this goal by itself; the actions begun meanwhile are dropped so that the
  // ground zero found later can only come from the forced response.
  frames(2);
  ASSERT_EQ(brain().get_current_goal(), goal);
  goal->dump_actions();
  goal->damage_taken = 150.0f;
  // With 150 points piled up the priority jumps from its usual 1 to 1002, so that the response is
  // not left to another goal.
  goal->calculate_priority(frame);
  EXPECT_FLOAT_EQ(goal->priority, 1002.0f);
  goal->listening = true;
  enemy_random::queue({32767});
  strike_grimbo(10, 0);
  // The hit lands while the response is already due, so the sum stays at 150 instead of rising to
  // 160.
  EXPECT_FLOAT_EQ(goal->damage_taken, 150.0f) << "not counted while the response is due";
  enemy_random::queue({32767, 16383, 0});
  goal->frame_advance(frame);
  auto* gz = running<grimbo_ground_zero_ai_action>();
  ASSERT_NE(gz, nullptr);
  // The forced blast reaches 15 units, and its wave is left to the timer, not held.
  EXPECT_FLOAT_EQ(gz->radius, 15.0f);
  EXPECT_FLOAT_EQ(gz->damage, 30.0f);
  EXPECT_FLOAT_EQ(gz->wave_time_base, 4.0f);
  EXPECT_FLOAT_EQ(gz->wave_time_spread, 1.0f);
  EXPECT_FALSE(gz->hold_timer);
  // Starting the response uses up the counted damage; otherwise the next frame would force another
  // one.
  EXPECT_FLOAT_EQ(goal->damage_taken, 0.0f);
  EXPECT_EQ(recorded().front().signature, "grimbo_ground_zero_start(entity,vector3d,num,num)");

  // Without ground zero or the blur the forced response is the close-range step.
  goal->dump_actions();
  // With the move switched off, even 200 points of damage must not start it.
  goal->allow_ground_zero = 0.0f;
  goal->damage_taken = 200.0f;
  goal->frame_advance(frame);
  EXPECT_NE(goal->attack_mode, M::MELEE_GROUND_ZERO);
  EXPECT_EQ(running<grimbo_ground_zero_ai_action>(), nullptr);
}

TEST_F(melee_goal, a_jump_attack_is_countered_a_blow_dodged_or_counted)
{
  ASSERT_NE(goal, nullptr);
  hero_at({0.0f, 0.0f, 1.5f});
  brain().set_current_threat(the_hero);
  frames(2);
  goal->dump_actions();
  // The goal answers blows only while it listens, and an answer switches that off, so each part of
  // this test turns it on again.
  goal->listening = true;
  const int before = grimbo_points();
  strike_grimbo(25, 0x200000 | 0x80);
  // The 25 points are kept from his health but still go to damage_taken, so repeated jump attacks
  // bring the ground zero closer.
  EXPECT_EQ(grimbo_points(), before) << "a flying kick does no damage";
  auto* counter = running<grimbo_counter_attack_ai_action>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->move, grimbo_counter_attack_ai_action::COUNTER_PUNCH) << "answered with the punch";
  EXPECT_EQ(counter->get_target(), the_hero);
  // The lock holds the priority at 1002 while the counter runs, although 25 points alone are far
  // from forcing a response.
  EXPECT_TRUE(goal->counter_locked);
  EXPECT_FLOAT_EQ(goal->damage_taken, 25.0f) << "a countered hit still counts in full";
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f);

  goal->dump_actions();
  goal->counter_locked = false;
  // Run once without lock and counter, so the priority of 1002 is gone before the dodge is tried.
  goal->calculate_priority(frame);
  goal->damage_taken = 0.0f;
  goal->listening = true;
  goal->listening = true;
  // Two winning draws: the blow is dodged, and the roll goes to the right.
  enemy_random::queue({0, 0});
  strike_grimbo(10, 0);
  EXPECT_EQ(grimbo_points(), before) << "dodged";
  auto* roll = running<anim_ai_action>();
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->anim_name, stringx("ROLL_R"));
  EXPECT_EQ(roll->anim_slot, 9);
  EXPECT_TRUE(said("grimbo_melee GRIMBO rolls right"));
  EXPECT_FALSE(goal->listening);
  strike_grimbo(10, 0);
  EXPECT_EQ(grimbo_points(), before - 10) << "not listening: the hit is taken and not counted";
  EXPECT_FLOAT_EQ(goal->damage_taken, 0.0f);

  goal->dump_actions();
  goal->listening = true;
  // A single losing draw: no dodge, so these 10 points cost health and are counted as well.
  enemy_random::queue({32767});
  strike_grimbo(10, 0);
  EXPECT_EQ(grimbo_points(), before - 20);
  EXPECT_FLOAT_EQ(goal->damage_taken, 10.0f) << "counted toward the forced response";
}

TEST_F(melee_goal, a_combo_clears_the_reactions_for_its_length_and_gives_them_back)
{
  ASSERT_NE(goal, nullptr);
  // The figure gets no animation for DRAGON_KICK below, although the file lists it, and the combo
  // that starts is an ordinary kick.
  disc.write("grimbo_moves.txt",
             write_combo_file("anims\\", {{"PUNCH", "punch", "DAMAGE 10 R_HAND"}, {"KICK", "kick", "DAMAGE 10 R_FOOT"},
                                          {"DRAGON_KICK", "kick", "DAMAGE 10 L_FOOT"}},
                              {{"KICK", "KICK", "BUTTON KICK"}, {"PUNCH", "PUNCH", "BUTTON PUNCH"}, {"DRAGON_KICK", "KICK", "BUTTON KICK"}}));
  animate(disc, grimbo, {{"IDLE", 1.0f}, {"COMBAT_IDLE", 1.0f}, {"PUNCH", 0.3f}, {"KICK", 0.3f}});
  brain().create_combo_data()->read_data(stringx("grimbo_moves.txt"), false);
  hero_at({0.0f, 0.0f, 1.2f});
  brain().set_current_threat(the_hero);
  frames(1);
  goal->dump_actions();
  goal->point_at_threat();
  // The second draw picks the kind of combo: 0 gives the kick here, 32767 the punch further down.
  enemy_random::queue({0, 0});
  goal->attack_mode = M::MELEE_CLOSE_RANGE;
  goal->grimbo_melee_close_range();
  combo_move_ai_action* combo = goal->live_combo();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->get_move_type(), COMBO_KICK);
  EXPECT_EQ(combo->get_queue().size(), 1u);
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_hit_reactions));
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_knockdowns));
  // The kick takes 0.3 s; 90 frames (3 s) are a limit against a combo that never ends.
  for (int n = 0; n < 90 && goal->has_actions(); ++n)
    frames(1);
  EXPECT_FALSE(goal->has_actions());
  // Out of reach, so that the next choice starts no other combo.
  hero_at({0.0f, 0.0f, 3.5f});
  frames(1);
  // The flags come back in the goal's own frame after the combo has gone, not at the moment it
  // ends, so one more frame is run first.
  EXPECT_TRUE(brain().get_flag(reactions)) << "back after the combo, whatever mode came meanwhile";
  EXPECT_EQ(goal->live_combo(), nullptr);

  // Cut short by leaving service: given back too.
  hero_at({0.0f, 0.0f, 1.2f});
  goal->dump_actions();
  goal->point_at_threat();
  enemy_random::queue({0, 32767});
  goal->grimbo_melee_close_range();
  ASSERT_NE(goal->live_combo(), nullptr);
  EXPECT_EQ(goal->live_combo()->get_move_type(), COMBO_PUNCH);
  // The punch is still running here. Leaving service has to give the flags back itself, since no
  // further frame of the goal will.
  goal->going_out_of_service();
  EXPECT_TRUE(brain().get_flag(reactions));
}

// Grimbo of limb bones, his markers hung on them: a combo lights the striking limb's trail.
TEST_F(melee_goal, combos_light_trails_on_the_striking_limbs)
{
  // The bones exist before the goal is added, because that is when it hangs its markers on them.
  conglomerate* body = skeleton("GRIMBO2", std::size(limb_bones));
  std::string out;
  M* g = melee_on(body, &out);
  EXPECT_EQ(out, "");
  for (int i = 0; i < M::trail_marker_count; ++i)
  {
    ASSERT_NE(g->get_trail_marker(i), nullptr) << limb_bones[i];
    EXPECT_EQ(g->get_trail_marker(i)->link_ifc()->get_parent(), body->get_member(stringx(limb_bones[i])));
  }
  // The move names two striking limbs, R_FOOT and L_HAND, so markers 4 and 2 have to light up and
  // the other hand and foot stay dark.
  disc.write("grimbo_moves.txt", write_combo_file("anims\\", {{"KICK", "kick", "DAMAGE 10 R_FOOT L_HAND"}}, {}));
  animate(disc, body, {{"IDLE", 1.0f}, {"KICK", 0.5f}});
  ai_interface* ai = body->ai_ifc();
  ai->create_combo_data()->read_data(stringx("grimbo_moves.txt"), false);
  ai->set_current_threat(the_hero);
  hero_at({0.0f, 0.0f, 1.0f});
  g->point_at_threat();
  enemy_random::queue({0, 0});
  g->grimbo_melee_close_range();
  ASSERT_NE(g->live_combo(), nullptr);
  // Called directly, with no world frame in between, so the combo is still the one just started.
  g->update_combo_trails(frame);
  EXPECT_TRUE(g->get_trail_marker(4)->is_motion_trailed()) << "right foot";
  EXPECT_TRUE(g->get_trail_marker(2)->is_motion_trailed()) << "left hand";
  EXPECT_FALSE(g->get_trail_marker(0)->is_motion_trailed());
  EXPECT_FALSE(g->get_trail_marker(6)->is_motion_trailed());
  g->dump_actions();
  // The trails are not put out by dumping the combo; it is this next update that finds it gone and
  // switches them off.
  g->update_combo_trails(frame);
  for (int i = 0; i < M::trail_marker_count; i += 2)
    EXPECT_FALSE(g->get_trail_marker(i)->is_motion_trailed()) << "the combo over, trails off";
}

TEST_F(melee_goal, a_missing_limb_bone_is_reported_once_by_name)
{
  std::string out;
  // Six of eight bones are built. The missing pair has to come in one report line, and its markers
  // stay null while the others work.
  M* g = melee_on(skeleton("GRIMBO2", std::size(limb_bones) - 2), &out);
  EXPECT_NE(out.find("GRIMBO2 has no limb bones 'BIP01 L FOOT', 'BIP01 L CALF'"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(g->get_trail_marker(0), nullptr) << "the other limbs keep theirs";
  EXPECT_EQ(g->get_trail_marker(6), nullptr);
}

TEST_F(melee_goal, grenades_coming_from_others_make_him_roll_his_own_never)
{
  ASSERT_NE(goal, nullptr);
  goal->going_into_service();
  auto* own = new thrown_item(entity_id("GRIMBO_FRAG"), 0u);
  own->radius = 1.0f;
  grimbo->add_item(own);
  auto* theirs = new thrown_item(entity_id("HERO_FRAG"), 0u);
  theirs->radius = 1.0f;
  the_hero->add_item(theirs);
  struct grenade_case
  {
    thrown_item* weapon;
    // Along x, with the grenade 3 units out on the positive side: -1 flies at grimbo, 1 away from
    // him. His own one also flies at him, so only its owner makes the difference.
    float dir;
    bool rolls;
    const char* what;
  } cases[] = {{own, -1.0f, false, "his own"}, {theirs, 1.0f, false, "moving away"}, {theirs, -1.0f, true, "coming"}};
  for (const grenade_case& c : cases)
  {
    // Empties the shared grenade list, so back() after the spawn is the grenade of this case.
    thrown_item::clear_all();
    goal->dump_actions();
    goal->listening = true;
    c.weapon->spawn_grenade({c.dir, 0.0f, 0.0f}, 5.0f, true, {3.0f, 1.0f, 0.0f});
    grenade* g = thrown_item::all_grenades.back();
    // Position and velocity are set by hand after the spawn, so the case does not depend on how
    // the throw itself works out.
    place(g, {3.0f, 0.5f, 0.0f});
    g->physical_ifc()->set_velocity(vector3d(c.dir, 0.0f, 0.0f) * 5.0f);
    // A winning draw in each case: if he does not roll, it is not for lack of luck.
    enemy_random::queue({0});
    goal->check_grenade_evasion(frame);
    EXPECT_EQ(running<anim_ai_action>() != nullptr, c.rolls) << c.what;
    EXPECT_EQ(goal->listening, !c.rolls) << c.what;
    EXPECT_EQ(said("grimbo_melee GRIMBO evades a grenade of HERO"), c.rolls) << c.what;
    event_lines.clear();
    enemy_random::clear_queue();
  }
  thrown_item::clear_all();
  goal->going_out_of_service();
}

TEST_F(melee_goal, attacks_start_with_every_set_up_value_anew_and_the_blur_ends_its_script)
{
  ASSERT_NE(goal, nullptr);
  hero_at({0.0f, 0.0f, 1.5f});
  brain().set_current_threat(the_hero);
  frames(1);
  goal->dump_actions();
  goal->point_at_threat();
  struct grab_case
  {
    // The first draw chooses the finisher. Only the glider hold, at 0, takes the choking taunt
    // chance of 0.7; throw and slam take the general 0.1.
    int k;
    int move;
    float taunt;
  } grabs[] = {{0, grimbo_grab_attack_ai_action::GRAB_PICK_UP_GLIDER, 0.7f},
               {1, grimbo_grab_attack_ai_action::GRAB_PICK_UP_THROW, 0.1f},
               {3, grimbo_grab_attack_ai_action::GRAB_SLAM, 0.1f}};
  goal->choking_taunt_chance = 0.7f;
  goal->taunt_chance = 0.1f;
  for (const grab_case& c : grabs)
  {
    goal->dump_actions();
    goal->attack_mode = M::MELEE_GRAB;
    enemy_random::queue({c.k, 32767});
    goal->use_weapons(frame, 0.0f, 1.5f);
    auto* grab = running<grimbo_grab_attack_ai_action>();
    ASSERT_NE(grab, nullptr) << c.k;
    EXPECT_EQ(grab->grab_move, c.move) << c.k;
    EXPECT_FLOAT_EQ(grab->taunt_chance, c.taunt) << c.k;
    EXPECT_FLOAT_EQ(grab->hurt_timer, 1.5f) << c.k;
    EXPECT_EQ(grab->damage, 20);
    EXPECT_EQ(grab->get_target(), the_hero);
    // Spoils the pooled action on purpose: if the next grab reuses it and the goal did not write
    // the damage again, the next case would read 99 instead of 20.
    grab->damage = 99;
  }
  goal->dump_actions();
  goal->attack_mode = M::MELEE_BLUR;
  goal->tunable_blur_speed_mod = 6.0f;
  goal->moving_to_attack = false;
  goal->use_weapons(frame, 0.0f, 1.5f);
  auto* blur = running<grimbo_blur_attack_ai_action>();
  ASSERT_NE(blur, nullptr);
  EXPECT_FLOAT_EQ(blur->speed_factor, 6.0f);
  // Marks the dash as under way; cleared just before, so it is this call that sets it.
  EXPECT_TRUE(goal->moving_to_attack);
  const auto finishes = [] {
    return std::count_if(recorded().begin(), recorded().end(),
                         [](const hook_call& c) { return c.signature == "grimbo_blur_attack_finish(entity)"; });
  };
  recorded().clear();
  // Leaving service during a dash must end it exactly once toward the script and put the movement
  // speed back to normal.
  goal->going_out_of_service();
  EXPECT_EQ(finishes(), 1);
  EXPECT_FLOAT_EQ(brain().get_locomotion()->speed_modifier, 1.0f);
  // Blur chosen but no dash started: nothing to finish.
  goal->going_into_service();
  goal->dump_actions();
  // The mode alone says blur here. The finish call has to depend on a running dash, or the script
  // would hear an end without a start.
  goal->attack_mode = M::MELEE_BLUR;
  recorded().clear();
  goal->going_out_of_service();
  EXPECT_EQ(finishes(), 0);
}

TEST_F(melee_goal, his_throwables_are_owner_safe_while_the_goal_runs)
{
  ASSERT_NE(goal, nullptr);
  auto* mirv = new thrown_item(entity_id("GRIMBO_MIRV"), 0u);
  mirv->set_item_id(stringx("mirv_grenade"));
  grimbo->add_item(mirv);
  auto* pumpkin = new thrown_item(entity_id("GRIMBO_PUMPKIN"), 0u);
  pumpkin->set_item_id(stringx("guided_pumpkin"));
  // Set in advance so that the goal finds nothing to change here and must not clear it later.
  pumpkin->set_handheld_flag(thrown_item::DONT_HIT_OWNER, true);
  grimbo->add_item(pumpkin);
  auto* bomblet = new thrown_item(entity_id("GRIMBO_BOMBLET"), 0u);
  grimbo->add_item(bomblet);
  // The pumpkin now leads to the bomblet as its sub-munition, so marking has to follow the link as
  // well as treat the pumpkin itself.
  pumpkin->mirv_item = bomblet;
  goal->set_weapon_information();
  // Two bits for the two items the goal changed; restoring goes by these bits, not by which items
  // carry the flag.
  EXPECT_EQ(goal->weapon_flags_set, 0x02u | 0x100u) << "the pumpkin was safe already";
  for (const thrown_item* t : {mirv, pumpkin, bomblet})
    EXPECT_TRUE(t->get_weapon_flags() & thrown_item::DONT_HIT_OWNER);
  goal->restore_weapon_information();
  EXPECT_FALSE(mirv->get_weapon_flags() & thrown_item::DONT_HIT_OWNER);
  EXPECT_TRUE(pumpkin->get_weapon_flags() & thrown_item::DONT_HIT_OWNER) << "what it found set stays set";
  EXPECT_TRUE(bomblet->get_weapon_flags() & thrown_item::DONT_HIT_OWNER)
      << "sub-munitions are given back only through a pumpkin the goal marked";
  pumpkin->mirv_item = nullptr;
}

TEST_F(melee_goal, priority_follows_riding_the_counter_lock_and_a_target)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "no target";
  brain().set_current_threat(the_hero);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f);
  // The lock alone is not enough: it lasts only while a counter is among the goal's actions, so
  // one is added without ever being run.
  goal->counter_locked = true;
  goal->add_action(grimbo_counter_attack_ai_action::acquire(goal));
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f);
  goal->dump_actions();
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.0f) << "the lock ends once the counter has gone";
  EXPECT_FALSE(goal->counter_locked);
  entity* glider = fighter("GLIDER", {2.0f, 0.0f, 0.0f});
  read_goals(glider, "vehicle:\nchunkend", "glider.txt");
  ASSERT_TRUE(brain().mount_vehicle(glider->ai_ifc()));
  // Far above the 150 that forces a response elsewhere, yet riding comes first and gives 0.
  goal->damage_taken = 500.0f;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "riding";
  EXPECT_FLOAT_EQ(goal->damage_taken, 0.0f) << "counted damage is dropped while riding";
}

TEST_F(melee_goal, a_big_blow_rolls_to_laugh_and_taunt_a_small_one_never_laughs)
{
  ASSERT_NE(goal, nullptr);
  animate(disc, grimbo, {{"IDLE", 1.0f}, {"COMBAT_IDLE", 1.0f}, {"LAUGH", 1.0f}});
  brain().set_current_threat(the_hero);
  // The laugh roll wins and the taunt roll loses, so the laugh is the only thing to be seen.
  enemy_random::queue({0, 32767});
  goal->set_hit_info(the_hero, 10, DAMAGE_MELEE, combo_move::big_hit | combo_move::r_hand);
  EXPECT_FALSE(grimbo->anim_finished(10)) << "the laugh plays in slot 10";
  EXPECT_EQ(enemy_random::queued(), 0) << "a laugh roll and a taunt roll";

  // Ends the first laugh, so that a finished slot 10 below really means that no new one was
  // started.
  grimbo->kill_anim(10);
  enemy_random::queue({32767});
  // The blow carries the big and the small mark together; the small one decides, before any draw
  // is made.
  goal->set_hit_info(the_hero, 10, DAMAGE_MELEE, combo_move::small_hit | combo_move::big_hit | combo_move::taunt);
  EXPECT_TRUE(grimbo->anim_finished(10)) << "a small hit never laughs";
  EXPECT_EQ(enemy_random::queued(), 1) << "no roll for a small hit";
  enemy_random::clear_queue();
}
