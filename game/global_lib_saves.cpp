/*
 * Gives scripts saving, loading and questions about the storage units. Three base classes hold the
 * common path: pop the arguments, fetch the settings, check the ranges, then push either the
 * answer of a stored query or a fallback number. Derived types choose only the query and the
 * fallback, so these queries run with existing settings and with units and slots in range. The
 * functions that return nothing, give a string, accept a special unit or go to the game, the file
 * manager or the console make their own checks. Fallbacks differ between functions, so a script
 * must know which number means unavailable for the one it calls.
 */
#include "game/global_lib_saves.h"

#include "core/file_manager.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/global_lib_game_support.h"
#include "game/storage_one.h"
#include "platform/console_states.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

namespace
{

// A query of one storage unit. A unit outside 0 to 8 (or no settings) gets the function's
// answer for an unavailable unit and never reaches the card tables.
class unit_query : public global_function
{
public:
  using query = float (*)(game_settings& s, int unit);
  // The fallback is part of what scripts see: the derived types pass 0 for yes-or-no questions and
  // counts, and -2 for get_storage_info and update_storage_id_selection. Changing one changes the
  // meaning of a script's comparison.
  unit_query(const char* signature, query ask_in, float unavailable_in)
    : global_function(signature), ask(ask_in), unavailable(unavailable_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int unit = slf::to_int(stack.pop_num());
    game_settings* s = game_file_settings();
    // Both tests come before the query, which may therefore use the settings and the unit at once.
    // Unit 8 is asked; unit 9 gets the fallback.
    return stack.push_num(s && game_settings::valid_unit(unit) ? ask(*s, unit) : unavailable);
  }

private:
  query ask;
  float unavailable;
};

// A question about a unit and a slot, answered as unit_query does for either outside.
class place_query : public global_function
{
public:
  using query = float (*)(game_settings& s, int unit, int slot);
  place_query(const char* signature, query ask_in, float unavailable_in)
    : global_function(signature), ask(ask_in), unavailable(unavailable_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The slot is the last argument and comes off first: save_game(2, 5) pops slot 5 and then unit
    // 2, and the query receives them as (2, 5) again.
    const int slot = slf::to_int(stack.pop_num());
    const int unit = slf::to_int(stack.pop_num());
    game_settings* s = game_file_settings();
    // Missing settings, a bad unit and a bad slot all give the same number, so the answer does not
    // tell which of them failed.
    return stack.push_num(s && game_settings::valid_unit(unit) && game_settings::valid_slot(slot) ? ask(*s, unit, slot) : unavailable);
  }

private:
  query ask;
  float unavailable;
};

// A question of the settings without arguments; `none` without settings.
class settings_query : public global_function
{
public:
  using query = float (*)(game_settings& s);
  // The derived types pass -1 where a device, a slot or a result number is expected, and 0 for
  // does_saved_game_exist and get_disk_space_check.
  settings_query(const char* signature, query ask_in, float none_in)
    : global_function(signature), ask(ask_in), none(none_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    game_settings* s = game_file_settings();
    return stack.push_num(s ? ask(*s) : none);
  }

private:
  query ask;
  float none;
};

// Gives the lambdas below the exact float return type they need to convert to a query pointer;
// returning the int itself would not compile.
float number(int value) { return static_cast<float>(value); }

class slf_save_game_t : public place_query
{
public:
  explicit slf_save_game_t(const char* signature)
    : place_query(signature, [](game_settings& s, int unit, int slot) { return number(s.save_settings(unit, slot)); },
                  0.0f)
  {
  }
};

// Without settings this answers -1, while save_game answers 0 for a place it cannot use. A script
// cannot test the two results in the same way.
class slf_save_game_to_last_t : public settings_query
{
public:
  explicit slf_save_game_to_last_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.save_settings_to_last()); }, -1.0f)
  {
  }
};

