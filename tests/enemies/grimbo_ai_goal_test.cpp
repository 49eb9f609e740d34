/*
 * Drives Grimbo's goal by hand against a hero who stands where each test puts him, using a
 * subclass that writes down the actions the goal hands over. Tests start an attack through
 * do_attack, choose_attack, try_to_do_an_attack or a script order, advance with step(), and then
 * compare the written list, the cooldowns and the busy marks. Two things can be busy: a glider
 * weapon, shown by active_weapon, and a throw from Grimbo's own hand, shown by throw_kind. Between
 * cases going_into_service() frees the weapon and clears the cooldowns, while changed tuning
 * values stay.
 */
#include "enemies/grimbo/grimbo_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/gun_ai_actions.h"
#include "ai/weapon_handling_ai_actions.h"
#include "entity/target_info.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
using G = grimbo_ai_goal;

// The goal with each action it is handed written down, by frame.
class recording_grimbo : public grimbo_ai_goal
{
public:
  using grimbo_ai_goal::grimbo_ai_goal;

  struct added_action
  {
    int frame;
    std::string kind;
    std::string item;
    std::string prefix;
  };

  // Reads what it needs from the action before the base class gets it and copies the names into
  // strings, so the list stays valid after a pooled action is released.
  uint32_t add_action(ai_action* a) override
  {
    std::string kind = "other";
    std::string item;
    std::string prefix;
    if (auto* f = dynamic_cast<fire_gun_ai_action*>(a))
    {
      kind = "gun";
      item = f->weapon ? f->weapon->get_name().c_str() : "";
    }
    else if (auto* r = dynamic_cast<fire_rocket_ai_action*>(a))
    {
      // The Grimbo actions derive from the plain ones, so the outer cast matches both and the
      // inner cast tells them apart.
      kind = dynamic_cast<grimbo_fire_rocket_ai_action*>(a) ? "grimbo_rocket" : "rocket";
      item = r->weapon ? r->weapon->get_name().c_str() : "";
      prefix = r->anim_prefix.c_str();
    }
    else if (auto* t = dynamic_cast<throw_grenade_ai_action*>(a))
    {
      kind = dynamic_cast<grimbo_throw_grenade_ai_action*>(a) ? "grimbo_throw" : "throw";
      item = t->weapon ? t->weapon->get_name().c_str() : "";
      prefix = t->anim_prefix.c_str();
    }
    else if (auto* d = dynamic_cast<draw_item_ai_action*>(a))
    {
      kind = "draw";
      item = d->weapon ? d->weapon->get_name().c_str() : "";
    }
    // An action added by do_attack between steps carries the number of the step about to run.
    added.push_back({frame_number, kind, item, prefix});
    return grimbo_ai_goal::add_action(a);
  }

  int count(const std::string& kind) const
  {
    int n = 0;
    for (const added_action& a : added)
      n += a.kind == kind;
    return n;
  }

  void aim_at(target_info* t) { set_target(t); }

  int frame_number = 0;
  std::vector<added_action> added;
};

