/*
 * Exercises a boss's battle goal, partly by calling its methods directly and partly by running
 * world frames, and checks which hits it cancels, which thought it enters and which actions it
 * starts. The fixture reads the goal from a text block and keeps a pointer to it; most tests then
 * place a hero as the threat before putting the goal in service. Random draws are queued in
 * advance, so a test controls the branch taken and sees from the remaining queue how many draws
 * were used. Event lines arrive through a global hook, which a test that sets it must clear again.
 */
#include "enemies/bosses/zelbore_battle_ai_goal.h"

#include "enemies/bosses/zelbore_ai_actions.h"
#include "entity/damage_interface.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/thrown_item.h"
#include "support/fight_fixture.h"
#include "world/marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One step at 30 frames a second. Ten or more steps summed in float may fall just short of the
// exact time, so frame counts below allow one extra frame.
constexpr float frame = 1.0f / 30.0f;
using zelbore = zelbore_battle_ai_goal;

// The boss at the origin read from its goal block (comfort 2 m, so that the room holds every
// range class), the hero as its target.
class zelbore_battle : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("ZELBORE", {0.0f, 0.5f, 0.0f});
    give_damage(boss, 100);
    // read_goals returns the reports made while parsing, so an empty string means the block was
    // accepted without complaint.
    EXPECT_EQ(read_goals(boss, "zelbore_battle:\ncomfort_threshhold 2\nchunkend"), "");
    // The cast gives null both for a missing goal and for one of another type. A fatal failure in
    // SetUp keeps gtest from running the test body, so the tests can use goal unchecked.
    goal = dynamic_cast<zelbore*>(boss->ai_ifc()->get_goal(pstring("ZELBORE_BATTLE")));
    ASSERT_NE(goal, nullptr);
  }
  // Sets the threat directly, so the goal has a target without the boss having to notice the hero
  // first. Call it before blow(), which names the_hero as the attacker.
  void hero_at(const vector3d& at)
  {
    the_hero = hero(at);
    boss->ai_ifc()->set_current_threat(the_hero);
  }
  void blow(int amount, eDamageType type = DAMAGE_MELEE)
  {
    hit(boss, the_hero, amount, type, {0.0f, 0.0f, -1.0f});
  }
  int hit_points() const { return boss->damage_ifc()->get_hit_points().current; }
  // The fixture owns the marker and the caller only borrows it. The pointer stays valid when the
  // vector grows, because the vector moves the unique_ptrs and not the markers.
  marker* place_marker(const char* name, const vector3d& at)
  {
    markers.push_back(std::make_unique<marker>(entity_id(name), EFLAG_MAY_MOVE));
    po where = po_identity_matrix;
    where.set_position(at);
    markers.back()->set_rel_po(where);
    markers.back()->dirty_family(false);
    return markers.back().get();
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  zelbore* goal = nullptr;
  std::vector<std::unique_ptr<marker>> markers;
};
} // namespace

