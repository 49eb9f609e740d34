/*
 * Puts the boss's combat goal into chosen states and checks which mode, attack, move or evasion
 * follows. The goal switches between a melee and a vexla mode by timers, damage and hits. The
 * tests write its mode, timers, target and charge directly and then make a call such as
 * critical_processing, update_movement or update_attacks, so that one decision is seen alone.
 * Random choices are fixed by queued draws, taken in order. A test that puts the goal into service
 * also takes it out at the end, since flags of the boss change in between.
 */
#include "enemies/bosses/quillane_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "ai/trail_attack_face.h"
#include "enemies/bosses/quillane_ai_actions.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;
// The highest and lowest draws to queue. In these tests a draw of 0 passes a chance and 32767
// fails it.
constexpr int never = 32767;
constexpr int always = 0;

// The hero goal as the boss sees it: whether its trailing attack runs.
class trailing_hero_goal : public ai_goal, public trail_attack_face
{
public:
  // The goal is looked up by this name, as the trailing test does for its second fighter, so the
  // name has to be set here.
  explicit trailing_hero_goal(ai_interface* owner) : ai_goal(owner) { type_name = pstring("TARNOKX"); }
  // The copy starts with trailing false; the state of the source is not carried over.
  ai_goal* make_copy(ai_interface* to) const override { return new trailing_hero_goal(to); }
  float calculate_priority(float) override { return priority = 0.0f; }
  bool trail_attack_running() const override { return trailing; }
  bool trailing = false;
};

// The boss at the origin facing +z with its fight read from its AI file, the hero in front.
class quillane_combat : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("QUILLANE", {0.0f, 0.0f, 0.0f});
    animate(disc, boss,
            {{"IDLE", 1.0f},
             {"PUNCH", 0.5f},
             {"TAIL_ATTACK", 0.5f},
             {"ROLL_R", 0.5f},
             {"ROLL_L", 0.5f},
             {"PUNCH_GROUND", 0.5f},
             {"TAIL_BLAST_LAUNCH", 0.2f},
             {"TAIL_BLAST_LOOP", 1.0f},
             {"TAIL_BLAST_LAND", 0.2f}});
    read_goals(boss, "quillane_combat:\nchunkend");
    // Null if the AI file text gave no such goal. The first test asserts this, and the others use
    // the pointer without a check.
    goal = dynamic_cast<quillane_combat_ai_goal*>(boss->ai_ifc()->get_goal(pstring("QUILLANE_COMBAT")));
    the_hero = hero({0.0f, 0.0f, 4.0f});
    give_damage(the_hero, 1000);
    // The boss needs points to spare as well, for the blows of 10 and 50 and the 200 melee damage
    // of the mode test.
    give_damage(boss, 1000);
    world->set_hero(0, the_hero);
    boss->ai_ifc()->set_current_threat(the_hero);
  }
  // Loaded and with the safety off, so that a shot which does not come is not held back by the gun
  // itself. The boss receives the gun; the pointer is returned for reading shots_fired.
  gun* give_laser()
  {
    auto* g = new gun(entity_id("QUILLANE_LASER"), ITEM, 0u);
    g->set_item_id(stringx("qln_laser"));
    g->name = stringx("QUILLANE_LASER");
    g->min_range = 0.0f;
    g->max_range = 3.0f;
    g->ammo_per_clip = 100;
    g->ammo_in_clip = 100;
    g->safety_on = false;
    boss->add_item(g);
    return g;
  }
  // The AI interface takes ownership, and the pointer returned stays usable only as long as it
  // keeps the aimer.
  ai_auto_aim* give_aimer()
  {
    return boss->ai_ifc()->add_aimer(std::make_unique<ai_auto_aim>(boss->ai_ifc(), pstring("QLN_HORIZONTAL")));
  }
  // The boss stands at the origin in most tests, so z is also the distance between the two.
  void place_hero(float z) { entity_set_abs_position(the_hero, {0.0f, 0.0f, z}); }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  quillane_combat_ai_goal* goal = nullptr;
};
} // namespace

