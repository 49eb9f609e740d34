/*
 * Feeds blocks of words to the AI reader and checks what they leave in the brain and what is
 * reported on the way. Most tests hand a text to read_block or read_character, which give back the
 * reports; AI files, goal packs and entity files that a text names are written to disc first.
 * Nested blocks close with a chunkend of their own, so the number of chunkends in a text decides
 * which block each word belongs to. Reports are mostly compared as whole strings, so a surplus
 * line fails a test as surely as a missing one.
 */
#include "ai/ai_auto_aim.h"
#include "ai/ai_combo_data.h"
#include "ai/ai_links.h"
#include "ai_block_fixture.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "support/fbin_writer.h"
#include "tools/conglomerate_writer.h"
#include "world/capsule_alter_sys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
class ai_file : public ai_block_fixture
{
};
} // namespace

TEST_F(ai_file, top_level_words_take_effect_in_any_case_and_later_entries_override_earlier_ones)
{
  struct row
  {
    const char* block;
    std::function<bool(const ai_interface&)> holds;
    // A row that gives no report demands silence: the reader's output must then be empty.
    const char* report = "";
  };
  // Words act in the order they stand, and some need what an earlier one built. A lone patrol_id 4
  // is accepted without a report but makes no locomotion, while after a locomotion block it lands
  // in that locomotion's patrol_id.
  const row rows[] = {
      {"Cosmetic DETECTOR", [](const ai_interface& ai) { return ai.is_cosmetic() && ai.get_flag(0x100000); }},
      {"MELEE_DISTANCE 1.5 melee_distance 2.5", [](const ai_interface& ai) { return ai.melee_distance == 2.5f; }},
      {"threat_freq 4", [](const ai_interface& ai) { return ai.threat_period == 4.0f && ai.threat_countdown <= 4.0f; }},
      {"disable_voice disable_radio",
       [](const ai_interface& ai) {
         // The cast is there for get_voice_box and get_radio; the predicate only reads through
         // them.
         auto& b = const_cast<ai_interface&>(ai);
         return !b.get_voice_box().enabled && !b.get_radio().on;
       }},
      {"disable_voice Enable_Voice disable_radio enable_radio",
       [](const ai_interface& ai) {
         auto& b = const_cast<ai_interface&>(ai);
         return b.get_voice_box().enabled && b.get_radio().on;
       }},
      {"super_col_checks", [](const ai_interface& ai) { return (ai.flags2 & 0x8000u) != 0; }},
      {"super_col_checks normal_col_checks", [](const ai_interface& ai) { return (ai.flags2 & 0x8000u) == 0; }},
      {"force_simple_shadow adv_dropshadow", [](const ai_interface& ai) { return ai.flags2 == 0x2000u; }},
      {"combo_file thug.cbo", [](const ai_interface& ai) { return ai.get_combo_data() != nullptr; }},
      {"patrol_id 4", [](const ai_interface& ai) { return ai.get_locomotion() == nullptr; }},
      {"locomotion: type walk chunkend patrol_id 4",
       [](const ai_interface& ai) { return ai.get_locomotion()->patrol_id == 4; }},
      {"eyes: min_dist 2 MAX_DIST 30 xz_arc 1.5 y_arc 0.5 chunkend ears: max_dist 12 y_arc 9 chunkend",
       [](const ai_interface& ai) {
         // The ears block gives y_arc 9 after the eyes took 0.5, so the eyes still holding 0.5
         // shows that the two senses are filled separately.
         auto& b = const_cast<ai_interface&>(ai);
         return b.get_eyes().min_dist == 2.0f && b.get_eyes().max_dist == 30.0f && b.get_eyes().xz_arc == 1.5f &&
                b.get_eyes().y_arc == 0.5f && b.get_ears().max_dist == 12.0f;
       }},
      // A sense's number below 0 is refused, naming the file, and the one read before kept.
      {"eyes: xz_arc 1.5 xz_arc -99999999 max_dist 30 max_dist -1 chunkend",
       [](const ai_interface& ai) {
         // Each valid number comes before the refused one, so a reader that stored first and
         // checked afterwards would fail here. The report's short number format rounds -99999999
         // to -1e+08.
         auto& b = const_cast<ai_interface&>(ai);
         return b.get_eyes().xz_arc == 1.5f && b.get_eyes().max_dist == 30.0f;
       },
       "block.txt: the sense's xz_arc -1e+08 is out of range (from 0); it is not taken\n"
       "block.txt: the sense's max_dist -1 is out of range (from 0); it is not taken\n"},
      {"voice: volume 0.25 silence_chance 0.5 Volume 3 chunkend",
       [](const ai_interface& ai) {
         // The capitalised Volume 3 changes nothing and draws no report: 0.25 stays although the
         // other entry comes later.
         auto& b = const_cast<ai_interface&>(ai);
         return b.get_voice_box().volume == 0.25f && b.get_voice_box().silence_chance == 0.5f;
       }},
      // An unknown word is reported and skipped alone: its value is read as the next keyword.
      {"shout 2.5 melee_distance 3", [](const ai_interface& ai) { return ai.melee_distance == 3.0f; },
       "block.txt: Unknown keyword 'shout' in the AI block of entity 'A'\n"
       "block.txt: Unknown keyword '2.5' in the AI block of entity 'A'\n"},
  };
  for (const row& r : rows)
  {
    // Receives the word that follows the block. A block that ran past its chunkend, or stopped
    // short of it, would leave something else here.
    std::string after;
    // Each row starts from a new character, so no flag or number of an earlier row can satisfy a
    // later one.
    characters.clear();
    entity* e = character("A");
    const std::string out = read_block(e, std::string(r.block) + " chunkend after", &after);
    EXPECT_TRUE(r.holds(*e->ai_ifc())) << r.block;
    EXPECT_EQ(out, r.report) << r.block;
    EXPECT_EQ(after, "after") << "the block ends at its chunkend: " << r.block;
  }
}

