/*
 * Puts the cache of animation trees through its whole cycle on a test disc: an animation is
 * described as text, turned into file bytes, written out, then loaded, acquired and released by
 * name. A load makes an entry, an acquire adds a use to it and release_tree takes one off. Trees
 * from loose files stay resident at a count of zero, while trees from a level archive are copied
 * in on the first acquire and freed on the last release. Further cases cover refused files,
 * folders and long names in paths, and the pool that hands out tree memory.
 */
#include "console/host.h"
#include "core/aram_mgr.h"
#include "core/stash.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/stringx.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "support/anim_fixture.h"
#include "tools/anim_writer.h"
#include "support/disc_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace
{
// Runs `f` and returns what it wrote to stderr. GoogleTest allows one stderr capture at a time, so
// `f` must not start one of its own.
template <class F>
std::string reports_of(F&& f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// `bytes` with its first `from` made `to`, both four bytes.
std::string replaced(std::string bytes, const char* from, const char* to)
{
  // The explicit length of 4 keeps zero bytes, at which a plain C string would stop. If the
  // pattern is not in `bytes`, find gives npos and replace throws std::out_of_range.
  return bytes.replace(bytes.find(std::string(from, 4)), 4, std::string(to, 4));
}

std::string bytes_of(const std::string& text)
{
  // The parse result is dereferenced unchecked, so `text` has to be a valid description.
  const std::vector<unsigned char> image = write_anim(*parse_anim_desc(text));
  return std::string(image.begin(), image.end());
}

class anim_cache : public anim_test
{
protected:
  // Declared before the cache, so the disc is there when the cache is built and still there when
  // it is destroyed.
  disc_fixture disc{false, "[.ANMB]\n\\\n"};
  ett_manager cache;
};
}  // namespace

TEST_F(anim_cache, one_entry_per_bare_upper_case_name_shared_by_every_user)
{
  disc.write("WALK.anmb", bytes_of("duration 2\nnode A\n  position 0 1 2 3\nend\n"));
  EXPECT_EQ(ett_manager::instance, &cache);
  // The extension given is not the one opened: walk.anm finds WALK.anmb.
  ASSERT_TRUE(cache.load("walk.anm"));
  // Loaded again under other spellings: the same entry, the file not asked for again.
  disc.write("WALK.anmb", "changed on the disc");
  EXPECT_TRUE(cache.load("Walk"));
  EXPECT_TRUE(cache.load("WALK.anmb"));

  entity_track_tree* first = cache.acquire("walk");
  entity_track_tree* second = cache.acquire("somewhere\\Walk.xyz");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(first->is_fixed_up());
  EXPECT_FLOAT_EQ(first->get_duration(), 2.0f);
  // A look-up adds no use: the count of 2 below comes from the two acquires alone.
  const ett_node* node = cache.find("WALK");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->from_file, 1);
  EXPECT_EQ(node->ref_count, 2);

  // A file image stays resident whatever the count says.
  cache.release_tree(first);
  cache.release_tree(second);
  EXPECT_EQ(node->ref_count, 0);
  EXPECT_EQ(cache.acquire("walk"), first);
}

// A failed load leaves no entry behind, and acquire gives null for a name without an entry,
// whether its load failed or was never tried.
TEST_F(anim_cache, missing_and_never_loaded_animations)
{
  EXPECT_FALSE(cache.load("nothere"));
  EXPECT_EQ(cache.find("nothere"), nullptr);
  EXPECT_EQ(cache.acquire("nothere"), nullptr);
  EXPECT_EQ(cache.acquire("never"), nullptr);
}