TEST_F(quillane_combat, melee_mode_first_then_vexla_after_its_timer_once_engaged_or_after_enough_damage)
{
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::melee_mode);
  goal->going_into_service();
  goal->melee_mode_timer = 0.0f;
  // The timer is out, but no frame_advance has run yet that could mark the boss as engaged, so the
  // mode stays.
  goal->critical_processing(frame);
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::melee_mode) << "not before the hero came within 5 m";

  place_hero(3.0f);
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->engaged);
  EXPECT_GE(goal->melee_mode_timer, 10.0f);
  EXPECT_LE(goal->melee_mode_timer, 15.0f);
  // Actions begun in that frame are dropped, which leaves the timer as the one thing to decide the
  // switch.
  goal->dump_actions();
  // Less than one frame of about 0.033 s, so the timer runs out within the next call.
  goal->melee_mode_timer = 0.01f;
  goal->critical_processing(frame);
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::vexla_mode);
  EXPECT_GE(goal->vexla_mode_timer, 12.5f);

  // 200 melee damage in vexla mode brings it back; the sum is reset.
  goal->apply_melee_damage(200);
  goal->frame_advance(frame);
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::melee_mode);
  EXPECT_EQ(goal->melee_damage_taken, 0);
  goal->going_out_of_service();
}

