/*
 * Drives the razorbat's combat goal and its repair goal inside a small fixture world and checks
 * bids, hover points, swoops, bites and webbing. A test either runs whole frames through the
 * fixture, so that goals compete for service, or presets a goal's fields and calls frame_advance
 * or calculate_priority on it directly, so that one decision is seen alone. The fixtures stack:
 * the base makes the drone, its combat goal and the thug, and the derived ones call its SetUp
 * before adding a repair goal and web trap, or a hero and a view camera. Script hooks arrive in
 * the recorded() list and voice lines in lines(); tests clear recorded() just before the step they
 * measure. The voice and camera hooks are global function pointers, so the fixtures save them in
 * SetUp and put them back in TearDown.
 */
#include "enemies/razorbat/razorbat_ai_goals.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/swing_attack_face.h"
#include "ai/voice_groups.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "support/fight_fixture.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// A drone with its combat goal read from its block and the "ZIP" and "BITE" lines, and a
// thug of the other side for a threat; the drone's voice lines are kept in order.
class razorbat_goals : public fight_fixture
{
protected:
  // The base fixture must be set up first, because the fighters are made in its world. The voice
  // hook goes in before the drone exists, so whatever it says from the start is kept.
  void SetUp() override
  {
    fight_fixture::SetUp();
    // The list is a function static that outlives a test, so lines left by an earlier test would
    // be counted by said().
    lines().clear();
    saved_line = g_ai_service_hooks.event_line;
    // The hook is a plain function pointer, which a lambda with captures cannot become; that is
    // why lines() is static and not a member of the fixture.
    g_ai_service_hooks.event_line = [](const char* text) { lines().emplace_back(text); };
    bat = fighter("BAT", {0.0f, 1.0f, -3.0f});
    give_sounds(disc, bat, {"ZIP", "BITE"});
    bat->ai_ifc()->get_voice_box().cooldown = 0.0f;
    // The reader's messages are kept and not checked here; the first test expects them to be
    // empty.
    reports = read_goals(bat, "razorbat_combat:\nchunkend");
    combat = static_cast<razorbat_combat_ai_goal*>(bat->ai_ifc()->get_goal(pstring("RAZORBAT_COMBAT")));
    thug = fighter("THUG", {0.0f, 0.5f, 0.0f});
  }
  void TearDown() override
  {
    // Without this, tests that run later in the same process would go on writing into this
    // fixture's list.
    g_ai_service_hooks.event_line = saved_line;
    fight_fixture::TearDown();
  }
  static std::vector<std::string>& lines()
  {
    static std::vector<std::string> kept;
    return kept;
  }
  // Counts whole-text matches, so the drone must be named BAT and the line given in the lower case
  // in which it is reported, although the sounds are registered as "ZIP" and "BITE".
  static int said(const char* line)
  {
    const std::string text = std::string("voice: BAT says ") + line;
    return static_cast<int>(std::count(lines().begin(), lines().end(), text));
  }
  // The drone's threat from now on, whatever its senses find.
  void aim(entity* threat)
  {
    ai_interface* ai = bat->ai_ifc();
    ai->threat_period = -1.0f;
    ai->set_desired_threat(threat);
    ai->set_current_threat(threat);
  }
  vector3d destination() const { return bat->ai_ifc()->get_locomotion()->get_destination(); }
  int hit_points(entity* e) const { return e->damage_ifc()->get_hit_points().current; }
  void place(entity* e, const vector3d& at) { entity_set_abs_position(e, at); }

  entity* bat = nullptr;
  entity* thug = nullptr;
  razorbat_combat_ai_goal* combat = nullptr;
  std::string reports;
  void (*saved_line)(const char*) = nullptr;
};

// A threat's locomotion of the hero kind in a chosen mode, or of another kind.
class mode_loco : public ai_locomotion
{
public:
  mode_loco(ai_interface* owner, int kind) : ai_locomotion(owner, kind) {}
  // Overriding the mode lets a test put the threat into a swing or a zip without having to make it
  // move that way.
  int current_mode() const override { return mode; }
  int mode = 1;
};
} // namespace

