/*
 * Drives the hero goal by hand over the hero_floor fixture: a test makes a hero, sets goal fields,
 * cheats or tuning text, calls one of the goal's per-frame or service methods with a chosen time
 * step, then reads the fields back. Tuning goes the long way, through a text file on the fixture's
 * disc, the chunk reader and the goal's read_data, and comes back by script name through get_num.
 * Effects such as domes and gloves come from a recording maker that can be told to fail. The
 * hero_floor constructor resets the hero settings, the cheat rows and the hero hooks for each
 * test, but other globals changed here, such as god_mode_cheat, have to be put back by the test
 * that changes them.
 */
#include "hero_fixture.h"

#include "ai/ai_hooks.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/manip_obj.h"
#include "hero/tarnok_controls.h"
#include "support/world_fixture.h"
#include "world/capsule_alter_sys.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace
{
// One step at 60 frames a second, the same length as the fixture's default step.
constexpr float frame = 1.0f / 60.0f;

// Makes every effect the goal asks for as a bare entity, except the names it is told to
// fail, and records what it was asked for.
class effect_maker : public entity_maker
{
public:
  // The id and the name are used; placement, the second name, flags and regions are ignored, so
  // every effect starts where a bare entity starts. The tiny hero test counts on its glove
  // standing at x 0.
  entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po&, const stringx&, unsigned int,
                                    const std::vector<region_node*>*) override
  {
    // Recorded before the failure check, so a name that fails still takes its place in the list.
    // The construction test looks names up by position and depends on this.
    asked.push_back(name.c_str());
    if (failing.count(name.c_str()))
      return nullptr;
    // The entity is added to the world before the goal receives it, so a test can later take it
    // away with destroy_entity as the game would.
    auto* e = new entity(id, 0);
    g_world_ptr->add_to_entities(e);
    return e;
  }
  std::vector<std::string> asked;
  // Names are matched whole, with the folder part, exactly as the goal asks for them.
  std::set<std::string> failing;
};

// Adds the recording effect maker to the hero floor, along with helpers for service, tuning text
// and script numbers.
class hero_goal : public hero_floor
{
protected:
  // Has to be in place before make_hero, because the goal asks for its effects while it is being
  // constructed.
  hero_goal() { g_entity_maker = &effects; }
  // This body runs before the effects member is destroyed, so the global never points at a dead
  // maker.
  ~hero_goal() override { g_entity_maker = &maker; }

  // The hero goal with the test's brain flags and settings; in service when asked.
  tarnokX_ai_goal* hero_goal_in_service()
  {
    make_hero();
    // make_hero does not link the locomotion to the goal, so the link is made here, before the
    // goal goes into service.
    hero->hero_goal = goal;
    goal->going_into_service();
    return goal;
  }
  // Reads the text as the goal's block.
  std::string read_tuning(const std::string& text)
  {
    // The closing keyword is added here, so callers pass just the keywords and values of the
    // block.
    disc.write("tuning.txt", text + " chunkend");
    chunk_file f;
    f.open(stringx("tuning.txt"), chunk_file::text_only | 1);
    // Hands back whatever was reported during the read; an empty string means that no keyword or
    // value drew a complaint.
    return reports_of([&] { goal->read_data(f); });
  }
  float num(const char* name) const
  {
    // The start value is one that no test expects, so a name that get_num accepts without writing
    // a value fails the caller's comparison too.
    float v = -999.0f;
    EXPECT_TRUE(goal->get_num(pstring(name), v)) << name;
    return v;
  }

  effect_maker effects;
};
} // namespace

// --- Web fluid, sense level, requests -----------------------------------------------------

TEST_F(hero_goal, web_fluid_stays_within_its_bounds_and_god_mode_refills_it)
{
  make_hero();
  // Each row gives the fluid at the start, its bounds, the change and what is left. 90 + 30 = 120
  // is cut to 100, 3 - 5 stops at 0, and 20 - 15 = 5 is raised to a minimum of 10. With god mode
  // on, the amount does not matter: 3 - 50 ends at the maximum, and so does a change of 0.
  struct row
  {
    float start, min, max;
    bool inc;
    float amount;
    bool god;
    float left;
  } rows[] = {
      {50, 0, 100, true, 30, false, 80},  {90, 0, 100, true, 30, false, 100}, {20, 0, 100, false, 5, false, 15},
      {3, 0, 100, false, 5, false, 0},    {50, 10, 60, true, 30, false, 60},  {20, 10, 60, false, 15, false, 10},
      {3, 0, 100, false, 50, true, 100},  {30, 0, 80, false, 0, true, 80},
  };
  for (const row& r : rows)
  {
    // The row's index, taken from its address, names the failing row. This works because r is a
    // reference into the array; a copy would give a meaningless difference.
    const std::string at = std::to_string(&r - rows);
    god_mode_cheat = r.god;
    goal->webbing = r.start;
    goal->min_webbing = r.min;
    goal->max_webbing = r.max;
    r.inc ? goal->inc_webbing(r.amount) : goal->dec_webbing(r.amount);
    EXPECT_FLOAT_EQ(goal->webbing, r.left) << at;
  }
  // The cheat is a global that would otherwise leak into later tests. The loop uses EXPECT, which
  // carries on after a failure, so this line is still reached; an ASSERT there would return before
  // it.
  god_mode_cheat = false;
}