// Follows the settings by three routes: the text block, the script names and make_copy. A second
// fighter is used because the fixture's boss has already read a block of its own.
TEST_F(zelbore_battle, reads_its_keys_and_scripts_reach_them_by_their_names)
{
  entity* other = fighter("OTHER", {3.0f, 0.0f, 0.0f});
  EXPECT_EQ(read_goals(other, "zelbore_battle:\nshooty_patience 3\nspinner_damage 33\ngauntlet_shake_time 2\n"
                              "weak_blast_radius 5\nreload_time 4\nchunkend"),
            "");
  auto* read = dynamic_cast<zelbore*>(other->ai_ifc()->get_goal(pstring("ZELBORE_BATTLE")));
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->shooty_patience, 3.0f);
  EXPECT_EQ(read->spinner_damage, 33);
  EXPECT_FLOAT_EQ(read->gauntlet_shake.time, 2.0f);
  EXPECT_TRUE(read->gauntlet_shake.enabled);
  EXPECT_FLOAT_EQ(read->weak_blast_radius, 5.0f);
  EXPECT_FLOAT_EQ(read->reload_time, 4.0f) << "the melee thug's keys go to the base";

  // Exactly one of the two member pointers is set in each row, and it decides which comparison
  // runs. The whole-number branch expects 6, from 6.9 cut off rather than rounded to 7, so a
  // further whole-number row would need its own expected value.
  struct script_case
  {
    const char* name;
    float value;
    float zelbore::* real;
    int zelbore::* whole;
  } cases[] = {{"SHOOTY_PATIENCE_DELAY", 2.5f, &zelbore::shooty_patience, nullptr},
               {"SHOOTY_PATIENCE_DELAY_VAR", 0.75f, &zelbore::shooty_patience_var, nullptr},
               {"SHOOTY_NUMBER", 6.9f, nullptr, &zelbore::shooty_number},
               {"STRONG_BLAST_FORCE", 12.0f, &zelbore::strong_blast_force, nullptr},
               {"MELEE_ESCAPE_SPREAD_IN_RADIANS", 0.0f, &zelbore::melee_escape_spread_in_radians, nullptr}};
  for (const script_case& c : cases)
  {
    ASSERT_TRUE(read->set_num(pstring(c.name), c.value)) << c.name;
    float out = -1.0f;
    ASSERT_TRUE(read->get_num(pstring(c.name), out)) << c.name;
    if (c.real)
      EXPECT_FLOAT_EQ(read->*c.real, c.value) << c.name;
    else
      EXPECT_EQ(read->*c.whole, 6) << "truncated";
  }
  EXPECT_TRUE(read->set_num(pstring("SPINNER_SHAKEOSITY"), 0.5f));
  EXPECT_FLOAT_EQ(read->spinner_shake.shakeosity, 0.5f);
  // comfort_dist2 holds the square, 20 * 20 = 400, and must be renewed whenever the threshold is
  // set, or the range classes would go on using the old distance.
  EXPECT_TRUE(read->set_num(pstring("COMFORT_THRESHHOLD"), 20.0f));
  EXPECT_FLOAT_EQ(read->comfort_dist2, 400.0f) << "the range classes follow at once";

  // The copy belongs to the caller. It is made after the threshold was set to 20, yet holds 10,
  // while reload_time keeps the 4 read from the block.
  std::unique_ptr<ai_goal> copy(read->make_copy(other->ai_ifc()));
  auto* c = static_cast<zelbore*>(copy.get());
  EXPECT_FLOAT_EQ(c->comfort_threshhold, 10.0f) << "only the melee thug's keys travel";
  EXPECT_FLOAT_EQ(c->reload_time, 4.0f);
}

// With the threshold at 30, the blows of 20 and then 10 both land, and the next blow of 10 is the
// first that can be cancelled.
TEST_F(zelbore_battle, melee_hits_are_cancelled_only_past_the_threshold_and_never_while_spinning)
{
  hero_at({1.0f, 0.0f, 0.0f});
  goal->going_into_service();
  goal->melee_threshhold = 30.0f;
  int before = hit_points();
  blow(20);
  EXPECT_EQ(hit_points(), before - 20);
  EXPECT_EQ(goal->melee_damage, 20);
  EXPECT_FLOAT_EQ(goal->melee_timer, goal->melee_timeout);
  goal->melee_timer = 0.0f;
  // A draw of 0 would cancel the hit if it were taken. Finding it still queued shows that no
  // chance was rolled at all, not merely that the roll failed.
  enemy_random::queue({0});
  blow(10);
  EXPECT_EQ(enemy_random::queued(), 1) << "below the threshold nothing is drawn";
  enemy_random::clear_queue();

  before = hit_points();
  // Draws run up to 32767 here, so 16383 is a hair under one half and tests the edge of the
  // chance.
  enemy_random::queue({16383});
  blow(10);
  EXPECT_EQ(hit_points(), before) << "u <= 0.5 cancels";
  EXPECT_TRUE(goal->evade_requested);
  EXPECT_EQ(goal->thought, zelbore::ESCAPE);
  EXPECT_FLOAT_EQ(goal->melee_timer, goal->melee_timeout) << "a cancelled hit refreshes the timer too";
  EXPECT_FLOAT_EQ(goal->calculate_priority(0.0f), 1002.0f);

  goal->evade_requested = false;
  // The spinner is started by hand rather than through a random attack pick. The goal needs both
  // its own pointer and the action in its list, and the assertion below confirms that this counts
  // as spinning.
  auto* spin = zelbore_spinner_ai_action::acquire(goal);
  spin->sound = 0;
  goal->spinner_action = spin;
  goal->add_action(spin);
  ASSERT_TRUE(goal->is_spinning());
  before = hit_points();
  // Taken as a baseline, so the check below does not depend on what the earlier cancelled blow did
  // to the total.
  const int counted = goal->melee_damage;
  // Zeros would cancel either blow if they were drawn, so a loss of the full 20 points shows that
  // spinning overrides even the luckiest roll.
  enemy_random::queue({0, 0});
  blow(10);
  blow(10, DAMAGE_BLAST);
  EXPECT_EQ(hit_points(), before - 20) << "no hit is cancelled while spinning";
  EXPECT_EQ(goal->melee_damage, counted + 20) << "both still count";
  EXPECT_FALSE(goal->evade_requested);
  enemy_random::clear_queue();
  goal->dump_actions();
}

