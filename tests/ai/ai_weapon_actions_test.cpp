/*
 * Plays weapon, melee, blast and grapple actions on characters in a small level and counts shots,
 * frames and side effects. A test takes an action from the goal driver, fills in its fields and
 * starts it; starting may already fire, move or animate something. The drive loop then advances
 * the world, the guns' timers and the goal, in that order, until the action ends. Many actions
 * take effect at marks inside an animation, so the length and marks given to the fixture
 * animations decide the expected frame.
 */
#include "action_anims.h"
#include "behaviour_level.h"
#include "voice_groups.h"

#include "ai/ai_auto_aim.h"
#include "ai/grapple_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "ai_fixture.h"
#include "ai/radius_blast.h"
#include "entity/physical_interface.h"
#include "ai/use_melee_ai_action.h"
#include "entity/damage_interface.h"
#include "items/melee_item.h"
#include "ai/weapon_handling_ai_actions.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "items/gun.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Thirty frames a second: an animation of 1 s takes 30 frames, one of 0.5 s takes 15.
constexpr float step = 1.0f / 30.0f;

// Fixture guns and a gunman whose goal driver runs its actions after each world frame.
class weapon_actions : public behaviour_level
{
protected:
  entity* gunman(const std::vector<anim_spec>& anims, const char* name = "GUNMAN")
  {
    entity* e = walker(name, {0, 0, 0}, evil_1, all_good);
    e->ai_ifc()->set_flag(ai_interface::flag_active, false);
    // An empty list leaves the character without an animation table, which is a different case
    // from a table that lacks the wanted name.
    if (!anims.empty())
      animate(disc, e, anims);
    return e;
  }
  // The refire delay is given in seconds. A clip of 0 does not count as empty: such a gun keeps
  // firing in these tests, while a clip of 1 or more runs dry. The safety starts off because a gun
  // with it on is cocked before it fires.
  gun* fixture_gun(const char* name, float refire = 0.1f, int clip = 0)
  {
    // The vector holds pointers, so the returned gun stays where it is when more are added, and
    // lives as long as the fixture.
    guns.push_back(std::make_unique<gun>(entity_id(name), ITEM, 0u));
    gun* g = guns.back().get();
    g->name = stringx(name);
    g->reload_time = refire;
    g->ammo_per_clip = clip;
    g->ammo_in_clip = clip;
    g->safety_on = false;
    g->set_self_targeting(true);
    return g;
  }
  // World frames, each followed by the goal's actions, while any runs; the frames run.
  int drive(goal_driver& g, int limit)
  {
    int n = 0;
    while (n < limit && g.goal->has_actions())
    {
      frames(1, step);
      // The timers run down before the goal's step, so a gun whose delay ends in this frame can
      // fire in it.
      for (auto& gun : guns)
        gun->reload_timer -= step;
      g.step(step);
      ++n;
    }
    return n;
  }
  // The clip name in the slot, cut before its file ending, or "-" when the slot has no tree or its
  // animation has finished.
  static std::string playing(const entity* e, int slot)
  {
    const entity_anim_tree* t = e->get_anim_tree(slot);
    std::string name = t && !e->anim_finished(slot) ? t->get_name().c_str() : "-";
    return name.substr(0, name.find(".anmb"));
  }

  std::vector<std::unique_ptr<gun>> guns;
};
} // namespace

