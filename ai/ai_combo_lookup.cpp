/*
 * Answers questions about the loaded combo tables: a move by its name or lock name, and the
 * transitions open out of a move. Both transition queries drop locked ones through locked(), then
 * apply a time test.
 */
#include "ai/ai_combo_data.h"

#include "ai/ai_hooks.h"
#include "core/developer_options.h"
#include "core/error.h"

namespace
{
// The combos cheat's row of the unlockables table.
constexpr int combos_cheat_row = 17;

bool in_button_window(const combo_transition& t, float anim_time)
{
  return anim_time >= 0.0f && anim_time >= t.button_begin_time && anim_time <= t.button_end_time;
}

// A negative limit passes any time, even a negative one, which in_button_window refuses.
bool in_animation_time(const combo_transition& t, float anim_time)
{
  return t.animation_time < 0.0f || (anim_time >= 0.0f && anim_time <= t.animation_time);
}
} // namespace

combo_move ai_combo_data::get_move(const pstring& name) { return moves[name]; }

combo_move ai_combo_data::get_move_from_lock_name(const char* lock_name) const
{
  const pstring wanted(lock_name ? lock_name : "");
  if (lock_name)
    for (const auto& [name, move] : moves)
      if (move.lock_name == wanted)
        return move;
  error("Nonexistent lock name for combo.");
  return combo_move{};
}

bool ai_combo_data::locked(const combo_transition& t) const
{
  const auto to = moves.find(t.to);
  // A destination with no move or no lock name counts as unlocked.
  if (to == moves.end() || to->second.lock_name == pstring())
    return false;
  if (developer_flag(os_developer_options::COMBOS_ENABLED) ||
      (g_ai_service_hooks.cheat_on && g_ai_service_hooks.cheat_on(combos_cheat_row)))
    return false;
  float value = 1.0f;
  // Locked needs a setting that can be read and is exactly 0; without the hook or the setting the
  // move stays open.
  return g_ai_service_hooks.setting_num && g_ai_service_hooks.setting_num(to->second.lock_name, value) &&
         value == 0.0f;
}

const combo_transition* ai_combo_data::get_combo_transition(const pstring& from, eComboMoveType kind,
                                                            float anim_time, bool check_time, bool button_window)
{
  for (const combo_transition& t : transitions[from])
  {
    if (locked(t) || t.kind != kind)
      continue;
    // With check_time, button_window picks the input window or the animation limit. Without it,
    // any time passes, but asking for the button window then matches nothing.
    if (check_time && button_window ? in_button_window(t, anim_time)
        : check_time                ? in_animation_time(t, anim_time)
                                    : !button_window)
      return &t;
  }
  return nullptr;
}

int ai_combo_data::available_transitions(const pstring& from, float anim_time, bool button_window)
{
  int open = 0;
  for (const combo_transition& t : transitions[from])
    if (!locked(t) && (button_window ? in_button_window(t, anim_time) : in_animation_time(t, anim_time)))
      ++open;
  return open;
}
