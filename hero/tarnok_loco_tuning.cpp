// The hero locomotion's tuning values: the "locomotion:" keywords of the hero's AI file and
// the names scripts reach them by.

#include "core/chunk_file.h"
#include "core/error.h"
#include "hero/ai_locomotion_tarnok.h"

#include <array>
#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;

// How a script's number becomes the member's value.
enum class tuning_kind
{
  // The number is stored as it stands, with no range test in set_num.
  real,
  // Any number but zero sets the flag, so 0.5 sets it here although it clears a truncated_flag.
  flag,
  // A flag set by the number truncated toward zero, so that 0.5 clears it.
  truncated_flag,
  integer,
};

// One tunable value and the words that reach it. Exactly one of the three member pointers is
// non-null, and kind must name that one, because handle_chunk, set_num and get_num dereference the
// pointer without testing it.
struct tuning_row
{
  const char* keyword;   // the value keyword of the AI file, or null for a script-only value
  const char* set_word;  // the flag keywords that set and clear it, or null
  const char* clear_word;
  const char* script_name;
  tuning_kind kind;
  float loco::*real;
  bool loco::*flag;
  int32_t loco::*integer;
};

constexpr tuning_row real_row(const char* keyword, const char* script, float loco::*m)
{
  return {keyword, nullptr, nullptr, script, tuning_kind::real, m, nullptr, nullptr};
}

// A flag row has no value keyword, so the AI file reaches it only through its two words. Passing
// null for both leaves the flag to scripts alone.
constexpr tuning_row flag_row(const char* set_word, const char* clear_word, const char* script, bool loco::*m,
                              tuning_kind kind = tuning_kind::flag)
{
  return {nullptr, set_word, clear_word, script, kind, nullptr, m, nullptr};
}

