/*
 * Provides script calls for subtitles, game flags, display modes, saved settings and a few string
 * helpers, registered in one table. Most of the calls that deal with the game are thin adapters: a
 * lambda without captures is handed to game_number for reading or game_setter for writing, and
 * those bases do the stack work and the check for a game. Values cross the stack as floats, so
 * flags and truth values are converted in each direction. Calls that no longer have an effect
 * share a common do-nothing base.
 */
#include "game/global_lib_display.h"

#include "game/game.h"
#include "game/game_settings.h"
#include "game/global_lib_game_support.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "ui/subtitles.h"

namespace
{
// Takes nothing and does nothing: an entry point kept for old scripts.
class no_operation : public global_function
{
public:
  using global_function::global_function;
  // Pops and pushes nothing, so it suits only signatures without arguments or a result. An
  // argument would be left on the stack.
  bool operator()(vm_stack&, entry_t) override { return true; }
};

// Goes to a free function and not through the game object, so it needs no check for a game.
class slf_enable_subtitles_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    enable_subtitles();
    return true;
  }
};

class slf_disable_subtitles_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    disable_subtitles();
    return true;
  }
};

// The platform value is cast to float because script numbers are floats. Without a game the script
// gets 0, which it can't tell apart from a platform whose value is 0.
class slf_get_platform_t : public game_number
{
public:
  explicit slf_get_platform_t(const char* signature)
    : game_number(signature, [](game& g) { return static_cast<float>(g.get_platform()); })
  {
  }
};

// Locks nothing: the argument is discarded and the answer is a constant 1. The pop and the push
// are both still needed, because the signature declares one num in and one num out.
class slf_lock_frame_rate_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.pop_num();
    return stack.push_num(1.0f);
  }
};

// The script's float goes through slf::to_int() before it is stored, so the flag is kept as an
// integer and not reduced to true or false, as set_widescreen does with its argument.
class slf_set_play_movie_flag_t : public game_setter
{
public:
  explicit slf_set_play_movie_flag_t(const char* signature)
    : game_setter(signature, [](game& g, float v) { g.set_movie_flag(slf::to_int(v)); })
  {
  }
};

// Reads back as a number, not as a truth value: a flag of 2 reaches the script as 2.0. Without a
// game the result is 0.
class slf_get_play_movie_flag_t : public game_number
{
public:
  explicit slf_get_play_movie_flag_t(const char* signature)
    : game_number(signature, [](game& g) { return static_cast<float>(g.get_movie_flag()); })
  {
  }
};

class slf_get_play_animatics_flag_t : public game_number
{
public:
  explicit slf_get_play_animatics_flag_t(const char* signature)
    : game_number(signature, [](game& g) { return static_cast<float>(g.get_animatics_flag()); })
  {
  }
};

class slf_set_play_animatics_flag_t : public game_setter
{
public:
  explicit slf_set_play_animatics_flag_t(const char* signature)
    : game_setter(signature, [](game& g, float v) { g.set_animatics_flag(slf::to_int(v)); })
  {
  }
};

class slf_get_play_tutorial_flag_t : public game_number
{
public:
  explicit slf_get_play_tutorial_flag_t(const char* signature)
    : game_number(signature, [](game& g) { return static_cast<float>(g.get_tutorial_flag()); })
  {
  }
};

class slf_set_play_tutorial_flag_t : public game_setter
{
public:
  explicit slf_set_play_tutorial_flag_t(const char* signature)
    : game_setter(signature, [](game& g, float v) { g.set_tutorial_flag(slf::to_int(v)); })
  {
  }
};

// Needs both a game and its settings object; if either is missing the call does nothing and still
// returns true.
class slf_restore_original_settings_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_game_ptr && g_game_ptr->get_gamefile())
      g_game_ptr->get_gamefile()->restore_original_settings();
    return true;
  }
};

// Saves through the settings object that restore_original_settings also uses, under the same two
// checks.
class slf_save_original_settings_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_game_ptr && g_game_ptr->get_gamefile())
      g_game_ptr->get_gamefile()->save_original_settings();
    return true;
  }
};

// Kept callable, but saves nothing; the restore and reset calls for the hero status are equally
// empty.
class slf_save_hero_status_t : public no_operation
{
public:
  using no_operation::no_operation;
};

class slf_restore_hero_status_t : public no_operation
{
public:
  using no_operation::no_operation;
};

class slf_reset_hero_status_t : public no_operation
{
public:
  using no_operation::no_operation;
};

// Only this string becomes empty: copies that shared its text keep it.
class slf_clear_string_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The handle is resolved to a live script_string on each call. A null, unset or stale handle,
    // which the report below lists, gives a null pointer here, so the text is touched only after
    // the test.
    auto* s = script_handles::find_as<script_string>(stack.pop_handle());
    if (s)
      s->text.truncate(0);
    else
      report(stack, "the str argument is null, unset or stale");
    // True is returned after a report as well, so a bad argument is reported but does not change
    // the result of the call.
    return true;
  }
};