TEST_F(anim_cache, bad_files_are_reported_and_not_kept)
{
  std::string truncated = bytes_of("node A\n  position 0 1 2 3\nend\n");
  // 100 bytes keep the 32-byte header, the single 64-byte node record and 4 bytes more, so the cut
  // falls in the transform track.
  truncated.resize(100);
  std::string marked = bytes_of("node A\nend\n");
  // Z is the first letter of ZNMX, the tag of a tree already fixed up; a file that arrives with it
  // must still be refused.
  marked[0] = 'Z';
  // The last two files are spoilt after writing, as big-endian floats. The scale 7 is stored as 40
  // E0 00 00 and becomes 7F C0 00 00, a NaN; the signal time 9 is stored as 41 10 00 00 and
  // becomes 7F 80 00 00, infinity.
  const struct
  {
    const char* file;
    std::string bytes;
    // Searched for anywhere in the report, so a fragment is enough.
    const char* message;
  } cases[] = {
      {"TEXT.anmb", "hello there, not an animation", "[TEXT.anmb] - Not an animation file."},
      {"SHORT.anmb", truncated, "[SHORT.anmb] - bad animation file: transform track"},
      {"MARKED.anmb", marked, "[MARKED.anmb] - Not an animation file."},
      {"BACKWARDS.anmb", bytes_of("node A\n  position 1 0 0 0\n  position 0.5 0 1 0\nend\n"),
       "[BACKWARDS.anmb] - bad animation file: key 1 of the track at"},
      {"FAR.anmb", bytes_of("node A\n  position 0 0 2e7 0\nend\n"), "holds a number beyond any level's reach"},
      {"NAN.anmb", replaced(bytes_of("node A\n  scale 0 7\nend\n"), "\x40\xe0\0\0", "\x7f\xc0\0\0"),
       "holds a number beyond any level's reach"},
      {"LATE.anmb", replaced(bytes_of("node A\n  signal 9 1\nend\n"), "\x41\x10\0\0", "\x7f\x80\0\0"),
       "[LATE.anmb] - bad animation file: key 0"},
  };
  for (const auto& c : cases)
  {
    disc.write(c.file, c.bytes);
    // The bare name makes the cache supply the extension: TEXT reaches TEXT.anmb, which the report
    // then quotes.
    const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.load(name.c_str())) << c.file;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos) << c.file;
    EXPECT_EQ(cache.find(name.c_str()), nullptr) << c.file;
    EXPECT_EQ(cache.acquire(name.c_str()), nullptr) << c.file;
  }
}

TEST_F(anim_cache, a_file_opens_and_reports_as_the_filespec_of_its_folder_and_key_opens_it)
{
  // Names that pack plainly and fit are asked for by name and folder; the rest, the boundary
  // around a packed name's 40 characters among them, through the filespec.
  const struct
  {
    // Empty or ending in a backslash, as it is joined to the name as it stands.
    std::string dir;
    // With the five characters of .anmb, 35 letters make a name of exactly 40 and 36 letters one
    // of 41.
    std::string name;
  } cases[] = {
      {"", "plain"},
      {"anims\\", "Walk"},
      {"deep\\anims\\", "run.x"},
      {"anims\\", "a.b"},
      {"anims\\", std::string(35, 'k')},
      {"anims\\", std::string(36, 'l')},
      {"", std::string(41, 'm')},
      {"anims\\", "odd*name"},
      {"anims\\", "caf\xe9"},
      {"anims\\", "absent"},
      {std::string(70, 'd') + "\\", "far"},
      {"old.anims\\", "Walk"},
      {"old.anims\\", "run.x"},
      {".\\", "dotted"},
  };
  for (const auto& c : cases)
  {
    std::string key = c.name.substr(0, c.name.rfind('.') == std::string::npos ? c.name.size() : c.name.rfind('.'));
    // toupper is undefined for most negative values, and \xe9 is negative where char is signed,
    // hence the cast.
    for (char& ch : key)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Left off the disc, so this case compares two failures and their reports.
    if (c.name != "absent")
      disc.write(c.dir + key + ".anmb", bytes_of("node A\nend\n"));
    bool loaded = false;
    const std::string reports = reports_of([&] { loaded = cache.load((c.dir + c.name).c_str()); });
    // The file manager keeps one image of a file, which the load fixed up: ask the disc afresh.
    disc.manager().release_all_memory_images();
    int size = 0;
    unsigned char* image = nullptr;
    const std::string expected = reports_of([&] {
      image = file_manager::instance->acquire_memory_image(filespec((c.dir + key + ".anmb").c_str()), &size);
    });
    EXPECT_EQ(reports, expected) << c.dir << c.name;
    EXPECT_EQ(loaded, image != nullptr) << c.dir << c.name;
    // The load keys the file as a look-up by the same path does.
    EXPECT_EQ(cache.find((c.dir + c.name).c_str()) != nullptr, loaded) << c.dir << c.name;
    disc.manager().release_all_memory_images();
  }
}