// Reads a full block into the existing goal, raises each value by one through set_num and then
// copies the goal. The copy is therefore compared with the raised values: attack_time 5 becomes 6,
// attack_time_var 0.5 becomes 1.5 and comfort_threshhold 3 becomes 4. Damage stood at 6.9 and
// priority_mod at 3 in the source, but the copy shows 2 and 1.
TEST_F(razorbat_goals, combat_keys_read_round_trip_warn_and_a_copy_keeps_its_own_damage)
{
  ASSERT_NE(combat, nullptr);
  EXPECT_EQ(reports, "");
  EXPECT_EQ(read_goals(bat, "razorbat_combat:\ncomfort_threshhold 3\nattack_speed 2\nattack_time 5\n"
                            "attack_time_var 0.5\ndamage_amount 5.9\npriority_mod 2\nchunkend"),
            "");
  EXPECT_EQ(bat->ai_ifc()->get_goal(pstring("RAZORBAT_COMBAT")), combat) << "the block updated its goal";
  struct key_case
  {
    const char* name;
    float read;
  };
  for (const key_case& c : {key_case{"COMFORT_THRESHHOLD", 3.0f}, key_case{"ATTACK_SPEED", 2.0f},
                            key_case{"ATTACK_TIME", 5.0f}, key_case{"ATTACK_TIME_VAR", 0.5f},
                            key_case{"DAMAGE_AMOUNT", 5.9f}, key_case{"PRIORITY_MOD", 2.0f}})
  {
    float got = 0.0f;
    EXPECT_TRUE(combat->get_num(pstring(c.name), got)) << c.name;
    EXPECT_FLOAT_EQ(got, c.read) << c.name;
    // Storing a value one higher than the parsed one proves that the following get_num returns
    // what was set and not what the block left behind.
    EXPECT_TRUE(combat->set_num(pstring(c.name), c.read + 1.0f)) << c.name;
    EXPECT_TRUE(combat->get_num(pstring(c.name), got));
    EXPECT_FLOAT_EQ(got, c.read + 1.0f) << c.name;
  }
  // A marker value: a refused get_num must return false and also leave the caller's variable as it
  // was.
  float unknown = 7.0f;
  EXPECT_FALSE(combat->get_num(pstring("DESTINATION_TIME"), unknown));
  EXPECT_FALSE(combat->set_num(pstring("SWOOP"), 1.0f));
  EXPECT_FLOAT_EQ(unknown, 7.0f);
  const std::string out = read_goals(bat, "razorbat_combat:\nswoop 3\nchunkend");
  EXPECT_NE(out.find("Unknown chunk 'swoop' in goal 'razorbat_combat' for entity BAT"), std::string::npos) << out;
  // make_copy returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
  std::unique_ptr<ai_goal> copy(combat->make_copy(bat->ai_ifc()));
  const auto& c = static_cast<const razorbat_combat_ai_goal&>(*copy);
  EXPECT_FLOAT_EQ(c.attack_time, 6.0f);
  EXPECT_FLOAT_EQ(c.attack_time_var, 1.5f);
  EXPECT_FLOAT_EQ(c.comfort_threshhold, 4.0f);
  EXPECT_FLOAT_EQ(c.damage_amount, 2.0f) << "the bite's damage is not copied";
  EXPECT_FLOAT_EQ(c.priority_mod, 1.0f);

  // This goal lives on the stack and is never added to the drone's AI. It takes the priority key
  // but refuses the combat goal's damage and attack-time keys.
  razorbat_repair_ai_goal repair(bat->ai_ifc());
  EXPECT_TRUE(repair.set_num(pstring("PRIORITY_MOD"), 0.0f));
  EXPECT_FALSE(repair.set_num(pstring("DAMAGE_AMOUNT"), 1.0f));
  EXPECT_FALSE(repair.get_num(pstring("ATTACK_TIME"), unknown));
}