TEST_F(ai_file, every_block_at_every_depth_ends_at_the_end_of_its_file)
{
  // None of these texts holds a chunkend. They stop after a word that still wants a value, after a
  // finished entry or just inside a nested block, so the loop of each block has to notice the end
  // of the file by itself or it would never return.
  for (const char* cut : {"goals: idle: fidget_time 2", "goals: packages: pack", "goals: force_goal",
                          "teams: enemy: GOOD", "teams: team_id", "weapons: weapon:", "locomotion: type walk walk_speed",
                          "locomotion: type", "vehicle: offset: SEAT pos 1", "grapple: offset: X slave_carry_anim",
                          "aimers: lead HEAD nodes: A", "aimers: lead", "eyes: min_dist", "voice: volume",
                          "ai_file", "dropshadow SELF", "capsule_alter: static_radius 0.3"})
  {
    characters.clear();
    entity* e = character("A");
    const std::string said = read_block(e, cut);
    EXPECT_TRUE(e->ai_ifc()) << cut;
    // The report goes on with the name of the block, which differs from text to text, so only the
    // common part is looked for.
    EXPECT_TRUE(contains(said, "block.txt: the file ends inside its ")) << cut << ": " << said;
  }
}

TEST_F(ai_file, ai_files_read_as_further_blocks_and_refuse_a_missing_circular_or_too_deep_include)
{
  disc.write("inner.ai", "cosmetic melee_distance 2 chunkend");
  // inner.ai is included ahead of guard.ai's own entry, so melee_distance becomes 2 and then 5.
  // The order of reading decides, not the depth of the file.
  disc.write("guard.ai", "ai_file inner\nmelee_distance 5\nchunkend\n");
  entity* e = character("A");
  EXPECT_EQ(read_block(e, "ai_file guard detector ai_file missing chunkend"), "File 'missing.ai' not found!\n");
  EXPECT_TRUE(e->ai_ifc()->is_cosmetic());
  EXPECT_TRUE(e->ai_ifc()->get_flag(0x100000)) << "reading goes on after the file";
  EXPECT_EQ(e->ai_ifc()->melee_distance, 5.0f) << "the including file's later entry wins";

  disc.write("ping.ai", "melee_distance 1 ai_file pong chunkend");
  // The two files name each other. The second request for ping.ai is refused while pong.ai is
  // still being read, and pong.ai then goes on to its detector word, which sets the flag tested
  // below.
  disc.write("pong.ai", "ai_file ping detector chunkend");
  entity* loop = character("LOOP");
  EXPECT_EQ(read_block(loop, "ai_file ping chunkend"), "AI file 'ping.ai' includes itself; it is not read again\n");
  EXPECT_TRUE(loop->ai_ifc()->get_flag(0x100000));

  // Each file includes the next. deep0 to deep7 make up the eight levels allowed, so deep8 is
  // refused, deep9 and deep10 are not reached, and the cosmetic word in deep10 must leave no
  // trace.
  for (int i = 0; i < 10; ++i)
    disc.write("deep" + std::to_string(i) + ".ai", "ai_file deep" + std::to_string(i + 1) + " chunkend");
  disc.write("deep10.ai", "cosmetic chunkend");
  entity* deep = character("DEEP");
  EXPECT_EQ(read_block(deep, "ai_file deep0 chunkend"), "AI file 'deep8.ai' is nested more than 8 AI files deep; it is not read\n");
  EXPECT_FALSE(deep->ai_ifc()->is_cosmetic());
}

