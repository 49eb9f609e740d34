/*
 * Checks the aimers that turn a character's bones toward a target on top of its animated pose. The
 * tests write an entity file, read the character from it, switch an aimer on, give it a target and
 * advance it. Each frame moves the aimer's angles by no more than its speed times the time and
 * shares the turn among its nodes. Bones must be put back to the animated pose before each frame,
 * because the turn is laid over whatever pose is there. The last tests cover copying an aimer to
 * another character and the brain steering the head's aimer by its threat.
 */
#include "ai/ai_auto_aim.h"

#include "ai/ai_interface.h"
#include "ai_block_fixture.h"
#include "entity/conglomerate.h"
#include "entity/entity_placement.h"
#include "tools/conglomerate_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

// A thug whose NECK carries its HEAD, with an ARM beside; every member at the root's place
// facing +z, as an animation would pose them.
class auto_aim : public ai_block_fixture
{
protected:
  // A thug of its own entity file named after it.
  conglomerate* thug(const std::string& aimers, std::string* reports = nullptr, const std::string& name = "THUG")
  {
    std::string file = "lv\\" + name;
    // The cast to unsigned char is needed because tolower is undefined for the negative values a
    // plain char can hold.
    for (char& ch : file)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    node_source head{"Head"};
    node_source neck{"Neck"};
    neck.children.push_back(head);
    // The file holds the bare name, so the three characters of the directory prefix are dropped.
    disc.write(file + ".ent", write_conglomerate_file(file.substr(3), "conglom", "", {neck, node_source{"Arm"}}));
    // The ai and aimers blocks are opened and closed here, so callers pass only the aimers
    // themselves, each with its own chunkend.
    disc.write(file + ".enx", "ai:\naimers:\n" + aimers + "\nchunkend\nchunkend\n");
    entity* e = nullptr;
    const std::string out = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx(file.c_str()), entity_id(name.c_str()), po_identity_matrix, stringx(), 0,
                                          nullptr);
    });
    if (reports)
      *reports = out;
    // Null when nothing was made or the result is a plain entity; the cast is valid only after
    // that check.
    return e && e->is_a_conglomerate() ? static_cast<conglomerate*>(e) : nullptr;
  }

  static entity* member(const conglomerate* c, const char* name) { return c->get_member(stringx(name)); }

  // The animated pose: every member back at rest.
  static void pose(const conglomerate* c)
  {
    for (entity* m : c->get_members())
      m->set_rel_po(po_identity_matrix);
  }

  // The aimer's frames, each laid over a fresh pose.
  static void run(const conglomerate* c, ai_auto_aim* a, int frames, float dt = 0.1f)
  {
    for (int i = 0; i < frames; ++i)
    {
      pose(c);
      a->frame_advance(dt);
    }
  }

  // The bone's heading about the world's vertical, 0 along +z, positive toward +x.
  static float heading(const entity* e)
  {
    const vector3d z = e->get_abs_po().get_z_facing();
    return std::atan2(z.x, z.z);
  }
  // The facing has length 1, so its y is the sine of the angle above the level.
  static float elevation(const entity* e) { return std::asin(e->get_abs_po().get_z_facing().y); }
};

// A single node with the whole share of both turns, so the bone turns by exactly the aimer's own
// angle. No limits or speed are given, which leaves the defaults in force.
const char* const one_head = "lead HEAD aim_node head nodes: node: name head h_percent 1 v_percent 1 chunkend "
                             "chunkend chunkend";
} // namespace