// Goes in and out of service twenty times by giving and removing the threat, because the swoop
// delay and the hover point are drawn anew on entry and one draw would prove little about their
// ranges.
TEST_F(razorbat_goals, bids_with_a_threat_and_hovers_two_to_four_units_round_it)
{
  run(1, frame);
  EXPECT_NE(bat->ai_ifc()->get_current_goal(), combat) << "no threat, no bid";
  EXPECT_EQ(combat->priority, 0.0f);
  ASSERT_TRUE(combat->set_num(pstring("ATTACK_TIME"), 2.0f));
  ASSERT_TRUE(combat->set_num(pstring("ATTACK_TIME_VAR"), 1.0f));
  aim(thug);
  for (int n = 0; n < 20; ++n)
  {
    // Each service entry draws a swoop 1 to 3 s away and orders a hover point at once.
    run(1, frame);
    ASSERT_EQ(bat->ai_ifc()->get_current_goal(), combat);
    EXPECT_TRUE(bat->ai_ifc()->threat_locked());
    // The delay is drawn from 2 plus or minus 1, so 1 to 3 s. The lower bound gives way by one
    // frame, to about 0.967, since the timer may already have counted down in the frame that drew
    // it; the upper bound needs no slack because counting only lowers it.
    EXPECT_GE(combat->attack_timer, 1.0f - frame);
    EXPECT_LE(combat->attack_timer, 3.0f);
    EXPECT_TRUE(combat->destination_pending);
    EXPECT_NEAR(combat->destination_timer, 4.0f, 1e-4f);
    // The 2 to 4 unit ring is measured in the ground plane alone. Height is checked apart from it,
    // against the threat's eye: from 1.5 below to 3 above.
    const vector3d to = destination() - thug->get_abs_position();
    const float flat = std::sqrt(to.x * to.x + to.z * to.z);
    EXPECT_GE(flat, 2.0f - 1e-3f);
    EXPECT_LE(flat, 4.0f + 1e-3f);
    const float eye = calculate_eye_pos(thug, false).y;
    EXPECT_GE(destination().y, eye - 1.5f - 1e-3f);
    EXPECT_LE(destination().y, eye + 3.0f + 1e-3f);
    aim(nullptr);
    run(1, frame);
    EXPECT_FALSE(bat->ai_ifc()->threat_locked()) << "cleared on leaving service";
    aim(thug);
  }
}

// Follows one swoop from its start to the bite through real frames, with the drone flying under
// its own locomotion. Hooks and voice lines must come out once each and in order, and the goal
// must then be back in its hovering state with both swoop flags cleared.
TEST_F(razorbat_goals, a_swoop_says_zip_once_and_the_bite_hooks_hurts_and_says_bite)
{
  ASSERT_TRUE(combat->set_num(pstring("DAMAGE_AMOUNT"), 5.9f));
  aim(thug);
  run(1, frame);
  ASSERT_EQ(bat->ai_ifc()->get_current_goal(), combat);
  // A timer at zero makes the swoop due on the next frame. The hook list is cleared after this, so
  // it holds what the swoop itself calls.
  combat->attack_timer = 0.0f;
  recorded().clear();
  int frames_run = 0;
  // Stops at the first loss of hit points; 300 frames, or 10 s, bound the loop should the drone
  // never arrive, and the check below then fails.
  while (hit_points(thug) == 100 && frames_run < 300)
  {
    run(1, frame);
    ++frames_run;
  }
  ASSERT_EQ(hit_points(thug), 95) << "5.9 bites for 5";
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_EQ(recorded()[0].signature, "razorbat_attack_start(entity)");
  EXPECT_EQ(recorded()[1].signature, "razorbat_attack_bite(entity)");
  for (const hook_call& call : recorded())
  {
    ASSERT_EQ(call.args.size(), 1u);
    // Hooks receive an entity as its script handle, so the argument is compared with the drone's
    // handle and not with its pointer.
    EXPECT_EQ(call.args[0].entity, script_handles::of(bat));
  }
  EXPECT_EQ(said("zip"), 1);
  EXPECT_EQ(said("bite"), 1);
  EXPECT_FALSE(combat->attacking);
  EXPECT_FALSE(combat->zip_said);
  // A new delay has been drawn after the bite, with at most one frame already taken off it.
  EXPECT_GE(combat->attack_timer, 4.0f - frame);
  EXPECT_TRUE(combat->destination_pending) << "back to hovering";
}