TEST_F(zelbore_battle, blasts_are_dodged_by_chance_and_other_damage_is_not_counted)
{
  hero_at({1.0f, 0.0f, 0.0f});
  goal->going_into_service();
  int before = hit_points();
  // The highest draw fails the chance and the blast lands; the 0 queued later is the lowest and
  // cancels it.
  enemy_random::queue({32767});
  blow(10, DAMAGE_BLAST);
  EXPECT_EQ(hit_points(), before - 10);
  EXPECT_EQ(goal->melee_damage, 10);
  EXPECT_FLOAT_EQ(goal->melee_timer, 0.0f) << "blasts leave the melee timer";
  before = hit_points();
  enemy_random::queue({0});
  blow(10, DAMAGE_BLAST);
  EXPECT_EQ(hit_points(), before);
  EXPECT_EQ(goal->thought, zelbore::ESCAPE);
  enemy_random::queue({0});
  blow(10, DAMAGE_GUN);
  EXPECT_EQ(enemy_random::queued(), 1);
  // Still the 10 of the first blast: after a cancelled blast and a gunshot the total has not
  // moved.
  EXPECT_EQ(goal->melee_damage, 10);
  enemy_random::clear_queue();

  goal->going_out_of_service();
  goal->evade_requested = false;
  before = hit_points();
  // The same draw cancelled a blast while the goal was in service, so the lost 10 points can only
  // come from its having left service.
  enemy_random::queue({0});
  blow(10, DAMAGE_BLAST);
  EXPECT_EQ(hit_points(), before - 10) << "out of service it does not listen";
  enemy_random::clear_queue();
}

// The reach is 20 m plus the grenade's radius of 2, so 21 m is inside 22 and 23 m is not. Within
// reach the range class of the hero decides: at MID direction does not matter, at FAR only an
// approaching grenade counts, and at CLOSE none does.
TEST_F(zelbore_battle, grenades_count_by_reach_and_range_and_one_dodge_per_scan)
{
  hero_at({0.0f, 0.0f, 2.5f});
  goal->going_into_service();
  auto* frag = new thrown_item(entity_id("FRAG"), 0u);
  frag->radius = 2.0f;
  boss->add_item(frag);
  struct grenade_case
  {
    // The boss stands at the origin and the grenade on the positive x side, so a dir of -1 flies
    // toward him and +1 away. The hero's z of 1, 2.5 or 4 gives CLOSE, MID or FAR with the comfort
    // distance of 2.
    float hero_z;
    float grenade_x;
    float dir;
    bool counts;
    const char* what;
  } cases[] = {{2.5f, 21.0f, -1.0f, true, "21 m with radius 2, coming, MID"},
               {2.5f, 23.0f, -1.0f, false, "23 m is beyond 22"},
               {4.0f, 3.0f, -1.0f, true, "coming at FAR"},
               {4.0f, 3.0f, 1.0f, false, "leaving at FAR"},
               {2.5f, 3.0f, 1.0f, true, "leaving at MID"},
               {1.0f, 3.0f, -1.0f, false, "CLOSE: none counts"}};
  // Static, because the hook takes a plain function pointer: a lambda can only become one without
  // captures, and it can use a static local without capturing it. It keeps its contents between
  // cases, hence the clear() in the loop.
  static std::vector<std::string> lines;
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  for (const grenade_case& c : cases)
  {
    lines.clear();
    // Starting from IDLE makes the switch to ESCAPE a change, which is announced. The scan after
    // the loop starts in ESCAPE and says nothing.
    goal->thought = zelbore::IDLE;
    place(the_hero, {0.0f, 0.0f, c.hero_z});
    thrown_item::clear_all();
    // Two identical grenades, with a draw queued for each, show the limit of one dodge: the first
    // succeeds and one draw must be left over.
    for (int n = 0; n < 2; ++n)
    {
      frag->spawn_grenade({c.dir, 0.0f, 0.0f}, 5.0f, true, {c.grenade_x, 1.0f, 0.0f});
      grenade* g = thrown_item::all_grenades.back();
      // Position and velocity are set again after spawning, so that the case has exact values. At
      // height 0.5, level with the boss, the distance is simply grenade_x.
      place(g, {c.grenade_x, 0.5f, 0.0f});
      g->physical_ifc()->set_velocity(vector3d(c.dir, 0.0f, 0.0f) * 5.0f);
    }
    goal->evade_requested = false;
    // The hero has been moved by hand, so the stored distance is replaced by -1, which no square
    // can be, and the frame count moves on. Otherwise the range class of the previous case could
    // decide this one.
    goal->target_dist2 = -1.0f;
    ++goal->frame_count;
    enemy_random::queue({0, 0});
    goal->check_grenade_evasion(frame);
    EXPECT_EQ(goal->evade_requested, c.counts) << c.what;
    EXPECT_EQ(enemy_random::queued(), c.counts ? 1 : 2) << c.what << ": at most one dodge per scan";
    const std::vector<std::string> said = c.counts ? std::vector<std::string>{"zelbore ZELBORE dodges a grenade of "
                                                                              "ZELBORE",
                                                                              "zelbore ZELBORE thought ESCAPE"}
                                                   : std::vector<std::string>{};
    EXPECT_EQ(lines, said) << c.what;
    enemy_random::clear_queue();
  }
  // A grenade still near while the dodge runs asks again, unsaid.
  lines.clear();
  place(the_hero, {0.0f, 0.0f, 2.5f});
  goal->thought = zelbore::ESCAPE;
  goal->evade_requested = false;
  goal->target_dist2 = -1.0f;
  ++goal->frame_count;
  enemy_random::queue({0});
  goal->check_grenade_evasion(frame);
  EXPECT_TRUE(goal->evade_requested);
  EXPECT_TRUE(lines.empty());
  g_ai_service_hooks.event_line = nullptr;
  thrown_item::clear_all();
}