TEST_F(weapon_actions, the_hand_suffix_and_the_candidate_names_go_in_their_order)
{
  gun* rifle = fixture_gun("RIFLE");
  // With both letters in the name the right hand wins, as the third entry shows; with neither
  // there is no suffix.
  const struct
  {
    const char* limb;
    const char* suffix;
  } limbs[] = {{"BIP01 R HAND", "_R"}, {"BIP01 L HAND", "_L"}, {"BIP01 L R HAND", "_R"}, {"HAND", ""}};
  for (const auto& l : limbs)
  {
    rifle->drawn_limb = stringx(l.limb);
    EXPECT_EQ(hand_suffix(rifle), l.suffix) << l.limb;
  }
  rifle->drawn_limb = stringx("BIP01 L HAND");
  // The weapon's own name comes before the fallback, and within each the name with the hand suffix
  // comes first.
  const std::vector<stringx> names = hand_anim_names(stringx("DRAW_"), stringx("DRAW"), rifle);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "DRAW_RIFLE_L");
  EXPECT_EQ(names[1], "DRAW_RIFLE");
  EXPECT_EQ(names[2], "DRAW_L");
  EXPECT_EQ(names[3], "DRAW");

  // The table holds the fallback only, then the suffixed fallback as well.
  entity* e = gunman({{"DRAW", 1.0f}, {"HOLSTER_R", 1.0f}, {"HOLSTER", 1.0f}});
  goal_driver g(e);
  auto* draw = g.take<draw_item_ai_action>();
  draw->weapon = rifle;
  g.start(draw);
  EXPECT_EQ(playing(e, 7), "DRAW");
  EXPECT_EQ(drive(g, 60), 30);
  EXPECT_TRUE(rifle->is_drawn()) << "drawn at the end";
  // Moving the gun to the right hand makes the suffix _R. HOLSTER_RIFLE_R and HOLSTER_RIFLE are
  // not in the table, so HOLSTER_R is taken ahead of HOLSTER.
  rifle->drawn_limb = stringx("BIP01 R HAND");
  auto* holster = g.take<holster_item_ai_action>();
  holster->weapon = rifle;
  g.start(holster);
  EXPECT_EQ(playing(e, 7), "HOLSTER_R") << "the third candidate";
  drive(g, 60);
  EXPECT_FALSE(rifle->is_drawn());
  EXPECT_EQ(e->get_anim_tree(7), nullptr) << "the slot is stopped as it ends";
}

TEST_F(weapon_actions, a_gun_fires_its_count_or_its_time_at_its_pace_and_stops_on_an_empty_clip)
{
  entity* e = gunman({});
  goal_driver g(e);
  gun* rifle = fixture_gun("RIFLE", 0.1f);
  // A leftover count that a counted burst has to clear; without the reset, a burst of 1 would look
  // finished already.
  rifle->shots_fired = 9;
  auto* burst = g.take<fire_gun_ai_action>();
  burst->weapon = rifle;
  burst->shot_count = 1;
  g.start(burst);
  EXPECT_EQ(rifle->shots_fired, 1) << "reset, then the first shot at once";
  EXPECT_EQ(drive(g, 30), 1) << "the count is reached on the first frame";
  EXPECT_EQ(rifle->shots_fired, 1);

  auto* three = g.take<fire_gun_ai_action>();
  three->weapon = rifle;
  three->shot_count = 3;
  three->fire_time = 0.0f;
  g.start(three);
  const int frames_run = drive(g, 60);
  EXPECT_EQ(rifle->shots_fired, 3);
  // Three shots have two gaps of 0.1 s between them, 0.2 s or 6 frames; the first is fired at the
  // start.
  EXPECT_GE(frames_run, 6) << "a tenth of a second between shots";

  rifle->shots_fired = 5;
  auto* timed = g.take<fire_gun_ai_action>();
  timed->weapon = rifle;
  // A count of -1 leaves the time as the limit and keeps the gun's earlier count. At 30 frames a
  // second, 25 frames make 0.833 s and 26 make 0.867 s.
  timed->shot_count = -1;
  timed->fire_time = 0.85f;
  g.start(timed);
  EXPECT_EQ(drive(g, 60), 26) << "the first frame after 0.85 s";
  EXPECT_GE(rifle->shots_fired, 5 + 8) << "the count is kept, about one shot a tenth";

  gun* pistol = fixture_gun("PISTOL", 0.0f, 2);
  auto* emptying = g.take<fire_gun_ai_action>();
  emptying->weapon = pistol;
  emptying->shot_count = 10;
  g.start(emptying);
  // Starting fires the first of two rounds and the first frame the second. The burst then ends,
  // though 8 of its 10 shots are left.
  EXPECT_EQ(drive(g, 30), 1) << "the clip ran dry";
  EXPECT_TRUE(pistol->is_clip_empty());
}

