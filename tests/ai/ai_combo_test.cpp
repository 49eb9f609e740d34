/*
 * Checks the combo tables as they are read from text, the lookups over them, and the action that
 * plays a combo from them. The fixture writes a combo text to the test disc, reads it into its own
 * tables and returns the reports, so a test can judge both the values kept and the messages made.
 * The service hooks are answered by lambdas without captures, which work on variables at namespace
 * level; the fixture resets these when it is built and takes the hooks off when it goes. The last
 * test leaves the fixture's tables alone and reads into those of a character's AI, because the
 * action looks there.
 */
#include "ai/ai_combo_data.h"
#include "ai/ai_hooks.h"
#include "ai/combo_move_ai_action.h"
#include "ai_fixture.h"
#include "core/developer_options.h"
#include "support/world_fixture.h"
#include "tools/combo_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One call of the style_redefine_move hook. The text is held as a string of its own, so it can be
// compared after the pointer given to the hook has gone.
struct redefined
{
  unsigned move;
  std::string text;
  float points;
};
// At namespace level because the hook lambdas capture nothing and can reach only variables of
// static lifetime.
std::vector<redefined> redefinitions;
// What the setting hook answers for LOCK_A: 0 keeps a move with that lock closed, 1 opens it.
float lock_value = 0.0f;
bool combos_cheat = false;

class ai_combos : public ai_fixture
{
protected:
  ai_combos()
  {
    // These variables outlive a fixture, so without the reset a test would start with what the one
    // before it left.
    redefinitions.clear();
    lock_value = 0.0f;
    combos_cheat = false;
    g_ai_service_hooks.style_redefine_move = [](unsigned m, const char* text, float points) {
      redefinitions.push_back({m, text, points});
    };
    g_ai_service_hooks.setting_num = [](const pstring& name, float& value) {
      // False tells the caller that there is no such setting, and the value stays untouched. The
      // lookup test relies on this for a lock name nobody knows.
      if (!(name == pstring("LOCK_A")))
        return false;
      value = lock_value;
      return true;
    };
    g_ai_service_hooks.cheat_on = [](int row) { return combos_cheat && row == 17; };
  }
  ~ai_combos() override
  {
    // The hooks and the option flag below are global. Clearing them here works even when a failed
    // ASSERT leaves a test early, so no later test inherits them.
    g_ai_service_hooks.style_redefine_move = nullptr;
    g_ai_service_hooks.setting_num = nullptr;
    g_ai_service_hooks.cheat_on = nullptr;
    os_developer_options::instance->set_flag(os_developer_options::COMBOS_ENABLED, false);
  }
  // Reads the text as a combo file of that name; what was reported.
  std::string read(const std::string& text, bool append = false, const char* name = "moves.txt")
  {
    // The file is written anew before each read, so two reads under one name see their own texts.
    disc.write(name, text);
    return reports_of([&] { tables.read_data(stringx(name), append); });
  }

  // Kept between the reads of one test, which is what makes appending and replacing visible.
  ai_combo_data tables;
};

const std::vector<combo_move_source> two_moves = {{"PUNCH", "jab", "DAMAGE 10"}, {"PUNCH2", "hook", "DAMAGE 20"}};
} // namespace