// Makes the settings forget where the last save went. There is no result, so a script does not
// notice when there were no settings.
class slf_invalidate_save_record_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (game_settings* s = game_file_settings())
      s->forget_last_save();
    return true;
  }
};

// Answers -1 for a place out of range, unlike save_game with the same arguments, which answers 0.
class slf_check_to_save_t : public place_query
{
public:
  explicit slf_check_to_save_t(const char* signature)
    : place_query(signature, [](game_settings& s, int unit, int slot) { return number(s.check_to_save(unit, slot)); },
                  -1.0f)
  {
  }
};

// A damaged save counts as a failure: nothing was loaded.
class slf_load_game_t : public place_query
{
public:
  // A place out of range gives the same 0 as a load that failed, so 1 is the only answer that
  // means a game was loaded.
  explicit slf_load_game_t(const char* signature)
    : place_query(signature,
                  [](game_settings& s, int unit, int slot) { return slf::truth(s.load_game_settings(unit, slot)); }, 0.0f)
  {
  }
};

class slf_get_game_level_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int slot = slf::to_int(stack.pop_num());
    game_settings* s = game_file_settings();
    // Here -1 stands for missing settings; the range of the slot is left to get_game_level.
    return stack.push_num(s ? number(s->get_game_level(slot)) : -1.0f);
  }
};

// One half of the last save's place; get_last_save_slot gives the other, and both answer -1
// without settings.
class slf_get_last_save_device_t : public settings_query
{
public:
  explicit slf_get_last_save_device_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.get_last_unit()); }, -1.0f)
  {
  }
};

class slf_get_last_save_slot_t : public settings_query
{
public:
  explicit slf_get_last_save_slot_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.get_last_slot()); }, -1.0f)
  {
  }
};

// The number is fixed when the functor is built and needs no settings. It counts the units the
// settings can address, not those that can be mounted at the moment.
class slf_get_num_storage_devices_t : public constant_function
{
public:
  explicit slf_get_num_storage_devices_t(const char* signature)
    : constant_function(signature, static_cast<float>(game_settings::unit_count))
  {
  }
};

class slf_is_error_loading_file_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The file manager is asked here, not the settings. When there is none, the answer is 0, the
    // same as for no error.
    return stack.push_num(slf::truth(file_manager::instance && file_manager::instance->is_error_loading_file()));
  }
};

class slf_does_saved_game_exist_t : public settings_query
{
public:
  explicit slf_does_saved_game_exist_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return slf::truth(s.does_save_game_exist()); }, 0.0f)
  {
  }
};

// Passes on the number that load_most_recent_game gives, whereas load_game reduces its result to 0
// or 1. The -1 stands for missing settings.
class slf_load_most_recent_game_t : public settings_query
{
public:
  explicit slf_load_most_recent_game_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.load_most_recent_game()); }, -1.0f)
  {
  }
};

class slf_check_disk_space_t : public settings_query
{
public:
  explicit slf_check_disk_space_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.check_for_storage_space()); }, -1.0f)
  {
  }
};

// An unavailable unit answers -2 here, not the 0 that most unit questions give.
class slf_get_storage_info_t : public unit_query
{
public:
  explicit slf_get_storage_info_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return number(s.get_storage_info(unit)); }, -2.0f)
  {
  }
};

class slf_is_storage_mountable_t : public unit_query
{
public:
  explicit slf_is_storage_mountable_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return slf::truth(s.is_mountable(unit)); }, 0.0f)
  {
  }
};