TEST_F(ai_file, words_after_an_ai_files_closing_chunkend_are_reported_with_the_file_and_not_read)
{
  // Three words stand after the closing chunkend. They give one report that quotes the first of
  // them, not a report for each word.
  disc.write("bat_guard.ai", "melee_distance 2 chunkend\ncosmetic weapons: chunkend\n");
  disc.write("clean.ai", "melee_distance 3 chunkend\n\n");
  entity* e = character("A");
  EXPECT_EQ(read_block(e, "ai_file bat_guard chunkend"),
            "AI file 'bat_guard.ai' goes on after its closing chunkend, from 'cosmetic': the rest is not read\n");
  EXPECT_EQ(e->ai_ifc()->melee_distance, 2.0f);
  EXPECT_FALSE(e->ai_ifc()->is_cosmetic());
  EXPECT_EQ(read_block(e, "ai_file clean chunkend"), "") << "blank lines after the chunkend are no words";
  EXPECT_EQ(e->ai_ifc()->melee_distance, 3.0f);
}

// An AI file may end with its last block, without a closing chunkend of its own. One that ends
// inside a block, or holds a word too long for a string, was damaged: it is reported with the
// file, once, and what was read before the fault is kept.
TEST_F(ai_file, an_ai_file_cut_inside_a_block_or_with_an_over_long_word_is_reported_with_the_file)
{
  // The first three rows must stay silent: one file closes itself, one ends after a closed inner
  // block and one after a plain entry. The eyes block left open and the word of 1300 characters,
  // against a limit of 1022, are the two faults.
  const struct
  {
    std::string text;
    const char* report;
  } cases[] = {
      {"melee_distance 2 eyes: max_dist 30 chunkend chunkend", ""},
      {"melee_distance 2 eyes: max_dist 30 chunkend", ""},
      {"melee_distance 2", ""},
      {"melee_distance 2 eyes: max_dist 30", "cut.ai: the file ends inside its eyes: block (no chunkend)\n"},
      {"melee_distance 2 " + std::string(1300, '\xff'), "cut.ai: a word longer than 1022 characters is read as none\n"},
  };
  for (const auto& c : cases)
  {
    disc.write("cut.ai", c.text);
    characters.clear();
    entity* e = character("A");
    // Rows are told apart by their length in a failure message, since the last text is 1300 bytes
    // that would not print legibly.
    EXPECT_EQ(read_block(e, "ai_file cut chunkend"), c.report) << c.text.size();
    EXPECT_EQ(e->ai_ifc()->melee_distance, 2.0f) << c.text.size();
  }
}

