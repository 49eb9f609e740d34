/*
 * Puts one boss in a small simulated world and checks when his rifle goal and his melee goal take
 * him over, and what each makes him do. The fixture arms him and reads both goals from text
 * blocks. Some tests let frames() run the whole vote; others call calculate_priority,
 * frame_advance or a single move on one goal to see one decision alone. Chance is pinned through
 * enemy_random's queue or a dodge chance of 1. The goals' public fields are both input and
 * evidence, so the tables of cases set them again before each row.
 */
#include "enemies/bosses/duskel_melee_ai_goal.h"
#include "enemies/bosses/duskel_rifle_ai_goal.h"

#include "ai/ai_interface.h"
#include "enemies/bosses/duskel_ai_actions.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/melee_item.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"
#include "world/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Duskel at the origin facing +z with his rifle, machete and knives and both fight goals read
// from their blocks; the hero, his threat, 3 m in front.
class duskel_fight : public fight_fixture
{
protected:
  // The rifle is carried before any frame runs, because the rifle goal looks it up when it votes
  // and not when it is read.
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("DUSKEL", {0.0f, 0.5f, 0.0f});
    // Each entry gives a clip's name and length in seconds, and the last list its marks: the break
    // clip lasts 0.5 s with a mark at 0.2 s, the potion clip has marks at 0.1 s and 0.2 s. Tests
    // that wait a number of frames count on these lengths.
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"COMBAT_IDLE", 1.0f},
             {"AIM_HUNTRIFLE_R", 1.0f},
             {"ROLL_L", 0.5f},
             {"ROLL_R", 0.5f},
             {"BREAK_RIFLE", 0.5f, {}, {}, {0.2f}},
             {"DRINK_POTION", 0.5f, {}, {}, {0.1f, 0.2f}},
             {"LONG_JUMP_LAUNCH", 0.2f},
             {"LONG_JUMP_FLY", 1.0f},
             {"LONG_JUMP_LAND", 0.2f},
             {"GRAPPLE_THROW", 0.5f, {}, {}, {0.3f}}});
    rifle = new gun(entity_id("RIFLE"), ITEM, 0u);
    rifle->set_item_id(stringx("r_rifle"));
    rifle->safety_on = false;
    rifle->ammo_per_clip = 5;
    rifle->ammo_in_clip = 5;
    boss->add_item(rifle);
    EXPECT_EQ(read_goals(boss, "duskel_rifle:\nchunkend\nduskel_melee:"), "");
    rifle_goal = dynamic_cast<duskel_rifle_ai_goal*>(brain().get_goal(pstring("DUSKEL_RIFLE")));
    melee_goal = dynamic_cast<duskel_melee_ai_goal*>(brain().get_goal(pstring("DUSKEL_MELEE")));
    // A cast of a missing or differently typed goal gives null. GoogleTest does not run the test
    // body after a fatal failure in SetUp, so the tests use both goals unchecked.
    ASSERT_NE(rifle_goal, nullptr);
    ASSERT_NE(melee_goal, nullptr);
    the_hero = hero({0.0f, 0.5f, 3.0f});
    world->set_hero(0, the_hero);
    brain().set_current_threat(the_hero);
  }
  ai_interface& brain() const { return *boss->ai_ifc(); }
  // Which of the two goals won the last vote: "rifle", "melee" or "".
  std::string current() const
  {
    const ai_goal* g = brain().get_current_goal();
    return g == rifle_goal ? "rifle" : g == melee_goal ? "melee" : "";
  }
  // This puts the machete in his inventory and no more. The melee goal's pointer stays null until
  // its service finds the item or a test assigns it.
  melee_item* carry_machete()
  {
    auto* m = new melee_item(entity_id("MACHETE"), ITEM, 0u);
    m->set_item_id(stringx("r_machette"));
    boss->add_item(m);
    return m;
  }
  // The markers vector owns the marker, and the caller gets a plain pointer that dies with
  // markers.clear(). The goals can also find the marker in the world by its name, as the jump
  // point test relies on.
  marker* place_marker(const char* name, const vector3d& at)
  {
    markers.push_back(std::make_unique<marker>(entity_id(name), EFLAG_MAY_MOVE));
    po where = po_identity_matrix;
    where.set_position(at);
    markers.back()->set_rel_po(where);
    markers.back()->dirty_family(false);
    return markers.back().get();
  }
  void blast() { hit(boss, the_hero, 20, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f}); }
  int hit_points() const { return boss->damage_ifc()->get_hit_points().current; }
  static float num(const ai_goal& g, const char* name)
  {
    float v = -1.0f;
    EXPECT_TRUE(g.get_num(pstring(name), v)) << name;
    return v;
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  gun* rifle = nullptr;
  duskel_rifle_ai_goal* rifle_goal = nullptr;
  duskel_melee_ai_goal* melee_goal = nullptr;
  std::vector<std::unique_ptr<marker>> markers;
};
} // namespace