TEST_F(weapon_actions, a_counted_burst_of_a_gun_without_a_refire_delay_fires_its_count_and_no_more)
{
  entity* e = gunman({});
  goal_driver g(e);
  const struct
  {
    const char* name;
    int count;
    // One shot goes off at the start and one in each frame after it, so three shots need two
    // frames; a single shot still takes one frame to finish.
    int frames;
  } cases[] = {{"ONE", 1, 1}, {"TWO", 2, 1}, {"THREE", 3, 2}};
  for (const auto& c : cases)
  {
    gun* pistol = fixture_gun(c.name, 0.0f, 8);
    auto* burst = g.take<fire_gun_ai_action>();
    burst->weapon = pistol;
    burst->shot_count = c.count;
    g.start(burst);
    EXPECT_EQ(drive(g, 30), c.frames) << c.count;
    EXPECT_EQ(pistol->shots_fired, c.count) << c.count;
    EXPECT_EQ(pistol->ammo_in_clip, 8 - c.count) << c.count;
  }
}

TEST_F(weapon_actions, a_pump_action_gun_is_cocked_after_each_shot_with_its_aimer_off_meanwhile)
{
  // Lasts 0.5 s with one mark at 0.2 s: the mark releases the safety and the end gives the aimer
  // back, so the two can be seen apart.
  entity* e = gunman({{"COCK_SHOTGUN_R", 0.5f, {}, {}, {0.2f}}});
  goal_driver g(e);
  gun* shotgun = fixture_gun("SHOTGUN", 0.0f);
  shotgun->ai_flags |= handheld_item::AI_PUMP_ACTION;
  ai_auto_aim arm(e->ai_ifc(), pstring("R_ARM"));
  arm.set_active(true);
  auto* a = g.take<fire_gun_ai_action>();
  a->weapon = shotgun;
  a->aimer = &arm;
  a->shot_count = 2;
  a->cocking = false;
  g.start(a);
  EXPECT_EQ(shotgun->shots_fired, 1);
  EXPECT_TRUE(a->cocking);
  EXPECT_TRUE(shotgun->safety_on) << "on until cocked";
  EXPECT_FALSE(arm.is_active());
  EXPECT_EQ(playing(e, 7), "COCK_SHOTGUN_R");
  // The condition steps the goal itself, since frames_until advances only the world. The guns'
  // timers are not run down on this path, which does not matter with a refire delay of 0.
  EXPECT_TRUE(frames_until([&] { return (g.step(step), !shotgun->safety_on); }, 30)) << "off at the mark";
  EXPECT_TRUE(a->cocking) << "still cocking";
  EXPECT_EQ(shotgun->shots_fired, 1) << "no shot while cocking";
  EXPECT_TRUE(frames_until([&] { return (g.step(step), arm.is_active()); }, 30)) << "the aimer is back at the end";
  drive(g, 60);
  EXPECT_EQ(shotgun->shots_fired, 2);

  // A gun that starts with its safety on is cocked first and fires after.
  gun* safe = fixture_gun("SHOTGUN", 0.0f);
  safe->safety_on = true;
  auto* b = g.take<fire_gun_ai_action>();
  b->weapon = safe;
  b->aimer = nullptr;
  b->shot_count = 1;
  g.start(b);
  EXPECT_EQ(safe->shots_fired, 0) << "nothing fired";
  EXPECT_TRUE(b->cocking);
  drive(g, 60);
  EXPECT_FALSE(safe->safety_on);
  EXPECT_EQ(safe->shots_fired, 1);
}