TEST_F(ai_file, an_ai_file_written_in_upper_case_or_with_a_directory_is_found)
{
  // Keywords such as COSMETIC match in any case, but the closing word must be in lower case. The
  // second chunkend is therefore the one that closes the file.
  disc.write("chars\\thug.ai", "COSMETIC CHUNKEND chunkend");
  entity* e = character("A");
  EXPECT_EQ(read_block(e, "AI_FILE chars\\thug chunkend"),
            "chars\\thug.ai: Unknown keyword 'CHUNKEND' in the AI block of entity 'A'\n");
  EXPECT_TRUE(e->ai_ifc()->is_cosmetic()) << "an upper-case CHUNKEND is only an unknown word";
}

TEST_F(ai_file, goal_packs_and_the_forced_goal)
{
  // Both packs open an idle block, each with a different field, so the two values can only meet in
  // one goal if the second pack finds the goal the first one made.
  disc.write("lazy.gpk", "idle: fidget_time 3 chunkend\nguard: priority_mod 2 chunkend\nchunkend\n");
  disc.write("lazier.gpk", "idle: fidget_vo_time 4 chunkend chunkend");
  std::string out;
  // force_goal looks its goal up at the moment it is read, so it has to stand after the packs that
  // build the goals. The pack that is not found costs only a report, and the words after it are
  // still read.
  entity* e = read_character("goals: packages: lazy lazier nopack chunkend force_goal guard force_goal Idle "
                             "chunkend chunkend",
                             &out);
  EXPECT_EQ(out, "File 'nopack.gpk' not found!\n");
  ai_interface* ai = e->ai_ifc();
  // A brain holds one goal before any is named, as the next test's count of 1 shows. IDLE and
  // GUARD bring it to three; a second IDLE from lazier.gpk would make four.
  ASSERT_EQ(ai->get_goals().size(), 3u);
  const auto* idle = static_cast<const idle_ai_goal*>(ai->get_goal(pstring("IDLE")));
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->fidget_time, 3.0f);
  EXPECT_EQ(idle->fidget_vo_time, 4.0f) << "a second pack retunes the goal the first built";
  EXPECT_EQ(ai->get_goal(pstring("GUARD"))->priority_mod, 2.0f);
  EXPECT_EQ(ai->get_forced_goal(), idle) << "the later force_goal wins; its name is upper-cased";

  // Read into the same brain, whose forced goal was IDLE until now, so the null checked next is a
  // change and not the starting state.
  read_block(e, "goals: force_goal none chunkend chunkend");
  EXPECT_EQ(ai->get_forced_goal(), nullptr);

  entity* early = read_character("goals: force_goal idle idle: chunkend chunkend chunkend");
  EXPECT_EQ(early->ai_ifc()->get_forced_goal(), nullptr) << "the goal did not exist yet";
  EXPECT_NE(early->ai_ifc()->get_goal(pstring("IDLE")), nullptr);
}

TEST_F(ai_file, a_capitalised_packages_word_is_a_goal_keyword_and_its_names_follow_as_keywords)
{
  // The pack exists and would add an IDLE goal, so the count of 1 below shows that it was not
  // read.
  disc.write("lazy.gpk", "idle: chunkend");
  std::string out;
  entity* e = read_character("goals: Packages: lazy chunkend melee_distance 3 chunkend", &out);
  EXPECT_EQ(out, "block.txt: Unknown goal type 'Packages:' for entity 'A'\n"
                 "block.txt: Unknown goal type 'lazy' for entity 'A'\n");
  EXPECT_EQ(e->ai_ifc()->get_goals().size(), 1u);
  EXPECT_EQ(e->ai_ifc()->melee_distance, 3.0f) << "the pack list's chunkend ended the goals block";
}