TEST_F(auto_aim, the_reader_takes_every_keyword_its_degrees_and_relative_shares)
{
  std::string reports;
  conglomerate* c = thug("lead HEAD stay_on_max use_node_vectors use_abs_facing inverse_facing max_h_rot_deg 45 "
                         "min_h_rot -0.5 max_v_rot 0.25 min_v_rot_deg -30 rot_speed_deg 90 dual_aim_node neck head "
                         "nodes: node: name Head h_percent 1 chunkend node: name neck h_percent 3 v_percent 2 "
                         "chunkend chunkend chunkend "
                         "lead R_ARM return_on_max use_entity_vectors use_rel_facing non_inverse_facing "
                         "min_h_rot_deg -10 max_v_rot_deg 20 rot_speed 2 max_h_rot 1 aim_node self chunkend",
                         &reports);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reports, "");
  ai_interface* ai = c->ai_ifc();
  const ai_auto_aim* head = ai->get_aimer(pstring("HEAD"));
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(head->is_active());
  EXPECT_FALSE(head->return_on_max());
  EXPECT_TRUE(head->use_node_vectors());
  EXPECT_TRUE(head->use_abs_facing());
  EXPECT_TRUE(head->invert_facing());
  // Words ending in _deg are turned into radians, 45 degrees being 0.7854; the others are taken as
  // radians already, as -0.5 shows.
  EXPECT_FLOAT_EQ(head->get_max_h_rot(), 0.78539819f);
  EXPECT_FLOAT_EQ(head->get_min_h_rot(), -0.5f);
  EXPECT_FLOAT_EQ(head->get_rot_speed(), 1.5707964f);
  ASSERT_EQ(head->get_nodes().size(), 2u);
  // Shares are divided by their sum over the nodes. For h_percent 1 and 3 make 0.25 and 0.75; for
  // v_percent only the neck gave a value, so its 2 of 2 becomes 1.
  EXPECT_FLOAT_EQ(head->get_nodes()[0].h_percent, 0.25f);
  EXPECT_FLOAT_EQ(head->get_nodes()[1].h_percent, 0.75f);
  EXPECT_FLOAT_EQ(head->get_nodes()[1].v_percent, 1.0f);
  EXPECT_EQ(head->get_root_node(), member(c, "NECK")) << "the neck holds the head";

  // Its four settings are the opposites of the first aimer's, so each word of a pair is shown to
  // have its effect.
  const ai_auto_aim* arm = ai->get_aimer(pstring("R_ARM"));
  ASSERT_NE(arm, nullptr);
  EXPECT_TRUE(arm->return_on_max());
  EXPECT_FALSE(arm->use_node_vectors());
  EXPECT_FALSE(arm->use_abs_facing());
  EXPECT_FALSE(arm->invert_facing());
  EXPECT_FLOAT_EQ(arm->get_min_h_rot(), -10.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(arm->get_max_h_rot(), 1.0f);
  EXPECT_FLOAT_EQ(arm->get_rot_speed(), 2.0f);
}

TEST_F(auto_aim, bad_words_and_nodes_without_a_bone_are_reported_and_left_out)
{
  std::string reports;
  conglomerate* c = thug("lead HEAD wobble 3 nodes: knot node: name nose h_percent 1 chunkend node: colour red "
                         "name head h_percent 1 chunkend chunkend chunkend",
                         &reports);
  ASSERT_NE(c, nullptr);
  // An unknown word is reported and reading goes on with the next one, so 'wobble 3' and 'colour
  // red' give two reports each and 'knot' one. The node without a bone is reported when its block
  // ends, before the next node is read.
  EXPECT_EQ(reports, "lv\\thug.enx: Bad data in 'aimers:' chunk for entity 'THUG'\n"
                     "lv\\thug.enx: Bad data in 'aimers:' chunk for entity 'THUG'\n"
                     "lv\\thug.enx: Bad data in 'aimers::nodes:' chunk for entity 'THUG'\n"
                     "Aim node 'NOSE' of aimer 'HEAD' for entity 'THUG' names no bone; it is left out\n"
                     "lv\\thug.enx: Bad data in 'aimers::nodes::node:' chunk for entity 'THUG'\n"
                     "lv\\thug.enx: Bad data in 'aimers::nodes::node:' chunk for entity 'THUG'\n");
  ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
  ASSERT_EQ(head->get_nodes().size(), 1u) << "only the head";
  EXPECT_EQ(head->get_nodes()[0].node_bone, member(c, "HEAD"));
  EXPECT_FLOAT_EQ(head->get_nodes()[0].h_percent, 1.0f);

  // A plain character has no members: its default node falls back to itself.
  entity* plain = read_character("aimers: lead HEAD aim_node neck nodes: node: name neck chunkend chunkend chunkend "
                                 "chunkend",
                                 &reports);
  EXPECT_EQ(reports, "block.txt: Bad data in 'aimers:' chunk for entity 'A'\n"
                     "Aim node 'NECK' of aimer 'HEAD' for entity 'A' names no bone; it is left out\n");
  head = plain->ai_ifc()->get_aimer(pstring("HEAD"));
  EXPECT_TRUE(head->get_nodes().empty());
  head->set_active(true);
  head->set_target({5, 0, 0});
  head->frame_advance(0.1f);
  // The target lies along +x, at a right angle to the facing, so the dot product is 0.
  EXPECT_NEAR(head->get_aim_dot(), 0.0f, 1e-5f) << "the character faces +z; nothing was turned";
}