// The card check runs with the per-unit file cache off; a cache that was on is switched on
// again afterwards.
class slf_do_memory_card_check_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The mode is the second argument and so lies on top of the unit.
    const int mode = slf::to_int(stack.pop_num());
    const int unit = slf::to_int(stack.pop_num());
    // The check is a method of the game, so the game is what must exist here. Leaving at this
    // point also means that the cache has not been touched yet.
    if (!g_game_ptr || !game_settings::valid_unit(unit))
      return true;
    storage_one* cards = storage_one::instance;
    // Has to be read before the cache is switched off; read afterwards it would be false and the
    // cache would stay off for good.
    const bool cache_was_on = cards && cards->get_enable_cache();
    if (cards)
      cards->enable_cache(false);
    // Runs between switching the cache off and on again. Without a storage object the check still
    // runs, just without any cache handling.
    g_game_ptr->do_memory_card_check(unit, false, mode);
    // Switched on again only if it was on before, so a cache that a script turned off through code
    // 23 of generic_func1 stays off.
    if (cards && cache_was_on)
      cards->enable_cache(true);
    return true;
  }
};

class slf_get_storage_free_blocks_t : public unit_query
{
public:
  explicit slf_get_storage_free_blocks_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return number(s.get_storage_free_blocks(unit)); }, 0.0f)
  {
  }
};

class slf_is_storage_harddrive_t : public unit_query
{
public:
  explicit slf_is_storage_harddrive_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return slf::truth(s.is_storage_harddrive(unit)); }, 0.0f)
  {
  }
};

// The unit -1 is the save image in memory.
class slf_get_storage_id_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int unit = slf::to_int(stack.pop_num());
    game_settings* s = game_file_settings();
    // valid_unit refuses -1, so it is let through separately, which is why this is not a
    // unit_query. Units -1 and 3 reach get_storage_id, while -2 and 9 give 0.
    return stack.push_num(s && (unit == -1 || game_settings::valid_unit(unit)) ? number(s->get_storage_id(unit)) : 0.0f);
  }
};

class slf_get_storage_name_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int unit = slf::to_int(stack.pop_num());
    // The name is null both when a check fails and when get_storage_name gives null. The next line
    // turns either case into the empty text, so one string is pushed on every path.
    const char* name = game_file_settings() && game_settings::valid_unit(unit) ? game_file_settings()->get_storage_name(unit) : nullptr;
    return push_script_string(stack, stringx(name ? name : ""));
  }
};

class slf_reload_storage_unit_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int unit = slf::to_int(stack.pop_num());
    // A bad unit or missing settings end in silence, since the function has no result to report
    // them with.
    if (game_settings* s = game_file_settings(); s && game_settings::valid_unit(unit))
      s->reload_storage_unit(unit);
    return true;
  }
};

// Leaves for the console's system menu.
class slf_start_dashboard_memory_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The argument is popped only to clear the stack; do_reset receives true whatever the script
    // passed.
    stack.pop_num();
    // Nothing is saved here first, so a script that wants to keep progress must save before this
    // call.
    console_states::do_reset(true);
    return true;
  }
};

// A 0 covers both a unit that was refused and a format that did not succeed, so only 1 says that
// the unit was formatted.
class slf_format_storage_unit_t : public unit_query
{
public:
  explicit slf_format_storage_unit_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return slf::truth(s.format_storage_unit(unit)); }, 0.0f)
  {
  }
};

// An unavailable unit answers 0, the same as a unit with room left. The 0 alone therefore does not
// prove that a save will fit.
class slf_does_storage_out_of_space_t : public unit_query
{
public:
  explicit slf_does_storage_out_of_space_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return slf::truth(s.does_storage_out_of_space(unit)); },
                 0.0f)
  {
  }
};

// Shares the -2 of get_storage_info for an unavailable unit, so a script can treat both results
// alike in that case.
class slf_update_storage_id_selection_t : public unit_query
{
public:
  explicit slf_update_storage_id_selection_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return number(s.update_storage_id_selection(unit)); },
                 -2.0f)
  {
  }
};

// An unavailable unit answers 0, just like one that holds no saved games.
class slf_get_saved_games_t : public unit_query
{
public:
  explicit slf_get_saved_games_t(const char* signature)
    : unit_query(signature, [](game_settings& s, int unit) { return number(s.get_num_saved_games(unit)); }, 0.0f)
  {
  }
};