TEST_F(ai_file, a_rejected_block_reports_and_leaves_its_words_to_the_enclosing_one)
{
  struct row
  {
    const char* block;
    const char* report;
    std::function<bool(const ai_interface&)> holds;
  };
  // A refused block loses only its opening words, and the rest is read by the block around it. In
  // the first row cosmetic thereby becomes a top-level word, and the chunkend after it ends the
  // whole AI block, so detector is not read and its flag stays clear.
  const row rows[] = {
      {"locomotion: cosmetic chunkend detector chunkend", "block.txt: Need to specify a type of locomotion for entity 'A'\n",
       [](const ai_interface& ai) { return !ai.get_locomotion() && ai.is_cosmetic() && !ai.get_flag(0x100000); }},
      {"locomotion: type hover cosmetic chunkend", "block.txt: Unknown locomotion type 'hover' for entity 'A'\n",
       [](const ai_interface& ai) { return !ai.get_locomotion() && ai.is_cosmetic(); }},
      {"locomotion: type walk chunkend locomotion: type Hover walk_speed 7 chunkend cosmetic",
       "block.txt: Unknown locomotion type 'hover' for entity 'A'\n",
       [](const ai_interface& ai) {
         // A locomotion that is already there changes the outcome. The unknown type is still
         // reported, but the block goes on with the existing walk: walk_speed 7 reaches it, and
         // cosmetic is read after the block's own chunkend.
         return ai.get_locomotion()->get_type() == ai_locomotion::WALK && ai.get_locomotion()->walk_speed == 7.0f &&
                ai.is_cosmetic();
       }},
      {"teams: team GOOD_1 team_id 2 team good_2 chunkend", "block.txt: Unknown team 'good_2' for entity 'A'\n",
       [](const ai_interface& ai) { return ai.team == 2u; }},
      {"teams: team GOOD chunkend", "block.txt: Unknown team 'GOOD' for entity 'A'\n",
       [](const ai_interface& ai) { return ai.team == 0u; }},
      {"teams: enemy: EVIL BAD chunkend chunkend", "block.txt: Unknown team 'BAD' for entity 'A'\n",
       [](const ai_interface& ai) { return ai.enemy_mask == 0xFF000000u; }},
      {"vehicle: mount NOBODY chunkend", "No vehicle found! 'NOBODY'\n",
       [](const ai_interface& ai) { return ai.get_vehicle_ifc() != nullptr; }},
      {"vehicle: mount crate chunkend", "Vehicle 'CRATE' has no AI\n", [](const ai_interface&) { return true; }},
      {"vehicle: mount horse chunkend", "Vehicle 'HORSE' can not be mounted\n",
       [](const ai_interface&) { return true; }},
      {"grapple: carry nobody chunkend", "No Slave found! 'NOBODY'\n",
       [](const ai_interface& ai) { return ai.get_grapple_ifc() != nullptr; }},
      {"grapple: carry crate chunkend", "Slave 'CRATE' has no AI\n", [](const ai_interface&) { return true; }},
      {"grapple: carry horse chunkend", "Slave 'HORSE' can not be carried\n", [](const ai_interface&) { return true; }},
  };
  // The targets have to be in the world before the rows run, because mount and carry look them up
  // during the reading. CRATE has no brain. HORSE gets one below, with goals named VEHICLE and
  // GRAPPLE that are plain scored_goal objects, and is refused all the same, so a goal of the
  // right name is not enough.
  auto* crate = new entity(entity_id("CRATE"), EFLAG_VISIBLE);
  world->add_to_entities(crate);
  auto* horse = new entity(entity_id("HORSE"), EFLAG_VISIBLE);
  world->add_to_entities(horse);
  horse->create_ai_ifc()->add_goal(std::make_unique<scored_goal>(horse->ai_ifc(), "VEHICLE", 1.0f));
  horse->ai_ifc()->add_goal(std::make_unique<scored_goal>(horse->ai_ifc(), "GRAPPLE", 1.0f));
  for (const row& r : rows)
  {
    std::string out;
    entity* e = read_character(std::string(r.block) + " chunkend", &out);
    EXPECT_EQ(out, r.report) << r.block;
    EXPECT_TRUE(r.holds(*e->ai_ifc())) << r.block;
  }
}