// An angle, speed or share beyond any level's reach is damage: reported with the file, and the
// value read before it kept.
TEST_F(auto_aim, numbers_beyond_any_levels_reach_are_reported_with_the_file_and_not_taken)
{
  std::string reports;
  // Each number is given twice, first a good value and then a bad one, so the checks can tell that
  // the first was kept. The report prints a short form: -99999999 appears as -1e+08.
  conglomerate* c = thug("lead HEAD max_h_rot_deg 45 max_h_rot_deg -99999999 rot_speed 2 rot_speed 9999999990.5 "
                         "nodes: node: name head h_percent 1 v_percent 1 v_percent -99999999 chunkend chunkend chunkend",
                         &reports);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(reports, "lv\\thug.enx: the aimer's max_h_rot_deg -1e+08 is beyond any level's reach; it is not taken\n"
                     "lv\\thug.enx: the aimer's rot_speed 1e+10 is beyond any level's reach; it is not taken\n"
                     "lv\\thug.enx: the aimer's v_percent -1e+08 is beyond any level's reach; it is not taken\n");
  const ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
  ASSERT_NE(head, nullptr);
  EXPECT_FLOAT_EQ(head->get_max_h_rot(), 0.78539819f);
  EXPECT_FLOAT_EQ(head->get_rot_speed(), 2.0f);
  ASSERT_EQ(head->get_nodes().size(), 1u);
  EXPECT_FLOAT_EQ(head->get_nodes()[0].v_percent, 1.0f);
}

TEST_F(auto_aim, entity_vectors_turn_toward_the_target_at_the_rate_and_back_beyond_the_limit)
{
  conglomerate* c = thug(one_head);
  ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
  entity* bone = member(c, "HEAD");
  head->set_active(true);
  head->set_rot_speed(1.0f);
  head->set_target({3, 0, 3});  // 45 degrees to the right
  // Three frames of 0.1 seconds at 1 radian a second give 0.3, still well short of the target's
  // 0.785.
  run(c, head, 3);
  EXPECT_NEAR(heading(bone), 0.3f, 1e-4f) << "a tenth of a radian a frame";
  // The target's distance along the ground is also 3 * sqrt(2), so this height puts it 45 degrees
  // up.
  head->set_target({3, 3 * std::sqrt(2.0f), 3});  // and 45 up
  run(c, head, 20);
  EXPECT_NEAR(heading(bone), pi / 4.0f, 1e-3f);
  EXPECT_NEAR(elevation(bone), pi / 4.0f, 1e-3f);
  EXPECT_NEAR(head->get_aim_dot(), 1.0f, 1e-4f);

  // At twice the rate four frames allow 0.8 radians, just enough to undo the turn of 0.785.
  head->set_rot_speed_mod(2.0f);
  head->set_target({0, 3, -3});  // straight behind: beyond the limit
  run(c, head, 4);
  EXPECT_NEAR(head->get_cur_h_angle(), 0.0f, 1e-5f) << "back to the animated pose at twice the rate";
  EXPECT_NEAR(head->get_cur_v_angle(), 0.0f, 1e-5f) << "and no look up or down either";
  EXPECT_NEAR(heading(bone), 0.0f, 1e-4f);

  // From the bone to itself there is no direction to aim in, so the aimer must fall back on the
  // facing, giving a dot of 1.
  head->set_target(bone->get_abs_position());
  run(c, head, 1);
  EXPECT_FLOAT_EQ(head->get_aim_dot(), 1.0f) << "a target at the bone is aimed along the facing";
}