// Grimbo at the origin facing +z with the hero in front of him, his glider's six weapons and
// his own eight thrown items carried and set in their slots.
class grimbo_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    grimbo = fighter("GRIMBO", {0.0f, 0.0f, 0.0f});
    glider = fighter("GLIDER", {0.0f, 0.0f, -1.0f});
    the_hero = hero({0.0f, 0.0f, 4.0f});
    goal = std::make_unique<recording_grimbo>(grimbo->ai_ifc());
    ti = std::make_unique<target_info>(grimbo);
    ti->target = the_hero;
    goal->set_glider(glider);
    for (int s = 0; s < G::glider_slot_count; ++s)
    {
      const char* id = G::glider_slot_ids[s];
      // The first two slots hold guns, since the machine guns fire through gun actions; the others
      // hold thrown items, which the blades and the napalm launch.
      item* it = s < 2 ? static_cast<item*>(new gun(entity_id(id), ITEM, 0u))
                       : static_cast<item*>(new thrown_item(entity_id(id), 0u));
      it->name = stringx(id);
      glider->add_item(it);
      goal->set_glider_weapon(static_cast<G::glider_slot>(s), it);
    }
    for (int s = 0; s < G::grimbo_slot_count; ++s)
      goal->set_grimbo_weapon(static_cast<G::grimbo_slot>(s), carry(G::grimbo_slot_ids[s]));
    goal->going_into_service();
  }
  void TearDown() override
  {
    // The goal was built on Grimbo's ai_interface, so it has to go before the base fixture takes
    // the world down.
    goal.reset();
    fight_fixture::TearDown();
  }
  thrown_item* carry(const char* id)
  {
    auto* it = new thrown_item(entity_id(id), 0u);
    it->name = stringx(id);
    it->drawn_limb = stringx("BIP01 R HAND");
    grimbo->add_item(it);
    return it;
  }
  // Without a facing the hero looks along -z, toward a Grimbo at the origin; a facing of +z turns
  // his back to Grimbo when he stands ahead of him. Setting valid to 0 marks what the relation had
  // worked out for the old place as stale.
  void hero_at(const vector3d& at, const vector3d& facing = {0.0f, 0.0f, -1.0f})
  {
    the_hero->set_rel_po(po(facing, vector3d{0.0f, 1.0f, 0.0f}, at));
    ti->valid = 0;
  }
  void step(int n = 1)
  {
    for (int i = 0; i < n; ++i)
    {
      // The goal moves first, then the world with the actions it has just added, and the number
      // goes up last, so the first step records frame 0.
      goal->frame_advance(frame);
      frames(1, frame);
      ++goal->frame_number;
    }
  }
  // Every weight 0 but the attack's.
  void only(int32_t attack)
  {
    for (float* w : {&goal->rocket_blades_chance, &goal->machine_guns_chance, &goal->proximity_grenade_chance,
                     &goal->guided_pumpkin_chance, &goal->mirv_grenade_chance, &goal->proximity_mine_chance,
                     &goal->flash_bang_chance, &goal->smoke_screen_chance, &goal->hallucination_grenade_chance,
                     &goal->napalm_run_chance, &goal->pumpkin_pie_chance, &goal->pumpkin_missile_chance})
      *w = 0.0f;
    // Only these four attacks can be given a weight here; another bit would leave all weights at
    // 0.
    const std::pair<int32_t, float*> weights[] = {
        {G::ROCKET_BLADES, &goal->rocket_blades_chance}, {G::MACHINE_GUNS, &goal->machine_guns_chance},
        {G::PROXIMITY_GRENADE, &goal->proximity_grenade_chance}, {G::NAPALM_RUN, &goal->napalm_run_chance}};
    for (const auto& [bit, w] : weights)
      if (bit == attack)
        *w = 1.0f;
  }

  entity* grimbo = nullptr;
  entity* glider = nullptr;
  entity* the_hero = nullptr;
  std::unique_ptr<recording_grimbo> goal;
  std::unique_ptr<target_info> ti;
};
} // namespace

TEST_F(grimbo_goal, every_key_is_read_by_its_keyword_and_reached_by_its_upper_case_name)
{
  std::string block = "grimbo:\n";
  float value = 2.0f;
  // Each key gets its own number, 2 for the first up to 61 for the sixtieth, so a value that lands
  // in the wrong field shows.
  for (const tuning_key<G>& k : G::tuning())
  {
    block += std::string(k.keyword) + " " + std::to_string(value) + "\n";
    value += 1.0f;
  }
  disc.write("grimbo.txt", block + "glider_napalm_salvo_reload_time 99\nno_such_key 1\nchunkend\n");
  chunk_file f;
  f.open(stringx("grimbo.txt"), chunk_file::text_only | 1);
  stringx label;
  // Takes the grimbo: label off the file, so that read_data starts at the keys.
  serial_in(f, &label);
  const std::string reports = reports_of([&] { goal->read_data(f); });
  EXPECT_NE(reports.find("no_such_key"), std::string::npos) << "an unknown key goes on to the base goal: " << reports;
  value = 2.0f;
  for (const tuning_key<G>& k : G::tuning())
  {
    std::string upper = k.keyword;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_STREQ(k.script, upper.c_str()) << "every script name is its keyword upper-cased";
    float read = -1.0f;
    ASSERT_TRUE(goal->get_num(pstring(k.script), read)) << k.script;
    const float expect = std::string(k.keyword) == "glider_napalm_salvo_reload_time" ? 99.0f : value;
    EXPECT_FLOAT_EQ(read, expect) << k.keyword << ": the last value given wins";
    // Writing -7 at once also exposes two keys that share a field: the later one would read -7
    // instead of its number.
    EXPECT_TRUE(goal->set_num(pstring(k.script), -7.0f));
    EXPECT_FLOAT_EQ((*goal).*k.real, -7.0f) << k.script << " sets its own field";
    value += 1.0f;
  }
  EXPECT_EQ(G::tuning().size(), 60u);
  recording_grimbo fresh(grimbo->ai_ifc());
  float too_close = 0.0f;
  EXPECT_TRUE(fresh.get_num(pstring("TOO_CLOSE"), too_close));
  EXPECT_FLOAT_EQ(too_close, 4.0f);
  // The goal's tuning fields are all -7 by now, so a value of 1 in the copy cannot have come from
  // them.
  std::unique_ptr<ai_goal> copy(goal->make_copy(grimbo->ai_ifc()));
  float copied = 0.0f;
  EXPECT_TRUE(copy->get_num(pstring("STRAFE_SLIDE_ATTACK_CHANCE"), copied));
  EXPECT_FLOAT_EQ(copied, 1.0f) << "a copy starts from the defaults";
}