TEST_F(ai_file, link_blocks_keep_their_names_and_offsets_shared_by_copies)
{
  // bogus is no entry of an offset block and stands after the real ones. The grapple block behind
  // it must still be read, so the stray word may not upset the count of chunkends.
  entity* e = read_character("vehicle: NAME bike offset: seat POS 1 2 3 node saddle bogus chunkend chunkend "
                             "grapple: name thug hack_rotate_deg 90 0 0 offset: hero pos 0 1.5 0.5 parent_node "
                             "r_hand slave_carry_anim HELD chunkend chunkend chunkend");
  ai_interface* ai = e->ai_ifc();
  EXPECT_EQ(ai->get_vehicle_name(), "BIKE");
  const vehicle_offset_info seat = ai->get_vehicle_ifc()->get_vehicle_offset(stringx("SEAT"));
  EXPECT_TRUE(seat.defined);
  EXPECT_EQ(seat.offset.z, 3.0f);
  // A node name keeps the case it was written in, unlike the link name, where bike comes back as
  // BIKE.
  EXPECT_EQ(seat.node, "saddle");
  EXPECT_EQ(ai->get_grapple_name(), "THUG");
  const grapple_offset_info hold = ai->get_grapple_ifc()->get_grapple_offset(stringx("HERO"));
  EXPECT_EQ(hold.offset.y, 1.5f);
  EXPECT_EQ(hold.node, "r_hand");
  EXPECT_EQ(hold.slave_carry_anim, "HELD");
  // The block gives no animation for the owner, so this is the value the offset starts with.
  EXPECT_EQ(hold.owner_carry_anim, "GRAPPLE_LOOP");

  ai_interface* copy = character("COPY")->ai_ifc();
  copy->copy(ai);
  EXPECT_EQ(copy->get_vehicle_name(), "BIKE");
  // Inserting through the copy would split the table if a change made it private. The count has to
  // stay at 2, one holder for each brain.
  copy->get_grapple_ifc()->insert_grapple_offset(stringx("NEW"), grapple_offset_info{});
  EXPECT_EQ(ai->get_grapple_ifc()->get_offsets().holders(), 2) << "one table for both";
  EXPECT_EQ(character("BARE")->ai_ifc()->get_grapple_name(), "");
}

TEST_F(ai_file, aimers_are_made_once_by_id_inactive_and_read_to_their_end)
{
  std::string reports;
  // An entry starts with a word that is not checked, followed by the aimer's id, so x makes CHEST
  // just as lead makes HEAD, and again HEAD names an aimer already held. Of the three chunkends
  // after self, the first closes the node, the second the nodes block and the third the aimer.
  entity* e = read_character("aimers: lead HEAD rot_speed 2 nodes: node: name self chunkend chunkend chunkend "
                             "x CHEST chunkend again HEAD chunkend chunkend melee_distance 4 chunkend",
                             &reports);
  EXPECT_EQ(reports, "");
  ai_interface* ai = e->ai_ifc();
  ASSERT_NE(ai->get_aimer(pstring("HEAD")), nullptr);
  EXPECT_FALSE(ai->get_aimer(pstring("HEAD"))->is_active());
  EXPECT_NE(ai->get_aimer(pstring("CHEST")), nullptr);
  EXPECT_EQ(ai->melee_distance, 4.0f) << "the nodes block's chunkend did not end the aimer";
  // A new aimer starts inactive, so switching this one on marks it. If reading the lower-case head
  // below made another aimer in its place, that one would be found inactive.
  ai->get_aimer(pstring("HEAD"))->set_active(true);
  read_block(e, "aimers: lead head chunkend chunkend chunkend");
  EXPECT_TRUE(ai->get_aimer(pstring("HEAD"))->is_active()) << "the aimer held reads its data again";
}

