/*
 * Checks the step that turns the big-endian bytes of an animation file, in place, into a tree that
 * can be walked. Images are written from text descriptions; the good ones are fixed up and read
 * back through their nodes, tracks and keys. The bad ones are made by patching single fields of a
 * good image, and must be refused with a report and without a changed byte. The patches rely on
 * the layout: a 32-byte header, then node records of 64 bytes each, then the tracks.
 */
#include "console/byte_order.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim_id_manager.h"
#include "support/anim_fixture.h"
#include "tools/anim_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

class anim_file : public anim_test
{
};

namespace
{
// Makes three nodes, numbered in the order written: Pelvis 0, Spine 1 and Head 2, with records at
// bytes 32, 96 and 160. Tests patch the image by these positions, so reordering the nodes or
// moving a track breaks them.
const char* const two_bones = R"(
duration 2
floor 0.75
node Pelvis root_motion
  position 0 0 0 0
  position 1 2 0 0
  rotation 0 1 0 0 0
  scale 0 1
  signal 0.5 5
  node Spine
    position 0 0 1 0
  end
  node Head
  end
end
)";

// Works in the buffer itself, which must outlive any use of the tree; `name` is what the reports
// quote.
bool fix(anim_image_buffer& image, const char* name = "test.anmb")
{
  return entity_track_tree_from_binary(reinterpret_cast<entity_track_tree*>(image.data()), image.size(), name);
}

// Meaningful only after fix returned true, as until then the numbers are in file byte order.
const entity_track_tree& tree_of(anim_image_buffer& image) { return *reinterpret_cast<entity_track_tree*>(image.data()); }
}  // namespace

TEST_F(anim_file, fix_up_swaps_links_tracks_and_keys)
{
  anim_image_buffer image(write_anim(*parse_anim_desc(two_bones)));
  ASSERT_TRUE(fix(image));
  const entity_track_tree& tree = tree_of(image);
  EXPECT_TRUE(tree.is_fixed_up());
  EXPECT_EQ(std::string(tree.tag, 4), "ZNMX");
  EXPECT_EQ(tree.get_num_nodes(), 3);
  EXPECT_EQ(tree.get_num_top_nodes(), 1);
  EXPECT_FLOAT_EQ(tree.get_duration(), 2.0f);
  EXPECT_FLOAT_EQ(tree.get_floor_offset(), 0.75f);

  const entity_track_node* pelvis = tree.get_node(0);
  // The file says Pelvis, so the id does not depend on letter case.
  EXPECT_EQ(pelvis->get_anim_id(), anim_id_manager::instance->anim_id("PELVIS"));
  EXPECT_EQ(pelvis->owns_tracks, 0u);
  EXPECT_EQ(pelvis->get_next_sibling(), nullptr);
  const entity_track_node* spine = pelvis->get_first_child();
  ASSERT_EQ(spine, tree.get_node(1));
  EXPECT_EQ(spine->get_anim_id(), anim_id_manager::instance->anim_id("SPINE"));
  // Children hang in a chain: the parent links to the first one, and each child to the next. Head
  // is therefore reached through Spine.
  const entity_track_node* head = spine->get_next_sibling();
  ASSERT_EQ(head, tree.get_node(2));
  EXPECT_EQ(head->get_first_child(), nullptr);
  EXPECT_EQ(head->get_prs_track(), nullptr);
  EXPECT_EQ(head->get_signal_track(), nullptr);

  const PRS_track* prs = pelvis->get_prs_track();
  ASSERT_NE(prs, nullptr);
  EXPECT_TRUE(prs->moves_root());
  const linear_track<vector3d>* positions = prs->get_position_track();
  ASSERT_NE(positions, nullptr);
  ASSERT_EQ(positions->get_num_keys(), 2);
  EXPECT_FLOAT_EQ(positions->get_keys()[1].time, 1.0f);
  EXPECT_FLOAT_EQ(positions->get_keys()[1].value.x, 2.0f);
  const linear_track<quatcomp>* rotations = prs->get_rotation_track();
  ASSERT_NE(rotations, nullptr);
  // Components are stored as 16-bit integers, with 1.0 as 32767.
  EXPECT_EQ(rotations->get_keys()[0].value.w, 32767);
  ASSERT_NE(prs->get_scale_track(), nullptr);
  EXPECT_FLOAT_EQ(prs->get_scale_track()->get_keys()[0].value, 1.0f);
  EXPECT_FALSE(spine->get_prs_track()->moves_root());

  const signal_track* signals = pelvis->get_signal_track();
  ASSERT_NE(signals, nullptr);
  ASSERT_EQ(signals->get_num_keys(), 1);
  EXPECT_FLOAT_EQ(signals->get_keys()[0].time, 0.5f);
  // The 5 in the description is a bit mask, here bits 0 and 2.
  EXPECT_EQ(signals->get_keys()[0].mask, 5u);
}