TEST_F(auto_aim, node_vectors_stay_or_return_at_the_limit_and_take_the_short_way_round)
{
  const std::string nodes = " aim_node head nodes: node: name head h_percent 1 chunkend chunkend chunkend";
  for (const bool stay : {true, false})
  {
    // Only max_h_rot_deg is given, yet the target is to the left: the -pi / 6 expected below shows
    // that the turn stops at 30 degrees on that side too. At 10 radians a second one frame is
    // enough to get there.
    conglomerate* c = thug(std::string("lead HEAD use_node_vectors max_h_rot_deg 30 rot_speed 10 ") +
                               (stay ? "stay_on_max" : "return_on_max") + nodes,
                           nullptr, stay ? "STAYER" : "RETURNER");
    ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
    entity* bone = member(c, "HEAD");
    head->set_active(true);
    head->set_target({-1, 0, 1});  // 45 degrees to the left, beyond the limit of 30
    run(c, head, 5);
    EXPECT_NEAR(heading(bone), stay ? -pi / 6.0f : 0.0f, 1e-3f)
        << (stay ? "stays at the limit" : "turns back to none");
    // About 18 degrees to the left, so both kinds of aimer must follow it, including the one that
    // had turned back.
    head->set_target({-1, 0, 3});
    run(c, head, 5);
    EXPECT_NEAR(heading(bone), -std::atan2(1.0f, 3.0f), 1e-3f) << "within the limits: on the target";
  }

  conglomerate* c = thug("lead HEAD use_node_vectors max_h_rot_deg 180 min_h_rot_deg -180 rot_speed_deg 100" + nodes,
                         nullptr, "TURNER");
  ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
  entity* bone = member(c, "HEAD");
  // 170 degrees, which 17 frames of ten degrees reach exactly.
  const float far = pi * 170.0f / 180.0f;
  head->set_active(true);
  head->set_target({std::sin(far), 0, std::cos(far)});
  run(c, head, 17);
  const float start = heading(bone);
  ASSERT_NEAR(start, far, 1e-3f);
  // At -170 degrees: 20 degrees away through 180, but 340 back through 0. One frame must therefore
  // end at 180 and the second on the target.
  head->set_target({-std::sin(far), 0, std::cos(far)});
  run(c, head, 1);  // ten degrees a tenth of a second
  // The absolute value is taken because a heading of half a turn may come out as pi or as -pi.
  EXPECT_NEAR(std::fabs(heading(bone)), pi, 1e-3f) << "through 180, not back through 0";
  run(c, head, 1);
  EXPECT_NEAR(heading(bone), -far, 1e-3f);
}

TEST_F(auto_aim, switching_starts_again_from_no_offset_and_a_cosmetic_aimer_rests_outside_active_regions)
{
  conglomerate* c = thug(one_head);
  ai_auto_aim* head = c->ai_ifc()->get_aimer(pstring("HEAD"));
  entity* bone = member(c, "HEAD");
  head->set_active(true);
  head->set_target({3, 0, 3});
  run(c, head, 3);
  // Kept while it is not zero, so that a second switching on which wrongly started over would
  // show.
  const float turned = head->get_cur_h_angle();
  EXPECT_NE(turned, 0.0f);
  head->set_active(true);
  EXPECT_EQ(head->get_cur_h_angle(), turned) << "already on: nothing changes";
  head->set_cosmetic(true);
  // Switching off also drops the cosmetic mark, which is why it has to be set again further down.
  head->set_active(false);
  EXPECT_FALSE(head->is_cosmetic());
  head->set_active(true);
  EXPECT_EQ(head->get_cur_h_angle(), 0.0f);
  // The dot goes back to -1, the value for facing straight away, so an aimer that has not yet run
  // does not pass for one on its target.
  EXPECT_EQ(head->get_aim_dot(), -1.0f);
  pose(c);
  EXPECT_NEAR(heading(bone), 0.0f, 1e-5f) << "the animated pose at once";

  // The rest of the test depends on this: in an active region the cosmetic aimer would turn the
  // head.
  ASSERT_FALSE(c->is_in_active_region()) << "the test's thug stands in no region";
  head->set_cosmetic(true);
  run(c, head, 3);
  EXPECT_EQ(head->get_cur_h_angle(), 0.0f) << "cosmetic: nothing happens";
  EXPECT_EQ(head->get_aim_dot(), -1.0f);
}

