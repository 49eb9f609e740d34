#pragma once

#include "core/stringx.h"

#include <array>
#include <cstdint>
#include <memory>

// The developer's smoke test: the game plays the first level of a built-in list instead
// of the developer strings, and the crash report names the level it is on.
class smoke_test
{
public:
  static constexpr int max_entries = 96;

  // From (scene, archive) pairs ended by a pair with a null pointer, at most 96.
  smoke_test(const char* const* pairs, float seconds);
  smoke_test(const smoke_test&) = delete;
  smoke_test& operator=(const smoke_test&) = delete;

  int get_count() const { return count; }
  bool is_done() const { return done; }
  std::uint64_t get_start_stamp() const { return start_stamp; }
  // The scene of the entry being played; null when there is none.
  const char* current_scene() const;
  const char* current_archive() const;
  float get_seconds(int entry) const { return entries[entry].seconds; }

private:
  struct entry
  {
    std::unique_ptr<stringx> scene;
    std::unique_ptr<stringx> archive;
    float seconds = 0.0f;
  };

  bool done = false;
  std::uint64_t start_stamp = 0;
  int current = 0;
  int count = 0;
  // Destroyed last entry first.
  std::array<entry, max_entries> entries;
};

// The built-in levels of the smoke test, (scene, archive) pairs ended by a null.
extern const char* const smoke_test_levels[];
// The game's smoke test; null unless the developer flag SMOKE_TEST is set.
extern smoke_test* g_smoke_test;
// The scene the smoke test is on; null without one.
const char* smoke_test_level();
// Keeps the name of the level being unloaded for the crash report (a fixed buffer: the report
// reads it in a fault's context).
void remember_crash_level(const char* scene);
// The level the crash report names: the smoke test's scene, else the level last unloaded;
// null before either.
const char* crash_level_name();