// Neither pointer came from acquire, so there is no entry whose count could drop. The test asks
// only that both calls return.
TEST_F(anim_cache, unknown_trees_and_null_are_left_alone)
{
  entity_track_tree stray{};
  cache.release_tree(&stray);
  cache.release_tree(nullptr);
}

// A small slot takes up to 8192 bytes, a large one up to 16384, and a request of 16385 goes to the
// heap. The address checks depend on slots being handed out from the lowest up.
TEST_F(anim_cache, pool_slots_by_size_then_the_heap)
{
  void* small = cache.ett_malloc(8192);
  void* large = cache.ett_malloc(8193);
  void* heap = cache.ett_malloc(16385);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(heap, nullptr);
  // The first request gets slot 0 of the small region, so its address stands for the start of the
  // pool.
  const auto* base = static_cast<unsigned char*>(small);
  EXPECT_EQ(static_cast<unsigned char*>(large) - base, ett_manager::large_region_at);
  const auto heap_at = static_cast<unsigned char*>(heap) - base;
  EXPECT_TRUE(heap_at < 0 || heap_at >= ett_manager::pool_size);
  cache.ett_free(heap);

  // Filled in slot order, so taken[i] is small slot i for the small region; slot 0 is already
  // held.
  std::vector<void*> taken{small};
  for (int i = 1; i < ett_manager::small_slot_count; ++i)
    taken.push_back(cache.ett_malloc(100));
  EXPECT_EQ(static_cast<unsigned char*>(taken.back()) - base, 11 * ett_manager::small_slot_size);
  // The small region is full: a small tree takes the next large slot.
  void* spill = cache.ett_malloc(100);
  // Large slot 0 is still held by the 8193-byte request, so the spill lands in slot 1.
  EXPECT_EQ(static_cast<unsigned char*>(spill) - base, ett_manager::large_region_at + ett_manager::large_slot_size);
  taken.push_back(spill);
  taken.push_back(large);
  // Starts at 2 because slots 0 and 1 are in use. Afterwards both regions are full, and even 100
  // bytes come from the heap.
  for (int i = 2; i < ett_manager::large_slot_count; ++i)
    taken.push_back(cache.ett_malloc(16384));
  void* overflow = cache.ett_malloc(100);
  const auto overflow_at = static_cast<unsigned char*>(overflow) - base;
  EXPECT_TRUE(overflow_at < 0 || overflow_at >= ett_manager::pool_size);
  cache.ett_free(overflow);

  // A freed slot is the first found again, by an address inside it as well.
  cache.ett_free(static_cast<unsigned char*>(taken[3]) + 40);
  // taken[3] is the pool's one free slot, and its start comes back, not the address 40 bytes in.
  EXPECT_EQ(cache.ett_malloc(10), taken[3]);
}

// The acquire in the argument adds the use, not construct. The playing tree then has to give it
// back, in deconstruct or in its destructor.
TEST_F(anim_cache, a_playing_tree_gives_its_use_back_when_taken_apart)
{
  disc.write("IDLE.anmb", bytes_of("node FAKEROOT\n  position 0 1 2 3\nend\n"));
  ASSERT_TRUE(cache.load("idle"));
  {
    entity root(ANONYMOUS, 0);
    entity_anim_tree tree(&root);
    tree.construct("idle", *cache.acquire("idle"), 0, 0, 0, -1);
    EXPECT_EQ(cache.find("idle")->ref_count, 1);
    tree.deconstruct();
    EXPECT_EQ(cache.find("idle")->ref_count, 0);
    // Still constructed when the scope closes, so the zero expected after it is the destructor's
    // work.
    tree.construct("idle", *cache.acquire("idle"), 0, 0, 0, -1);
  }
  EXPECT_EQ(cache.find("idle")->ref_count, 0);
}

namespace
{
// A level archive whose animations stay in auxiliary RAM until played.
class anim_archive_cache : public anim_test
{
protected:
  anim_archive_cache()
  {
    console::host::set_root(disc.disc.path());
    aram_mgr::init();
    stash::acquire_stash_bufferspace(stash::BIG_ASS_BUFFER_SIZE);
    stash::free_stored();
  }
  // The members are destroyed after this body, so the disc and the cache still exist while the
  // stash is emptied.
  ~anim_archive_cache() override
  {
    stash::free_stored();
    stash::release_stash_bufferspace();
    console::host::set_root({});
  }