TEST_F(quillane_combat, each_mode_switch_marks_the_crawls_path_changed_before_its_graph_goes_in)
{
  // The crawl must be installed before it is fetched, as the static_cast on the next line checks
  // nothing.
  boss->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_crawl>(boss->ai_ifc()));
  auto* crawl = static_cast<ai_locomotion_crawl*>(boss->ai_ifc()->get_locomotion());
  goal->going_into_service();
  place_hero(3.0f);
  goal->frame_advance(frame);
  ASSERT_TRUE(goal->engaged);
  // Coming within range alone leaves the mark clear, so the mark seen later must come from the
  // switch.
  EXPECT_FALSE(crawl->is_path_changed());
  goal->dump_actions();
  goal->melee_mode_timer = 0.0f;
  goal->critical_processing(frame);
  ASSERT_EQ(goal->mode, quillane_combat_ai_goal::vexla_mode);
  EXPECT_TRUE(crawl->is_path_changed()) << "into vexla mode";
  // Processing movement clears the mark. Without this the check after the second switch would pass
  // on the mark left by the first.
  crawl->process_movement(frame);
  ASSERT_FALSE(crawl->is_path_changed());
  goal->prepare_for_melee();
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::melee_mode);
  EXPECT_TRUE(crawl->is_path_changed()) << "back into melee mode";
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_weapon_hit_in_vexla_mode_brings_melee_mode_back_at_once)
{
  gun* laser_gun = give_laser();
  goal->going_into_service();
  // Written directly to skip the melee timer. The hit below then changes the mode within its own
  // call, with no frame run in between.
  goal->mode = quillane_combat_ai_goal::vexla_mode;
  hit(boss, laser_gun, 10, DAMAGE_GUN, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(goal->mode, quillane_combat_ai_goal::melee_mode);
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_close_hero_makes_the_boss_hop_back_every_three_seconds_or_so)
{
  goal->going_into_service();
  place_hero(3.0f);
  // At 0 a hop is due in the next frame. The timer is then armed again with 3 s, give or take half
  // a second.
  goal->hop_timer = 0.0f;
  goal->frame_advance(frame);
  EXPECT_TRUE(boss->ai_ifc()->is_jockeying());
  EXPECT_GE(goal->hop_timer, 2.5f);
  EXPECT_LE(goal->hop_timer, 3.5f);
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_perch_makes_the_boss_invulnerable_until_its_laser_fires)
{
  gun* laser_gun = give_laser();
  give_aimer();
  goal->going_into_service();
  goal->mode = quillane_combat_ai_goal::vexla_mode;
  // Together with the destination reported as reached, this is the state at the end of a leap, so
  // the next update_movement handles the landing.
  goal->moving = true;
  goal->target.target = the_hero;
  boss->ai_ifc()->set_reached_dest(true);
  // Landing needs a boss that is not upright (an upright one jumps on at once): lay it on a wall.
  entity_set_abs_po(boss, po(vector3d(0.0f, 0.0f, 1.0f), vector3d(1.0f, 0.0f, 0.0f), vector3d(0.0f, 1.0f, 0.0f)));
  goal->update_movement(frame);
  EXPECT_TRUE(goal->perched);
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  const int before = boss->damage_ifc()->get_hit_points().current;
  hit(boss, the_hero, 50, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(boss->damage_ifc()->get_hit_points().current, before);

  // No pause is left, so this update begins the shot. It only starts the charge; the boss stays
  // invulnerable until the shot itself.
  goal->laser_pause_timer = 0.0f;
  goal->update_attacks(frame);
  ASSERT_TRUE(goal->charging);
  EXPECT_TRUE(goal->advanced_charge) << "a perched shot charges";
  EXPECT_EQ(recorded().back().signature, "quillane_laser_blast_advanced_charge(entity,num)");
  // Ends the charge at once instead of stepping through it, so the next update fires and lifts the
  // invulnerability.
  goal->charge_timer = 0.0f;
  goal->update_attacks(frame);
  EXPECT_FALSE(goal->charging);
  EXPECT_FALSE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  (void)laser_gun;
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_close_hero_moves_a_perched_boss_only_to_a_cover_point_found)
{
  goal->going_into_service();
  goal->mode = quillane_combat_ai_goal::vexla_mode;
  goal->target.target = the_hero;
  goal->perched = true;
  // Enough time on the perch that the four updates below, about 0.13 s, cannot end it by
  // themselves.
  goal->perch_timer = 5.0f;
  entity_set_abs_po(boss, po(vector3d(0.0f, 0.0f, 1.0f), vector3d(1.0f, 0.0f, 0.0f), vector3d(0.0f, 1.0f, 0.0f)));
  entity_set_abs_position(the_hero, {0.0f, 1.0f, 4.0f});
  // Asserted, because a boss that did not see the hero would stay put as well and the test would
  // prove nothing.
  ASSERT_TRUE(goal->target.has_los_to_target(true, 0x21)) << "close and in sight";
  recorded().clear();
  // Several updates, so that a leap begun in one and ended in another would still show in the
  // record.
  for (int i = 0; i < 4; ++i)
    goal->update_movement(frame);
  EXPECT_TRUE(goal->perched) << "the room has no path graph, so no cover: it stays";
  EXPECT_FALSE(goal->moving);
  EXPECT_TRUE(recorded().empty()) << "no leap at the origin and back";
  goal->perch_timer = 0.0f;
  goal->update_movement(frame);
  EXPECT_FALSE(goal->perched) << "its perch time still runs out";
  goal->going_out_of_service();
}

TEST_F(quillane_combat, without_its_aimer_the_laser_neither_aims_nor_fires)
{
  gun* laser_gun = give_laser();
  goal->going_into_service();
  goal->target.target = the_hero;
  EXPECT_EQ(goal->get_aimer(), nullptr);
  EXPECT_FALSE(goal->can_execute_attack(quillane_combat_ai_goal::ATTACK_LASER));
  // Forced on to get past the choice of attack, which already refuses the laser. shoot_laser has
  // to notice the missing aimer by itself.
  goal->charging = true;
  goal->shoot_laser();
  EXPECT_FALSE(goal->fired);
  EXPECT_EQ(laser_gun->shots_fired, 0);
  goal->going_out_of_service();
}

TEST_F(quillane_combat, requests_follow_range_and_a_melee_request_waits_three_seconds_at_most)
{
  // One row is one call of request_attack. At 8 m a passed draw gives melee if allowed, else the
  // laser. At 2 m the second draw decides between grab and combo. At 4 m a single draw picks the
  // band: 14000, about 0.43 of the range, gives the ground punch, 27000, about 0.82, gives melee
  // even without allow_melee, and 32767 gives the laser.
  struct request_case
  {
    float z;
    std::initializer_list<int> draws;
    bool allow_melee;
    quillane_combat_ai_goal::QuillaneAttack expected;
  } cases[] = {
      {8.0f, {always}, true, quillane_combat_ai_goal::ATTACK_MELEE},
      {8.0f, {always}, false, quillane_combat_ai_goal::ATTACK_LASER},
      {2.0f, {always, always}, true, quillane_combat_ai_goal::ATTACK_GRAB},
      {2.0f, {always, never}, true, quillane_combat_ai_goal::ATTACK_COMBO},
      {4.0f, {14000}, true, quillane_combat_ai_goal::ATTACK_GROUND_PUNCH},
      {4.0f, {27000}, false, quillane_combat_ai_goal::ATTACK_MELEE},
      {4.0f, {never}, false, quillane_combat_ai_goal::ATTACK_LASER},
  };
  for (const request_case& c : cases)
  {
    place_hero(c.z);
    goal->target.target = the_hero;
    // The hero has just been moved, so the data held about the target is marked out of date and
    // worked out anew.
    goal->target.valid = 0;
    // A draw left over from the row before would be taken first and shift the ones meant for this
    // row.
    enemy_random::clear_queue();
    enemy_random::queue(c.draws);
    EXPECT_EQ(goal->request_attack(c.allow_melee), c.expected) << c.z;
  }
  // A melee blow that the hero is too far for: the request stands for 3 s, then a new one.
  enemy_random::clear_queue();
  place_hero(5.5f);
  goal->going_into_service();
  // With both pauses at 0, only the distance keeps the chosen blow from starting.
  goal->melee_pause_timer = goal->laser_pause_timer = 0.0f;
  goal->chosen_attack = quillane_combat_ai_goal::ATTACK_MELEE;
  goal->give_up_timer = 3.0f;
  goal->target.target = the_hero;
  goal->target.valid = 0;
  int waited = 0;
  while (goal->give_up_timer > 0.0f && waited < 200)
  {
    goal->update_attacks(frame);
    ++waited;
    EXPECT_EQ(goal->chosen_attack, quillane_combat_ai_goal::ATTACK_MELEE);
  }
  // 3 s at 30 frames a second is 90 updates; the margin of one allows for rounding in the repeated
  // subtraction.
  EXPECT_NEAR(waited, 90, 1);
  enemy_random::queue({31000});
  goal->update_attacks(frame);
  // The new request sets 3 s and the same update takes its frame off, hence one frame less than 3.
  EXPECT_FLOAT_EQ(goal->give_up_timer, 3.0f - frame) << "a new request re-armed it";
  goal->going_out_of_service();
}

TEST_F(quillane_combat, evades_roll_or_counter_and_the_reaction_stays_off_after_one)
{
  goal->going_into_service();
  // A blast with no attacker, r 0 twice: evade with counters; the counter chance passes and a
  // ground punch follows.
  enemy_random::queue({always, always, always});
  hit(boss, nullptr, 10, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  EXPECT_FALSE(goal->reacting);
  ASSERT_TRUE(goal->has_actions());
  EXPECT_EQ(quillane_punch_ground_attack_ai_action::used_count(), 1u);
  goal->dump_actions();
  // Kept as the base for the second blast: reacting is now off, so that hit must leave the sum as
  // it is.
  const int taken = goal->melee_damage_taken;
  hit(boss, nullptr, 10, DAMAGE_BLAST, {0.0f, 0.0f, -1.0f});
  EXPECT_EQ(goal->melee_damage_taken, taken) << "no counting until the goal re-enters service";
  goal->going_out_of_service();

  // Without counters the boss rolls right when its right side is clear.
  goal->going_into_service();
  goal->target.target = the_hero;
  // anim_ai_action is not special to rolls, so the count before the evade is the base and only the
  // increase is checked.
  const std::size_t rolls = anim_ai_action::used_count();
  goal->evade(false);
  EXPECT_EQ(anim_ai_action::used_count(), rolls + 1);
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_trailing_attack_of_the_hero_makes_the_boss_evade_in_melee_mode_only)
{
  auto* hero_goal = static_cast<trailing_hero_goal*>(
      the_hero->ai_ifc()->add_goal(std::make_unique<trailing_hero_goal>(the_hero->ai_ifc())));
  // Checked as a group: an evade has to set all three bits, and a row without one must leave all
  // three clear.
  constexpr uint32_t evade_bits =
      ai_interface::flags2_end_prone | ai_interface::flags2_dodging | ai_interface::flags2_no_wound;
  struct trail_case
  {
    const char* what;
    bool trailing;
    int mode;
    bool hero_is_target;
    bool busy;
    bool evades;
  };
  // The first row meets the conditions for an evade, and each later row breaks one of them, so a
  // wrong result points at a single condition.
  const trail_case cases[] = {
      {"a trailing attack in melee mode", true, quillane_combat_ai_goal::melee_mode, true, false, true},
      {"no trailing attack", false, quillane_combat_ai_goal::melee_mode, true, false, false},
      {"vexla mode", true, quillane_combat_ai_goal::vexla_mode, true, false, false},
      {"a target that is not the hero", true, quillane_combat_ai_goal::melee_mode, false, false, false},
      {"an action running", true, quillane_combat_ai_goal::melee_mode, true, true, false},
  };
  // This fighter runs a trailing attack too, so its row can fail to evade only because the target
  // is not the hero.
  entity* other = fighter("OTHER", {0.0f, 0.0f, 4.0f}, 10, hero_team);
  other->ai_ifc()->add_goal(std::make_unique<trailing_hero_goal>(other->ai_ifc()));
  static_cast<trailing_hero_goal*>(other->ai_ifc()->get_goal(pstring("TARNOKX")))->trailing = true;
  goal->going_into_service();
  for (const trail_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The roll of the row before would otherwise count as a running action and block the evade in
    // this one.
    goal->dump_actions();
    boss->ai_ifc()->flags2 = 0;
    goal->mode = c.mode;
    // Long enough that the vexla row does not fall back to melee mode during the call.
    goal->vexla_mode_timer = 20.0f;
    hero_goal->trailing = c.trailing;
    boss->ai_ifc()->set_current_threat(c.hero_is_target ? the_hero : other);
    // Started before the count is taken, so this roll is part of the base and not mistaken for an
    // evade.
    if (c.busy)
      goal->quillane_roll(1);
    const std::size_t rolls = anim_ai_action::used_count();
    // The top draw fails the chance of a counter, so an evade here has to be a roll.
    enemy_random::queue({never});
    goal->critical_processing(frame);
    enemy_random::clear_queue();
    EXPECT_EQ(anim_ai_action::used_count(), rolls + (c.evades ? 1 : 0)) << "the evade rolls aside";
    EXPECT_EQ(boss->ai_ifc()->flags2 & evade_bits, c.evades ? evade_bits : 0u);
  }
  goal->going_out_of_service();
}

TEST_F(quillane_combat, a_jump_punch_is_countered_by_a_tail_blast_and_a_combo_clears_its_trails)
{
  goal->going_into_service();
  // Static so that the hook's lambda can use it without a capture. It outlives the test, hence the
  // clear.
  static std::vector<std::string> lines;
  lines.clear();
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  hit(boss, the_hero, 10, DAMAGE_MELEE, {0.0f, 0.0f, -1.0f}, "", {0.0f, 0.0f, 0.0f}, 0x200000 | 0x20);
  // Reset right after the hit, so that lines from later steps do not reach the list.
  g_ai_service_hooks.event_line = nullptr;
  EXPECT_EQ(boss->damage_ifc()->get_last_hit().amount, 0) << "the hit is cancelled";
  EXPECT_EQ(quillane_tail_attack_ai_action::used_count(), 1u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "quillane QUILLANE counters a jump attack with a tail blast");
  goal->dump_actions();

  place_hero(1.5f);
  goal->target.target = the_hero;
  goal->target.valid = 0;
  goal->do_combo_now();
  EXPECT_NE(goal->get_combo_action(), nullptr);
  EXPECT_FALSE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  goal->dump_actions();
  // Dropping the combo does not finish the matter: the checks after this call expect the combo
  // pointer to be null and the reactions the combo turned off to be back on.
  goal->update_trails(frame);
  EXPECT_EQ(goal->get_combo_action(), nullptr);
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_hit_reactions));
  EXPECT_TRUE(boss->ai_ifc()->get_flag(ai_interface::flag_knockdowns));
  // A limb may have no marker, and such a limb is passed over.
  for (int i = 0; i < 8; i += 2)
    if (entity* m = goal->limb_marker(i))
      EXPECT_FALSE(m->is_motion_trailed());
  goal->going_out_of_service();
}

TEST_F(quillane_combat, an_advanced_charge_in_melee_mode_fires_early_once_the_hero_is_within_15_m)
{
  give_laser();
  // A second gun beside the laser: the advanced charge is fired from this one, as its shot count
  // shows below.
  auto* blaster = new gun(entity_id("QLN_BLASTER"), ITEM, 0u);
  blaster->name = stringx("QUILLANE_ENERGY_BLASTER");
  blaster->ammo_per_clip = 10;
  blaster->ammo_in_clip = 10;
  blaster->safety_on = false;
  boss->add_item(blaster);
  ai_auto_aim* aim = give_aimer();
  aim->set_active(true);
  goal->going_into_service();
  // Full accuracy removes the spread, so the aim can be compared with the hero's position exactly.
  goal->aim_accuracy = 1.0f;
  goal->target.target = the_hero;
  goal->target.valid = 0;
  goal->update_aimer(frame);
  EXPECT_FLOAT_EQ(aim->get_target().z, the_hero->get_abs_position().z) << "an exact aim without a wander";
  EXPECT_FLOAT_EQ(aim->get_target().x, the_hero->get_abs_position().x);

  goal->charging = true;
  goal->advanced_charge = true;
  // Two seconds are left and one update takes about 0.033 s, so a shot in that update cannot come
  // from the charge running out.
  goal->charge_timer = 2.0f;
  goal->update_attacks(frame);
  EXPECT_EQ(blaster->shots_fired, 1) << "4 m away: no need to wait for the charge";
  EXPECT_FALSE(goal->charging);
  EXPECT_FALSE(goal->advanced_charge);
  EXPECT_EQ(recorded().back().signature, "quillane_kill_laser_blast_advanced_charge(entity)");
  goal->going_out_of_service();
}

TEST_F(quillane_combat, melee_mode_rolls_from_a_grenade_coming_within_3_m)
{
  auto* frag = new thrown_item(entity_id("FRAG"), 0u);
  frag->radius = 2.0f;
  // The hero holds the item, so the grenades it spawns come from the boss's enemy.
  the_hero->add_item(frag);
  struct grenade_case
  {
    float x;
    float dir;
    int mode;
    bool rolls;
    // The last three rows each change one value of the first: the distance, the direction or the
    // mode.
    const char* what;
  } cases[] = {{2.5f, -1.0f, quillane_combat_ai_goal::melee_mode, true, "coming at 2.5 m"},
               {4.0f, -1.0f, quillane_combat_ai_goal::melee_mode, false, "coming but 4 m away"},
               {2.5f, 1.0f, quillane_combat_ai_goal::melee_mode, false, "leaving"},
               {2.5f, -1.0f, quillane_combat_ai_goal::vexla_mode, false, "vexla mode does not look"}};
  for (const grenade_case& c : cases)
  {
    // Grenades of the row before are removed, so the check sees this one alone.
    thrown_item::clear_all();
    goal->going_into_service();
    goal->mode = c.mode;
    goal->target.target = the_hero;
    frag->spawn_grenade({c.dir, 0.0f, 0.0f}, 5.0f, true, {c.x, 1.0f, 0.0f});
    grenade* g = thrown_item::all_grenades.back();
    // Position and velocity are set outright, so the row does not depend on how the throw places
    // it. From x 2.5 at 5 m/s with dir -1 it would reach the boss in half a second.
    place(g, {c.x, 0.5f, 0.0f});
    g->physical_ifc()->set_velocity(vector3d(c.dir, 0.0f, 0.0f) * 5.0f);
    enemy_random::queue({0});
    goal->check_grenade_evasion(frame);
    EXPECT_EQ(goal->has_actions(), c.rolls) << c.what;
    // Rows that do not roll may leave the draw unused, and it must not pass to the next row.
    enemy_random::clear_queue();
    // Leaving service also ends the first row's roll, which has_actions would otherwise still
    // report in the second.
    goal->going_out_of_service();
  }
  thrown_item::clear_all();
}