TEST_F(zelbore_battle, idle_picks_shooting_train_jump_or_move_and_hit_points_low_freeze_it)
{
  hero_at({0.0f, 0.0f, 2.5f});
  goal->going_into_service();
  boss->ai_ifc()->set_flag(ai_interface::flag_threat_in_sight, true);
  struct pick_case
  {
    // Each pick takes one draw and passes on when it fails: shooting first, then the train jump,
    // with MOVE left over. The lists' arrays live as long as cases only because they are written
    // in its initializer; a list assigned later would dangle.
    std::initializer_list<int> draws;
    const char* name;
  } cases[] = {{{0}, "SHOOTY"}, {{32767, 0}, "TRAIN_JUMP"}, {{32767, 32767}, "MOVE"}};
  static std::vector<std::string> lines;
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  for (const pick_case& c : cases)
  {
    lines.clear();
    goal->thought = zelbore::IDLE;
    enemy_random::queue(c.draws);
    goal->taunt_timer = 100.0f;
    goal->frame_advance(frame);
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared, since the same frame may go on to announce more.
    EXPECT_EQ(lines.front(), std::string("zelbore ZELBORE thought ") + c.name);
    EXPECT_EQ(enemy_random::queued(), 0);
    enemy_random::clear_queue();
    goal->dump_actions();
  }

  g_ai_service_hooks.event_line = nullptr;
  goal->thought = zelbore::IDLE;
  boss->damage_ifc()->set_hit_points(20);
  // In the cases above IDLE is left within one frame whatever is drawn, so staying in it for five
  // frames without queued draws shows that the choice itself is held back.
  for (int i = 0; i < 5; ++i)
  {
    goal->frame_advance(frame);
    EXPECT_EQ(goal->thought, zelbore::IDLE) << "enraged: no new state";
    EXPECT_FALSE(goal->has_actions());
  }
}

// Contact is tested on the squared distance: 1.2 m gives 1.44, below 2, and 1.6 m gives 2.56,
// above it. The state outlasts the contact by the timer's 0.5 s, which is 15 frames and one for
// rounding.
TEST_F(zelbore_battle, close_contact_runs_the_melee_timer)
{
  hero_at({0.0f, 0.0f, 1.2f});
  goal->going_into_service();
  goal->taunt_timer = 100.0f;
  goal->frame_advance(frame);
  EXPECT_EQ(goal->thought, zelbore::MELEE) << "within sqrt(2) m";
  place(the_hero, {0.0f, 0.0f, 1.6f});
  int melee_frames = 0;
  // The limit of 60 frames ends the loop if the state is never left, so the test fails on the
  // count and does not hang.
  while (melee_frames < 60 && goal->thought == zelbore::MELEE)
  {
    goal->frame_advance(frame);
    ++melee_frames;
  }
  EXPECT_NEAR(melee_frames, 16, 1) << "until 0.5 s after the hero leaves";
  goal->going_out_of_service();
}

