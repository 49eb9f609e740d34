#pragma once

#include "core/pstring.h"
#include "core/stringx.h"

#include <cstdint>
#include <map>
#include <vector>

// The input that asks for a combo move: 0 to 3 are the kinds transitions carry; the combo
// move action also opens with the directional and special kinds.
enum eComboMoveType : int32_t {
  COMBO_PUNCH = 0,
  COMBO_KICK = 1,
  COMBO_JUMP = 2,
  COMBO_SPECIAL = 3,
  COMBO_PUNCH_C = 4,
  COMBO_PUNCH_B = 5,
  COMBO_PUNCH_L = 6,
  COMBO_PUNCH_R = 7,
  COMBO_KICK_C = 8,
  COMBO_KICK_B = 9,
  COMBO_KICK_L = 10,
  COMBO_KICK_R = 11,
  COMBO_DRAGON_PUNCH = 14,
  COMBO_DRAGON_KICK = 15,
};

// One move of a combo table: the animation it plays and the damage, hit and targeting
// parameters of its blow.
struct combo_move
{
  // `move_flags` bits.
  static constexpr uint32_t prone_hit = 0x1;
  static constexpr uint32_t explosive = 0x10;
  // The striking limb.
  static constexpr uint32_t r_hand = 0x20;
  static constexpr uint32_t l_hand = 0x40;
  static constexpr uint32_t r_foot = 0x80;
  static constexpr uint32_t l_foot = 0x100;
  static constexpr uint32_t taunt = 0x200;
  static constexpr uint32_t multi_hit = 0x400;
  static constexpr uint32_t small_hit = 0x800;
  static constexpr uint32_t medium_hit = 0x1000;
  static constexpr uint32_t big_hit = 0x2000;
  static constexpr uint32_t non_signal = 0x4000;
  static constexpr uint32_t non_rotate_self = 0x10000;
  static constexpr uint32_t target_ignore_arc = 0x20000;
  static constexpr uint32_t calc_target = 0x40000;
  static constexpr uint32_t non_require_target = 0x80000;
  static constexpr uint32_t require_hit = 0x100000;
  static constexpr uint32_t aerial_attack = 0x400000;
  static constexpr uint32_t combo_breaker = 0x1000000;
  static constexpr uint32_t force_tween = 0x8000000;
  static constexpr uint32_t force_no_tween = 0x10000000;
  // `target_arcs` bits.
  static constexpr uint8_t arc_front = 1;
  static constexpr uint8_t arc_rear = 2;
  static constexpr uint8_t arc_left = 4;
  static constexpr uint8_t arc_right = 8;

  pstring name;
  // The animation file's name with the animation extension.
  pstring anim_file;
  pstring wounded_anim;
  // The game setting that unlocks the move.
  pstring lock_name;
  // A global script function started with the move (lower case).
  stringx script_name;
  int damage = 0;
  uint32_t move_flags = 0;
  int code_combo = -1;
  float sweet_ang = -1.0f;
  float sweet_dist = -1.0f;
  float target_range_adjust = 0.0f;
  float target_half_arc = 1.5707964f;
  float target_cos_half_arc = 0.0f;
  uint8_t target_arcs = arc_front;
  float delay = -1.0f;
  float duration = 3.4028235e38f;
  float taunt_chance = 0.1f;
  float prone_time = -1.0f;
  float prone_time_var = 0.0f;
  // The style score's move it scores as.
  int style_move = 0;

  combo_move();
  bool has(uint32_t flag) const { return (move_flags & flag) != 0; }
  bool has_anim() const { return !(anim_file == pstring()); }
};

// A way from one move into the next, by an input, within a time of the first move's
// animation (seconds into it).
struct combo_transition
{
  float button_begin_time = 0.0f;
  float button_end_time = 0.0f;
  // Negative: no limit.
  float animation_time = -1.0f;
  eComboMoveType kind = COMBO_PUNCH;
  // No move until the file names one.
  pstring to;
};

struct pstring_less
{
  bool operator()(const pstring& a, const pstring& b) const { return a.compare(b) < 0; }
};

// A character's combo tables: its moves by name, and the transitions out of each move in
// file order. Looking a name up inserts a default entry for it.
class ai_combo_data
{
public:
  // Reads a combo file, found by its name and extension alone, into the tables, emptied
  // first unless appending. A missing file is skipped without a report; format errors are
  // reported and reading goes on to the file's end.
  void read_data(const stringx& file_name, bool append);

  // Copies; the default move, inserted, when the name has none.
  combo_move get_move(const pstring& name);
  combo_move get_move(const char* name) { return get_move(pstring(name)); }
  // A copy of the first move, in name order, with that lock name; an empty move, reported,
  // when none has.
  combo_move get_move_from_lock_name(const char* lock_name) const;
  // The first transition out of `from` of that kind that is unlocked and open at the time;
  // null for none.
  const combo_transition* get_combo_transition(const pstring& from, eComboMoveType kind, float anim_time,
                                               bool check_time, bool in_button_window);
  // How many transitions out of `from`, of any kind, are unlocked and open at the time.
  int available_transitions(const pstring& from, float anim_time, bool in_button_window);

  std::map<pstring, combo_move, pstring_less> moves;
  std::map<pstring, std::vector<combo_transition>, pstring_less> transitions;

private:
  bool locked(const combo_transition& t) const;
};
