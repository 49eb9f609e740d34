/*
 * Checks how a scene animation file is turned into one track tree per entity, first straight from
 * memory and then through a level archive. The reader tests write an image from a text
 * description, damage it where needed and hand it to binary_fixup, which either accepts the whole
 * scene or leaves no trees. The archive tests go through load and play, where each play copies the
 * scene into one shared resident buffer and fixes it up there.
 */
#include "core/aram_mgr.h"
#include "core/stash.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/scene_anim.h"
#include "support/anim_fixture.h"
#include "support/disc_fixture.h"
#include "tools/scene_anim_writer.h"

#include "console/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The padding after the first entry puts the second at an unaligned offset. The names are in
// capitals here but are looked up in lower case once read.
const char two_entities[] = "entity CRATE\npad 3\nduration 1\nnode -\n  position 0 0 0 0\nend\nendentity\n"
                            "entity CAMERA\nduration 2\nnode -\n  position 0 0 1 0\nend\nendentity\n";

std::vector<unsigned char> scene_bytes(const scene_anim_desc& desc) { return write_scene_anim(desc); }

// Copies the bytes into 32-bit words so that the image starts aligned. The count is rounded up and
// one zero word is added: 2 bytes take 2 words. Callers still pass the true byte size.
std::vector<std::uint32_t> words_of(const std::vector<unsigned char>& bytes)
{
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4 + 1, 0u);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

using scene_reader = anim_test;
} // namespace

TEST_F(scene_reader, entries_at_any_offset_are_fixed_up_by_unpacked_name)
{
  const std::vector<unsigned char> bytes = scene_bytes(*parse_scene_anim_desc(two_entities));
  std::vector<std::uint32_t> words = words_of(bytes);
  scene_anim s;
  ASSERT_TRUE(s.binary_fixup(reinterpret_cast<unsigned char*>(words.data()), static_cast<std::uint32_t>(bytes.size()),
                             "two.snmb"));
  ASSERT_EQ(s.get_trees().size(), 2u);
  EXPECT_FLOAT_EQ(s.get_trees().at("crate")->get_duration(), 1.0f);
  EXPECT_FLOAT_EQ(s.get_trees().at("camera")->get_duration(), 2.0f) << "read after an unaligned first entry";
  // The count goes up once per scene, not once per entity.
  EXPECT_EQ(s.get_fixup_count(), 1);
}

TEST_F(scene_reader, a_bad_file_is_refused_whole_with_its_name)
{
  const scene_anim_desc good = *parse_scene_anim_desc(two_entities);
  struct bad_case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* report;
  };
  std::vector<unsigned char> long_count = scene_bytes(good);
  // The last byte of the big-endian entry count. The file now claims 3 entries but holds 2, and
  // entries are numbered from 0, so the report names entry 2.
  long_count[11] = 3;
  std::vector<unsigned char> long_entry = scene_bytes(good);
  // Makes the animation size stated by entry 0 far larger than the file.
  long_entry[48] = 0x7f;
  std::vector<unsigned char> bad_image = scene_bytes(good);
  // The first entry's image begins at byte 56, so this breaks its leading tag.
  bad_image[56] = 'X';
  // An image that says it is fixed up already would skip every check of its offsets.
  std::vector<unsigned char> marked = scene_bytes(good);
  std::memcpy(&marked[56], "ZNMX", 4);
  scene_anim_desc tagged = good;
  tagged.tag = 0x12345678;
  scene_anim_desc versioned = good;
  versioned.version = 0x10000;
  const bad_case cases[] = {
    {"header", {0x58, 0x4D}, "supposed SNMX file bad.snmb is 2 bytes, shorter than its header"},
    {"tag", scene_bytes(tagged), "supposed SNMX file bad.snmb has invalid header tag"},
    {"version", scene_bytes(versioned), "unsupported SNMX version in bad.snmb (65536)"},
    {"count", long_count, "SNMX file bad.snmb: entry 2 of 3 lies outside the file"},
    {"entry size", long_entry, "SNMX file bad.snmb: entry 0's animation of"},
    {"image", bad_image, "SNMX file bad.snmb: the animation of 'crate' is bad; the scene is refused"},
    {"fixed-up mark", marked, "SNMX file bad.snmb: the animation of 'crate' is bad; the scene is refused"},
  };
  for (const bad_case& c : cases)
  {
    // Each case gets its own copy, since the fixup works in place on the buffer it is given.
    std::vector<std::uint32_t> words = words_of(c.bytes);
    scene_anim s;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.binary_fixup(reinterpret_cast<unsigned char*>(words.data()),
                                static_cast<std::uint32_t>(c.bytes.size()), "bad.snmb"))
      << c.what;
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(c.report), std::string::npos) << c.what << ": " << out;
    // In the count case the first two entries are good and only the third fails, yet their trees
    // must not remain either.
    EXPECT_TRUE(s.get_trees().empty()) << c.what;
  }
}