TEST_F(ai_combos, move_keywords_fill_the_move_and_its_arcs_and_flags)
{
  // Four moves, one for each theme: arcs in radians, arcs in degrees with every side named, the
  // remaining keywords, and a move with neither an animation nor a known keyword.
  const std::string reports = read(write_combo_file(
      "anims\\", {{"ARCS", "a", "TARGET_ARC 3.14159 TARGET_LEFT_ARC target_right_arc NON_REQUIRE_TARGET REQUIRE_TARGET"},
                  {"ROUND", "b", "TARGET_ARC_DEG -90 TARGET_FRONT_ARC TARGET_BACK_ARC TARGET_LEFT_ARC TARGET_RIGHT_ARC"},
                  {"TUNED", "c",
                   "SCRIPT Big_Hit TAUNT_CHANCE 3 DAMAGE 12 CODE_COMBO 2 PRONE_TIME 1.5 BIG_HIT explosive "
                   "STYLE_INFO 7 hook_text 250 LOCK_NAME LOCK_A WOUNDED_ANIM ouch"},
                  {"BARE", "", "BOGUS"}},
      {}));
  const combo_move arcs = tables.get_move("ARCS");
  // The full arc is read and half of it kept: 3.14159 / 2 = 1.5708, whose cosine is 0.
  EXPECT_NEAR(arcs.target_half_arc, 1.5708f, 1e-4f);
  EXPECT_NEAR(arcs.target_cos_half_arc, 0.0f, 1e-4f);
  // All four arcs give 15 in ROUND below, so left and right make 12 and front and back the other
  // 3. The keyword in small letters counts too.
  EXPECT_EQ(arcs.target_arcs, 12) << "the first arc keyword drops the default front";
  EXPECT_FALSE(arcs.has(combo_move::non_require_target)) << "the last keyword wins";
  EXPECT_TRUE(arcs.anim_file == pstring("a.anmb"));
  const combo_move round = tables.get_move("ROUND");
  // -90 degrees becomes 90, half of it is 45 degrees, or 0.785398 radians.
  EXPECT_NEAR(round.target_half_arc, 0.785398f, 1e-5f) << "the sign is dropped";
  EXPECT_EQ(round.target_arcs, 15);
  EXPECT_TRUE(round.has(combo_move::target_ignore_arc));
  const combo_move tuned = tables.get_move("TUNED");
  EXPECT_EQ(tuned.script_name, stringx("big_hit"));
  // The file says 3, and the chance is held to 1.
  EXPECT_EQ(tuned.taunt_chance, 1.0f);
  EXPECT_EQ(tuned.damage, 12);
  EXPECT_EQ(tuned.code_combo, 2);
  EXPECT_EQ(tuned.prone_time, 1.5f);
  // Compared as a whole, so a flag set by mistake by another keyword would show here.
  EXPECT_EQ(tuned.move_flags, combo_move::big_hit | combo_move::explosive);
  EXPECT_EQ(tuned.style_move, 7);
  EXPECT_TRUE(tuned.lock_name == pstring("LOCK_A"));
  // STYLE_INFO takes three words: the move number, a text and points. The size is asserted first,
  // since the lines below index the list.
  ASSERT_EQ(redefinitions.size(), 1u);
  EXPECT_EQ(redefinitions[0].move, 7u);
  EXPECT_EQ(redefinitions[0].text, "hook_text");
  EXPECT_EQ(redefinitions[0].points, 250.0f);
  EXPECT_NE(reports.find("unknown keyword 'BOGUS' in combo move"), std::string::npos) << reports;
  EXPECT_NE(reports.find("does not have an animation"), std::string::npos) << reports;
  EXPECT_TRUE(tables.get_move_from_lock_name("LOCK_A").name == pstring("TUNED"));
}

TEST_F(ai_combos, missing_headers_and_wrong_words_are_reported_and_reading_goes_on)
{
  // Spelled out by hand, as the test needs both section headers gone and wrong words in places
  // where the reader expects fixed ones.
  const std::string reports = read("base\nMOVE PUNCH ANIM jab chunkend\nchunkend\n"
                                   "COMBO PUNCH TO KICK BUTTON KICK chunkend\n"
                                   "WRONG KICK INTO PUNCH MOVE PUNCH ANIMATION_TIME 0.5 NONSENSE chunkend\nchunkend\n");
  EXPECT_NE(reports.find("does not have 'moves:' section first"), std::string::npos) << reports;
  EXPECT_NE(reports.find("does not have 'combos:' section first"), std::string::npos) << reports;
  EXPECT_NE(reports.find("error in 'combos:' section"), std::string::npos) << reports;
  EXPECT_NE(reports.find("MBO file error 'NONSENSE'"), std::string::npos) << reports;
  EXPECT_NE(reports.find("chaining (to) combo move 'kick'"), std::string::npos) << reports;
  EXPECT_TRUE(tables.get_move("PUNCH").has_anim());
  // at() throws when the key is absent, so this also proves that the entry exists. get_move would
  // insert one and hide the difference.
  EXPECT_FALSE(tables.moves.at("KICK").has_anim()) << "a default entry stands for the missing move";
  // operator[] makes an empty list for an unknown key, so the size is asserted before the first
  // element is read.
  ASSERT_EQ(tables.transitions[pstring("PUNCH")].size(), 1u);
  EXPECT_EQ(tables.transitions[pstring("PUNCH")][0].kind, COMBO_KICK);
  // The line with WRONG for COMBO and INTO for TO still gives its transition, and the time read
  // before NONSENSE is kept.
  ASSERT_EQ(tables.transitions[pstring("KICK")].size(), 1u);
  EXPECT_EQ(tables.transitions[pstring("KICK")][0].animation_time, 0.5f);
}