TEST_F(weapon_actions, a_sequence_fires_its_guns_in_turn_over_its_passes)
{
  entity* e = gunman({});
  give_sounds(disc, e, {"FIRE_MULTIPLE"});
  goal_driver g(e);
  std::vector<gun*> trio{fixture_gun("A"), fixture_gun("B"), fixture_gun("C")};
  auto* s = g.take<fire_gun_sequence_ai_action>();
  s->guns = trio;
  s->passes_left = 2;
  s->gun_delay = 0.1f;
  s->countdown = 0.0f;
  s->sound_played = false;
  g.start(s);
  const int frames_run = drive(g, 120);
  for (gun* gun : trio)
    EXPECT_EQ(gun->shots_fired, 2);
  // Three guns over two passes make 6 shots with 5 gaps of 0.1 s, which is 0.5 s or 15 frames.
  EXPECT_GE(frames_run, 15) << "a tenth of a second between guns";
  EXPECT_TRUE(group_played(e, "FIRE_MULTIPLE"));
  EXPECT_TRUE(s->guns.empty() || !s->is_in_service());

  // A clip size of 1 with no rounds makes these guns truly empty, unlike the first three with
  // their clip size of 0.
  std::vector<gun*> dry{fixture_gun("D", 0.1f, 1), fixture_gun("E", 0.1f, 1), fixture_gun("F", 0.1f, 1)};
  for (gun* gun : dry)
    gun->ammo_in_clip = 0;
  auto* t = g.take<fire_gun_sequence_ai_action>();
  t->guns = dry;
  t->passes_left = 5;
  t->gun_delay = 0.0f;
  t->countdown = 0.0f;
  g.start(t);
  // One gun is tried in each frame, and after a whole pass without a shot the remaining passes are
  // dropped.
  EXPECT_EQ(drive(g, 60), 3) << "a pass of empty guns ends it";

  auto* none = g.take<fire_gun_sequence_ai_action>();
  none->guns.clear();
  none->passes_left = 3;
  g.start(none);
  EXPECT_TRUE(g.step(step)) << "no guns: over at once";
}

TEST_F(weapon_actions, an_item_is_used_at_each_mark_or_at_the_end_and_aimed_only_at_a_threat)
{
  entity* e = gunman({{"SHOOT", 1.0f, {}, {}, {0.3f, 0.6f}}, {"POSE", 0.5f}});
  entity* hero = character("HERO", {0, 0, 6}, all_good, evil_1);
  ai_interface* ai = e->ai_ifc();
  // Both flags start set, so the test can see which one the action clears while it runs and that
  // both come back afterwards.
  ai->set_flag(0x200 | 0x2000000, true);
  goal_driver g(e);
  gun* rifle = fixture_gun("RIFLE", 0.0f);
  auto* a = g.take<use_weapon_and_animation_ai_action>();
  a->weapon = rifle;
  a->anim_name = stringx("SHOOT");
  a->anim_slot = 7;
  // With wound_flag false the action clears 0x200, and with knockdown_flag true it leaves
  // 0x2000000 set.
  a->wound_flag = false;
  a->knockdown_flag = true;
  a->aim_at_threat = true;
  a->inaccuracy = 1.0f;
  ai->set_current_threat(hero);
  g.start(a);
  EXPECT_FALSE(ai->get_flag(0x200));
  EXPECT_TRUE(ai->get_flag(0x2000000));
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_head_forced_off)) << "the head is held still";
  drive(g, 60);
  EXPECT_EQ(rifle->shots_fired, 2) << "once at each mark";
  // The threat stands 6 units along +z, so a target point near the origin would mean the shot was
  // not aimed.
  EXPECT_GT(rifle->target_point.z, 1.0f) << "the aimed shot's target, toward the threat";
  EXPECT_TRUE(rifle->is_self_targeting()) << "given back after the shot";
  EXPECT_TRUE(ai->get_flag(0x200 | 0x2000000));
  EXPECT_FALSE(ai->get_flag(ai_interface::flag_head_forced_off));

  // No threat: the shot goes unaimed; a pose without marks uses the item at its end.
  ai->set_current_threat(nullptr);
  // Resets the target left by the aimed shots; otherwise an old point would hide whether this shot
  // aimed again.
  rifle->set_target(nullptr, {0, 0, 0}, {0, 0, 0});
  auto* b = g.take<use_weapon_and_animation_ai_action>();
  b->weapon = rifle;
  b->anim_name = stringx("POSE");
  b->anim_slot = 7;
  b->aim_at_threat = true;
  g.start(b);
  // Half a second is 15 frames, with the single use at the end. The gun's count runs on through
  // the test, from 2 to 3 and then 4.
  EXPECT_EQ(drive(g, 60), 15);
  EXPECT_EQ(rifle->shots_fired, 3);
  EXPECT_EQ(rifle->target_point.z, 0.0f) << "nothing to aim at: the target stays";

  auto* c = g.take<use_weapon_and_animation_ai_action>();
  c->weapon = rifle;
  c->anim_name = stringx("NO_SUCH");
  c->anim_slot = 7;
  c->aim_at_threat = false;
  g.start(c);
  EXPECT_TRUE(g.step(step)) << "no animation: used on the first frame, and over";
  EXPECT_EQ(rifle->shots_fired, 4);
}