TEST_F(grimbo_goal, do_attack_now_takes_each_attack_name_and_warns_about_others)
{
  // The expected bits are plain numbers, so renumbering the constants breaks this test. Between
  // 1024 and 4096 the value 2048 is left out, as it names no attack.
  const std::pair<const char*, int32_t> names[] = {
      {"PROXIMITY_GRENADE", 4}, {"MIRV_GRENADE", 16},     {"PROXIMITY_MINE", 32},        {"GUIDED_PUMPKIN", 8},
      {"PUMPKIN_MISSILE", 4096}, {"FLASH_BANG", 64},      {"HALLUCINATION_GRENADE", 256}, {"PUMPKIN_PIE", 1024},
      {"SMOKE_SCREEN", 128},     {"ROCKET_BLADES", 1},    {"MACHINE_GUNS", 2},           {"NAPALM_RUN", 512},
  };
  const pstring order("DO_ATTACK_NOW");
  for (const auto& [name, bit] : names)
  {
    const char* attack = name;
    EXPECT_EQ(reports_of([&] { EXPECT_TRUE(goal->set_str(order, stringx(attack))); }), "") << name;
    EXPECT_EQ(goal->pending_attack, bit) << name;
  }
  // The start of a name, a name with a letter too many and no name at all: the match is on the
  // whole name. set_str still returns true for them, and pending_attack keeps the last good order.
  for (const char* bad : {"NAPALM", "NAPALM_RUNS", ""})
  {
    bool handled = false;
    const std::string r = reports_of([&] { handled = goal->set_str(order, stringx(bad)); });
    EXPECT_TRUE(handled) << bad;
    EXPECT_NE(r.find("Unknown attack"), std::string::npos) << bad << ": " << r;
    EXPECT_EQ(goal->pending_attack, G::NAPALM_RUN) << "an unknown name requests nothing";
  }
  bool handled = true;
  const std::string r = reports_of([&] { handled = goal->set_str(pstring("ATTACK"), stringx("NAPALM_RUN")); });
  EXPECT_FALSE(handled);
  EXPECT_NE(r.find("Unknown string attack, for set_str"), std::string::npos) << r;
}

TEST_F(grimbo_goal, the_weighted_choice_takes_the_first_entry_above_the_draw)
{
  // Behind the hero, near: rocket blades 3, machine guns 3, proximity grenade 1, guided
  // pumpkin 0.2, flash bang 0.2, smoke screen 0.2, pumpkin pie 0.2 under the escape mask.
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  goal->glider_blade_salvo_num = 0.0f;
  struct choice_case
  {
    int draw;
    int active_weapon;
    int32_t cooled;
    const char* what;
  };
  // The sum is 7.8. A draw d stands for d / 32767 × 7.8, and the first entry whose running total
  // is above it wins. The second row's draw is 12602 + 1 = 12603, which gives just over 3, past
  // the blades' 3 and under the guns' 6.
  const float sum = 3 + 3 + 1 + 0.2f * 4;
  const choice_case cases[] = {
      {0, G::WEAPON_ROCKET_BLADES, G::ROCKET_BLADES, "the lowest draw takes bit 0"},
      {static_cast<int>(32767 * 3 / sum) + 1, G::WEAPON_MACHINE_GUNS, G::MACHINE_GUNS, "just past the first entry"},
      {32767, G::NO_WEAPON, 0, "a draw of 32767 equals the sum and starts nothing"},
  };
  for (const choice_case& c : cases)
  {
    goal->going_into_service();
    goal->aim_at(ti.get());
    // Both cooldowns are made non-zero, so that a timer at 0 afterwards means that attack was not
    // started.
    goal->rocket_blades_cooldown = goal->machine_guns_cooldown = 5.0f;
    enemy_random::queue({c.draw});
    goal->choose_attack(G::escape_attacks);
    EXPECT_EQ(goal->active_weapon, c.active_weapon) << c.what;
    EXPECT_EQ(goal->cooldown_timer[0] != 0.0f, c.cooled == G::ROCKET_BLADES) << c.what;
    EXPECT_EQ(goal->cooldown_timer[1] != 0.0f, c.cooled == G::MACHINE_GUNS) << c.what;
  }
  goal->going_into_service();
  // Picks out the attack weights by their names; the manoeuvre and taunt chances are left alone.
  for (const tuning_key<G>& k : G::tuning())
    if (std::string(k.keyword).ends_with("_chance") && std::string(k.keyword).find("attack") == std::string::npos &&
        std::string(k.keyword).find("taunt") == std::string::npos)
      (*goal).*k.real = 0.0f;
  enemy_random::clear_queue();
  enemy_random::queue({0});
  goal->choose_attack(G::escape_attacks);
  EXPECT_EQ(enemy_random::queued(), 1) << "with no weight nothing is drawn";
  for (float t : goal->cooldown_timer)
    EXPECT_EQ(t, 0.0f) << "and no cooldown set";
  enemy_random::clear_queue();
  goal->pumpkin_missile_chance = 5.0f;
  // The mask names the missile and its weight is 5, yet nothing starts; do_attack does accept it,
  // as the pool test shows.
  goal->choose_attack(G::PUMPKIN_MISSILE);
  EXPECT_EQ(goal->throw_kind, 0) << "the choice never visits the pumpkin missile's bit";
}