// The first half pins the bite's reach as inclusive; the second removes the threat in the middle
// of a swoop and checks what stands still and what goes on.
TEST_F(razorbat_goals, bites_at_exactly_its_reach_and_skips_its_moves_once_the_threat_is_gone)
{
  aim(thug);
  run(1, frame);
  ASSERT_EQ(bat->ai_ifc()->get_current_goal(), combat);
  // 1.5 across and 0.5 along: a squared distance of exactly 2.5.
  place(thug, {0.0f, 0.5f, 0.0f});
  // Both stand at height 0.5, so 1.5 * 1.5 + 0.5 * 0.5 = 2.25 + 0.25 = 2.5 with no height part.
  // These numbers are exact in a float, so rounding cannot push the distance past the limit.
  place(bat, {1.5f, 0.5f, 0.5f});
  combat->attacking = true;
  combat->destination_timer = 1.0f;
  recorded().clear();
  // Calling the goal directly leaves out the rest of a world frame, so it measures the positions
  // just placed. The bite takes the default damage of 2, from 100 to 98.
  combat->frame_advance(frame);
  EXPECT_EQ(hit_points(thug), 98);
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].signature, "razorbat_attack_bite(entity)");

  place(bat, {3.0f, 0.5f, 0.0f});
  combat->attacking = true;
  combat->attack_timer = 2.0f;
  combat->destination_timer = 1.0f;
  aim(nullptr);
  const vector3d before = destination();
  recorded().clear();
  // With no threat the step must neither call a hook nor order a new destination, but the attack
  // timer still falls from 2 to about 1.967.
  combat->frame_advance(frame);
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(combat->attacking) << "the swoop waits for a threat";
  EXPECT_FLOAT_EQ(destination().x, before.x);
  EXPECT_FLOAT_EQ(destination().z, before.z);
  EXPECT_NEAR(combat->attack_timer, 2.0f - frame, 1e-5f) << "its timers still run";
}

TEST_F(razorbat_goals, a_swoop_that_runs_out_of_hover_time_is_given_up)
{
  aim(thug);
  run(1, frame);
  // The drone is about 5.66 units from the thug, far outside the bite's reach, so the swoop can
  // end here only by running out of time.
  place(bat, {4.0f, 0.5f, 4.0f});
  combat->attacking = true;
  combat->zip_said = true;
  // Exactly one frame is left, so the timer runs out within the next step. Giving up clears both
  // swoop flags and orders a hover point, which restarts the timer at 4 s.
  combat->destination_timer = frame;
  recorded().clear();
  combat->frame_advance(frame);
  EXPECT_FALSE(combat->attacking);
  EXPECT_FALSE(combat->zip_said);
  EXPECT_TRUE(recorded().empty()) << "no bite";
  EXPECT_EQ(hit_points(thug), 100);
  EXPECT_EQ(said("zip"), 0) << "already said this swoop";
  EXPECT_NEAR(combat->destination_timer, 4.0f, 1e-5f);
}