class slf_clear_screen_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_game_ptr)
      g_game_ptr->clear_screen();
    return true;
  }
};

// Any number the script passes is reduced to a truth value by slf::is_true() before the game sees
// it.
class slf_set_widescreen_t : public game_setter
{
public:
  explicit slf_set_widescreen_t(const char* signature)
    : game_setter(signature, [](game& g, float on) { g.set_widescreen(slf::is_true(on)); })
  {
  }
};

// slf::truth() turns the bool into a script number, the opposite direction to slf::is_true() in
// the setter. Without a game the result is 0, the same as a game that is not in widescreen.
class slf_get_widescreen_t : public game_number
{
public:
  explicit slf_get_widescreen_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.get_widescreen()); })
  {
  }
};

class slf_is_PAL_allowed_t : public game_number
{
public:
  explicit slf_is_PAL_allowed_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.is_PAL_allowed()); })
  {
  }
};

class slf_is_PAL_enabled_t : public game_number
{
public:
  explicit slf_is_PAL_enabled_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.is_PAL_enabled()); })
  {
  }
};

class slf_is_refresh_at_50Hz_t : public game_number
{
public:
  explicit slf_is_refresh_at_50Hz_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.is_refresh_at_50Hz()); })
  {
  }
};

class slf_enable_PAL_t : public game_setter
{
public:
  explicit slf_enable_PAL_t(const char* signature)
    : game_setter(signature, [](game& g, float on) { g.enable_PAL(slf::is_true(on)); })
  {
  }
};

// The next string result goes to the ring's first entry.
class slf_lock_string_pool_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    // Resets the position only; no text is cleared here. Whatever the first entry holds stays
    // until the next string result replaces it, so a script should be finished with earlier
    // results before it makes this call.
    script_strings_cnt = 0;
    return true;
  }
};

// Has nothing to undo, since lock_string_pool resets a counter and records no locked state.
class slf_unlock_string_pool_t : public no_operation
{
public:
  using no_operation::no_operation;
};

// Scripts see the names in these strings, not the class names: slf_set_play_movie_flag_t, for
// example, answers to set_movie_flag. Entries with the result type num belong to classes that push
// one number on every call, even without a game.
const global_function_entry display_function_entries[] = {
  {"enable_subtitles()", "", make_global_function<slf_enable_subtitles_t>},
  {"disable_subtitles()", "", make_global_function<slf_disable_subtitles_t>},
  {"get_platform()", "num", make_global_function<slf_get_platform_t>},
  {"lock_frame_rate(num)", "num", make_global_function<slf_lock_frame_rate_t>},
  {"set_movie_flag(num)", "", make_global_function<slf_set_play_movie_flag_t>},
  {"get_movie_flag()", "num", make_global_function<slf_get_play_movie_flag_t>},
  {"get_animatics_flag()", "num", make_global_function<slf_get_play_animatics_flag_t>},
  {"set_animatics_flag(num)", "", make_global_function<slf_set_play_animatics_flag_t>},
  {"get_tutorial_flag()", "num", make_global_function<slf_get_play_tutorial_flag_t>},
  {"set_tutorial_flag(num)", "", make_global_function<slf_set_play_tutorial_flag_t>},
  {"restore_original_settings()", "", make_global_function<slf_restore_original_settings_t>},
  {"save_original_settings()", "", make_global_function<slf_save_original_settings_t>},
  {"save_hero_status()", "", make_global_function<slf_save_hero_status_t>},
  {"restore_hero_status()", "", make_global_function<slf_restore_hero_status_t>},
  {"reset_hero_status()", "", make_global_function<slf_reset_hero_status_t>},
  {"clear_string(str)", "", make_global_function<slf_clear_string_t>},
  {"clear_screen()", "", make_global_function<slf_clear_screen_t>},
  {"set_widescreen(num)", "", make_global_function<slf_set_widescreen_t>},
  {"get_widescreen()", "num", make_global_function<slf_get_widescreen_t>},
  {"is_PAL_allowed()", "num", make_global_function<slf_is_PAL_allowed_t>},
  {"is_PAL_enabled()", "num", make_global_function<slf_is_PAL_enabled_t>},
  {"is_refresh_at_50Hz()", "num", make_global_function<slf_is_refresh_at_50Hz_t>},
  {"enable_PAL(num)", "", make_global_function<slf_enable_PAL_t>},
  {"lock_string_pool()", "", make_global_function<slf_lock_string_pool_t>},
  {"unlock_string_pool()", "", make_global_function<slf_unlock_string_pool_t>},
};
} // namespace

// Hands out a view of the constant table above, which remains valid for the whole run.
std::span<const global_function_entry> global_display_functions() { return display_function_entries; }