TEST_F(weapon_actions, reload_and_cock_act_at_the_mark_and_at_the_end)
{
  entity* e = gunman({{"RELOAD_GUN", 0.5f, {}, {}, {0.2f}}, {"COCK_GUN", 0.3f}});
  goal_driver g(e);
  gun* rifle = fixture_gun("RIFLE", 0.0f, 5);
  rifle->ammo_in_clip = 0;
  auto* r = g.take<reload_gun_ai_action>();
  r->weapon = rifle;
  g.start(r);
  // No animation bears the rifle's own name, so the generic RELOAD_GUN is used.
  EXPECT_EQ(playing(e, 7), "RELOAD_GUN");
  EXPECT_TRUE(frames_until([&] { return (g.step(step), rifle->ammo_in_clip == 5); }, 30)) << "full at the mark";
  // A round is taken out between the mark and the end, so that the second filling can be told from
  // the first.
  rifle->ammo_in_clip = 4;
  drive(g, 30);
  EXPECT_EQ(rifle->ammo_in_clip, 5) << "and again at the end";
  EXPECT_TRUE(rifle->safety_on) << "a plain gun needs cocking after a reload";

  gun* pump = fixture_gun("PUMP", 0.0f, 5);
  pump->ai_flags |= handheld_item::AI_PUMP_ACTION;
  // Silences the character, which shows that the reload does not depend on its line being spoken.
  e->ai_ifc()->get_voice_box().enabled = false;
  auto* p = g.take<reload_gun_ai_action>();
  p->weapon = pump;
  g.start(p);
  drive(g, 30);
  EXPECT_EQ(pump->ammo_in_clip, 5) << "reloaded without its voice line";
  EXPECT_FALSE(pump->safety_on) << "a pump-action gun is ready";

  auto* c = g.take<cock_gun_ai_action>();
  c->weapon = rifle;
  g.start(c);
  EXPECT_EQ(playing(e, 7), "COCK_GUN");
  // This animation has no mark, so the safety is released when it ends.
  drive(g, 30);
  EXPECT_FALSE(rifle->safety_on);
  auto* again = g.take<cock_gun_ai_action>();
  again->weapon = rifle;
  g.start(again);
  EXPECT_EQ(drive(g, 30), 9) << "the animation plays; nothing to apply";
  EXPECT_FALSE(rifle->safety_on);
}

TEST_F(weapon_actions, a_swing_takes_the_weapons_animation_sound_reach_and_damage_type)
{
  melee_item axe(entity_id("AXE"), ITEM, 0u);
  axe.name = stringx("AXE");
  axe.ext_range = 1.5f;
  axe.damage_mod = 2.5f;
  // Each table is missing a better candidate than the row before. The generic name is looked up
  // without a hand suffix, so USE_MELEE_ITEM_R is passed over. A table with none of the names
  // gives PUNCH, even though PUNCH is not in it; having no table at all gives the weapon's own
  // name.
  const struct
  {
    std::vector<anim_spec> table;
    const char* chosen;
  } cases[] = {
      {{{"USE_AXE_R", 0.5f}, {"USE_AXE", 0.5f}, {"USE_MELEE_ITEM", 0.5f}}, "USE_AXE_R"},
      {{{"USE_AXE", 0.5f}, {"USE_MELEE_ITEM", 0.5f}}, "USE_AXE"},
      {{{"USE_MELEE_ITEM_R", 0.5f}, {"USE_MELEE_ITEM", 0.5f}}, "USE_MELEE_ITEM"},
      {{{"KICK", 0.5f}}, "PUNCH"},
      {{}, "USE_AXE"},
  };
  const char* const swingers[] = {"S1", "S2", "S3", "S4", "S5"};
  static_assert(std::size(cases) == std::size(swingers));
  int n = 0;
  for (const auto& c : cases)
  {
    entity* e = gunman(c.table, swingers[n++]);
    goal_driver g(e);
    auto* swing = g.take<use_melee_ai_action>();
    // Values left as if by an earlier swing, which setup has to clear.
    swing->variant_value = 9;
    swing->stay_in_world = true;
    swing->setup(&axe, 7, DAMAGE_MELEE);
    EXPECT_EQ(swing->anim_name, c.chosen) << c.chosen;
    // The sound follows the weapon's name whichever animation was chosen.
    EXPECT_EQ(swing->sound_name, "USE_AXE");
    EXPECT_EQ(swing->weapon, &axe);
    EXPECT_EQ(swing->damage_type, DAMAGE_MELEE);
    EXPECT_FLOAT_EQ(swing->reach, 1.5f);
    EXPECT_FLOAT_EQ(swing->damage_mod, 2.5f);
    EXPECT_EQ(swing->play_flags(), 0x4a09u);
    EXPECT_EQ(swing->variant_value, 0) << "a reused swing starts clear";
    EXPECT_FALSE(swing->stay_in_world);
    // The swing was never started, so no goal will give it back and the test does so itself.
    swing->release();
  }
}

