/*
 * Lets scripts read and change the pause, cheat, level and demo state of the game, preload a
 * texture, clear the thrown items and ask whether the hero's brain is disabled. Functions that
 * need nothing but the game are lambdas handed to game_number or game_setter, which do the stack
 * work and deal with a missing game, so the lambdas can use their reference at once. The others
 * have a call operator of their own and check the pointers they use themselves.
 */
#include "game/global_lib_progress.h"

#include "ai/ai_interface.h"
#include "core/filespec.h"
#include "core/stringx.h"
#include "entity/entity.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/global_lib_game_support.h"
#include "items/thrown_item.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"

#include <string>

namespace
{
// The lambda becomes a plain function pointer, which works only if it returns exactly float. The
// game gives a float here; other lambdas in this table get one through slf::truth or a cast.
class slf_next_level_cheat_enabled_t : public game_number
{
public:
  explicit slf_next_level_cheat_enabled_t(const char* signature)
    : game_number(signature, [](game& g) { return g.next_level_cheat_enabled(); })
  {
  }
};

// The texture folder holds at most 255 characters and a texture name 32: longer ones are
// reported and nothing is loaded, as before the graphics library has started.
class slf_preload_texture_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* path = pop_str(stack);
    // Without a string there is nothing to load, and this case is not reported.
    if (!path)
      return true;
    const filespec file_parts(*path);
    // A path in which filespec finds no folder uses the standard one, so a script can name a
    // texture by itself.
    const stringx folder = file_parts.path.length() ? file_parts.path : stringx("gct\\");
    // The tests form one chain, so only the first failure is reported, and the two library calls
    // run only when all three have passed.
    if (!vrxIsStarted())
      report(stack, "the graphics library is not started; nothing is loaded");
    else if (folder.length() > 255)
      report(stack, "the texture folder is longer than 255 characters; nothing is loaded");
    else if (!vrxFixedString::fits(file_parts.name.c_str()))
      report(stack, "the texture name " + std::string(file_parts.name.c_str()) + " is longer than 32 characters; nothing is loaded");
    else
    {
      // The loader is given the name alone, so the folder has to be set before it. The folder is
      // not put back afterwards and remains the library's texture path.
      vrxSetTexturePath(folder.c_str());
      vrxLoadTextureA(file_parts.name.c_str());
    }
    return true;
  }
};

class slf_is_paused_t : public game_number
{
public:
  explicit slf_is_paused_t(const char* signature) : game_number(signature, [](game& g) { return slf::truth(g.is_paused()); }) {}
};

// Pausing toggles: 1 while paused unpauses.
class slf_pause_game_t : public game_setter
{
public:
  // A script that wants the game paused whatever its present state has to ask is_paused() first,
  // since a second 1 would undo the first. 0 goes to unpause().
  explicit slf_pause_game_t(const char* signature)
    : game_setter(signature, [](game& g, float on) { slf::is_true(on) ? g.pause() : g.unpause(); })
  {
  }
};

// The code is lowered first, so any mix of cases matches.
class slf_process_cheat_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* text = pop_str(stack);
    if (!text || !g_game_ptr)
      return stack.push_num(0.0f);
    // to_lower works in place, so a copy is lowered and the script's own string keeps its case.
    stringx code(*text);
    code.to_lower();
    return stack.push_num(g_game_ptr->process_cheat(code));
  }
};

class slf_get_levels_cheat_status_t : public game_number
{
public:
  explicit slf_get_levels_cheat_status_t(const char* signature)
    : game_number(signature, [](game& g) { return g.levels_cheat_enabled(); })
  {
  }
};

class slf_is_stealth_enabled_t : public game_number
{
public:
  explicit slf_is_stealth_enabled_t(const char* signature)
    : game_number(signature, [](game& g) { return g.stealth_cheat_enabled(); })
  {
  }
};

// Either of the two modes answers 1, so a script cannot learn from this which of them is on.
class slf_in_grimbo_mode_t : public game_number
{
public:
  explicit slf_in_grimbo_mode_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.in_grimbo_mode() || g.in_brel_grimbo_mode()); })
  {
  }
};

class slf_use_brel_grimbo_as_enemy_t : public game_number
{
public:
  explicit slf_use_brel_grimbo_as_enemy_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.use_brel_grimbo_as_enemy()); })
  {
  }
};