TEST_F(hero_goal, the_sense_level_sums_both_requests_within_zero_and_one)
{
  make_hero();
  EXPECT_FLOAT_EQ(goal->set_script_kivora_sense_level(0.8f), 0.8f);
  // Each setter returns the combined level: 0.8 + 0.5 = 1.3, cut to 1. The cut applies to the sum,
  // and the code request keeps its own 0.5.
  EXPECT_FLOAT_EQ(goal->set_code_kivora_sense_level(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(goal->code_sense_level, 0.5f);
  // The script request becomes 0, not -2, so the sum is the code request's 0.5 rather than being
  // dragged down to 0.
  EXPECT_FLOAT_EQ(goal->set_script_kivora_sense_level(-2.0f), 0.5f);
  EXPECT_FLOAT_EQ(goal->script_sense_level, 0.0f) << "a negative level is stored as 0";
  EXPECT_FLOAT_EQ(goal->set_code_kivora_sense_level(3.0f), 1.0f);
}

TEST_F(hero_goal, the_felt_sense_level_rises_at_ten_decays_at_a_half_and_falls_at_two)
{
  make_hero();
  goal->set_script_kivora_sense_level(1.0f);
  // 0.05 s at 10 per second gives 0.5. The requested level must hold still while the shown level
  // climbs, or the next step could not reach exactly 1.
  goal->critical_processing(0.05f);
  EXPECT_NEAR(goal->shown_sense_level, 0.5f, 1e-5f) << "rising at 10 per second";
  goal->critical_processing(0.05f);
  EXPECT_FLOAT_EQ(goal->shown_sense_level, 1.0f);
  // The shown level has now caught up, so the request starts to decay: 0.1 s at 0.5 per second
  // takes 1 to 0.95, and the shown level follows it.
  goal->critical_processing(0.1f);
  EXPECT_NEAR(goal->sense_level, 0.95f, 1e-5f) << "at its level, both requests decay at 0.5 per second";
  EXPECT_FLOAT_EQ(goal->shown_sense_level, goal->sense_level);
  goal->set_script_kivora_sense_level(0.2f);
  // The shown level starts at 0.95 and loses 0.1 s times 2, which leaves 0.75, still well above
  // the requested 0.2.
  goal->critical_processing(0.1f);
  EXPECT_NEAR(goal->shown_sense_level, 0.75f, 1e-5f) << "falling toward a lower level at 2 per second";
}

namespace
{
class villain_goal : public tarnokX_ai_goal
{
public:
  using tarnokX_ai_goal::tarnokX_ai_goal;
  // This answer is all that differs from the hero's goal, so the result of the next test comes
  // from it alone.
  bool is_player_grimbo() const override { return true; }
};
} // namespace

TEST_F(hero_goal, a_villain_never_feels_a_sense_level)
{
  make_hero();
  // Built on the same brain but never added to it, so it runs just when the test calls it and is
  // destroyed at the end of the scope.
  villain_goal villain(brain, false, false, false);
  villain.set_script_kivora_sense_level(1.0f);
  villain.critical_processing(frame);
  EXPECT_EQ(villain.sense_level, 0.0f);
  EXPECT_EQ(villain.shown_sense_level, 0.0f);
  EXPECT_FALSE(villain.rumbling);
}

TEST_F(hero_goal, each_web_attack_request_clears_the_other_three)
{
  make_hero();
  EXPECT_TRUE(goal->execute_impact_web());
  // The second request wins: after this call the impact web asked for a line earlier is withdrawn.
  EXPECT_TRUE(goal->execute_web_dome());
  EXPECT_TRUE(goal->web_dome_requested);
  EXPECT_FALSE(goal->impact_web_requested || goal->yank_web_requested || goal->web_spikes_requested);
  goal->execute_yank_web();
  // Spikes come after a yank request and with the dome request still standing from above, so this
  // one call has to clear both.
  goal->execute_web_spikes();
  EXPECT_TRUE(goal->web_spikes_requested);
  EXPECT_FALSE(goal->impact_web_requested || goal->yank_web_requested || goal->web_dome_requested);
}

// --- Construction ---------------------------------------------------------------------------

TEST_F(hero_goal, a_goal_built_without_domes_or_gloves_has_none_and_runs_without_them)
{
  make_hero();
  tarnokX_ai_goal bare(brain, false, false, false);
  EXPECT_EQ(bare.get_dome_effect(), nullptr);
  EXPECT_EQ(bare.get_adv_dome_effect(), nullptr);
  for (int i = 0; i < tarnokX_ai_goal::glove_count; ++i)
    EXPECT_EQ(bare.get_glove(i), nullptr) << i;
  EXPECT_EQ(bare.get_impact_web_item(), nullptr);
  // Two seconds of frames run the per-frame work repeatedly with no domes or gloves to touch; the
  // priority stays 1 afterwards.
  for (int i = 0; i < 120; ++i)
    bare.calculate_priority(frame);
  EXPECT_EQ(bare.calculate_priority(frame), 1.0f);
  EXPECT_EQ(bare.buttons[tarnok_button::web].control, 187);
  EXPECT_EQ(bare.buttons[tarnok_button::look].control, 193);
}

TEST_F(hero_goal, construction_makes_hidden_domes_and_gloves_and_reports_what_is_missing)
{
  make_hero();
  // make_hero has already built one goal through this maker. Emptying the list makes the positions
  // below count from the second goal's first request.
  effects.asked.clear();
  effects.failing = {"items\\entities\\tkshitassdomeadv"};
  tarnokX_ai_goal* built = nullptr;
  const std::string reports = reports_of([&] { built = new tarnokX_ai_goal(brain, true, true, false); });
  // The raw pointer is there so that the lambda can store the goal while its reports are gathered;
  // from here the goal is owned and freed even if an ASSERT returns early.
  std::unique_ptr<tarnokX_ai_goal> owned(built);
  // Stops the test before the lookups below could run past the end of the list.
  ASSERT_GE(effects.asked.size(), 12u);
  EXPECT_EQ(effects.asked[0], "items\\entities\\tkshitassdome");
  EXPECT_EQ(effects.asked[2], "items\\entities\\tkshitassglove_lu");
  EXPECT_EQ(effects.asked[9], "items\\entities\\tkshitassgloveadv_rl");
  EXPECT_EQ(effects.asked[10], "items\\entities\\marker");
  ASSERT_NE(built->get_dome_effect(), nullptr);
  EXPECT_FALSE(built->get_dome_effect()->is_visible());
  EXPECT_EQ(built->get_adv_dome_effect(), nullptr) << "a failed effect stays null";
  EXPECT_NE(reports.find("Hero 'HERO'"), std::string::npos) << reports;
  EXPECT_NE(reports.find("'tkshitassdomeadv' is missing"), std::string::npos) << reports;
  EXPECT_EQ(reports.find("member"), std::string::npos) << "a plain body has no members to name: " << reports;
  for (int i = 0; i < tarnokX_ai_goal::glove_count; ++i)
  {
    ASSERT_NE(built->get_glove(i), nullptr) << i;
    EXPECT_FALSE(built->get_glove(i)->is_visible()) << i;
  }
}

TEST_F(hero_goal, a_glove_whose_member_the_hero_lacks_is_reported_and_left_unparented)
{
  auto figure = std::make_unique<conglomerate>(entity_id("FIGURE"), 0);
  auto* hand = new entity(entity_id("FIGURE_L_HAND"), 0);
  // The figure has a left hand and nothing else, so glove 1 finds its member while glove 0, which
  // wants the left forearm, does not.
  figure->add_member(hand, stringx("BIP01 L HAND"));
  ai_interface* figure_brain = figure->create_ai_ifc();
  tarnokX_ai_goal* built = nullptr;
  const std::string reports = reports_of([&] { built = new tarnokX_ai_goal(figure_brain, false, true, false); });
  std::unique_ptr<tarnokX_ai_goal> owned(built);
  EXPECT_NE(reports.find("Hero 'FIGURE' (no file): member 'BIP01 L FOREARM' is missing"), std::string::npos)
      << reports;
  // An entity without a link interface counts as having no parent, so both cases compare equal to
  // null below.
  const auto parent_of = [](const entity* e) -> const bone* {
    return e->link_ifc() ? e->link_ifc()->get_parent() : nullptr;
  };
  ASSERT_NE(built->get_glove(1), nullptr);
  EXPECT_EQ(parent_of(built->get_glove(1)), static_cast<const bone*>(hand)) << "the left-hand glove";
  ASSERT_NE(built->get_glove(0), nullptr);
  EXPECT_EQ(parent_of(built->get_glove(0)), nullptr) << "the forearm glove is left unparented";
  // The goal goes first, while the figure and the brain it was built on still exist.
  owned.reset();
}

TEST_F(hero_goal, effects_that_leave_the_world_are_forgotten_and_the_rest_are_given_back)
{
  make_hero();
  auto built = std::make_unique<tarnokX_ai_goal>(brain, true, true, false);
  entity* dome = built->get_dome_effect();
  ASSERT_NE(dome, nullptr);
  // The dome leaves the world behind the goal's back. The goal has to drop its pointer at once,
  // and must not give the dome back a second time when it is destroyed below.
  g_world_ptr->destroy_entity(dome);
  EXPECT_EQ(built->get_dome_effect(), nullptr);
  // The handle is taken while the glove is alive. After the reset the glove's pointer may not be
  // used, but its handle can still be looked up and finds nothing.
  const uint32_t glove = script_handles::of(built->get_glove(0));
  built.reset();
  EXPECT_EQ(script_handles::find(glove), nullptr) << "the goal's own entities go with it";
}

// --- Service -----------------------------------------------------------------------------

TEST_F(hero_goal, leaving_service_breaks_a_held_object_and_stops_the_carry_slot)
{
  hero_goal_in_service();
  auto* box = new manip_obj(entity_id("BOX"), 0);
  g_world_ptr->add_to_entities(box);
  box->set_visible(true);
  goal->set_held_object(box);
  goal->execute_impact_web();
  // All three flags are raised first, so the checks can tell a flag that was cleared from one that
  // was never set.
  goal->web_request_flags[0] = goal->web_request_flags[1] = goal->web_request_flags[2] = true;
  // One call lets go of the held object, withdraws the web request and disables the locomotion
  // through its mode.
  goal->going_out_of_service();
  EXPECT_EQ(goal->get_held_object(), nullptr);
  EXPECT_FALSE(goal->impact_web_requested);
  EXPECT_FALSE(goal->web_request_flags[0] || goal->web_request_flags[2]);
  EXPECT_TRUE(goal->web_request_flags[1]) << "only the first and third are cleared";
  EXPECT_FALSE(goal->is_in_service());
  EXPECT_EQ(hero->mode, ai_locomotion_tarnok::LOCO_MODE_DISABLED);
}

TEST_F(hero_goal, a_held_object_that_leaves_the_world_is_forgotten)
{
  hero_goal_in_service();
  auto* box = new manip_obj(entity_id("BOX"), 0);
  g_world_ptr->add_to_entities(box);
  goal->set_held_object(box);
  // The same box is held and is also the switch target, so a single removal has to clear both
  // references.
  goal->set_switch_target(box);
  g_world_ptr->destroy_entity(box);
  EXPECT_EQ(goal->get_held_object(), nullptr);
  EXPECT_EQ(goal->get_switch_target(), nullptr);
  // Leaving service must also work when the held object has already gone.
  goal->going_out_of_service();
}

// --- Tuning -------------------------------------------------------------------------------

TEST_F(hero_goal, every_keyword_and_script_name_reads_writes_and_converts_as_its_type)
{
  make_hero();
  // Each row goes through the file keyword, is read by its script name, is then set by script and
  // read again. Numbers pass through the field's type: 70.9 is stored as 70 and -3.7 as -3, cut
  // toward zero. Switches read back as 0 or 1: 7 and -1 give 1, while 0.9 and 0.5 give 0.
  struct row
  {
    const char* keyword;
    const char* script;
    const char* file_value;
    float read;
    float set;
    float stored;
  } rows[] = {
      {"web_tie_enabled", "WEB_TIE_ENABLED", "0", 0, 0.9f, 0},
      {"web_dome_enabled", "WEB_DOME_ENABLED", "0", 0, -1.0f, 1},
      {"swing_attack_enabled", "SWING_ATTACK_ENABLED", "7", 1, 0.5f, 0},
      {"impact_web_damage", "IMPACT_WEB_DAMAGE", "61", 61, 70.9f, 70},
      {"web_yank_damage", "WEB_YANK_DAMAGE", "12", 12, -3.7f, -3},
      {"max_web_yank_length", "WEB_YANK_LENGTH", "12.5", 12.5f, 20, 20},
      {"max_web_tieup_length", "WEB_TIEUP_LENGTH", "11", 11, 21, 21},
      {"web_charge_level", "WEB_CHARGE_LEVEL", "30", 30, 12.25f, 12.25f},
      {"web_cost_mod", "WEB_COST_MOD", "0.5", 0.5f, 2, 2},
      {"prone_invulnerable_time", "PRONE_INVULNERABLE_TIME", "3", 3, 1, 1},
      {"web_laser_lockon_dist", "WEB_LASER_LOCKON_DIST", "31", 31, 32, 32},
      {"tie_breakout_speed_mod", "TIE_BREAKOUT_SPEED_MOD", "2", 2, 3, 3},
      {nullptr, "LOCK_USE_LOS", nullptr, 1, 0, 0},
      {nullptr, "ALLOW_PUTDOWN", nullptr, 1, 0, 0},
      {nullptr, "LOCKON_STEEP_OFF_PERCENT", nullptr, 0.85f, 0.5f, 0.5f},
  };
  for (const row& r : rows)
  {
    // Rows without a keyword can be reached by script name alone, so their first read shows the
    // value a new goal starts with.
    if (r.keyword)
    {
      EXPECT_EQ(read_tuning(std::string(r.keyword) + " " + r.file_value), "") << r.keyword;
    }
    EXPECT_FLOAT_EQ(num(r.script), r.read) << r.script;
    EXPECT_TRUE(goal->set_num(pstring(r.script), r.set));
    EXPECT_FLOAT_EQ(num(r.script), r.stored) << r.script;
  }
}

TEST_F(hero_goal, the_special_values_clamp_convert_angles_and_report_power_ups)
{
  make_hero();
  goal->set_num(pstring("WEBBING"), 250.0f);
  EXPECT_EQ(goal->webbing, 100.0f);
  goal->set_num(pstring("WEBBING"), -5.0f);
  EXPECT_EQ(goal->webbing, 0.0f);
  // The angle is given in degrees but kept as a cosine: 60 degrees becomes 0.5. Both script names
  // convert it back, one to 60 degrees and the other to 1.0472 radians.
  EXPECT_EQ(read_tuning("web_laser_lockon_ang_deg 60"), "");
  EXPECT_NEAR(goal->web_laser_lockon_cos, 0.5f, 1e-6f);
  EXPECT_NEAR(num("WEB_LASER_LOCKON_ANG_DEG"), 60.0f, 1e-3f);
  EXPECT_NEAR(num("WEB_LASER_LOCKON_ANG"), 1.0472f, 1e-3f);
  goal->set_num(pstring("WEB_LASER_LOCKON_ANG"), 0.0f);
  EXPECT_FLOAT_EQ(goal->web_laser_lockon_cos, 1.0f);
  EXPECT_EQ(num("NUKE_WEB"), 0.0f);
  // The power-up has no switch of its own: it reads as 1 while its timer is above 0.
  goal->nuke_web_timer = 2.0f;
  EXPECT_EQ(num("NUKE_WEB"), 1.0f);
  EXPECT_EQ(num("STRENGTH_POWERUP"), 0.0f);
  EXPECT_FALSE(goal->set_num(pstring("NUKE_WEB"), 1.0f)) << "not a name the hero's table sets";
  EXPECT_TRUE(goal->set_num(pstring("FIDGET_TIME"), 9.0f)) << "the idle goal's names still reach it";
  EXPECT_EQ(goal->fidget_time, 9.0f);
  // Neither the hero's own names nor the idle goal's include this one, so the false comes back
  // through both.
  EXPECT_FALSE(goal->set_num(pstring("NO_SUCH_NAME"), 1.0f));
}

TEST_F(hero_goal, the_file_only_keywords_set_trails_switches_and_reach_the_idle_goal)
{
  make_hero();
  // One read mixes keywords that take three numbers, one number or none. Each must take exactly
  // its own values, or the next keyword would be read from the wrong place. Colour parts are held
  // to 0 to 255, so 300 becomes 255 and -20 becomes 0.
  EXPECT_EQ(read_tuning("r_hand_trail_color 300 -20 128 l_leg_trail_color 1 2 3 trail_alpha 999 additive_trails "
                        "disallow_grenade_override constant_targetting fidget_time 7"),
            "");
  const color32 hand = goal->trail_colors[0][0];
  EXPECT_EQ(hand.r, 255);
  EXPECT_EQ(hand.g, 0);
  EXPECT_EQ(hand.b, 128);
  EXPECT_EQ(hand.a, 255);
  EXPECT_EQ(goal->trail_colors[3][1].b, 3) << "a leg colour is the second of its limb";
  EXPECT_EQ(goal->trail_colors[3][0].r, 200) << "the foot colour is left alone";
  EXPECT_EQ(goal->trail_alpha, 255);
  EXPECT_TRUE(goal->additive_trails);
  EXPECT_FALSE(goal->allow_grenade_override);
  EXPECT_TRUE(goal->constant_targetting);
  EXPECT_EQ(goal->fidget_time, 7.0f);
  // The second read turns every switch of the first back the other way, which shows that each pair
  // of keywords shares one field.
  read_tuning("blended_trails allow_grenade_override normal_targetting trail_alpha -4");
  EXPECT_FALSE(goal->additive_trails);
  EXPECT_TRUE(goal->allow_grenade_override);
  EXPECT_FALSE(goal->constant_targetting);
  EXPECT_EQ(goal->trail_alpha, 0);
  const std::string unknown = read_tuning("no_such_keyword");
  EXPECT_NE(unknown.find("Unknown chunk 'no_such_keyword' in goal 'tarnokx' for entity HERO"), std::string::npos) << unknown;
}

TEST_F(hero_goal, the_head_icons_go_to_the_hud_and_the_goal_keeps_nothing)
{
  make_hero();
  // The hook's lambda captures nothing, so it can reach this list only if the list is static. A
  // static outlives the test body, hence the clear before use.
  static std::vector<std::string> loaded;
  loaded.clear();
  g_hero_hooks.load_head_icon = [](const char* name, bool stealth) {
    loaded.push_back(std::string(stealth ? "stealth " : "hero ") + name);
  };
  EXPECT_EQ(read_tuning("head_icon tkhead stealth_icon tkstealth"), "");
  EXPECT_EQ(loaded, (std::vector<std::string>{"hero tkhead", "stealth tkstealth"}));
}

TEST_F(hero_goal, a_copy_takes_the_tuning_but_keeps_a_new_goals_fluid_and_timers)
{
  make_hero();
  read_tuning("web_dome_cost 33 web_charge_rate 5 r_foot_trail_color 1 2 3 fidget_time 8 immobile_idle");
  goal->webbing = 12.0f;
  // Set by script rather than read from the file. The copy below shows the starting values for
  // this and for the put-down switch, so script changes do not travel with a copy.
  goal->set_num(pstring("LOCKON_REENGAGE_TIME"), 4.0f);
  goal->set_num(pstring("ALLOW_PUTDOWN"), 0.0f);
  goal->jump_attack_time = 9.0f;
  goal->nuke_web_timer = 3.0f;
  // make_copy hands over a new goal that the test owns; the cast pointer below merely looks at it.
  std::unique_ptr<ai_goal> made(goal->make_copy(brain));
  auto* copy = static_cast<tarnokX_ai_goal*>(made.get());
  EXPECT_EQ(copy->web_dome_cost, 33.0f);
  EXPECT_EQ(copy->web_charge_rate, 5.0f);
  EXPECT_EQ(copy->trail_colors[2][0].g, 2);
  EXPECT_EQ(copy->fidget_time, 8.0f);
  EXPECT_TRUE(copy->immobile_idle);
  EXPECT_EQ(copy->webbing, 100.0f) << "the fluid is a new goal's";
  EXPECT_EQ(copy->lockon_reengage_time, 1.0f);
  EXPECT_TRUE(copy->allow_putdown);
  EXPECT_EQ(copy->jump_attack_time, 4.0f);
  EXPECT_EQ(copy->nuke_web_timer, 0.0f);
}

TEST_F(hero_goal, a_saved_games_fluid_is_where_a_new_goal_starts)
{
  make_hero();
  static int saved = 35;
  // The hook is asked while a goal is being constructed, so changing the static between the
  // temporary goals is enough to try each case.
  g_hero_hooks.saved_webbing = [] { return saved; };
  EXPECT_EQ(tarnokX_ai_goal(brain, false, false, false).webbing, 35.0f);
  saved = 400;
  EXPECT_EQ(tarnokX_ai_goal(brain, false, false, false).webbing, 100.0f) << "kept within the bounds";
  saved = -1;
  EXPECT_EQ(tarnokX_ai_goal(brain, false, false, false).webbing, 100.0f) << "-1: no saved value";
}

// --- Per-frame work -------------------------------------------------------------------------

TEST_F(hero_goal, the_fluid_regenerates_up_to_the_charge_level_only)
{
  make_hero();
  goal->webbing = 4.0f;
  // Each call adds 0.5 s times 2 = 1, so 4 reaches 10 after six calls and the other 54 must leave
  // it there.
  for (int i = 0; i < 60; ++i)
    goal->calculate_priority(0.5f);
  EXPECT_FLOAT_EQ(goal->webbing, 10.0f) << "2 per second, stopping exactly at the charge level";
  goal->webbing = 55.0f;
  goal->calculate_priority(1.0f);
  EXPECT_FLOAT_EQ(goal->webbing, 55.0f) << "fluid above the level (a pick-up) is left alone";
  goal->webbing = 9.5f;
  // A full second would add 2 and give 11.5; the last step is cut to land on the level.
  goal->calculate_priority(1.0f);
  EXPECT_FLOAT_EQ(goal->webbing, 10.0f);
}

TEST_F(hero_goal, the_unlimited_webbing_cheat_makes_every_cost_free)
{
  make_hero();
  goal->calculate_priority(frame);
  EXPECT_EQ(goal->web_cost_mod, 1.0f);
  hero_settings::cheats[16] = true;
  goal->calculate_priority(frame);
  EXPECT_EQ(goal->web_cost_mod, 0.0f);
  // Nothing sets the cost back to 1 when the cheat goes off, so the free cost lasts as long as
  // this goal's field.
  hero_settings::cheats[16] = false;
  goal->calculate_priority(frame);
  EXPECT_EQ(goal->web_cost_mod, 0.0f) << "and it stays free";
}

TEST_F(hero_goal, the_lock_marker_rings_keep_cycling_through_their_range)
{
  make_hero();
  // A step of zero time shows the starting levels, 0.3 apart. Three such gaps fill the range from
  // 0.35 to 1.25 exactly, so the rings stay evenly spaced as they wrap.
  goal->calculate_priority(0.0f);
  EXPECT_FLOAT_EQ(goal->lock_marker_levels[0], 1.25f);
  EXPECT_FLOAT_EQ(goal->lock_marker_levels[1], 0.95f);
  EXPECT_FLOAT_EQ(goal->lock_marker_levels[2], 0.65f);
  EXPECT_EQ(goal->lock_marker_layers[0], 6);
  EXPECT_EQ(goal->lock_marker_layers[2], 8);
  // The lowest ring falls 0.3 to the bottom and another 0.025 from the top, 0.325 in half a
  // second. Layers follow the height: the ring now highest takes 6, and ring 1, now lowest at
  // 0.625, takes 8.
  goal->calculate_priority(0.5f);
  EXPECT_NEAR(goal->lock_marker_levels[2], 1.25f - 0.025f, 1e-5f) << "below the bottom it wraps to the top";
  EXPECT_EQ(goal->lock_marker_layers[2], 6);
  EXPECT_EQ(goal->lock_marker_layers[1], 8);
  // Ten seconds take each ring round its range several times, so many wraps are checked and not
  // just the first.
  for (int i = 0; i < 600; ++i)
  {
    goal->calculate_priority(frame);
    for (float level : goal->lock_marker_levels)
      ASSERT_TRUE(level >= 0.35f && level <= 1.25f) << level << " at " << i;
  }
}

TEST_F(hero_goal, being_prone_gives_a_short_explosion_immunity)
{
  make_hero();
  static std::vector<std::string> posted;
  posted.clear();
  g_ai_service_hooks.post_message = [](const char* text, float seconds) {
    posted.push_back(std::string(text) + " " + std::to_string(seconds));
  };
  goal->calculate_priority(frame);
  EXPECT_EQ(brain->flags2 & 0x40u, 0u);
  EXPECT_TRUE(posted.empty());
  brain->lay_prone(true);
  goal->calculate_priority(frame);
  EXPECT_NE(brain->flags2 & 0x40u, 0u);
  EXPECT_EQ(posted, std::vector<std::string>{"TARNOK INVULNERABLE TO EXPLOSIONS 0.200000"});
  brain->set_flag(ai_interface::flag_prone_front | ai_interface::flag_prone_back, false);
  // The flag is cleared by hand, so finding it set after the next call proves that the running
  // timer sets it anew each frame, even though he is no longer prone.
  brain->flags2 &= ~0x40u;
  goal->calculate_priority(1.0f);
  // The timer is filled to 1.75 on the prone frame and loses that same frame's time at once, then
  // the full second of this call.
  EXPECT_NEAR(goal->explosion_immunity_timer, 1.75f - frame - 1.0f, 1e-5f);
  EXPECT_NE(brain->flags2 & 0x40u, 0u) << "still immune 1 s after getting up";
  brain->flags2 &= ~0x40u;
  // About 0.73 s is left, less than the step, so the timer stops at 0 instead of going negative
  // and the flag is not set again.
  goal->calculate_priority(1.0f);
  EXPECT_EQ(goal->explosion_immunity_timer, 0.0f);
  EXPECT_EQ(brain->flags2 & 0x40u, 0u);
  brain->flags2 |= 0x80u;
  posted.clear();
  goal->calculate_priority(frame);
  EXPECT_EQ(brain->flags2 & 0x40u, 0u) << "a pending request refreshes the timer but sets nothing yet";
  EXPECT_TRUE(posted.empty());
  // The hero_floor destructor clears the hero hooks but does not touch this one.
  g_ai_service_hooks.post_message = nullptr;
}

// Tiny, the hero's floor offset and collision capsule follow his drawn size, an animation
// moves him a tiny step and the gloves sit on the small body; off, all of it comes back.
TEST_F(hero_goal, the_tiny_hero_cheat_shrinks_him_and_switching_it_off_restores_him)
{
  // He stands away from x 0, where the gloves are, so there is an offset of -4 to be scaled.
  make_hero({4.0f, 0.0f, 0.0f});
  hero->mode = ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
  capsule_alter_sys* capsule = brain->create_capsule_alter();
  ASSERT_NE(capsule, nullptr);
  entity* glove = goal->get_glove(0);
  ASSERT_NE(glove, nullptr);
  hero_settings::cheats[22] = true;
  const vector3d start = body->get_abs_position();
  // Records a movement of 2 without moving the body. At a scale of 0.35 he may keep 0.7 of it, so
  // the goal takes the other 1.3 off his position, which ends behind the start.
  body->set_frame_delta_trans({0.0f, 0.0f, 2.0f}, frame);
  goal->calculate_priority(frame);
  EXPECT_FLOAT_EQ(body->get_render_scale().y, 0.35f);
  EXPECT_TRUE(body->physical_ifc()->get_floor_offset_use_render_scale());
  EXPECT_TRUE(capsule->is_render_scaled());
  EXPECT_NEAR(body->get_frame_delta().get_position().z, 0.7f, 1e-5f) << "the step taken in his frame, scaled";
  EXPECT_NEAR(body->get_abs_position().z, start.z - 1.3f, 1e-5f) << "moved back by what he did not take";
  EXPECT_FLOAT_EQ(glove->get_render_scale().x, 0.35f);
  EXPECT_NEAR(glove->get_abs_position().x, 4.0f - 0.35f * 4.0f, 1e-5f) << "its offset from him scaled";
  // Switching off has to undo each change made above: drawn size, floor offset, capsule and
  // gloves. The glove's unscaled offset must have been kept, or it could not return to x 0.
  hero_settings::cheats[22] = false;
  goal->calculate_priority(frame);
  EXPECT_FLOAT_EQ(body->get_render_scale().y, 1.0f);
  EXPECT_FALSE(body->physical_ifc()->get_floor_offset_use_render_scale());
  EXPECT_FALSE(capsule->is_render_scaled());
  EXPECT_FLOAT_EQ(glove->get_render_scale().x, 1.0f);
  EXPECT_NEAR(glove->get_abs_position().x, 0.0f, 1e-5f) << "back at its own place";
}

TEST_F(hero_goal, the_buttons_are_cleared_while_the_locomotion_locks_the_controls)
{
  hero_goal_in_service();
  goal->buttons[tarnok_button::punch].down = true;
  // The lock is read from the locomotion during the goal's frame, and the button pressed above
  // must not survive it.
  hero->lock_controls = true;
  goal->frame_advance(frame);
  for (const game_button& b : goal->buttons)
    EXPECT_FALSE(b.down || b.pressed || b.released);
}

TEST_F(hero_goal, a_wound_plays_the_reaction_of_the_locomotion_state)
{
  using loco = ai_locomotion_tarnok;
  // The hand matters for the swing, where it picks the right or left animation, and the stick for
  // the crawl, where moving suppresses the animation. A null name means that no reaction animation
  // may start.
  struct row
  {
    loco::eLocoMode mode;
    bool right_hand;
    float stick;
    const char* anim;
    int slot;
  } rows[] = {
      {loco::LOCO_MODE_STANDING_AND_RUNNING, true, 0, "PARTIAL_WOUNDED", 7},
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, true, 0, "CROUCH_WOUNDED", 7},
      {loco::LOCO_MODE_CROUCHED_AND_CRAWLING, true, 1, nullptr, 0},
      {loco::LOCO_MODE_SWINGING, true, 0, "SWING_WOUNDED_R", 3},
      {loco::LOCO_MODE_SWINGING, false, 0, "SWING_WOUNDED_L", 3},
      {loco::LOCO_MODE_HANGING, true, 0, "HANG_WOUNDED", 7},
      {loco::LOCO_MODE_ZIPPING, true, 0, nullptr, 0},
  };
  for (const row& r : rows)
  {
    const std::string at = std::to_string(&r - rows);
    hero_goal_in_service();
    // Writes the animation table again with the reactions added and reads it into the new body;
    // each row has made a fresh hero whose table lacks them.
    give_hero_animations({{"PARTIAL_WOUNDED", "duration 1\nnode -\nend\n"},
                          {"CROUCH_WOUNDED", "duration 1\nnode -\nend\n"},
                          {"SWING_WOUNDED_R", "duration 1\nnode -\nend\n"},
                          {"SWING_WOUNDED_L", "duration 1\nnode -\nend\n"},
                          {"HANG_WOUNDED", "duration 1\nnode -\nend\n"}});
    hero->mode = r.mode;
    hero->right_hand = r.right_hand;
    hero->stick_magnitude = r.stick;
    // Fills slot 2 with a running animation, so there is something that the swing's reaction can
    // blend out of and the other modes must leave alone.
    brain->play_animation(pstring("WALK"), 2, 0x205, nullptr, false);
    ASSERT_NE(body->get_anim_tree(2), nullptr) << at;
    // The hit is raised directly on the brain, without any damage being dealt, and the goal picks
    // it up in the frame that follows.
    brain->set_flag(ai_interface::flag_hit | ai_interface::flag_hit_reactions, true);
    goal->frame_advance(frame);
    EXPECT_EQ(body->get_anim_tree(2)->has(ANIM_TWEEN), r.mode == loco::LOCO_MODE_SWINGING)
        << "the swing loop blends into its reaction: " << at;
    // The reaction is noted separately from its animation: the moving crawl sets this flag yet
    // plays nothing, while zipping does neither.
    EXPECT_EQ(goal->wound_reaction, r.mode != loco::LOCO_MODE_ZIPPING) << at;
    const std::list<ai_action*>& running = action_peek::of(*goal);
    // An empty list or a first action of another kind both give null, so one check covers every
    // way of playing no animation.
    const auto* played = running.empty() ? nullptr : dynamic_cast<const anim_ai_action*>(running.front());
    if (!r.anim)
    {
      EXPECT_EQ(played, nullptr) << at;
      continue;
    }
    ASSERT_NE(played, nullptr) << at;
    EXPECT_EQ(std::string(played->anim_name.c_str()), r.anim) << at;
    EXPECT_EQ(played->anim_slot, r.slot) << at;
    goal->going_out_of_service();
  }
}