TEST_F(grimbo_goal, availability_follows_bands_facing_sight_and_the_glider)
{
  struct band_case
  {
    float dist;
    bool behind;
    int32_t attack;
    bool available;
    const char* what;
  };
  // The rows straddle the limits: kinda_close lies between 14 and 16, and kinda_middle is 25,
  // where the MIRV grenade is already allowed. Behind means that the hero faces +z, away from
  // Grimbo.
  const band_case cases[] = {
      {10, true, G::ROCKET_BLADES, true, "behind the target"},
      {10, false, G::MACHINE_GUNS, false, "in front of the target"},
      {14, false, G::FLASH_BANG, true, "below kinda_close"},
      {16, false, G::SMOKE_SCREEN, false, "beyond kinda_close"},
      {24, false, G::PROXIMITY_GRENADE, true, "below kinda_middle"},
      {26, false, G::HALLUCINATION_GRENADE, false, "beyond kinda_middle"},
      {25, false, G::MIRV_GRENADE, true, "at kinda_middle"},
      {24, false, G::PROXIMITY_MINE, false, "below kinda_middle"},
      {30, false, G::PUMPKIN_MISSILE, true, "far"},
      {3, false, G::GUIDED_PUMPKIN, true, "any distance"},
      {3, false, G::NAPALM_RUN, true, "a standing target in sight, not far below"},
      {3, false, 2048, false, "a bit that names no attack"},
  };
  for (const band_case& c : cases)
  {
    hero_at({0.0f, 0.0f, c.dist}, {0.0f, 0.0f, c.behind ? 1.0f : -1.0f});
    goal->going_into_service();
    goal->aim_at(ti.get());
    EXPECT_EQ(goal->check_attack_condition(c.attack) > 0.0f, c.available) << c.what;
  }
  hero_at({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 1.0f});
  goal->cooldown_timer[0] = 0.1f;
  EXPECT_EQ(goal->check_attack_condition(G::ROCKET_BLADES), 0.0f) << "cooling down";
  goal->cooldown_timer[0] = 0.0f;
  goal->on_grimbo_glider = true;
  EXPECT_GT(goal->check_attack_condition(G::ROCKET_BLADES), 0.0f) << "the glider's own weapons";
  EXPECT_EQ(goal->check_attack_condition(G::GUIDED_PUMPKIN), 0.0f) << "no throw while riding the glider";
  goal->on_grimbo_glider = false;
  hero_at({0.0f, 0.0f, 3.0f});
  // Raises Grimbo 3.5 m above the hero, who is 3 m ahead; the same distance on level ground was
  // allowed in the table.
  grimbo->set_rel_po(po(vector3d{0.0f, 0.0f, 1.0f}, vector3d{0.0f, 1.0f, 0.0f}, vector3d{0.0f, 3.5f, 0.0f}));
  EXPECT_EQ(goal->check_attack_condition(G::NAPALM_RUN), 0.0f) << "no napalm on a target far below";
}

TEST_F(grimbo_goal, a_manoeuvre_tries_when_its_timer_has_run_out_and_draws_its_next_try)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  only(G::MACHINE_GUNS);
  // Hover: time 3, variance 0.5; draws r1 (next time), r2 (chance 0.9), then the choice.
  enemy_random::queue({32767, 0, 0});
  goal->try_to_do_an_attack(G::hover_attacks, ti.get());
  EXPECT_EQ(goal->active_weapon, G::WEAPON_MACHINE_GUNS);
  // The highest draw gives the upper end of the spread: 3 + 0.5 × (2 × 1 - 1) = 3.5.
  EXPECT_FLOAT_EQ(goal->mode_timer[4], 3.5f);
  EXPECT_EQ(enemy_random::queued(), 0);
  // The timer still runs: only the next-time draw is made.
  enemy_random::queue({0, 0});
  goal->try_to_do_an_attack(G::hover_attacks, ti.get());
  EXPECT_EQ(enemy_random::queued(), 1);
  EXPECT_FLOAT_EQ(goal->mode_timer[4], 3.5f);
  enemy_random::clear_queue();

  goal->going_into_service();
  // A chance of 1 fails on a draw of exactly 1; the timer is set all the same.
  enemy_random::queue({16384, 32767});
  goal->try_to_do_an_attack(G::strafe_attacks, ti.get());
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON);
  // The strafe time is 0 with a variance of 0.5, so the middle draw 16384 gives about 0.000015 s,
  // and draws below the middle give a negative time.
  EXPECT_NEAR(goal->mode_timer[1], 0.5f * (2.0f * 16384 / 32767 - 1.0f), 1e-6f);
  // An unknown mask takes the escape manoeuvre's timer and chance and leaves its timer 0.
  goal->escape_attack_chance = 1.0f;
  enemy_random::queue({0, 0});
  // 0x3 joins the bits of rocket blades and machine guns; with the other weights at 0 only the
  // guns can be chosen.
  goal->try_to_do_an_attack(0x3, ti.get());
  EXPECT_EQ(goal->active_weapon, G::WEAPON_MACHINE_GUNS);
  EXPECT_EQ(goal->mode_timer[0], 0.0f);
  enemy_random::clear_queue();

  // A negative next time is clamped at the next frame.
  goal->mode_timer[1] = -0.2f;
  step();
  EXPECT_EQ(goal->mode_timer[1], 0.0f);
}