TEST_F(weapon_actions, a_blast_hurts_only_enemies_within_its_radius_and_pushes_only_loose_objects)
{
  // The blast is centred on the source. The targets stand 2, 3 and 4 units away around a radius of
  // 3, and the hidden one and the ally stand at 2, so distance cannot be what spares them.
  entity* boss = character("BOSS", {0, 0, 0}, evil_1 | 2, all_good);
  entity* near_enemy = character("NEAR", {0, 0, 2}, good_1, all_evil);
  entity* at_edge = character("EDGE", {3, 0, 0}, good_1, all_evil);
  entity* far_enemy = character("FAR", {0, 0, 4}, good_1, all_evil);
  entity* hidden = character("HIDDEN", {-2, 0, 0}, good_1, all_evil);
  entity* ally = character("ALLY", {0, 0, -2}, evil_1 | 2, all_good);
  for (entity* e : {boss, near_enemy, at_edge, far_enemy, hidden, ally})
    give_damage(e, 100);
  hidden->set_visible(false);
  entity* crate = add_prop("CRATE", {2, 0, 0}, {0.3f, 0.3f, 0.3f});
  physical_interface* loose = give_physics(crate, true, false);
  const vector3d before = loose->get_velocity();
  frames(1, step);

  apply_radius_blast_force(boss, 10, {0, 0, 0}, 3.0f, 4.0f);
  const auto points = [](const entity* e) { return e->damage_ifc()->get_hit_points().current; };
  EXPECT_EQ(points(near_enemy), 90);
  EXPECT_EQ(points(at_edge), 90) << "exactly at the radius counts";
  EXPECT_EQ(points(far_enemy), 100);
  EXPECT_EQ(points(hidden), 100) << "only visible entities count";
  EXPECT_EQ(points(ally), 100) << "the same team is no enemy";
  EXPECT_EQ(points(boss), 100) << "not the source itself";
  // The push shows in the velocity after the next world frame.
  frames(1, step);
  const vector3d pushed = loose->get_velocity() - before;
  EXPECT_GT(pushed.y, 0.0f) << "up";
  EXPECT_GT(pushed.x, 0.0f) << "and away";

  // A source without a brain cannot tell an enemy: it hurts no one and still pushes.
  auto rock = std::make_unique<entity>(entity_id("ROCK"), EFLAG_VISIBLE);
  const vector3d moving = loose->get_velocity();
  apply_radius_blast_force(rock.get(), 10, {0, 0, 0}, 3.0f, 4.0f);
  frames(1, step);
  EXPECT_GT(loose->get_velocity().y, moving.y) << "pushed again";
  // Still 90 from the first blast: the second took nothing, although it was just as strong and as
  // close.
  EXPECT_EQ(points(near_enemy), 90);
  EXPECT_EQ(points(ally), 100);
}