TEST_F(ai_combos, long_names_are_reported_and_cut_and_file_texts_never_format_a_report)
{
  // Ten characters past the limit of 40.
  const std::string long_name(50, 'L');
  // Passed on as a format string, the %s and %n in these words would read and write through
  // arguments that were never given.
  const std::string reports = read(write_combo_file("b", {{long_name, "%s%n%s", "UNKNOWN_%n%s"}}, {}), false,
                                   "percent.txt");
  EXPECT_NE(reports.find("longer than 40 characters and is cut"), std::string::npos) << reports;
  EXPECT_NE(reports.find("UNKNOWN_%n%s"), std::string::npos) << "the word itself, not formatted: " << reports;
  ASSERT_EQ(tables.moves.size(), 1u);
  EXPECT_TRUE(tables.moves.begin()->first == pstring(long_name.substr(0, 40).c_str()));
}

TEST_F(ai_combos, append_keeps_the_tables_and_a_missing_file_is_silent)
{
  read(write_combo_file("b", two_moves, {{"PUNCH", "PUNCH2"}}));
  // PUNCH now has one transition from each file, and the moves are the first two plus KICK.
  read(write_combo_file("b", {{"KICK", "kick"}}, {{"PUNCH", "KICK", "BUTTON KICK"}}), true, "more.txt");
  EXPECT_EQ(tables.moves.size(), 3u);
  EXPECT_EQ(tables.transitions[pstring("PUNCH")].size(), 2u);
  EXPECT_EQ(reports_of([&] { tables.read_data(stringx("dir\\absent.txt"), true); }), "");
  EXPECT_EQ(tables.moves.size(), 3u);
  EXPECT_EQ(reports_of([&] { tables.read_data(stringx("absent.txt"), false); }), "");
  EXPECT_TRUE(tables.moves.empty()) << "replacing empties the tables even when nothing is read";
  disc.write("found.txt", write_combo_file("b", two_moves, {}));
  // The folder is dropped and the case ignored: the disc holds only found.txt.
  tables.read_data(stringx("some\\dir\\FOUND.TXT"), false);
  EXPECT_EQ(tables.moves.size(), 2u) << "found by name and extension alone";
}

TEST_F(ai_combos, lookups_take_the_first_open_unlocked_transition)
{
  // The order of the transitions matters. The one to the locked PUNCH2 stands before the one to
  // PUNCH3 with the same button and time, so the answer tells whether the lock was open.
  read(write_combo_file("b", {{"PUNCH", "jab"}, {"PUNCH2", "hook", "LOCK_NAME LOCK_A"}, {"PUNCH3", "cross"},
                              {"FREE", "free", "LOCK_NAME NO_SUCH_SETTING"}},
                        {{"PUNCH", "PUNCH2", "ANIMATION_TIME 0.5"},
                         {"PUNCH", "PUNCH3", "ANIMATION_TIME 0.5"},
                         {"PUNCH", "PUNCH3", "BUTTON KICK"},
                         {"PUNCH", "FREE", "BUTTON JUMP ANIMATION_TIME 0.2"}}));
  const pstring punch("PUNCH");
  // A transition written without BUTTON answers to COMBO_PUNCH. 0.3 lies within its time of 0.5.
  const combo_transition* t = tables.get_combo_transition(punch, COMBO_PUNCH, 0.3f, true, false);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->to == pstring("PUNCH3")) << "the locked move is passed over";
  // Three things open the lock: the setting, the cheat and the developer option. Each is switched
  // off again before the next, so that it is tested alone.
  lock_value = 1.0f;
  EXPECT_TRUE(tables.get_combo_transition(punch, COMBO_PUNCH, 0.3f, true, false)->to == pstring("PUNCH2"));
  lock_value = 0.0f;
  combos_cheat = true;
  EXPECT_TRUE(tables.get_combo_transition(punch, COMBO_PUNCH, 0.3f, true, false)->to == pstring("PUNCH2"));
  combos_cheat = false;
  os_developer_options::instance->set_flag(os_developer_options::COMBOS_ENABLED, true);
  EXPECT_TRUE(tables.get_combo_transition(punch, COMBO_PUNCH, 0.3f, true, false)->to == pstring("PUNCH2"));
  os_developer_options::instance->set_flag(os_developer_options::COMBOS_ENABLED, false);
  EXPECT_EQ(tables.get_combo_transition(punch, COMBO_PUNCH, 0.6f, true, false), nullptr) << "past the time";
  EXPECT_NE(tables.get_combo_transition(punch, COMBO_PUNCH, 0.6f, false, false), nullptr) << "untimed";
  // The kick was written without ANIMATION_TIME, so even 5 seconds do not rule it out.
  EXPECT_NE(tables.get_combo_transition(punch, COMBO_KICK, 5.0f, true, false), nullptr) << "no time limit";
  EXPECT_NE(tables.get_combo_transition(punch, COMBO_JUMP, 0.1f, true, false), nullptr) << "an unknown lock";
  EXPECT_EQ(tables.get_combo_transition(punch, COMBO_SPECIAL, 0.1f, true, false), nullptr);
  EXPECT_EQ(tables.get_combo_transition(punch, COMBO_KICK, 0.1f, true, true), nullptr) << "window 0 to 0";
  // At 0.1 the open ones are PUNCH3 by punch (up to 0.5), PUNCH3 by kick (no limit) and FREE (up
  // to 0.2). At 0.3 FREE has run out and two are left.
  EXPECT_EQ(tables.available_transitions(punch, 0.1f, false), 3) << "all kinds, the locked one left out";
  EXPECT_EQ(tables.available_transitions(punch, 0.3f, false), 2);
  EXPECT_EQ(tables.get_move("ABSENT").has_anim(), false);
  EXPECT_EQ(tables.moves.count(pstring("ABSENT")), 1u) << "looking up inserts";
}

