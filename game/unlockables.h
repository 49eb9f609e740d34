#pragma once

#include "core/stringx.h"

#include <cstdint>

// One row of the table of unlockable extras.
struct bc
{
  // Flag bits: the row has a cheat code that switches it; the row is bought with points.
  static constexpr std::int32_t has_code = 1;
  static constexpr std::int32_t bought_with_points = 2;

  std::int32_t flags = 0;
  stringx name;
  stringx code;
  std::int32_t points = 0;
  // 0 extras, 1 cheat modes, 2 costumes.
  std::int32_t group = 0;
  stringx description;
  // For a costume row, the hero costume it selects.
  stringx internal_name;
};

constexpr int g_max_bc = 26;
// The costume rows; at most one of them is on.
constexpr int first_costume_row = 3;
constexpr int last_costume_row = 15;
// Rows that the game's own queries read.
constexpr int brel_costume_row = 5;
constexpr int villain_costume_row = 6;
constexpr int webbing_cheat_row = 16;
constexpr int combos_cheat_row = 17;
constexpr int next_level_cheat_row = 18;
constexpr int levels_cheat_row = 19;
constexpr int matrix_mode_cheat_row = 20;

extern bc g_bc[g_max_bc];

// Fills the table with the names and descriptions in the current language; the game does
// it when it is made.
void fill_unlockables();
// Whether a row number names a row of the table.
inline bool is_unlockable_row(int row) { return row >= 0 && row < g_max_bc; }
// The master code: not a row, it opens several.
inline constexpr char master_cheat_code[] = "plovetum";