TEST_F(auto_aim, a_templates_instances_get_copies_over_their_own_members)
{
  conglomerate* first = thug("lead HEAD use_node_vectors max_h_rot 1 aim_node neck nodes: node: name head "
                             "h_percent 2 chunkend node: name self v_percent 1 chunkend chunkend chunkend");
  // Has no aimers of its own; it supplies a brain and members for the copy.
  conglomerate* second = thug("", nullptr, "THUG2");
  ASSERT_TRUE(first && second);
  ai_auto_aim* source = first->ai_ifc()->get_aimer(pstring("HEAD"));
  // The cosmetic mark and the speed modifier belong to the running aimer, not to its settings.
  // They are changed here so that the copy can be seen to start without them.
  source->set_cosmetic(true);
  source->set_rot_speed_mod(3.0f);
  // The copy belongs to the caller, and here it is never added to the second brain.
  std::unique_ptr<ai_auto_aim> copy(source->make_copy(second->ai_ifc()));
  EXPECT_EQ(copy->get_owner(), second->ai_ifc());
  EXPECT_TRUE(copy->use_node_vectors());
  EXPECT_FLOAT_EQ(copy->get_max_h_rot(), 1.0f);
  EXPECT_FALSE(copy->is_cosmetic());
  EXPECT_FALSE(copy->is_active());
  EXPECT_EQ(copy->get_rot_speed_mod(), 1.0f);
  ASSERT_EQ(copy->get_nodes().size(), 2u);
  // The bones are looked up again among the new owner's members; pointers carried over would turn
  // the first thug's head.
  EXPECT_EQ(copy->get_nodes()[0].node_bone, member(second, "HEAD"));
  EXPECT_EQ(copy->get_nodes()[1].node_bone, second);
  // The share of 2 had already become 1 when the block was read, and the copy takes it over like
  // that.
  EXPECT_FLOAT_EQ(copy->get_nodes()[0].h_percent, 1.0f);
  EXPECT_EQ(copy->get_root_node(), second) << "the character holds its members";
}

TEST_F(auto_aim, the_brain_points_the_head_at_its_threat_unless_the_aimer_stop_flag_is_set)
{
  conglomerate* c = thug(one_head);
  entity* threat = character("HERO");
  entity_set_abs_position(threat, {4, 0, 4});
  ai_interface* ai = c->ai_ifc();
  ai_auto_aim* head = ai->get_aimer(pstring("HEAD"));
  // The threat is set again before each frame because the head follows the one held as the frame
  // starts, and the frame itself may leave the brain with another or none.
  ai->set_current_threat(threat);
  ai->set_flag(ai_interface::flag_head_forced_off, true);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(head->is_active()) << "the look-at lock holds it off";
  ai->set_flag(ai_interface::flag_head_forced_off, false);
  c->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, true);
  ai->set_current_threat(threat);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(head->is_active()) << "the aimers stop while a scene animation drives the character";
  c->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, false);
  ai->set_current_threat(threat);
  ai->frame_advance(0.1f);
  EXPECT_TRUE(head->is_active()) << "the threat of this frame's start";
  EXPECT_TRUE(head->is_cosmetic());
  // The head aims at the point calculate_chest_pos gives for the threat, so the expected value
  // comes from the same function.
  EXPECT_FLOAT_EQ(head->get_target().x, calculate_chest_pos(threat, true).x);
  ai->set_current_threat(nullptr);
  ai->frame_advance(0.1f);
  EXPECT_FALSE(head->is_active()) << "no threat, no look";
}