TEST_F(zelbore_battle, escape_picks_a_new_close_quarter_attack_each_time)
{
  hero_at({0.0f, 0.0f, 1.0f});
  goal->going_into_service();
  // 0: strong ring; a second 0 is drawn again.
  enemy_random::queue({0});
  goal->kick_in_close_quarter_attack(6);
  ASSERT_TRUE(goal->has_actions());
  goal->dump_actions();
  // The goal remembers its last pick even though the actions were dumped. Both zeros repeat the
  // strong ring and are thrown away, and 2 gives the spinner; all three draws are used up.
  enemy_random::queue({0, 0, 2});
  goal->kick_in_close_quarter_attack(6);
  EXPECT_EQ(enemy_random::queued(), 0);
  EXPECT_NE(goal->spinner_action, nullptr) << "the spinner after the re-draws";
  goal->dump_actions();
  goal->spinner_action = nullptr;

  // The escape jump straight away from the target with no spread.
  goal->melee_escape_spread_in_radians = 0.0f;
  enemy_random::queue({3});
  goal->kick_in_close_quarter_attack(6);
  EXPECT_TRUE(goal->escape_jump_in_progress);
  EXPECT_EQ(goal->thought, zelbore::MOVE);
  goal->going_out_of_service();
}

TEST_F(zelbore_battle, journeys_pair_spots_and_run_only_without_a_level_change)
{
  hero_at({0.0f, 0.0f, 3.0f});
  marker* up0 = place_marker("JUMP_UPPER_000", {3.0f, 8.5f, 0.0f});
  place_marker("JUMP_UPPER_001", {20.0f, 8.5f, 0.0f});
  marker* low0 = place_marker("JUMP_LOWER_000", {2.0f, 0.5f, 0.0f});
  // The extra word in its name keeps this marker out of the numbered family, so the goal finds two
  // upper spots and not three. It is used further down as a spot without a partner.
  marker* lonely = place_marker("JUMP_UPPER_ONLY_002", {1.0f, 8.5f, 0.0f});
  goal->going_into_service();
  ASSERT_EQ(goal->jump_upper_spots.size(), 2u);

  EXPECT_TRUE(goal->run_and_jump_goto({0.0f, 5.5f, 4.0f}, "JUMP", goal->jump_upper_spots, goal->jump_lower_spots,
                                      6.0f, boss->get_abs_position()));
  EXPECT_EQ(goal->travel_leg, 2) << "5 m up within the threshold: a run";
  EXPECT_EQ(goal->start_spot, nullptr);

  goal->travelling = false;
  // Now the climb is 8.5 - 0.5 = 8 m, over the limit of 6, so a jump is planned. Marker 000 lies 5
  // m from the destination and 001 about 20 m, so 000 is the landing, and the lower marker with
  // the same number becomes the take-off.
  EXPECT_TRUE(goal->run_and_jump_goto({0.0f, 8.5f, 4.0f}, "JUMP", goal->jump_upper_spots, goal->jump_lower_spots,
                                      6.0f, boss->get_abs_position()));
  EXPECT_EQ(goal->travel_leg, 0);
  EXPECT_EQ(goal->end_spot, up0);
  EXPECT_EQ(goal->start_spot, low0);

  // A landing whose partner is missing plans nothing.
  goal->reset_volatile_state_info();
  std::vector<entity*> uppers{lonely};
  std::vector<entity*> lowers{low0};
  EXPECT_FALSE(goal->run_and_jump_goto({0.0f, 8.5f, 4.0f}, "JUMP", uppers, lowers, 6.0f, boss->get_abs_position()));
  EXPECT_EQ(goal->start_spot, nullptr);

  // A jump leg begun 3 m from the take-off spot ends the journey.
  goal->travelling = true;
  // Leg 0 runs to the take-off spot, leg 1 jumps, leg 2 runs to the destination and leg 3 means
  // the journey is over. The spot is moved to exactly 3 m from the boss, too far to begin the jump
  // from.
  goal->travel_leg = 1;
  goal->start_spot = low0;
  goal->end_spot = up0;
  place(low0, {3.0f, 0.5f, 0.0f});
  goal->continue_running_and_jumping();
  EXPECT_EQ(goal->travel_leg, 3);
  EXPECT_FALSE(goal->has_actions());
  goal->going_out_of_service();
}