TEST_F(grimbo_goal, a_script_attack_waits_for_a_target_and_for_free_weapons_and_the_last_order_wins)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  const pstring order("DO_ATTACK_NOW");
  goal->set_str(order, stringx("SMOKE_SCREEN"));
  // aim_at has not been called yet, so the order is kept over three steps and then replaced by the
  // next one before it ever ran.
  step(3);
  EXPECT_EQ(goal->pending_attack, G::SMOKE_SCREEN) << "no target relation yet: the order waits";
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON);
  goal->aim_at(ti.get());
  goal->set_str(order, stringx("MACHINE_GUNS"));
  step();
  EXPECT_EQ(goal->active_weapon, G::WEAPON_MACHINE_GUNS);
  EXPECT_EQ(goal->pending_attack, 0);
  goal->set_str(order, stringx("NAPALM_RUN"));
  goal->set_str(order, stringx("HALLUCINATION_GRENADE"));
  enemy_random::queue({0, 0, 0});
  goal->try_to_do_an_attack(G::hover_attacks, ti.get());
  EXPECT_EQ(enemy_random::queued(), 3) << "a pending order goes first: nothing drawn";
  enemy_random::clear_queue();
  int started = -1;
  // Counts from the step after the guns started: 2 s at 30 frames a second are 60. The order is
  // for a throw, yet it waits for the glider's guns.
  for (int f = 0; f < 90 && started < 0; ++f)
  {
    step();
    if (goal->throw_kind != 0)
      started = f;
  }
  EXPECT_NEAR(started, 60, 1) << "the order starts once the machine guns' 2 s are over";
  EXPECT_EQ(goal->count("draw"), 1);
  EXPECT_EQ(goal->added.back().item, "halluc_grenade");
  // A cooldown slot is not always the attack's bit number: the hallucination grenade is 256, bit
  // 8, and cools in slot 9, as the pumpkin pie, bit 10, cools in slot 11.
  EXPECT_FLOAT_EQ(goal->cooldown_timer[9], 1.0f);
}

TEST_F(grimbo_goal, rocket_blades_fire_their_salvos_pair_by_pair_with_pauses)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  // Half frames keep rounding from moving a shot: 2.5 frames run out in the third step and 10.5 in
  // the eleventh.
  goal->glider_blade_salvo_reload_time = 2.5f * frame;
  goal->glider_blade_reload_time = 10.5f * frame;
  goal->do_attack(G::ROCKET_BLADES, ti.get());
  int free_at = -1;
  for (int f = 0; f < 200 && free_at < 0; ++f)
  {
    step();
    // step() has already counted up, so 1 is taken off to name the frame that just ran.
    if (goal->active_weapon == G::NO_WEAPON)
      free_at = goal->frame_number - 1;
  }
  ASSERT_EQ(goal->count("rocket"), 18);
  std::vector<int> pair_frames;
  for (std::size_t i = 0; i < goal->added.size(); i += 2)
  {
    EXPECT_EQ(goal->added[i].item, "l_blade");
    EXPECT_EQ(goal->added[i + 1].item, "r_blade");
    pair_frames.push_back(goal->added[i].frame);
  }
  // Three pairs a salvo, 3 frames apart; the pause begins the frame after the last pair and
  // the next salvo's first pair leaves in the frame it ends.
  const std::vector<int> expect = {0, 3, 6, 18, 21, 24, 36, 39, 42};
  // The last pair of the first salvo leaves in frame 6, the pause starts in frame 7 and ends 11
  // frames later in 18; in the same way 24 leads to 25 + 11 = 36.
  EXPECT_EQ(pair_frames, expect);
  EXPECT_EQ(free_at, 44) << "free two frames after the last pair, without a pause";

  goal->going_into_service();
  goal->added.clear();
  goal->glider_blade_salvo_num = 0.0f;
  goal->glider_blade_salvo_size = 0.0f;
  goal->do_attack(G::ROCKET_BLADES, ti.get());
  step(40);
  EXPECT_EQ(goal->count("rocket"), 0) << "an empty salvo fires nothing";
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON) << "and one salvo ends the attack";
}