// A row's position is its identity at run time: the packed names are built in this order and the
// index found there is used here. Both searches stop at the first match, so a repeated word or
// script name would hide the later row. The file's words and the script name need not agree:
// "disable_hang" and "DISABLE_HANGING" reach the same member.
constexpr tuning_row tuning_rows[] = {
  real_row("swing_length", "SWING_LENGTH", &loco::swing_length),
  real_row("max_swing_length_mod", "MAX_SWING_LENGTH_MOD", &loco::max_swing_length_mod),
  real_row("zip_length", "ZIP_LENGTH", &loco::zip_length),
  real_row("grapple_zip_length", "GRAPPLE_ZIP_LENGTH", &loco::grapple_zip_length),
  flag_row("disable_swing", "enable_swing", "DISABLE_SWING", &loco::disable_swing),
  flag_row("disable_zip", "enable_zip", "DISABLE_ZIP", &loco::disable_zip),
  flag_row("disable_crawl", "enable_crawl", "DISABLE_CRAWL", &loco::disable_crawl),
  flag_row("disable_cosmetic_zip", "enable_cosmetic_zip", "DISABLE_COSMETIC_ZIP", &loco::disable_cosmetic_zip),
  flag_row("disable_hang", "enable_hang", "DISABLE_HANGING", &loco::disable_hang),
  real_row("min_height", "MIN_HEIGHT", &loco::min_height),
  real_row("max_height", "MAX_HEIGHT", &loco::max_height),
  real_row("min_x", "MIN_X", &loco::min_x),
  real_row("max_x", "MAX_X", &loco::max_x),
  real_row("min_z", "MIN_Z", &loco::min_z),
  real_row("max_z", "MAX_Z", &loco::max_z),
  real_row("camera_bound_dist", "CAMERA_BOUND_DIST", &loco::camera_bound_dist),
  real_row("crawl_transition_time", "CRAWL_TRANSITION_TIME", &loco::crawl_transition_time),
  real_row("jump_force", "JUMP_FORCE", &loco::jump_force),
  real_row("double_jump_force", "DOUBLE_JUMP_FORCE", &loco::double_jump_force),
  real_row("swing_break_force", "SWING_BREAK_FORCE", &loco::swing_break_force),
  real_row("swing_break_double_jump_force", "SWING_BREAK_DOUBLE_JUMP_FORCE", &loco::swing_break_double_jump_force),
  real_row("swing_break_momentum_force", "SWING_BREAK_MOMENTUM_FORCE", &loco::swing_break_momentum_force),
  real_row("jump_xz_move_speed", "JUMP_XZ_MOVE_SPEED", &loco::jump_xz_move_speed),
  real_row("double_jump_xz_move_speed", "DOUBLE_JUMP_XZ_MOVE_SPEED", &loco::double_jump_xz_move_speed),
  real_row("max_gravity_mod", "MAX_GRAVITY_MOD", &loco::max_gravity_mod),
  real_row(nullptr, "GRAVITY_MOD", &loco::gravity_mod),
  real_row("gravity_mod_speed", "GRAVITY_MOD_SPEED", &loco::gravity_mod_speed),
  real_row("gravity_vel_cap", "GRAVITY_VEL_CAP", &loco::gravity_vel_cap),
  real_row("vehicle_suckin_radius", "VEHICLE_SUCKIN_RADIUS", &loco::vehicle_suckin_radius),
  real_row("vehicle_suckin_vel", "VEHICLE_SUCKIN_VEL", &loco::vehicle_suckin_vel),
  flag_row("adv_glider_controls", "simple_glider_controls", "ADV_GLIDER_CONTROLS", &loco::adv_glider_controls),
  {"zip_line_damage", nullptr, nullptr, "ZIP_LINE_DAMAGE", tuning_kind::integer, nullptr, nullptr,
   &loco::zip_line_damage},
  real_row("zip_line_attack_cost", "ZIP_LINE_ATTACK_COST", &loco::zip_line_attack_cost),
  real_row("max_glider_heat", "MAX_GLIDER_HEAT", &loco::max_glider_heat),
  real_row("glider_cool_speed", "GLIDER_COOL_SPEED", &loco::glider_cool_speed),
  real_row("gun_heat_speed", "GUN_HEAT_SPEED", &loco::gun_heat_speed),
  real_row("bomb_heat", "BOMB_HEAT", &loco::bomb_heat),
  real_row("blade_heat", "BLADE_HEAT", &loco::blade_heat),
  real_row("turbo_heat_speed", "TURBO_HEAT_SPEED", &loco::turbo_heat_speed),
  flag_row("allow_swing_lockon", "disallow_swing_lockon", "ALLOW_SWING_LOCKON", &loco::allow_swing_lockon,
           tuning_kind::truncated_flag),
  flag_row(nullptr, nullptr, "LOCK_CONTROLS", &loco::lock_controls),
  real_row(nullptr, "WINGED_RIDE_TIME", &loco::winged_ride_time),
  real_row(nullptr, "WINGED_RIDE_TIME_VAR", &loco::winged_ride_time_var),
  real_row(nullptr, "GRIMBO_GLIDER_RIDE_TIME", &loco::grimbo_glider_ride_time),
  real_row(nullptr, "GRIMBO_GLIDER_RIDE_TIME_VAR", &loco::grimbo_glider_ride_time_var),
  real_row(nullptr, "GLIDER_RIDE_TIME", &loco::glider_ride_time),
  real_row(nullptr, "GLIDER_RIDE_TIME_VAR", &loco::glider_ride_time_var),
  real_row(nullptr, "RIDE_TIME", &loco::ride_time),
  real_row(nullptr, "RIDE_TIME_VAR", &loco::ride_time_var),
  flag_row(nullptr, nullptr, "GRIMBO_FORCE_THROW", &loco::grimbo_force_throw, tuning_kind::truncated_flag),
  real_row(nullptr, "COMBAT_CAMERA_CHECK_RADIUS", &loco::combat_camera_check_radius),
};

// Also serves as the index of "LOCK_CAMERA", one past the last real row, so it must be ruled out
// before tuning_rows is indexed.
constexpr std::size_t row_count = std::size(tuning_rows);

// Each row's script name packed once, on first use, with "LOCK_CAMERA" last.
const std::array<pstring, row_count + 1>& packed_tuning_names()
{
  // A function-local static is initialised when control first reaches it, so no pstring is built
  // during program start-up.
  static const std::array<pstring, row_count + 1> names = [] {
    std::array<pstring, row_count + 1> out;
    for (std::size_t i = 0; i < row_count; ++i)
      out[i] = pstring(tuning_rows[i].script_name);
    out[row_count] = pstring("LOCK_CAMERA");
    return out;
  }();
  return names;
}