// A swinging or zipping hero makes the drone fly at 4 times its speed whether or not it attacks.
// Against a hero on foot the factor is 1.5 in a swoop and 1 when hovering, and against another
// kind of locomotion it is left alone.
TEST_F(razorbat_goals, speed_follows_the_threats_travel)
{
  aim(thug);
  run(1, frame);
  ai_locomotion* loco = bat->ai_ifc()->get_locomotion();
  struct travel_case
  {
    int kind;
    int mode;
    bool attacking;
    float modifier;
    bool evasive;
  };
  // The hero locomotion swinging (3) and zipping (4), on foot, and a locomotion of another kind.
  for (const travel_case& c : {travel_case{ai_locomotion::HERO, 3, false, 4.0f, true},
                               travel_case{ai_locomotion::HERO, 4, true, 4.0f, true},
                               travel_case{ai_locomotion::HERO, 1, true, 1.5f, false},
                               travel_case{ai_locomotion::HERO, 2, false, 1.0f, false},
                               travel_case{ai_locomotion::DIRECT, 3, false, 2.0f, false}})
  {
    // The raw pointer is used just to set the mode; the next statement hands ownership to the
    // thug's AI.
    auto* theirs = new mode_loco(thug->ai_ifc(), c.kind);
    theirs->mode = c.mode;
    thug->ai_ifc()->set_locomotion(std::unique_ptr<ai_locomotion>(theirs));
    // The starting factor of 2 is one that no hero case expects, so the last row, which still
    // reads 2, shows that the goal did not write it. That row uses mode 3 as well, so a mode
    // number counts as swinging only for the hero kind.
    loco->set_speed_modifier(2.0f);
    combat->threat_evasive = false;
    combat->attacking = c.attacking;
    // Five seconds to go keep a new swoop from starting, so the attacking flag stays as the case
    // set it.
    combat->attack_timer = 5.0f;
    combat->frame_advance(frame);
    EXPECT_EQ(combat->threat_evasive, c.evasive) << c.kind << " " << c.mode;
    EXPECT_FLOAT_EQ(loco->speed_modifier, c.modifier) << c.kind << " " << c.mode;
  }
  aim(nullptr);
  combat->frame_advance(frame);
  EXPECT_FLOAT_EQ(loco->speed_modifier, 1.0f) << "no threat";
}

namespace
{
// The drone also carries its repair goal; the thug has a web trap that fills in 1 s.
class razorbat_repair : public razorbat_goals
{
protected:
  // The drone and thug come from the base SetUp, so it has to run first. add_goal takes the repair
  // goal over and returns a plain pointer, kept here for the tests to look into.
  void SetUp() override
  {
    razorbat_goals::SetUp();
    repair = static_cast<razorbat_repair_ai_goal*>(
        bat->ai_ifc()->add_goal(std::make_unique<razorbat_repair_ai_goal>(bat->ai_ifc())));
    read_goals(thug, "web_trap:\ntrap_time 1\nchunkend", "thug.txt");
    trap = static_cast<web_trap_ai_goal*>(thug->ai_ifc()->get_goal(pstring("web_trap")));
  }

  razorbat_repair_ai_goal* repair = nullptr;
  web_trap_ai_goal* trap = nullptr;
};
} // namespace

// Both goals bid for the same thug, and the slightly higher repair bid wins until the trap is
// full. Control must then fall back to combat without the test touching either goal.
TEST_F(razorbat_repair, flies_to_a_trappable_enemy_and_webs_it_until_its_trap_is_full_bidding_above_combat)
{
  ASSERT_NE(repair, nullptr);
  ASSERT_NE(trap, nullptr);
  aim(thug);
  place(bat, {4.0f, 1.0f, 4.0f});
  run(1, frame);
  EXPECT_EQ(bat->ai_ifc()->get_current_goal(), repair) << "1.01 over the combat goal's 1.0";
  EXPECT_EQ(repair->repair_target(), thug);
  EXPECT_EQ(repair->repair_trap(), trap);
  int frames_run = 0;
  // The trap fills in 1 s once webbing starts and the rest of the time is flight; 300 frames bound
  // the loop.
  while (!trap->full_anim_played && frames_run < 300)
  {
    run(1, frame);
    ++frames_run;
  }
  ASSERT_TRUE(trap->full_anim_played) << "webbed full";
  EXPECT_LE((bat->get_abs_position() - thug->get_abs_position()).length(), 3.25f);
  run(2, frame);
  EXPECT_EQ(repair->repair_target(), nullptr) << "a full trap is dropped and never chosen";
  EXPECT_EQ(bat->ai_ifc()->get_current_goal(), combat);
}