TEST_F(grimbo_goal, napalm_alternates_launchers_and_machine_guns_fire_for_their_time)
{
  hero_at({0.0f, 0.0f, 3.0f});
  goal->do_attack(G::NAPALM_RUN, ti.get());
  // Ten bombs 9 frames apart take about 81 frames, so 120 steps cover the run and the time until
  // the glider is free.
  step(120);
  ASSERT_EQ(goal->count("throw"), 10);
  for (std::size_t i = 0; i < goal->added.size(); ++i)
  {
    EXPECT_EQ(goal->added[i].item, i % 2 == 0 ? "l_napalm" : "r_napalm") << i;
    if (i > 0)
      EXPECT_NEAR(goal->added[i].frame - goal->added[i - 1].frame, 9, 1) << "0.3 s apart";
  }
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON);

  goal->added.clear();
  goal->frame_number = 0;
  goal->do_attack(G::MACHINE_GUNS, ti.get());
  // The second call must add nothing: the two gun actions counted below are the left and the right
  // gun of the first.
  goal->do_attack(G::MACHINE_GUNS, ti.get());
  step();
  ASSERT_EQ(goal->count("gun"), 2) << "an active weapon is not restarted";
  EXPECT_EQ(goal->added[0].item, "l_ac");
  EXPECT_EQ(goal->added[1].item, "r_ac");
  EXPECT_EQ(goal->check_attack_condition(G::SMOKE_SCREEN), 0.0f) << "one glider weapon at a time";
  EXPECT_EQ(goal->check_attack_condition(G::NAPALM_RUN), 0.0f);
  // After 57 steps in all the guns' 60 frames are not over; 6 more make 63.
  step(56);
  EXPECT_EQ(goal->active_weapon, G::WEAPON_MACHINE_GUNS);
  step(6);
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON) << "free again after the guns' 2 s";
}

TEST_F(grimbo_goal, the_smoke_screen_calls_the_level_hook_and_keeps_the_glider_busy)
{
  hero_at({0.0f, 0.0f, 3.0f});
  goal->do_attack(G::SMOKE_SCREEN, ti.get());
  step();
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].signature, "glider_smoke_screen(entity,num)");
  ASSERT_EQ(recorded()[0].args.size(), 2u);
  // The hook gets the glider, not Grimbo, and a time in seconds, which is also how long the glider
  // stays busy.
  EXPECT_EQ(recorded()[0].args[0].entity, glider->script_handle());
  EXPECT_FLOAT_EQ(recorded()[0].args[1].num, 3.0f);
  // 87 steps in all fall short of the screen's 90 frames, 93 go past them.
  step(86);
  EXPECT_EQ(goal->active_weapon, G::WEAPON_SMOKE_SCREEN);
  step(6);
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON);

  // A level without the function: nothing starts, the glider is still busy for the time.
  g_ai_service_hooks.start_script_function = nullptr;
  goal->going_into_service();
  goal->do_attack(G::SMOKE_SCREEN, ti.get());
  step(30);
  EXPECT_EQ(recorded().size(), 1u);
  EXPECT_EQ(goal->active_weapon, G::WEAPON_SMOKE_SCREEN);
}

TEST_F(grimbo_goal, throws_draw_first_then_launch_with_the_side_prefix)
{
  struct throw_case
  {
    int32_t attack;
    float hero_z;
    const char* item;
    const char* launch;
    const char* prefix;
  };
  // Two things vary: the action that launches the item, and the prefix. In the first three rows
  // the prefix matches the side the hero is on, while the mine uses BACK_ with the hero in front.
  const throw_case cases[] = {
      {G::PROXIMITY_GRENADE, 4.0f, "proximity_grenade", "grimbo_throw", "FRONT_"},
      {G::FLASH_BANG, -4.0f, "flash_bang", "grimbo_throw", "BACK_"},
      {G::GUIDED_PUMPKIN, 4.0f, "guided_pumpkin", "grimbo_rocket", "FRONT_"},
      {G::PROXIMITY_MINE, 4.0f, "proximity_mine", "grimbo_rocket", "BACK_"},
  };
  for (const throw_case& c : cases)
  {
    goal->going_into_service();
    goal->added.clear();
    hero_at({0.0f, 0.0f, c.hero_z});
    goal->do_attack(c.attack, ti.get());
    // The launch must wait for the draw, so right after do_attack the draw is the only action.
    ASSERT_EQ(goal->added.size(), 1u) << c.item;
    EXPECT_EQ(goal->added[0].kind, "draw");
    EXPECT_EQ(goal->check_attack_condition(G::GUIDED_PUMPKIN), 0.0f) << "one throw at a time";
    for (int f = 0; f < 30 && goal->throw_kind != 0; ++f)
      step();
    ASSERT_EQ(goal->added.size(), 2u) << c.item;
    EXPECT_EQ(goal->added[1].kind, c.launch) << c.item;
    EXPECT_EQ(goal->added[1].item, c.item);
    EXPECT_EQ(goal->added[1].prefix, c.prefix) << c.item;
    EXPECT_EQ(goal->get_pending_throw_item(), nullptr);
  }
}