TEST_F(ai_file, drop_shadows_go_under_a_conglomerate_or_its_named_members_only)
{
  entity* plain = read_character("dropshadow SELF 1.5 chunkend");
  EXPECT_TRUE(plain->ai_ifc()->get_drop_shadows().empty()) << "not a conglomerate: the values are only read";
  EXPECT_EQ(plain->ai_ifc()->melee_distance, 0.0f);

  // Two files share one name: the .ent gives the conglomerate and its single member Hat, the .enx
  // its ai section. The maker is given the name without an extension and reads both.
  disc.write("lv\\thug.ent", write_conglomerate_file("thug", "conglom", "", {node_source{"Hat"}}));
  disc.write("lv\\thug.enx", "ai:\ndropshadow self 1.5\ndropshadow hat 0.5\ndropshadow nose 1\nchunkend\n");
  entity* thug = maker.create_entity_or_subclass(stringx("lv\\thug"), entity_id("THUG"), po_identity_matrix,
                                                 stringx(), 0, nullptr);
  ASSERT_TRUE(thug && thug->is_a_conglomerate() && thug->ai_ifc());
  const auto& shadows = thug->ai_ifc()->get_drop_shadows();
  ASSERT_EQ(shadows.size(), 2u) << "no member is named NOSE";
  EXPECT_EQ(shadows[0].size, 1.5f);
  EXPECT_EQ(shadows[1].size, 0.5f);
  // Shadows stand in the order of their entries and hold their nodes as script handles, so a node
  // has to be resolved before it can be compared. The word self means the conglomerate as a whole.
  EXPECT_EQ(script_handles::find_as<entity>(shadows[0].node), thug);
  EXPECT_EQ(script_handles::find_as<entity>(shadows[1].node),
            static_cast<conglomerate*>(thug)->get_member(stringx("HAT")));
}

TEST_F(ai_file, ai_sections_of_binary_entity_files_and_of_scene_instances_reach_the_brain)
{
  fbin_writer bin;
  // Numbers enter a binary file as typed values and not as digits: real for the distances and
  // speeds, whole for the team id. Keywords and names remain text.
  bin.text("ai:").text("melee_distance").real(2.5f).text("teams:").text("team_id").whole(3).text("team")
      .text("EVIL_2").text("chunkend").text("locomotion:").text("type").text("walk").text("walk_speed").real(4.0f)
      .text("chunkend").text("chunkend");
  disc.write("guard.enx", bin.bytes());
  entity guard(entity_id("GUARD"), EFLAG_VISIBLE);
  chunk_file f;
  f.open(stringx("guard.enx"), 1);
  ASSERT_EQ(f.get_mode(), 2);
  // guard is built like the brainless CRATE of the earlier test, so the brain found after this
  // call was made by reading the ai section.
  EXPECT_EQ(reports_of([&] { guard.read_enx(f); }), "");
  ai_interface* ai = guard.ai_ifc();
  ASSERT_TRUE(ai);
  EXPECT_TRUE(ai->get_flag(ai_interface::flag_active));
  EXPECT_EQ(ai->melee_distance, 2.5f);
  // The two entries fill different parts of one value: team_id 3 gives the low end, and EVIL_2
  // puts 2 into the top byte, the one the enemy mask 0xFF000000 for EVIL covers. Neither erases
  // the other.
  EXPECT_EQ(ai->team, 0x02000003u);
  EXPECT_EQ(ai->get_locomotion()->walk_speed, 4.0f);

  // An instance's block after the entity file's retunes the same brain.
  disc.write("instance.txt", "locomotion: run_speed 9 chunkend melee_distance 1 chunkend");
  chunk_file instance;
  instance.open(stringx("instance.txt"), chunk_file::text_only | 1);
  EXPECT_TRUE(guard.parse_instance("ai:", instance));
  EXPECT_EQ(guard.ai_ifc(), ai);
  EXPECT_EQ(ai->melee_distance, 1.0f);
  EXPECT_EQ(ai->get_locomotion()->walk_speed, 4.0f);
  EXPECT_EQ(ai->get_locomotion()->run_speed, 9.0f);
}