// Checks the choosing rules through calculate_priority and the keeping rules through
// frame_advance, which differ: a target is chosen up to 20 units away but, once held, is kept
// beyond that.
TEST_F(razorbat_repair, takes_only_live_visible_targetable_webbable_ones_within_twenty_units)
{
  place(bat, {0.0f, 1.0f, -3.0f});
  // From z = -3 to z = 17 at equal height is exactly 20 units, so the limit is inclusive. At 17.5
  // the gap is 20.5, yet frame_advance keeps the target it already has.
  place(thug, {0.0f, 1.0f, 17.0f});
  repair->calculate_priority(frame);
  EXPECT_EQ(repair->repair_target(), thug) << "exactly 20 units away";
  EXPECT_FLOAT_EQ(repair->priority, 1.01f);
  place(thug, {0.0f, 1.0f, 17.5f});
  repair->frame_advance(frame);
  EXPECT_EQ(repair->repair_target(), thug) << "kept while out of webbing reach";
  EXPECT_EQ(trap->trap_meter, 0.0f) << "no webbing beyond 3.25 units";

  struct refusal
  {
    const char* why;
    void (*make)(entity& thug, web_trap_ai_goal& trap);
    void (*undo)(entity& thug, web_trap_ai_goal& trap);
  };
  // Each entry spoils one condition and then restores it. For "too far" the gap is 20.01 units,
  // just past the limit. The lambdas capture nothing, so they convert to the plain function
  // pointers of the struct.
  const refusal refusals[] = {
      {"too far", [](entity& t, web_trap_ai_goal&) { entity_set_abs_position(&t, {0.0f, 1.0f, 17.01f}); },
       [](entity& t, web_trap_ai_goal&) { entity_set_abs_position(&t, {0.0f, 0.5f, 0.0f}); }},
      {"hidden", [](entity& t, web_trap_ai_goal&) { t.set_visible(false); },
       [](entity& t, web_trap_ai_goal&) { t.set_visible(true); }},
      {"untargetable", [](entity& t, web_trap_ai_goal&) { t.set_ext_flag(EXFLAG_NOT_TARGETABLE, true); },
       [](entity& t, web_trap_ai_goal&) { t.set_ext_flag(EXFLAG_NOT_TARGETABLE, false); }},
      {"full", [](entity&, web_trap_ai_goal& trap) { trap.full_anim_played = true; },
       [](entity&, web_trap_ai_goal& trap) { trap.full_anim_played = false; }},
      {"dead", [](entity& t, web_trap_ai_goal&) { t.damage_ifc()->set_hit_points(0); },
       [](entity& t, web_trap_ai_goal&) { t.damage_ifc()->set_hit_points(100); }},
  };
  for (const refusal& r : refusals)
  {
    place(thug, {0.0f, 0.5f, 0.0f});
    r.make(*thug, *trap);
    // A fresh goal for each case holds no target from the case before. The same goal is asked
    // again after the undo, which shows that a failed search does not stop a later one.
    razorbat_repair_ai_goal probe(bat->ai_ifc());
    probe.calculate_priority(frame);
    EXPECT_EQ(probe.repair_target(), nullptr) << r.why;
    EXPECT_EQ(probe.priority, 0.0f) << r.why;
    r.undo(*thug, *trap);
    probe.calculate_priority(frame);
    EXPECT_EQ(probe.repair_target(), thug) << r.why << " undone";
  }
  // Both flags are set together: being full alone refuses the thug, as the table showed, and
  // breaking out lifts that refusal.
  trap->breaking_out = true;
  trap->full_anim_played = true;
  razorbat_repair_ai_goal probe(bat->ai_ifc());
  probe.calculate_priority(frame);
  EXPECT_EQ(probe.repair_target(), thug) << "a full trap breaking out can take more";
  // Two units from the thug is inside the 3.25 of webbing reach, so this step tries to web it at
  // once.
  place(bat, {0.0f, 0.5f, 2.0f});
  probe.frame_advance(frame);
  EXPECT_EQ(probe.repair_target(), nullptr) << "reached while breaking out: no webbing taken, dropped";
}