// The record it stood for is no value a script can use: 0, never an address.
class slf_get_next_saved_game_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The argument still has to come off, or the result would be pushed on top of it.
    stack.pop_num();
    return stack.push_num(0.0f);
  }
};

class slf_set_disk_space_check_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Kept as a whole number and not reduced to a truth value. Without settings it is dropped, and
    // get_disk_space_check then answers 0.
    const int value = slf::to_int(stack.pop_num());
    if (game_settings* s = game_file_settings())
      s->set_disk_space_check(value);
    return true;
  }
};

// Reads the value kept in the settings; check_disk_space() is a different function, which calls
// check_for_storage_space().
class slf_get_disk_space_check_t : public settings_query
{
public:
  explicit slf_get_disk_space_check_t(const char* signature)
    : settings_query(signature, [](game_settings& s) { return number(s.get_disk_space_check()); }, 0.0f)
  {
  }
};

// The second column must match what a functor leaves behind: empty for those that push nothing,
// such as reload_storage_unit, "str" for get_storage_name and "num" for the others. The script
// name load_most_recent() is shorter than its type's name.
const global_function_entry save_function_entries[] = {
  {"save_game(num,num)", "num", make_global_function<slf_save_game_t>},
  {"save_game_to_last()", "num", make_global_function<slf_save_game_to_last_t>},
  {"invalidate_save_record()", "", make_global_function<slf_invalidate_save_record_t>},
  {"check_to_save(num,num)", "num", make_global_function<slf_check_to_save_t>},
  {"load_game(num,num)", "num", make_global_function<slf_load_game_t>},
  {"get_game_level(num)", "num", make_global_function<slf_get_game_level_t>},
  {"get_last_save_device()", "num", make_global_function<slf_get_last_save_device_t>},
  {"get_last_save_slot()", "num", make_global_function<slf_get_last_save_slot_t>},
  {"get_num_storage_devices()", "num", make_global_function<slf_get_num_storage_devices_t>},
  {"is_error_loading_file()", "num", make_global_function<slf_is_error_loading_file_t>},
  {"does_saved_game_exist()", "num", make_global_function<slf_does_saved_game_exist_t>},
  {"load_most_recent()", "num", make_global_function<slf_load_most_recent_game_t>},
  {"check_disk_space()", "num", make_global_function<slf_check_disk_space_t>},
  {"get_storage_info(num)", "num", make_global_function<slf_get_storage_info_t>},
  {"is_storage_mountable(num)", "num", make_global_function<slf_is_storage_mountable_t>},
  {"do_memory_card_check(num,num)", "", make_global_function<slf_do_memory_card_check_t>},
  {"get_storage_free_blocks(num)", "num", make_global_function<slf_get_storage_free_blocks_t>},
  {"is_storage_harddrive(num)", "num", make_global_function<slf_is_storage_harddrive_t>},
  {"get_storage_id(num)", "num", make_global_function<slf_get_storage_id_t>},
  {"get_storage_name(num)", "str", make_global_function<slf_get_storage_name_t>},
  {"reload_storage_unit(num)", "", make_global_function<slf_reload_storage_unit_t>},
  {"start_dashboard_memory(num)", "", make_global_function<slf_start_dashboard_memory_t>},
  {"format_storage_unit(num)", "num", make_global_function<slf_format_storage_unit_t>},
  {"does_storage_out_of_space(num)", "num", make_global_function<slf_does_storage_out_of_space_t>},
  {"update_storage_id_selection(num)", "num", make_global_function<slf_update_storage_id_selection_t>},
  {"get_saved_games(num)", "num", make_global_function<slf_get_saved_games_t>},
  {"get_next_saved_game(num)", "num", make_global_function<slf_get_next_saved_game_t>},
  {"set_disk_space_check(num)", "", make_global_function<slf_set_disk_space_check_t>},
  {"get_disk_space_check()", "num", make_global_function<slf_get_disk_space_check_t>},
};
} // namespace

std::span<const global_function_entry> global_save_functions() { return save_function_entries; }