TEST_F(ai_combos, the_action_opens_with_a_fallback_and_keeps_its_queue_and_hits_past_the_tables_and_targets)
{
  entity* a = character("FIGHTER");
  entity* b = character("TARGET");
  b->create_damage_ifc()->set_max_hit_points(100);
  b->damage_ifc()->set_hit_points(100);
  // The team bit given to b lies inside this mask, which makes b an enemy of a.
  a->ai_ifc()->enemy_mask = 0xFF000000u;
  b->ai_ifc()->team = 0x01000000u;
  disc.write("moves.txt", write_combo_file("b", two_moves, {{"PUNCH", "PUNCH2", "BUTTON PUNCH"}}));
  a->ai_ifc()->create_combo_data()->read_data(stringx("moves.txt"), false);
  ai_goal* goal = add_goal(a, "FIGHT", 1.0f);
  auto* combo = combo_move_ai_action::acquire(goal);
  combo->setup(COMBO_PUNCH_L, nullptr, true, true);
  EXPECT_TRUE(combo->get_current_move().name == pstring("PUNCH")) << "no PUNCH_L: the plain punch";
  EXPECT_EQ(combo->get_move_type(), COMBO_PUNCH);
  a->ai_ifc()->set_attack_target(b);
  goal->add_action(combo);
  EXPECT_TRUE(a->ai_ifc()->get_flag(ai_interface::flag_combo_running));
  combo->add_move(COMBO_PUNCH, false);
  ASSERT_EQ(combo->get_queue().size(), 1u) << "a live target lets the move be asked for";

  // The tables read again mid-combo: the queued transition is the action's own copy.
  a->ai_ifc()->get_combo_data()->read_data(stringx("absent.txt"), false);
  // The absent file emptied the tables, so a pointer into them would have nothing left to point
  // at.
  EXPECT_TRUE(combo->get_queue().front().to == pstring("PUNCH2"));

  // The 10 is PUNCH's DAMAGE, still known to the action although the tables no longer hold the
  // move.
  EXPECT_EQ(combo->apply_hit_entity(b, {0, 0, 1}), 10);
  EXPECT_TRUE(combo->already_hit(b));
  // b was the second character made, so it stands at index 1. Its pointer must not be used after
  // this line.
  characters.erase(characters.begin() + 1);
  entity* c = character("NEWCOMER");
  EXPECT_FALSE(combo->already_hit(c)) << "the hit list holds handles, not addresses";
  goal->dump_actions();
  EXPECT_FALSE(a->ai_ifc()->get_flag(ai_interface::flag_combo_running));
  EXPECT_EQ(a->ai_ifc()->get_attack_target(), nullptr);
}
