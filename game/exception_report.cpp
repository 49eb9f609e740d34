/*
 * Holds the built-in level list of the smoke test and supplies the level name for a crash report.
 * The smoke_test constructor copies (scene, archive) pairs into its own entries, and the accessors
 * read the entry at the current index. The crash name comes from the running smoke test first, and
 * otherwise from a static buffer that remember_crash_level fills.
 */
#include "game/exception_report.h"

#include "platform/master_clock.h"

#include <cstddef>
#include <cstdio>

// Scene and archive alternate, so additions must come in twos and stay before the null. The arena
// pair is repeated at the end to fill the list.
const char* const smoke_test_levels[] = {
  "M1origin\\origin_a", "levels\\origin_a",
  "M1origin\\origin_b", "levels\\origin_b",
  "M1origin\\origin_c", "levels\\origin_c",
  "M9cityscapes\\cityscapes_a", "levels\\cityscapes_a",
  "M2subway\\subway_a", "levels\\subway_a",
  "M2subway\\subway_d", "levels\\subway_d",
  "M3cathedral\\cathedral_a", "levels\\cathedral_a",
  "M3cathedral\\cathedral_b", "levels\\cathedral_b",
  "M3cathedral\\cathedral_c", "levels\\cathedral_c",
  "M4quillane\\quillane_a", "levels\\quillane_a",
  "M4quillane\\quillane_b", "levels\\quillane_b",
  "M4quillane\\quillane_c", "levels\\quillane_c",
  "M5quest\\acme_a", "levels\\acme_a",
  "M5quest\\acme_c", "levels\\acme_c",
  "M5quest\\acme_e", "levels\\acme_e",
  "M9cityscapes\\cityscapes_B", "levels\\cityscapes_B",
  "M9cityscapes\\cityscapes_D", "levels\\cityscapes_D",
  "M7bronxzoo\\bronxzoo_b", "levels\\bronxzoo_b",
  "M7bronxzoo\\bronxzoo_c", "levels\\bronxzoo_c",
  "M6vantek\\vantek_b", "levels\\vantek_b",
  "M6vantek\\vantek_e", "levels\\vantek_e",
  "M8bridge\\bridge_a", "levels\\bridge_a",
  "M8bridge\\bridge_c", "levels\\bridge_c",
  "M1origin\\origin_z", "levels\\origin_z",
  "MXtraining\\targetting", "bonus\\targetting",
  "MXtraining\\basic_swing", "bonus\\basic_swing",
  "MXtraining\\intermediate_swing", "bonus\\intermediate_swing",
  "MXtraining\\advanced_swing", "bonus\\advanced_swing",
  "MXtraining\\basic_zip", "bonus\\basic_zip",
  "MXtraining\\intermediate_zip", "bonus\\intermediate_zip",
  "MXtraining\\advanced_zip", "bonus\\advanced_zip",
  "MXtraining\\mxserious_a", "bonus\\mxserious_a",
  "MXtraining\\bowling", "bonus\\bowling",
  "M9cityscapes\\cityscapes_t", "bonus\\cityscapes_t",
  "M9cityscapes\\cityscapes_u", "bonus\\cityscapes_u",
  "M2subway\\subway_ax", "bonus\\subway_ax",
  "M3cathedral\\cathedral_ax", "bonus\\cathedral_ax",
  "M6vantek\\vantek_bx", "bonus\\vantek_bx",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena", "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  "M0_Arena\\M0_Arena", "bonus\\M0_Arena",
  nullptr,
};
// 53 pairs and the closing null make 107 pointers; a string added without its partner breaks the
// build. The 53 pairs also fit within max_entries.
static_assert(std::size(smoke_test_levels) == 2 * 53 + 1);

smoke_test* g_smoke_test = nullptr;

smoke_test::smoke_test(const char* const* pairs, float seconds)
{
  // With the clock down the start stamp stays 0.
  if (g_master_clock_is_up && master_clock::instance) {
    master_clock::instance->stamp();
    start_stamp = master_clock::instance->get_time();
  }
  // A null first pointer ends the loop before the second is read, so a single null is enough to
  // close the list. A null list gives no entries.
  for (; pairs && count < max_entries && pairs[0] && pairs[1]; pairs += 2, ++count)
    entries[count] = {std::make_unique<stringx>(pairs[0]), std::make_unique<stringx>(pairs[1]), seconds};
  // A test without entries is finished from the start.
  done = count == 0;
}

const char* smoke_test::current_scene() const
{
  // The pointer belongs to the entry's string and lives as long as the smoke test.
  return current < count && entries[current].scene ? entries[current].scene->c_str() : nullptr;
}

const char* smoke_test::current_archive() const
{
  return current < count && entries[current].archive ? entries[current].archive->c_str() : nullptr;
}

const char* smoke_test_level() { return g_smoke_test ? g_smoke_test->current_scene() : nullptr; }

namespace {
char remembered_level[256] = {};
}

void remember_crash_level(const char* scene)
{
  // The name is copied because the caller's buffer is reused for the next level. It is cut at 255
  // characters, and null stores an empty name, which crash_level_name returns as null.
  std::snprintf(remembered_level, sizeof remembered_level, "%s", scene ? scene : "");
}

const char* crash_level_name()
{
  if (const char* scene = smoke_test_level())
    return scene;
  return remembered_level[0] ? remembered_level : nullptr;
}