namespace
{
// What the top-level words of a block leave in a brain.
std::tuple<uint32_t, uint32_t, float, float, uint32_t, uint32_t, bool, bool, int, bool> brain_state(ai_interface& ai)
{
  // Tuples compare field by field with ==, so whole brains can be checked in one step. A brain
  // without a locomotion gives -1 as its patrol_id, which lets the blocks that make none be
  // compared as well.
  return {ai.flags,
          ai.flags2,
          ai.melee_distance,
          ai.threat_period,
          ai.team,
          ai.enemy_mask,
          ai.get_voice_box().enabled,
          ai.get_radio().on,
          ai.get_locomotion() ? ai.get_locomotion()->patrol_id : -1,
          ai.get_combo_data() != nullptr};
}

// The block with each word that starts with a letter quoted, so that none is read in place.
std::string quoted_words(const std::string& block)
{
  std::string out, word;
  std::istringstream words(block);
  // Splitting at white space leaves numbers bare, as only a leading letter brings quotes: in
  // melee_distance 2.5 the first word is quoted and the second is not. The cast is needed because
  // isalpha is undefined for a negative char.
  while (words >> word)
    out += (std::isalpha(static_cast<unsigned char>(word[0])) ? "\"" + word + "\"" : word) + " ";
  return out;
}
} // namespace

// Keywords seen where they lie in the reader's buffer act as the same words made into strings
// do: quoted, or lying across the end of the buffer, they are read the general way.
TEST_F(ai_file, keywords_read_in_place_act_as_quoted_and_split_words_do)
{
  // Some of these blocks draw reports: shout is an unknown word, and the Locomotion: block without
  // a type is refused. The comparison thus covers what is said as well as what is stored.
  const char* const blocks[] = {
      "Cosmetic DETECTOR melee_distance 2.5 threat_freq 4",
      "disable_voice Enable_Voice Disable_Radio super_col_checks force_simple_shadow",
      "shout 2.5 melee_distance 3 combo_file thug.cbo",
      "locomotion: type walk chunkend patrol_id 4 LOCOMOTION: patrol_id 6 chunkend",
      "Locomotion: melee_distance 7 cosmetic",
      "teams: team GOOD_1 team_id 3 enemy: EVIL NEUT_2 chunkend Team BOSS chunkend",
      "weapons: nothing chunkend normal_col_checks",
  };
  for (const char* block : blocks)
  {
    std::string reports[3], after[3];
    // The element type is taken from brain_state itself, so a field added to that tuple needs no
    // change here.
    std::vector<decltype(brain_state(std::declval<ai_interface&>()))> states;
    // Blanks fill the buffer up to its last four characters, so the first keyword lies across its
    // end: Cosm is in one filling and etic in the next. The first word of each block is longer
    // than four characters, so each one is split.
    const std::string split_at_the_end(static_cast<std::size_t>(text_file::buffer_size) - 4, ' ');
    // Form 0 is the plain block and serves as the reference for the other two.
    const std::string forms[3] = {block, quoted_words(block), split_at_the_end + block};
    for (int i = 0; i < 3; ++i)
    {
      characters.clear();
      entity* e = character("A");
      reports[i] = read_block(e, forms[i] + " chunkend after", &after[i]);
      // The state is kept as values, because the next round clears the characters and the brain
      // with them.
      states.push_back(brain_state(*e->ai_ifc()));
      EXPECT_EQ(after[i], "after") << i << ": " << block;
    }
    EXPECT_EQ(states[1], states[0]) << block;
    EXPECT_EQ(states[2], states[0]) << block;
    EXPECT_EQ(reports[1], reports[0]) << block;
    EXPECT_EQ(reports[2], reports[0]) << block;
  }
}