class slf_get_last_loaded_level_t : public game_number
{
public:
  explicit slf_get_last_loaded_level_t(const char* signature)
    : game_number(signature, [](game& g) { return static_cast<float>(g.get_level_num()); })
  {
  }
};

class slf_advance_to_next_level_t : public game_number
{
public:
  explicit slf_advance_to_next_level_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.get_advance_to_next_level()); })
  {
  }
};

// The writing side of advance_to_next_level(), which only reads. The argument counts as a truth
// value, not as a level number.
class slf_set_advance_to_next_level_t : public game_setter
{
public:
  explicit slf_set_advance_to_next_level_t(const char* signature)
    : game_setter(signature, [](game& g, float on) { g.set_advance_to_next_level(slf::is_true(on)); })
  {
  }
};

class slf_get_demo_status_t : public game_number
{
public:
  explicit slf_get_demo_status_t(const char* signature)
    : game_number(signature, [](game& g) { return slf::truth(g.get_demo_status()); })
  {
  }
};

class slf_get_bonus_total_t : public game_number
{
public:
  explicit slf_get_bonus_total_t(const char* signature)
    : game_number(signature, [](game& g) {
        // The base class deals with a missing game, but the game file is a pointer of its own and
        // needs this second test; without it the total is 0. The points come from the current
        // record in that file.
        return g.get_gamefile() ? static_cast<float>(g.get_gamefile()->get_current().get_total_bonus_points()) : 0.0f;
      })
  {
  }
};

class slf_clear_all_grenades_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    // A static call that needs neither game nor world. The script passes nothing and gets nothing
    // back, so the stack is left alone.
    thrown_item::clear_all();
    return true;
  }
};

class slf_set_is_demo_playing_t : public game_setter
{
public:
  explicit slf_set_is_demo_playing_t(const char* signature)
    : game_setter(signature, [](game& g, float on) { g.set_is_demo_playing(slf::is_true(on)); })
  {
  }
};

// The player hero's brain is disabled; 0 without a hero or a brain.
class slf_hero_is_disabled_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Each step hands a null on to the next: no world gives no hero, and no hero gives no brain,
    // so the last line has only one pointer to test.
    const entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
    const ai_interface* ai = hero ? hero->ai_ifc() : nullptr;
    // The brain keeps a count, not a flag: counts of 2 and 1 both answer 1, and only at 0 does the
    // hero count as enabled again.
    return stack.push_num(slf::truth(ai && ai->get_disable_count() > 0));
  }
};

// The script name is what counts for scripts, and it does not always follow the type:
// get_level_cheat_status() belongs to slf_get_levels_cheat_status_t and is_stealth_cheat_enabled()
// to slf_is_stealth_enabled_t. Look a function up by its name here before changing a type.
const global_function_entry progress_function_entries[] = {
  {"next_level_cheat_enabled()", "num", make_global_function<slf_next_level_cheat_enabled_t>},
  {"preload_texture(str)", "", make_global_function<slf_preload_texture_t>},
  {"is_paused()", "num", make_global_function<slf_is_paused_t>},
  {"pause_game(num)", "", make_global_function<slf_pause_game_t>},
  {"process_cheat(str)", "num", make_global_function<slf_process_cheat_t>},
  {"get_level_cheat_status()", "num", make_global_function<slf_get_levels_cheat_status_t>},
  {"is_stealth_cheat_enabled()", "num", make_global_function<slf_is_stealth_enabled_t>},
  {"in_grimbo_mode()", "num", make_global_function<slf_in_grimbo_mode_t>},
  {"use_brel_grimbo_as_enemy()", "num", make_global_function<slf_use_brel_grimbo_as_enemy_t>},
  {"get_last_loaded_level()", "num", make_global_function<slf_get_last_loaded_level_t>},
  {"advance_to_next_level()", "num", make_global_function<slf_advance_to_next_level_t>},
  {"set_advance_to_next_level(num)", "", make_global_function<slf_set_advance_to_next_level_t>},
  {"get_demo_status()", "num", make_global_function<slf_get_demo_status_t>},
  {"get_bonus_total()", "num", make_global_function<slf_get_bonus_total_t>},
  {"clear_all_grenades()", "", make_global_function<slf_clear_all_grenades_t>},
  {"set_is_demo_playing(num)", "", make_global_function<slf_set_is_demo_playing_t>},
  {"hero_is_disabled()", "num", make_global_function<slf_hero_is_disabled_t>},
};
} // namespace

std::span<const global_function_entry> global_progress_functions() { return progress_function_entries; }