// The target is destroyed while held, and the goal is stepped once with it gone before it searches
// again. The second enemy is made after the first search, so finding it shows that the candidates
// are looked up anew.
TEST_F(razorbat_repair, a_target_that_goes_away_is_forgotten_and_the_next_one_found_afresh)
{
  place(bat, {0.0f, 1.0f, -3.0f});
  repair->calculate_priority(frame);
  ASSERT_EQ(repair->repair_target(), thug);
  entity* other = fighter("OTHER", {1.0f, 0.5f, -1.0f});
  read_goals(other, "web_trap:\nchunkend", "other.txt");
  world->destroy_entity(thug);
  // The fixture's pointer would dangle after the destruction, so it is cleared.
  thug = nullptr;
  EXPECT_EQ(repair->repair_target(), nullptr) << "held by handle";
  repair->frame_advance(frame);
  repair->calculate_priority(frame);
  EXPECT_EQ(repair->repair_target(), other) << "made after the first search";
}

namespace
{
// The hero's goal as the drones see it: only its swing-attack flag.
class swinging_hero_goal : public ai_goal, public swing_attack_face
{
public:
  explicit swinging_hero_goal(ai_interface* owner) : ai_goal(owner) { type_name = pstring("TARNOKX"); }
  ai_goal* make_copy(ai_interface* to) const override { return new swinging_hero_goal(to); }
  // A zero bid lets the goal sit in the hero's list, where its flag can be asked for, without
  // competing for service.
  float calculate_priority(float) override { return priority = 0.0f; }
  bool swing_attack_running() const override { return swinging; }
  bool swinging = false;
};

// Kept at namespace scope because the camera hook is a plain function pointer and cannot reach a
// fixture member.
entity* g_view_camera = nullptr;

// The hero 1 m ahead of the drone's room centre with the view camera behind him looking +z.
class razorbat_round_the_hero : public razorbat_goals
{
protected:
  void SetUp() override
  {
    razorbat_goals::SetUp();
    the_hero = hero({0.0f, 0.5f, 1.0f});
    // Puts the hero in the world's slot 0, besides making him the drone's threat at the end of
    // this SetUp.
    world->set_hero(0, the_hero);
    hero_goal = static_cast<swinging_hero_goal*>(
        the_hero->ai_ifc()->add_goal(std::make_unique<swinging_hero_goal>(the_hero->ai_ifc())));
    g_view_camera = add_prop("VIEW", {0.0f, 1.5f, -4.0f}, {0.01f, 0.01f, 0.01f});
    saved_camera = g_world_hooks.current_view_camera;
    g_world_hooks.current_view_camera = [](int) { return g_view_camera; };
    aim(the_hero);
  }
  void TearDown() override
  {
    g_world_hooks.current_view_camera = saved_camera;
    razorbat_goals::TearDown();
  }

  entity* the_hero = nullptr;
  swinging_hero_goal* hero_goal = nullptr;
  entity* (*saved_camera)(int) = nullptr;
};
} // namespace

// Asks for twenty hover points and checks their distance and direction from the camera, not from
// the hero.
TEST_F(razorbat_round_the_hero, hovers_in_the_cameras_view_two_and_a_half_camera_distances_out)
{
  for (int n = 0; n < 20; ++n)
  {
    // An expired timer forces a new hover point on each pass, while the 5 s left on the attack
    // timer keep a swoop from taking its place.
    combat->destination_timer = 0.0f;
    combat->attack_timer = 5.0f;
    combat->frame_advance(frame);
    const vector3d cam = g_view_camera->get_abs_position();
    const vector3d to = destination() - cam;
    // With the camera at (0, 1.5, -4) and the hero at (0, 0.5, 1) the distance is the root of 26,
    // about 5.1, which puts the hover point about 12.7 units from the camera.
    const float k = 2.5f * (the_hero->get_abs_position() - cam).length();
    // The room's walls may push the point half a unit back along their normal.
    EXPECT_NEAR(std::sqrt(to.x * to.x + to.z * to.z), k, 0.6f);
    EXPECT_GE(to.z, -0.6f) << "within 90 degrees of the view axis";
  }
}