TEST_F(weapon_actions, a_carrier_picks_up_carries_puts_down_and_throws_a_character)
{
  entity* ogre = gunman({{"GRAPPLE_PICKUP", 0.5f}, {"GRAPPLE_LOOP", 1.0f}, {"GRAPPLE_PUTDOWN", 0.5f},
                         {"GRAPPLE_THROW", 0.5f, {}, {}, {0.2f}}},
                        "OGRE");
  entity* victim = character("VICTIM", {0, 0, 3}, good_1, all_evil);
  give_damage(victim, 100);
  ai_interface* carried = victim->ai_ifc();
  // The carried character gets a grapple interface and a GRAPPLE goal of its own before anyone
  // picks it up.
  carried->create_grapple_ifc();
  carried->add_goal(std::make_unique<scored_goal>(carried, "GRAPPLE", 1.0f));
  ai_interface* carrier = ogre->ai_ifc();
  goal_driver g(ogre);

  // Starts a pick-up without running it to its end; callers that want the character carried must
  // drive the goal afterwards.
  auto pick_up = [&] {
    auto* p = g.take<grapple_pickup_ai_action>();
    p->set_slave(carried);
    p->attached = false;
    g.start(p);
    return p;
  };
  pick_up();
  EXPECT_NEAR((victim->get_abs_position() - vector3d(0, 0, 1)).length(), 0.0f, 1e-4f) << "a unit from the carrier";
  // The carrier knows its character from the start of the pick-up, but the link between the
  // entities is made only by its end.
  EXPECT_EQ(carrier->get_grapple_slave(), carried);
  EXPECT_EQ(playing(ogre, 11), "GRAPPLE_PICKUP");
  drive(g, 60);
  EXPECT_TRUE(victim->signal_raised(entity::PICKED_UP));
  EXPECT_EQ(victim->link_ifc()->get_parent(), ogre) << "fixed to the carrier";
  EXPECT_NEAR((victim->get_abs_position() - vector3d(0, 1, 0)).length(), 0.0f, 1e-4f) << "at the offset";
  EXPECT_EQ(playing(ogre, 11), "GRAPPLE_LOOP");

  g.start(g.take<grapple_putdown_ai_action>());
  EXPECT_NEAR((victim->get_abs_position() - vector3d(0, 0, 1)).length(), 0.0f, 1e-4f) << "in front";
  EXPECT_LT(victim->get_abs_po().get_z_facing().z, -0.99f) << "facing the carrier";
  drive(g, 60);
  EXPECT_TRUE(victim->signal_raised(entity::PUT_DOWN));
  EXPECT_EQ(carrier->get_grapple_slave(), nullptr);

  pick_up();
  drive(g, 60);
  auto* t = g.take<grapple_throw_ai_action>();
  t->throw_direction = {0, 0, 1};
  t->throw_speed = 5.0f;
  t->throw_damage = 0;
  g.start(t);
  // The mark at 0.2 s frees the character while the throw still has 0.3 s to play, so the goal is
  // driven on below.
  EXPECT_TRUE(frames_until([&] { return (g.step(step), carrier->get_grapple_slave() == nullptr); }, 30))
      << "let go at the mark";
  EXPECT_EQ(victim->damage_ifc()->get_last_hit().type, DAMAGE_EXPLOSIVE) << "hit even at 0";
  drive(g, 60);

  // Stopped early, a put-down goes back to carrying and a throw lets go unhurt.
  pick_up();
  drive(g, 60);
  g.start(g.take<grapple_putdown_ai_action>());
  // Cuts the put-down short before its end, where the character would have been released. It must
  // not be left standing unlinked while the carrier still holds it.
  g.goal->dump_actions();
  EXPECT_EQ(carrier->get_grapple_slave(), carried);
  EXPECT_EQ(victim->link_ifc()->get_parent(), ogre);
  EXPECT_EQ(playing(ogre, 11), "GRAPPLE_LOOP");
  auto* early = g.take<grapple_throw_ai_action>();
  early->throw_damage = 5;
  g.start(early);
  g.goal->dump_actions();
  EXPECT_EQ(carrier->get_grapple_slave(), nullptr);
  // The 5 points of damage belong to a completed throw. The earlier one did 0, so the full 100
  // remain.
  EXPECT_EQ(victim->damage_ifc()->get_hit_points().current, 100);

  // A pick-up whose character leaves the world finishes at once.
  pick_up();
  // Neither victim nor carried may be used after this, and so neither may pick_up, which hands
  // carried to the action.
  world->destroy_entity(victim);
  EXPECT_TRUE(g.step(step));
  EXPECT_EQ(g.goal->has_actions(), false);
}