  // Lists each file on a line such as 0,n/a,RUN.anmb, makes the archive from that list and opens
  // it. A failed creation skips the opening, so true means the archive is open.
  bool build(const std::vector<std::string>& files)
  {
    std::string list = "$ auxtype 0 needs 0\r\n$ auxtype 1 needs 0\r\n$ auxtype 2 needs 0\r\n";
    for (const std::string& file : files)
      list += "0,n/a," + file + "\r\n";
    disc.write("level.gcfmc", list);
    return stash::create_stash(stash::target_this_console, "level.gcfmc", "level.gcs", stash::none_assigned_index) &&
           stash::open_stash("level.gcs", "heroes\\aux_gc.txt");
  }

  disc_fixture disc{true, "[.ANMB]\n\\\n"};
  ett_manager cache;
};
}  // namespace

TEST_F(anim_archive_cache, archive_trees_are_copied_in_while_used_and_freed_after)
{
  disc.write("RUN.anmb", bytes_of("duration 3\nnode A\n  position 0 1 2 3\nend\n"));
  disc.write("BAD.anmb", "not an animation at all");
  ASSERT_TRUE(build({"RUN.anmb", "BAD.anmb"}));
  // Written after the archive was built: had the load gone to the disc, this text would have been
  // refused.
  disc.write("RUN.anmb", "the disc copy is never read");
  ASSERT_TRUE(cache.load("run"));
  const ett_node* node = cache.find("run");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->from_file, 0);
  // The entry has a size but no tree until the first acquire.
  EXPECT_EQ(node->tree, nullptr);
  EXPECT_GT(node->size, 0u);

  entity_track_tree* first = cache.acquire("run");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->is_fixed_up());
  EXPECT_FLOAT_EQ(first->get_duration(), 3.0f);
  EXPECT_EQ(cache.acquire("RUN"), first);
  EXPECT_EQ(node->ref_count, 2);
  cache.release_tree(first);
  EXPECT_EQ(node->tree, first);
  cache.release_tree(first);
  // The second release took the last use and the copy with it, so `first` must not be read from
  // here on.
  EXPECT_EQ(node->tree, nullptr);

  // Played again: a fresh copy, fixed up afresh.
  entity_track_tree* again = cache.acquire("run");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->is_fixed_up());
  EXPECT_FLOAT_EQ(again->get_duration(), 3.0f);

  // A bad member is refused each time it is asked for, and nothing is kept.
  ASSERT_TRUE(cache.load("bad"));
  // The load above succeeds although the bytes are no animation, as an archive member is checked
  // when acquired. The report names the bare key, without an extension.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cache.acquire("bad"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[BAD] - Not an animation file."), std::string::npos);
  EXPECT_EQ(cache.find("bad")->tree, nullptr);
  // A refused acquire adds no use, so no release is owed.
  EXPECT_EQ(cache.find("bad")->ref_count, 0);
}

// A binding that the tree it now plays gives no transform track keeps its players, whose tracks
// lay in the tree it played before, which may be freed and its memory taken since (here: its
// track zeroed, as a later copy in the same slot left it): setting the time must leave them alone.
TEST(anim_binding, an_inactive_transform_player_is_not_moved_over_its_old_track)
{
  // The parts sit in one object because the links between them are offsets, not pointers.
  struct image
  {
    PRS_track prs;
    linear_track<vector3d> position;
    linear_key<vector3d> key;
  } img{};
  // An offset counts from the start of the structure that holds it: position_at from the transform
  // track, keys_at from the position track.
  img.prs.position_at = static_cast<std::int32_t>(offsetof(image, position) - offsetof(image, prs));
  img.position.num_keys = 1;
  img.position.keys_at = static_cast<std::int32_t>(offsetof(image, key) - offsetof(image, position));
  img.key = {0.0f, {1, 2, 3}};
  entity_anim binding;
  binding.prs = std::make_unique<po_anim>();
  binding.prs->construct(po_identity_matrix, img.prs, 0);
  ASSERT_TRUE(binding.has_active_prs());
  binding.prs->clear_flag(ANIM_ACTIVE);
  img.position = {};
  binding.set_time(0.5f);
  EXPECT_FALSE(binding.has_active_prs());
}