namespace
{
// A level archive holding the scene; each play copies it into the resident buffer.
class scene_archive : public anim_test
{
protected:
  // The host root has to point at the test disc before the archive is created and opened by name.
  // The outcome is kept in built because a fatal assertion cannot be used in a constructor; the
  // test asserts it first.
  scene_archive()
  {
    console::host::set_root(disc.disc.path());
    aram_mgr::init();
    stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
    stash::free_stored();
    const std::vector<unsigned char> bytes = scene_bytes(*parse_scene_anim_desc(two_entities));
    disc.write("SCENE.snmb", std::string(bytes.begin(), bytes.end()));
    disc.write("level.gcfmc", "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 0\r\n$ auxtype 2 needs 0\r\n"
                              "0,n/a,SCENE.snmb\r\n");
    built = stash::create_stash(stash::target_this_console, "level.gcfmc", "level.gcs", stash::none_assigned_index) &&
            stash::open_stash("level.gcs", "heroes\\aux_gc.txt");
    scene_size = bytes.size();
  }
  ~scene_archive() override
  {
    // The resident buffer's pointer and size are static and outlive the scene, so they are cleared
    // before the memory is released. The disc member still exists while this body runs.
    scene_anim::snmb_resident = nullptr;
    scene_anim::snmb_resident_size = 0;
    stash::free_stored();
    stash::release_stash_bufferspace();
    console::host::set_root({});
  }

  disc_fixture disc{true, "[.SNMB]\n\\\n"};
  bool built = false;
  std::size_t scene_size = 0;
};
} // namespace

TEST_F(scene_archive, every_play_copies_and_fixes_up_again_and_missing_parts_start_nothing)
{
  ASSERT_TRUE(built);
  // Sizes the resident buffer to hold the scene with 64 bytes to spare.
  disc.write("SNMBRESIDENT", std::string(scene_size + 64, '\0'));
  std::vector<scene_anims_info> records;
  scene_anim s;
  s.load(stringx("scene"));
  ASSERT_TRUE(s.is_archived());
  EXPECT_EQ(s.get_fixup_count(), 0) << "nothing is fixed up at load";
  s.play(records, 1, 0x2208);
  EXPECT_EQ(s.get_trees().size(), 2u);
  s.play(records, 2, 0x2208);
  EXPECT_EQ(s.get_fixup_count(), 2);
  // The trees are built even so; only the step that would start them on entities finds nothing.
  EXPECT_TRUE(records.empty()) << "no entity of those names";

  testing::internal::CaptureStderr();
  scene_anim missing;
  missing.load(stringx("nothing"));
  missing.play(records, 3, 0x2208);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("scene animation nothing.snmb is not in the level archive"), std::string::npos) << out;
  EXPECT_EQ(missing.get_fixup_count(), 0);

  // One byte less than the scene needs, the smallest shortfall that must be refused. The trees of
  // the earlier plays have to go as well.
  scene_anim::snmb_resident_size = static_cast<int>(scene_size) - 1;
  testing::internal::CaptureStderr();
  s.play(records, 4, 0x2208);
  out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("scene animation scene.snmb of"), std::string::npos) << out;
  EXPECT_NE(out.find("is larger than the SNMBRESIDENT buffer"), std::string::npos) << out;
  EXPECT_TRUE(s.get_trees().empty());
}