TEST_F(duskel_fight, both_goals_read_their_keys_and_answer_scripts_only_by_their_own_names)
{
  entity* other = fighter("OTHER", {3.0f, 0.5f, 0.0f});
  const std::string said = read_goals(other, "duskel_melee:\nmachette_spin_damage 12.9\ndodge_chance 0.5\n"
                                             "max_dist_for_long_jump 9\nmystery 2\nchunkend\n"
                                             "duskel_rifle:\nrifle_multiplicative 0.5\naccuracy 0.6\nreload_time 3");
  EXPECT_NE(said.find("Unknown chunk 'mystery' in goal 'duskel_melee' for entity OTHER"), std::string::npos) << said;
  const auto* m = dynamic_cast<duskel_melee_ai_goal*>(other->ai_ifc()->get_goal(pstring("DUSKEL_MELEE")));
  const auto* r = dynamic_cast<duskel_rifle_ai_goal*>(other->ai_ifc()->get_goal(pstring("DUSKEL_RIFLE")));
  ASSERT_NE(m, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(m->machette_spin_damage, 12);
  EXPECT_FLOAT_EQ(m->dodge_chance, 0.5f);
  EXPECT_FLOAT_EQ(m->max_dist_for_long_jump, 9.0f);
  EXPECT_FLOAT_EQ(r->rifle_multiplicative, 0.5f);
  EXPECT_FLOAT_EQ(r->accuracy, 0.6f);
  EXPECT_FLOAT_EQ(r->reload_time, 3.0f);

  EXPECT_TRUE(melee_goal->set_num(pstring("MACHETTE_SPIN_DAMAGE"), 12.9f));
  EXPECT_EQ(melee_goal->machette_spin_damage, 12);
  float v = 0.0f;
  // Names are matched whole: RAGE_LEVEL_X is refused although RAGE_LEVEL exists, and the other two
  // belong to the rifle goal.
  for (const char* foreign : {"ACCURACY", "RAGE_LEVEL_X", "NUM_ROUNDS"})
    EXPECT_FALSE(melee_goal->get_num(pstring(foreign), v)) << foreign;
  EXPECT_FALSE(rifle_goal->get_num(pstring("POTION_TIME"), v));
  EXPECT_FALSE(melee_goal->set_num(pstring("MYSTERY"), 1.0f));
  EXPECT_FLOAT_EQ(num(*rifle_goal, "NUM_ROUNDS"), 0.0f) << "no rifle looked up yet";
  rifle_goal->calculate_priority(frame);
  EXPECT_FLOAT_EQ(num(*rifle_goal, "NUM_ROUNDS"), 5.0f);

  // The source holds 12 from its block while the copy shows 30, so make_copy carries no tuning
  // over. The caller owns the copy and must delete it.
  auto* copy = static_cast<duskel_melee_ai_goal*>(m->make_copy(&brain()));
  EXPECT_EQ(copy->machette_spin_damage, 30) << "a copy starts from the defaults";
  delete copy;
}

TEST_F(duskel_fight, rage_and_damage_ratios_read_0_where_their_divisor_is_0)
{
  EXPECT_FLOAT_EQ(num(*melee_goal, "DMG_TAKEN"), 0.0f);
  boss->damage_ifc()->set_hit_points(50);
  // The key reads the share of the maximum that is gone, in percent: 50 of 100 left gives 50. A
  // maximum of 0 reads 0 instead of dividing by it.
  EXPECT_FLOAT_EQ(num(*melee_goal, "DMG_TAKEN"), 50.0f);
  EXPECT_FLOAT_EQ(num(*rifle_goal, "DMG_TAKEN"), 50.0f);
  boss->damage_ifc()->set_max_hit_points(0);
  EXPECT_FLOAT_EQ(num(*melee_goal, "DMG_TAKEN"), 0.0f);
  EXPECT_FLOAT_EQ(num(*rifle_goal, "DMG_TAKEN"), 0.0f);

  // A variance of 0 makes the rage last exactly 4 s. RAGE_LEVEL is the part still left, so after
  // critical_processing takes 1 s away it is 3 / 4 = 0.75.
  melee_goal->potion_time = 4.0f;
  melee_goal->potion_time_var = 0.0f;
  melee_goal->duskel_drink_potion();
  EXPECT_FLOAT_EQ(num(*melee_goal, "RAGE_LEVEL"), 1.0f);
  melee_goal->critical_processing(1.0f);
  EXPECT_FLOAT_EQ(num(*melee_goal, "RAGE_LEVEL"), 0.75f);
  melee_goal->dump_actions();
  melee_goal->potion_time = 0.0f;
  melee_goal->duskel_drink_potion();
  EXPECT_FLOAT_EQ(num(*melee_goal, "RAGE_LEVEL"), 0.0f) << "a rage of no length";
}

TEST_F(duskel_fight, the_rifle_goal_outvotes_the_melee_goal_until_the_rifle_breaks_then_yields_for_good)
{
  melee_goal->potion_countdown = 100.0f;
  frames(1);
  EXPECT_EQ(current(), "rifle");
  EXPECT_FLOAT_EQ(rifle_goal->priority, 1.5f);
  EXPECT_FLOAT_EQ(melee_goal->priority, 1.0f);
  // An empty clip sets rifle_broken in the next frame, but the goal holds on to the body while the
  // break actions run; after that its vote drops to 0 and the melee goal's 1 wins.
  rifle->ammo_in_clip = 0;
  frames(1);
  EXPECT_TRUE(rifle_goal->rifle_broken);
  EXPECT_TRUE(rifle_goal->has_actions()) << "the break plays out under the rifle goal";
  EXPECT_EQ(current(), "rifle");
  frames(40);
  EXPECT_EQ(current(), "melee");
  EXPECT_FLOAT_EQ(rifle_goal->priority, 0.0f);
  EXPECT_FALSE(rifle->is_shown());
  rifle->ammo_in_clip = 5;
  frames(5);
  EXPECT_EQ(current(), "melee") << "a broken rifle stays broken";
}

TEST_F(duskel_fight, a_rifle_breaks_once_enough_hit_points_are_lost)
{
  frames(1);
  // The limit lies between the two values: 14 of 100 points lost leave the rifle whole, 15 break
  // it even with a full clip.
  boss->damage_ifc()->set_hit_points(86);
  frames(1);
  EXPECT_FALSE(rifle_goal->rifle_broken);
  boss->damage_ifc()->set_hit_points(85);
  frames(1);
  EXPECT_TRUE(rifle_goal->rifle_broken);
}

TEST_F(duskel_fight, relocations_jump_or_walk_by_the_landing_points_reach_and_sight)
{
  struct relocation
  {
    const char* what;
    vector3d landing;
    vector3d take_off;
    bool jumps_now;
    bool walks_to_take_off;
  };
  // The first row passes each check: the landing point is 5 m from him (4 across, 3 ahead), level
  // and in view, and the take-off point is 0.7 m away. The other rows spoil one condition each; a
  // take-off point too far off only delays the jump by a walk, while a bad landing point cancels
  // it.
  const relocation cases[] = {
      {"in reach, in sight, level, standing at the take-off", {4.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 0.5f}, true, false},
      {"the take-off point farther than 1 m", {4.0f, 0.5f, 3.0f}, {3.0f, 0.5f, 0.0f}, false, true},
      {"the landing point 2.9 m away", {2.9f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, false, false},
      {"the landing point 2 m higher", {4.0f, 2.5f, 3.0f}, {0.0f, 0.5f, 0.0f}, false, false},
      {"the landing point beyond the wall, out of sight", {0.0f, 0.5f, -7.0f}, {0.0f, 0.5f, 0.0f}, false, false},
  };
  frames(1);
  ASSERT_EQ(current(), "rifle");
  for (const relocation& c : cases)
  {
    markers.clear();
    rifle_goal->jump_points_a = {place_marker("DUSKEL_JUMP_A_000", c.landing)};
    rifle_goal->jump_points_b = {place_marker("DUSKEL_JUMP_B_000", c.take_off)};
    // Leftovers of the previous row have to go: its jump actions, its pending jump and, through
    // set_reached_dest, a walk that could still count as under way.
    rifle_goal->dump_actions();
    rifle_goal->jump_pending = false;
    rifle_goal->relocate_request = true;
    brain().set_reached_dest(true);
    rifle_goal->frame_advance(frame);
    EXPECT_EQ(rifle_goal->has_actions(), c.jumps_now) << c.what;
    EXPECT_EQ(rifle_goal->jump_pending, c.walks_to_take_off) << c.what;
    EXPECT_FALSE(rifle_goal->relocate_request) << c.what;
  }
}

TEST_F(duskel_fight, jump_points_pair_only_up_to_the_shorter_list)
{
  // A_001 is about 8.1 m from the hero and A_000 about 4.2 m, so A_001 would be the choice if it
  // had a take-off point. List a keeps both points; calc_jump_pt is what stops at the shorter
  // length.
  place_marker("DUSKEL_JUMP_A_000", {3.0f, 0.5f, 0.0f});
  place_marker("DUSKEL_JUMP_A_001", {-4.0f, 0.5f, -4.0f});
  place_marker("DUSKEL_JUMP_B_000", {1.0f, 0.5f, 0.0f});
  std::string said = reports_of([&] { frames(1); });
  EXPECT_NE(said.find("Mismatch in jump point array sizes (a(2) vs. b(1)"), std::string::npos) << said;
  EXPECT_EQ(rifle_goal->jump_points_a.size(), 2u);
  vector3d take_off{0.0f, 0.0f, 0.0f};
  const vector3d landing = rifle_goal->calc_jump_pt(the_hero->get_abs_position(), &take_off);
  EXPECT_FLOAT_EQ(landing.x, 3.0f) << "the farther A_001 has no partner";
  EXPECT_FLOAT_EQ(take_off.x, 1.0f);

  rifle_goal->jump_points_a.clear();
  rifle_goal->jump_points_b.clear();
  // The hero is at z = 3 and the boss at 0, so straight away is -z and the landing point is z =
  // -10, with the take-off point where he stands.
  const vector3d away = rifle_goal->calc_jump_pt(the_hero->get_abs_position(), &take_off);
  EXPECT_NEAR(away.z, -10.0f, 1e-4f) << "without jump points 10 m straight away";
  EXPECT_NEAR(take_off.z, 0.0f, 1e-4f);
}

TEST_F(duskel_fight, blast_hits_on_the_rifle_goal_are_cancelled_and_become_rolls)
{
  frames(1);
  ASSERT_EQ(current(), "rifle");
  ASSERT_FALSE(rifle_goal->has_actions());
  // The hit itself cancels the damage and raises roll_request; the roll starts in the next frame,
  // when the goal is advanced.
  blast();
  EXPECT_EQ(hit_points(), 100);
  EXPECT_TRUE(rifle_goal->roll_request);
  frames(1);
  EXPECT_FALSE(rifle_goal->roll_request);
  EXPECT_TRUE(rifle_goal->has_actions()) << "rolling";
  hit(boss, the_hero, 5, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(hit_points(), 95) << "a plain blow is taken";
}

TEST_F(duskel_fight, blast_hits_on_the_melee_goal_become_rolls_or_pit_throws_near_the_hero_with_the_pit_in_sight)
{
  struct reaction
  {
    const char* what;
    vector3d pit;
    // Value queued for the reaction's choice: in these rows 0 rolls and 2 asks for the pit throw,
    // which falls back to a roll when the pit cannot be used.
    int draw;
    bool thrown;
  };
  const reaction cases[] = {
      {"a roll by the draw", {0.0f, 0.5f, 4.0f}, 0, false},
      {"a pit throw by the draw, the pit in sight", {0.0f, 0.5f, 4.0f}, 2, true},
      {"the pit beyond the wall, out of sight", {0.0f, 0.5f, -7.0f}, 2, false},
      {"the pit 2 m below", {0.0f, -1.5f, 4.0f}, 2, false},
  };
  rifle->ammo_in_clip = 0;
  melee_goal->potion_countdown = 100.0f;
  frames(40);
  ASSERT_EQ(current(), "melee");
  melee_goal->dodge_chance = 1.0f;
  for (const reaction& c : cases)
  {
    markers.clear();
    place_marker("THROW_PIT_TARGET", c.pit);
    melee_goal->dump_actions();
    // A reaction leaves interruptible false, and PICKED_UP may still be raised from an earlier
    // throw, so both are put back before the next blast.
    melee_goal->interruptible = true;
    the_hero->clear_signal_raised(entity::PICKED_UP);
    blast();
    EXPECT_EQ(hit_points(), 100) << c.what;
    ASSERT_TRUE(melee_goal->react) << c.what;
    enemy_random::queue({c.draw, c.draw, c.draw});
    // A waiting reaction lifts the vote from 1 to 1002, far above ordinary votes such as the rifle
    // goal's 1.5.
    EXPECT_FLOAT_EQ(melee_goal->calculate_priority(frame), 1002.0f) << c.what;
    melee_goal->frame_advance(frame);
    enemy_random::clear_queue();
    EXPECT_FALSE(melee_goal->react) << c.what;
    EXPECT_TRUE(c.thrown || melee_goal->has_actions()) << c.what << ": rolling";
    EXPECT_EQ(melee_goal->pit_throw_running, c.thrown) << c.what;
    EXPECT_EQ(the_hero->signal_raised(entity::PICKED_UP), c.thrown) << c.what;
    EXPECT_FALSE(melee_goal->interruptible) << c.what;
  }
}

TEST_F(duskel_fight, the_melee_goal_votes_only_for_a_live_threat_and_skips_machete_moves_without_the_machete)
{
  EXPECT_FLOAT_EQ(melee_goal->calculate_priority(frame), 1.0f);
  the_hero->damage_ifc()->set_hit_points(0);
  EXPECT_FLOAT_EQ(melee_goal->calculate_priority(frame), 0.0f);
  the_hero->damage_ifc()->set_hit_points(100);

  melee_goal->duskel_melee();
  melee_goal->duskel_360machette();
  EXPECT_FALSE(melee_goal->has_actions()) << "no machete, no machete moves";
  melee_goal->duskel_punch();
  EXPECT_TRUE(melee_goal->has_actions()) << "the fists still work";
  melee_goal->dump_actions();

  melee_goal->machete = carry_machete();
  melee_goal->duskel_360machette();
  EXPECT_TRUE(melee_goal->has_actions());
}

TEST_F(duskel_fight, the_first_service_draws_the_machete_and_drinks_the_potion_into_berserk)
{
  carry_machete();
  rifle->ammo_in_clip = 0;
  frames(40);
  ASSERT_EQ(current(), "melee");
  ASSERT_NE(melee_goal->machete, nullptr);
  int frames_run = 0;
  while (!melee_goal->is_berserk() && frames_run < 60)
  {
    frames(1);
    ++frames_run;
  }
  EXPECT_TRUE(melee_goal->is_berserk());
  EXPECT_GT(melee_goal->rage_time_left, 0.0f);
  frames(1);
  EXPECT_FLOAT_EQ(boss->damage_ifc()->get_damage_modifier(), melee_goal->rage_damage_mod);
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_knockdowns));
  // Running the rage out by hand ends it in the next frame. The recorded hooks are cleared first,
  // so front() is the one started by the end of berserk.
  melee_goal->rage_time_left = 0.0f;
  recorded().clear();
  frames(1);
  EXPECT_FALSE(melee_goal->is_berserk());
  ASSERT_FALSE(recorded().empty());
  EXPECT_EQ(recorded().front().signature, "duskel_end_berserk(entity)");
  EXPECT_GT(melee_goal->potion_countdown, 0.0f);
}

TEST_F(duskel_fight, at_6_m_the_near_branch_holds_unless_berserk_shrinks_it)
{
  struct branch
  {
    const char* what;
    bool berserk;
    float attack_timer;
    bool knives;
    bool near;
  };
  const branch cases[] = {
      {"calm", false, 5.0f, true, true},
      {"berserk, reloading", true, 5.0f, true, false},
      {"berserk, ready, with knives", true, 0.0f, true, true},
      {"berserk, ready, without knives", true, 0.0f, false, false},
  };
  // Puts him 6 m from the hero at z = 3. The rows call frame_advance directly and run no whole
  // frames, so each sets the sight flag by hand.
  place(boss, {0.0f, 0.5f, -3.0f});
  auto* knives = new thrown_item(entity_id("KNIVES"), 0u);
  knives->set_item_id(stringx("throw_knife"));
  boss->add_item(knives);
  melee_goal->going_into_service();
  for (const branch& c : cases)
  {
    melee_goal->dump_actions();
    melee_goal->potion_countdown = 100.0f;
    melee_goal->rage_time_left = 100.0f;
    brain().flags2 = c.berserk ? (brain().flags2 | duskel_berserk_flag) : (brain().flags2 & ~duskel_berserk_flag);
    brain().set_flag(ai_interface::flag_threat_in_sight, true);
    melee_goal->attack_timer = c.attack_timer;
    melee_goal->knives = c.knives ? knives : nullptr;
    // Starts true because the near branch is recognised by clearing it; the far branch leaves it
    // set.
    melee_goal->chasing = true;
    melee_goal->frame_advance(frame);
    EXPECT_EQ(!melee_goal->chasing, c.near) << c.what;
  }
}

TEST_F(duskel_fight, grenades_coming_or_rockets_nosing_in_are_dodged)
{
  struct incoming
  {
    const char* what;
    bool rocket;
    float speed;
    bool dodged;
  };
  const incoming cases[] = {
      {"a grenade coming", false, 5.0f, true},
      {"a grenade lying still", false, 0.0f, false},
      {"a grenade going away", false, -5.0f, false},
      {"a rocket at rest, its nose toward him", true, 0.0f, true},
  };
  auto* frag = new thrown_item(entity_id("FRAG"), 0u);
  frag->radius = 1.0f;
  boss->add_item(frag);
  melee_goal->dodge_chance = 1.0f;
  for (const incoming& c : cases)
  {
    thrown_item::clear_all();
    frag->set_handheld_flag(thrown_item::ROCKET, c.rocket);
    frag->spawn_grenade({0.0f, 0.0f, 1.0f}, 0.0f, true, {0.0f, 0.5f, -3.0f});
    grenade* g = thrown_item::all_grenades.back();
    // Fixes place and speed after the spawn: 3 m behind him on -z, where a positive speed means
    // toward him. A grenade counts by its movement, a rocket at rest by its nose alone.
    place(g, {0.0f, 0.5f, -3.0f});
    g->physical_ifc()->set_velocity(vector3d(0.0f, 0.0f, c.speed));
    melee_goal->react = false;
    rifle_goal->roll_request = false;
    melee_goal->check_grenade_evasion();
    rifle_goal->check_grenade_evasion();
    EXPECT_EQ(melee_goal->react, c.dodged) << c.what;
    EXPECT_EQ(rifle_goal->roll_request, c.dodged) << c.what;
  }
  thrown_item::clear_all();
}

TEST_F(duskel_fight, a_fight_runs_from_the_rifle_through_its_break_and_the_melee_down_to_the_death_goal)
{
  EXPECT_EQ(read_goals(boss, "death:"), "");
  carry_machete();
  auto* knives = new thrown_item(entity_id("KNIVES"), 0u);
  knives->set_item_id(stringx("throw_knife"));
  boss->add_item(knives);
  rifle->ammo_per_clip = 2;
  rifle->ammo_in_clip = 2;
  std::vector<std::string> phases;
  for (int i = 0; i < 900; ++i)
  {
    brain().set_current_threat(the_hero);
    frames(1);
    const std::string now = current();
    // Frames with neither goal in charge are skipped and repeats are folded, so phases lists
    // changes only. The checks look at its two ends and leave room for switches in between.
    if (!now.empty() && (phases.empty() || phases.back() != now))
      phases.push_back(now);
  }
  ASSERT_GE(phases.size(), 2u);
  EXPECT_EQ(phases.front(), "rifle");
  EXPECT_EQ(phases.back(), "melee") << "the rifle phase does not come back";
  EXPECT_TRUE(rifle_goal->rifle_broken);
  boss->damage_ifc()->set_hit_points(0);
  frames(2);
  ASSERT_NE(brain().get_goal(pstring("DEATH")), nullptr);
  EXPECT_EQ(brain().get_current_goal(), brain().get_goal(pstring("DEATH")));
}