TEST_F(razorbat_round_the_hero, never_swoops_while_the_hero_swing_attacks_and_rehovers_every_frame)
{
  run(1, frame);
  ASSERT_EQ(bat->ai_ifc()->get_current_goal(), combat);
  hero_goal->swinging = true;
  // The swoop is due from here on, so what holds it back is the hero's swing attack, and it starts
  // on the first step after the flag drops.
  combat->attack_timer = 0.0f;
  recorded().clear();
  for (int n = 0; n < 10; ++n)
  {
    // A full second remains, so a timer back at 4 shows that the point was ordered because of the
    // swing attack and not because the old one had run out.
    combat->destination_timer = 1.0f;
    combat->frame_advance(frame);
    EXPECT_FALSE(combat->attacking);
    EXPECT_NEAR(combat->destination_timer, 4.0f, 1e-5f) << "a new hover point each frame";
  }
  EXPECT_TRUE(recorded().empty());
  hero_goal->swinging = false;
  combat->frame_advance(frame);
  EXPECT_TRUE(combat->attacking) << "the swoop comes once the swing attack ends";
  ASSERT_EQ(recorded().size(), 1u);
  EXPECT_EQ(recorded()[0].signature, "razorbat_attack_start(entity)");
}

// Sixteen places round the hero are tried with the same low random draw, so the signed angle alone
// decides. The limit of 0.349066 radians is 20 degrees and has no lower counterpart: an angle of
// -1 is below it and makes the drone give up too.
TEST_F(razorbat_round_the_hero, a_swing_attack_aimed_near_the_drone_makes_it_give_up_its_swoop)
{
  run(1, frame);
  hero_goal->swinging = true;
  bool seen_negative = false, seen_small = false, seen_wide = false;
  // Round the hero, 2.5 units out: the signed angle from his facing to the drone decides.
  for (int step = 0; step < 16; ++step)
  {
    // Steps of 22.5 degrees, shifted by 0.1 radian so that no place falls exactly on the x or z
    // axis through the hero.
    const float around = 6.2831853f * static_cast<float>(step) / 16.0f + 0.1f;
    place(bat, the_hero->get_abs_position() + vector3d(2.5f * std::sin(around), 0.5f, 2.5f * std::cos(around)));
    // A step that gives up the swoop changes these fields, so they are set again for each place.
    combat->attacking = true;
    combat->destination_pending = false;
    combat->destination_timer = 2.0f;
    combat->attack_timer = 3.0f;
    enemy_random::queue({0});
    combat->frame_advance(frame);
    const float angle = combat->threat_info.xz_rotation_to_self(true);
    const bool dodged = angle < 0.349066f;
    seen_negative |= angle < -1.0f;
    seen_small |= angle > 0.0f && angle < 0.349066f;
    seen_wide |= angle > 0.5f;
    EXPECT_EQ(combat->attacking, !dodged) << "angle " << angle;
  }
  // Makes sure the sweep covered negative, small and wide angles; otherwise the loop could pass
  // without having tried one of the outcomes.
  EXPECT_TRUE(seen_negative && seen_small && seen_wide);

  // A draw above one half lets the swoop go on.
  place(bat, the_hero->get_abs_position() + vector3d(0.0f, 0.5f, 2.5f));
  combat->attacking = true;
  combat->destination_pending = false;
  combat->destination_timer = 2.0f;
  enemy_random::queue({16384});
  combat->frame_advance(frame);
  EXPECT_TRUE(combat->attacking);
}