// Swapping the bytes a second time would undo the first: the node count 3 would read as
// 0x03000000. An image that is already fixed up must be recognised and accepted as it is.
TEST_F(anim_file, second_fix_up_changes_nothing)
{
  anim_image_buffer image(write_anim(*parse_anim_desc(two_bones)));
  ASSERT_TRUE(fix(image));
  const std::vector<unsigned char> once(image.data(), image.data() + image.size());
  EXPECT_TRUE(fix(image));
  EXPECT_EQ(std::vector<unsigned char>(image.data(), image.data() + image.size()), once);
}

// The word may stand anywhere in the name and in either case, as my_fakeroot_2 shows, and - stands
// for an empty name. All three get the id -1.
TEST_F(anim_file, fakeroot_and_empty_names_match_any_entity)
{
  anim_image_buffer image(write_anim(*parse_anim_desc(R"(
node FAKEROOT
  node my_fakeroot_2
  end
  node -
  end
end
)")));
  ASSERT_TRUE(fix(image));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(tree_of(image).get_node(i)->get_anim_id(), -1) << i;
}

// An unknown version only draws a warning; the fix-up still succeeds. The number found is printed
// in hex without a prefix, so 0x200 appears as 200.
TEST_F(anim_file, versions_other_than_the_two_known_are_reported_and_used)
{
  for (const char* version : {"0x100", "0x101", "0x200"})
  {
    anim_image_buffer image(write_anim(*parse_anim_desc(std::string("version ") + version + "\nnode A\nend\n")));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fix(image, "v.anmb"));
    const std::string out = testing::internal::GetCapturedStderr();
    if (std::string(version) == "0x200")
      EXPECT_EQ(out, "Incorrect version number.  Expected 0x0100 but got 200 in v.anmb\n");
    else
      EXPECT_EQ(out, "");
  }
}

// A track with no keys is present in the file, yet its getter gives null, so a caller that has a
// track can rely on at least one key. The transform track around the three empty ones is still
// returned.
TEST_F(anim_file, empty_tracks_count_as_absent)
{
  anim_image_buffer image(write_anim(*parse_anim_desc("node A\n  positions\n  rotations\n  scales\n  signals\nend\n")));
  ASSERT_TRUE(fix(image));
  const entity_track_node* node = tree_of(image).get_node(0);
  ASSERT_NE(node->get_prs_track(), nullptr);
  EXPECT_EQ(node->get_prs_track()->get_position_track(), nullptr);
  EXPECT_EQ(node->get_prs_track()->get_rotation_track(), nullptr);
  EXPECT_EQ(node->get_prs_track()->get_scale_track(), nullptr);
  EXPECT_EQ(node->get_signal_track(), nullptr);
}

TEST_F(anim_file, bad_images_are_reported_by_name_and_left_untouched)
{
  using bytes = std::vector<unsigned char>;
  const bytes good = write_anim(*parse_anim_desc(two_bones));
  // Record offsets: node i at 32 + 64 i; the pelvis transform track follows the records.
  const std::uint32_t prs = be_u32(good.data() + 32 + 40);
  // Before the fix-up, links are offsets from the start of the file, so this value can be added to
  // the start of the image directly.
  const std::uint32_t positions = be_u32(good.data() + prs + 8);
  // Fields the patches hit: in the header, the root count at 8 and the node count at 20; in a node
  // record, the first child at 32, the next sibling at 36, the transform track at 40 and the
  // signal track at 44.
  const struct
  {
    const char* what;
    // Gets a fresh copy of the good image, so the cases do not affect each other.
    std::function<void(bytes&)> spoil;
    const char* message;
  } cases[] = {
      {"wrong tag", [](bytes& b) { b[0] = 'B'; }, "Not an animation file."},
      {"short header", [](bytes& b) { b.resize(20); }, "shorter than its header"},
      {"too many nodes", [](bytes& b) { put_be_u32(b.data() + 20, 1000); }, "nodes do not fit"},
      {"negative count", [](bytes& b) { put_be_u32(b.data() + 20, 0xFFFFFFFF); }, "node counts"},
      {"more roots than nodes", [](bytes& b) { put_be_u32(b.data() + 8, 4); }, "node counts"},
      {"child out of range", [](bytes& b) { put_be_u32(b.data() + 32 + 32, 3); }, "links to node 3"},
      {"linked twice", [](bytes& b) { put_be_u32(b.data() + 96 + 32, 2); }, "linked more than once"},
      {"loop", [](bytes& b) {
         // Node 0 becomes its own child, and node 2 names node 1 as sibling while node 1 still
         // names node 2. Each node is then linked exactly once, so counting links cannot show the
         // loop.
         put_be_u32(b.data() + 32 + 32, 0);
         put_be_u32(b.data() + 160 + 36, 1);
       }, "loop"},
      {"track past the end", [](bytes& b) { put_be_u32(b.data() + 32 + 40, static_cast<std::uint32_t>(b.size()) - 8); },
       "outside the file"},
      {"misaligned track", [prs](bytes& b) { put_be_u32(b.data() + 32 + 40, prs + 2); }, "not aligned"},
      {"keys past the end", [positions](bytes& b) { put_be_u32(b.data() + positions, 0x10000000); }, "past the end"},
      {"track over the records", [](bytes& b) { put_be_u32(b.data() + 32 + 44, 72); }, "overlaps"},
      {"two kinds in one place", [positions](bytes& b) { put_be_u32(b.data() + 96 + 40, positions); }, "overlaps"},
      {"negative signal keys", [](bytes& b) {
         // The key count of a signal track lies 8 bytes in; with the top bit set it is negative as
         // a signed number.
         const std::uint32_t signals = be_u32(b.data() + 32 + 44);
         put_be_u32(b.data() + signals + 8, 0x80000000);
       }, "signal track"},
  };
  for (const auto& c : cases)
  {
    bytes spoilt = good;
    c.spoil(spoilt);
    anim_image_buffer image(spoilt);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(fix(image, "bad.anmb")) << c.what;
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[bad.anmb] - "), std::string::npos) << c.what << ": " << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    // A refusal part of the way through must not leave some fields swapped and others not.
    EXPECT_EQ(std::memcmp(image.data(), spoilt.data(), spoilt.size()), 0) << c.what;
  }
}

// Head is pointed at Spine's transform track. Sharing a whole track of the same kind is allowed,
// unlike the overlaps refused above, but its bytes must be swapped only once: a second swap would
// spoil the y of 1 read at the end.
TEST_F(anim_file, nodes_may_share_one_track)
{
  std::vector<unsigned char> bytes = write_anim(*parse_anim_desc(two_bones));
  const std::uint32_t spine_prs = be_u32(bytes.data() + 96 + 40);
  put_be_u32(bytes.data() + 160 + 40, spine_prs);
  anim_image_buffer image(bytes);
  ASSERT_TRUE(fix(image));
  const entity_track_tree& tree = tree_of(image);
  EXPECT_EQ(tree.get_node(1)->get_prs_track(), tree.get_node(2)->get_prs_track());
  EXPECT_FLOAT_EQ(tree.get_node(2)->get_prs_track()->get_position_track()->get_keys()[0].value.y, 1.0f);
}

TEST_F(anim_file, extension)
{
  EXPECT_STREQ(entity_track_tree::extension(), ".anmb");
}

// Parsing goes on after the unknown line, so one call reports both mistakes, and the result is
// still empty.
TEST_F(anim_file, a_bad_description_is_reported)
{
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_anim_desc("node A\n  wobble 1\n").has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "animation description: unknown line '  wobble 1'\nanimation description: node 'A' has no end\n");
}