TEST_F(grimbo_goal, throws_and_glider_weapons_whose_items_are_missing_or_gone_end_cleanly)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  // An empty slot throws nothing and still cools down.
  goal->set_grimbo_weapon(G::PUMPKIN_PIE_SLOT, nullptr);
  goal->do_attack(G::PUMPKIN_PIE, ti.get());
  EXPECT_TRUE(goal->added.empty());
  EXPECT_EQ(goal->throw_kind, 0);
  EXPECT_FLOAT_EQ(goal->cooldown_timer[11], 1.0f);

  // A grenade whose item goes while it is drawn is not thrown.
  goal->do_attack(G::MIRV_GRENADE, ti.get());
  ASSERT_EQ(goal->throw_kind, 1);
  thrown_item* mirv = goal->get_grimbo_weapon(G::MIRV_GRENADE_SLOT);
  // The draw action is dropped before the handle goes, so it is no longer running when the item
  // disappears; the goal then gives the throw up in its next step.
  goal->dump_actions();
  mirv->drop_script_handle();
  step();
  EXPECT_EQ(goal->throw_kind, 0);
  EXPECT_EQ(goal->count("grimbo_throw"), 0);

  // No force and no direction: the grenade is not thrown and its slot is freed.
  thrown_item* grenade = goal->get_grimbo_weapon(G::PROXIMITY_GRENADE_SLOT);
  grenade->set_handheld_flag(thrown_item::ROCKET, true);
  grenade->launch_force = 0.0f;
  goal->cooldown_timer[2] = 0.0f;
  goal->do_attack(G::PROXIMITY_GRENADE, ti.get());
  step(10);
  EXPECT_EQ(goal->throw_kind, 0);
  EXPECT_EQ(goal->count("grimbo_throw"), 0);
  EXPECT_EQ(goal->get_pending_throw_item(), nullptr);

  // Blades that leave the world end the rocket blades.
  goal->do_attack(G::ROCKET_BLADES, ti.get());
  step();
  // One step lets the first blades go; from here the count must stand still.
  const int fired = goal->count("rocket");
  item* blade = goal->get_glider_weapon(G::R_BLADE);
  goal->dump_actions();
  blade->drop_script_handle();
  step(30);
  EXPECT_EQ(goal->count("rocket"), fired);
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON);
  // Cleared so that the check at the end proves a failed start sets the cooldown too.
  goal->cooldown_timer[0] = 0.0f;
  goal->do_attack(G::ROCKET_BLADES, ti.get());
  EXPECT_EQ(goal->active_weapon, G::NO_WEAPON) << "without both blades nothing starts";
  EXPECT_FLOAT_EQ(goal->cooldown_timer[0], goal->rocket_blades_cooldown);
}