// The row of the script name, row_count for "LOCK_CAMERA", or -1.
int find_tuning_name(const pstring& name)
{
  const auto& names = packed_tuning_names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name)
      return static_cast<int>(i);
  return -1;
}

// The null test comes first, so a word that a row lacks matches nothing and never gets to the
// comparison.
bool word_is(const char* word, const stringx& keyword) { return word && keyword == word; }
} // namespace

void ai_locomotion_tarnok::handle_chunk(chunk_file& f, const stringx& keyword)
{
  for (const tuning_row& row : tuning_rows)
  {
    // Flag words stand alone: nothing is read from the file after them. "enable_swing" matches the
    // clear word, so the comparison below yields false and disable_swing is cleared.
    if (word_is(row.set_word, keyword) || word_is(row.clear_word, keyword))
    {
      this->*row.flag = word_is(row.set_word, keyword);
      return;
    }
    if (!word_is(row.keyword, keyword))
      continue;
    if (row.kind == tuning_kind::integer)
    {
      // The local starts from the member's current value, so a read that leaves it untouched
      // changes nothing.
      int v = this->*row.integer;
      serial_in(f, &v);
      this->*row.integer = v;
    }
    else
    {
      // No length, speed, force or time of the hero's goes beyond any level's reach: such a
      // number is damage and leaves the value as it was.
      float v = this->*row.real;
      serial_in(f, &v);
      // The number has already been read from the file by now, so refusing it does not shift where
      // the next keyword is read.
      if (number_taken(f, "locomotion's", keyword.c_str(), v))
        this->*row.real = v;
    }
    return;
  }
  // Reached only when no row matched, since each match returns from inside the loop.
  ai_locomotion::handle_chunk(f, keyword);
}

bool ai_locomotion_tarnok::set_num(const pstring& name, float value)
{
  // An unknown name goes to the base class, whose answer is returned. A name found here always
  // yields true.
  const int i = find_tuning_name(name);
  if (i < 0)
    return ai_locomotion::set_num(name, value);
  if (i == static_cast<int>(row_count))
  {
    // The camera lock is changed through its own method instead of a table member, which is why it
    // has no row. get_num reads it back from control_orientation_locked.
    lock_control_orientation(value != 0.0f);
    return true;
  }
  const tuning_row& row = tuning_rows[i];
  switch (row.kind)
  {
  case tuning_kind::real:
    this->*row.real = value;
    break;
  case tuning_kind::flag:
    this->*row.flag = value != 0.0f;
    break;
  case tuning_kind::truncated_flag:
    // 1.7 truncates to 1 and sets the flag; -0.9 truncates to negative zero, which equals zero,
    // and clears it.
    this->*row.flag = std::trunc(value) != 0.0f;
    break;
  // Converting a float outside the integer's range is undefined in C++, so the clamp must come
  // before the cast. The upper bound is the largest float below 2^31: 3e9 becomes 2147483520, and
  // -3.9 becomes -3. std::fmin returns its other argument for a NaN, so a NaN ends at the upper
  // bound too.
  case tuning_kind::integer:
    // Saturating, so that no number is out of the integer's range.
    this->*row.integer = static_cast<int32_t>(std::fmax(-2147483648.0f, std::fmin(2147483520.0f, std::trunc(value))));
    break;
  }
  return true;
}

bool ai_locomotion_tarnok::get_num(const pstring& name, float& value) const
{
  // Follows the same three routes as set_num, so a name that can be set here can also be read
  // here.
  const int i = find_tuning_name(name);
  if (i < 0)
    return ai_locomotion::get_num(name, value);
  if (i == static_cast<int>(row_count))
  {
    value = control_orientation_locked ? 1.0f : 0.0f;
    return true;
  }
  const tuning_row& row = tuning_rows[i];
  switch (row.kind)
  {
  case tuning_kind::real:
    value = this->*row.real;
    break;
  case tuning_kind::flag:
  case tuning_kind::truncated_flag:
    // The number that set the flag is not kept: after setting 5 a script reads back 1.
    value = this->*row.flag ? 1.0f : 0.0f;
    break;
  case tuning_kind::integer:
    // A float holds whole numbers exactly only up to 2^24, so 16777217 reads back as 16777216.
    value = static_cast<float>(this->*row.integer);
    break;
  }
  return true;
}