// The number drawn must exist in both families, so it is taken within the smaller one. With two
// upper markers and no lower one there is nothing to draw from, and the goal falls back to IDLE.
TEST_F(zelbore_battle, a_train_jump_draws_within_the_smaller_family)
{
  hero_at({0.0f, 0.0f, 3.0f});
  place_marker("TOP_TRAIN_UPPER_000", {2.0f, 3.5f, 0.0f});
  place_marker("TOP_TRAIN_UPPER_001", {3.0f, 3.5f, 0.0f});
  goal->going_into_service();
  goal->thought = zelbore::TRAIN_JUMP;
  enemy_random::queue({0, 5});
  goal->frame_advance_move_train_jump(frame, zelbore::FAR);
  EXPECT_FALSE(goal->travelling) << "no lower family: no train jump";
  EXPECT_EQ(goal->thought, zelbore::IDLE);
  goal->dump_actions();
  enemy_random::clear_queue();

  place_marker("TOP_TRAIN_LOWER_000", {2.0f, 0.5f, 1.0f});
  // The marker was added after the goal went into service, so its list is filled by hand.
  goal->train_lower_spots = numbered_markers("TOP_TRAIN_LOWER");
  goal->thought = zelbore::TRAIN_JUMP;
  // Within one marker, 3 wraps to 0. Wrapped within the two upper markers it would give 001, which
  // has no lower partner.
  enemy_random::queue({3});
  goal->frame_advance_move_train_jump(frame, zelbore::FAR);
  EXPECT_TRUE(goal->travelling) << "a draw of 3 with one lower marker takes marker 000";
  ASSERT_NE(goal->end_spot, nullptr);
  EXPECT_EQ(goal->end_spot->get_name(), stringx("TOP_TRAIN_UPPER_000"));
  EXPECT_EQ(goal->start_spot->get_name(), stringx("TOP_TRAIN_LOWER_000"));
  goal->going_out_of_service();
}

TEST_F(zelbore_battle, fights_through_the_brain_without_markers_gauntlets_or_aimers)
{
  animate(disc, boss,
          {{"IDLE", 1.0f},
           {"PUNCH", 0.5f, {0.2f}, {"damage 10"}},
           {"RUN", 1.0f},
           {"WALK", 1.0f},
           {"BLAST_RING", 1.0f, {}, {}, {0.3f, 0.8f}},
           {"WEAK_BLAST_RING", 1.0f, {}, {}, {0.3f}},
           {"SPIN_BLAST_CHARGE", 0.2f},
           {"SPIN_BLAST", 1.0f},
           {"SPIN_BLAST_LAND", 0.2f},
           {"SPIN_BLAST_DIZZY", 1.0f},
           {"BLAST_JUMP_LAUNCH_B", 0.2f},
           {"BLAST_JUMP_FLY_B", 1.0f},
           {"BLAST_JUMP_LAND_B", 0.2f}});
  hero_at({0.0f, 0.0f, 1.0f});
  give_damage(the_hero, 100000);
  static std::vector<std::string> lines;
  lines.clear();
  g_ai_service_hooks.event_line = [](const char* text) { lines.emplace_back(text); };
  // With no threshold to get past, even the first counted blow can be cancelled and lead to an
  // escape.
  goal->melee_threshhold = 0.0f;
  const std::string reports = reports_of([&] {
    for (int i = 0; i < 600; ++i)
    {
      // A blow every 2 s over 20 s makes at most ten, or 100 points, which is all the boss was
      // given. He survives as long as one of them is cancelled or skipped.
      if (i % 60 == 0 && goal->is_in_service())
        blow(10);
      frames(1);
    }
  });
  g_ai_service_hooks.event_line = nullptr;
  EXPECT_EQ(reports, "") << "what is missing is skipped without a report";
  bool escaped = false;
  bool attacked = false;
  for (const std::string& l : lines)
  {
    escaped = escaped || l == "zelbore ZELBORE thought ESCAPE";
    attacked = attacked || l.find("zelbore ZELBORE attack") == 0;
  }
  EXPECT_TRUE(escaped) << "cancelled hits send it to ESCAPE";
  EXPECT_TRUE(attacked) << "which starts a close-quarter attack";
  EXPECT_TRUE(boss->is_alive());
}