TEST_F(grimbo_goal, the_proximity_mine_aims_ahead_of_the_threat_or_keeps_its_own_launch)
{
  thrown_item* mine = goal->get_grimbo_weapon(G::PROXIMITY_MINE_SLOT);
  const vector3d own = mine->launch_vec;
  // The hero looks along +x, so a point ahead of him lies to the side, and the launch vector gains
  // an x part once he is the threat.
  hero_at({0.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 0.0f});
  goal->do_attack(G::PROXIMITY_MINE, ti.get());
  EXPECT_FLOAT_EQ(mine->launch_vec.x, own.x) << "no threat: the mine keeps its own vector";
  EXPECT_FLOAT_EQ(mine->launch_vec.z, own.z);
  EXPECT_FLOAT_EQ(mine->launch_force, 5.0f);
  step(10);
  goal->going_into_service();
  // The relation ti already pointed at the hero in the first throw; what changes the aim is the
  // threat in the ai_interface, and with it comes a force of 3 in place of 5.
  grimbo->ai_ifc()->set_current_threat(the_hero);
  goal->do_attack(G::PROXIMITY_MINE, ti.get());
  EXPECT_GT(mine->launch_vec.x, 0.3f) << "sent toward a point ahead of the threat";
  EXPECT_NEAR(mine->launch_vec.length(), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(mine->launch_force, 3.0f);
  EXPECT_FLOAT_EQ(mine->thrust_duration, 3.0f);
}

// Each weapon's shots and throws go back to their pools once done, and a second start of a
// busy weapon takes nothing more from them.
TEST_F(grimbo_goal, every_weapon_gives_its_pooled_actions_back_and_a_busy_one_takes_no_more)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  struct pool_case
  {
    int32_t attack;
    const char* pool;
    std::size_t (*used)();
  };
  // Each pool is paired with an attack that draws on it, and used points to that pool's own static
  // counter.
  const pool_case cases[] = {
      {G::MACHINE_GUNS, "fire gun", &fire_gun_ai_action::used_count},
      {G::ROCKET_BLADES, "fire rocket", &fire_rocket_ai_action::used_count},
      {G::NAPALM_RUN, "throw grenade", &throw_grenade_ai_action::used_count},
      {G::PROXIMITY_GRENADE, "grimbo throw", &grimbo_throw_grenade_ai_action::used_count},
      {G::PUMPKIN_MISSILE, "grimbo rocket", &grimbo_fire_rocket_ai_action::used_count},
      {G::MIRV_GRENADE, "draw", &draw_item_ai_action::used_count},
  };
  for (const pool_case& c : cases)
  {
    goal->going_into_service();
    goal->added.clear();
    const std::size_t before = c.used();
    goal->do_attack(c.attack, ti.get());
    step();
    const std::size_t taken = c.used();
    // With these two cooldowns at 0, they cannot be what holds back a second start of the guns or
    // the blades.
    goal->cooldown_timer[0] = goal->cooldown_timer[1] = 0.0f;
    goal->do_attack(c.attack, ti.get());
    step();
    // The blades may gain two actions, the next regular pair, which can fall into this step.
    EXPECT_LE(c.used(), taken + (c.attack == G::ROCKET_BLADES ? 2u : 0u)) << c.pool << ": no second start";
    int n = 0;
    // Actions, glider weapon and throw can end in different frames, so all three are waited for;
    // 600 steps bound the loop.
    while ((goal->has_actions() || !goal->glider_weapon_free() || goal->throw_kind != 0) && n++ < 600)
      step();
    // Rules out an attack that never started, which would leave the pool counts equal as well.
    EXPECT_GT(goal->added.size(), 0u) << c.pool;
    EXPECT_FALSE(goal->has_actions()) << c.pool;
    EXPECT_EQ(c.used(), before) << c.pool << ": every action released";
  }
}

namespace
{
std::vector<std::pair<std::string, float>>& board()
{
  // A static, because the lambda set as hook captures nothing. It keeps its contents between
  // calls, hence the clear() before each attack.
  static std::vector<std::pair<std::string, float>> posted;
  return posted;
}
} // namespace

// Each attack started posts its label on the message board for three seconds, also when its
// weapon cannot start; the mine goes under the proximity grenade's label, and a value that
// names no attack posts nothing.
TEST_F(grimbo_goal, a_started_attack_posts_its_label_on_the_message_board)
{
  hero_at({0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 1.0f});
  // The hook is global, so the old one is kept and put back at the end for the tests that follow.
  const auto saved = g_ai_service_hooks.post_message;
  g_ai_service_hooks.post_message = [](const char* text, float seconds) { board().push_back({text, seconds}); };
  const std::pair<int32_t, const char*> labels[] = {
      {G::ROCKET_BLADES, "Rocket blades"},       {G::MACHINE_GUNS, "Machine guns"},
      {G::PROXIMITY_GRENADE, "Proximity grenade"}, {G::GUIDED_PUMPKIN, "Guided pumpkin"},
      {G::MIRV_GRENADE, "MIRV grenade"},         {G::PROXIMITY_MINE, "Proximity grenade"},
      {G::FLASH_BANG, "Flash bang"},             {G::SMOKE_SCREEN, "Smoke screen"},
      {G::HALLUCINATION_GRENADE, "Hallucination grenade"}, {G::NAPALM_RUN, "Napalm run"},
      {G::PUMPKIN_PIE, "Pumpkin pie"},           {G::PUMPKIN_MISSILE, "Pumpkin missile"},
      {2048, nullptr},                           {0, nullptr}};
  for (const auto& [attack, label] : labels)
  {
    board().clear();
    // The goal is not put back into service between rows, so an earlier glider weapon may still be
    // busy; the label is posted even then.
    goal->do_attack(attack, ti.get());
    if (label)
      EXPECT_EQ(board(), (std::vector<std::pair<std::string, float>>{{label, 3.0f}})) << attack;
    else
      EXPECT_TRUE(board().empty()) << attack;
    goal->dump_actions();
  }
  g_ai_service_hooks.post_message = saved;
}
