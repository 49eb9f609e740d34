/*
 * Provides the script calls for game flow, named game settings and the world's render options,
 * registered in one table. Simple calls are described by a pointer to a member function of game,
 * which a shared base invokes if a game exists. The others pop their arguments last one first, and
 * act only when the strings they need and their target object are present. Setters do nothing when
 * something is missing, while getters still push a default, so the stack matches the signature
 * either way.
 */
#include "game/global_lib_game.h"

#include "core/pstring.h"
#include "game/demo.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/global_lib_game_support.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"

namespace
{

// A game operation without arguments.
class game_command : public global_function
{
public:
  // The pointer names a game method without arguments or result; it is bound to the current game
  // at each call, so the object can be built before any game exists.
  game_command(const char* signature, void (game::*command_in)()) : global_function(signature), command(command_in) {}
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_game_ptr)
      (g_game_ptr->*command)();
    return true;
  }

private:
  void (game::*command)();
};

// A game switch set from a truth argument, inverted where the game keeps the opposite.
class game_switch : public global_function
{
public:
  // inverted_in is true when the game method takes the opposite of what the script says, as with
  // the set_..._disabled methods.
  game_switch(const char* signature, void (game::*set_in)(bool), bool inverted_in)
    : global_function(signature), set(set_in), inverted(inverted_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    // Comparing with != flips the value only when inverted is set. enable_pause(1) gives on = true
    // and inverted = true, so set_pause_disabled receives false; enable_pause(0) passes true. For
    // freeze_hero, which isn't inverted, 1 passes true unchanged.
    if (g_game_ptr)
      (g_game_ptr->*set)(on != inverted);
    return true;
  }

private:
  void (game::*set)(bool);
  bool inverted;
};

class slf_begin_level_complete_screens_t : public game_command
{
public:
  explicit slf_begin_level_complete_screens_t(const char* signature)
    : game_command(signature, &game::begin_level_complete_screens)
  {
  }
};

class slf_level_has_intro_scene_anim_t : public game_command
{
public:
  explicit slf_level_has_intro_scene_anim_t(const char* signature)
    : game_command(signature, &game::level_has_intro_scene_anim)
  {
  }
};

class slf_freeze_hero_t : public game_switch
{
public:
  explicit slf_freeze_hero_t(const char* signature) : game_switch(signature, &game::freeze_hero, false) {}
};

// The script says enable while the game stores disabled, hence the inversion.
class slf_enable_pause_t : public game_switch
{
public:
  explicit slf_enable_pause_t(const char* signature) : game_switch(signature, &game::set_pause_disabled, true) {}
};

class slf_enable_interface_t : public game_switch
{
public:
  explicit slf_enable_interface_t(const char* signature) : game_switch(signature, &game::set_interface_disabled, true) {}
};

// Remains registered so that the call produces a warning with this message.
class slf_play_sound_vol_t : public retired_function
{
public:
  explicit slf_play_sound_vol_t(const char* signature)
    : retired_function(signature, report_kind::warning, "Function play_sound_vol(str,num) not available!")
  {
  }
};

// Only a request: the level changes when the game's frame takes it up.
class slf_load_level_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Arguments are scene, archive and level, so they come off in the order level, archive, scene.
    // Both strings are popped before either is tested; stopping at a null archive would leave the
    // scene on the stack.
    const std::int32_t level = slf::to_int(stack.pop_num());
    const stringx* archive = pop_str(stack);
    const stringx* scene = pop_str(stack);
    // A missing string or game drops the request without a report, and the script continues as if
    // it had been made.
    if (scene && archive && g_game_ptr)
      g_game_ptr->load_new_level(*scene, *archive, level);
    return true;
  }
};

// The texts are not used; they are removed with the other arguments.
class slf_load_demo_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Given no destination, the pop only discards. The amount has to cover both str arguments of
    // the signature, or the stack would be out of step after the call.
    stack.pop(nullptr, 8);
    // The demo begins whatever texts were passed, and without a check for a game.
    g_demo.begin();
    return true;
  }
};

class slf_play_movie_t : public retired_function
{
public:
  explicit slf_play_movie_t(const char* signature)
    : retired_function(signature, report_kind::warning, "play_movie not used anymore, use enqueue_movie instead")
  {
  }
};

// A null name or a missing game means that nothing is queued; the call returns true in either
// case.
class slf_enqueue_movie_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    if (name && g_game_ptr)
      g_game_ptr->enqueue_movie(name->c_str());
    return true;
  }
};

class slf_set_hero_centric_mic_t : public game_switch
{
public:
  explicit slf_set_hero_centric_mic_t(const char* signature) : game_switch(signature, &game::set_hero_centric_mic, false) {}
};

class slf_is_hero_centric_mic_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The && keeps the game from being asked when there is none; the script then gets the number
    // for false.
    return stack.push_num(slf::truth(g_game_ptr && g_game_ptr->is_hero_centric_mic()));
  }
};

// The value is the last argument and is popped before the name. The name is converted to a
// pstring, the key type that the settings take.
class slf_set_game_info_num_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = stack.pop_num();
    const stringx* name = pop_str(stack);
    if (name && game_file_settings())
      game_file_settings()->set_num(pstring(name->c_str()), value);
    return true;
  }
};

class slf_get_game_info_num_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // Preset so that a null name or missing settings pushes 0. The script can't tell this from a
    // stored 0.
    float value = 0.0f;
    if (name && game_file_settings())
      game_file_settings()->get_num(pstring(name->c_str()), value);
    return stack.push_num(value);
  }
};

// Two string arguments, with the value on top and the name below it. If either is null, or there
// are no settings, nothing is stored.
class slf_set_game_info_str_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* value = pop_str(stack);
    const stringx* name = pop_str(stack);
    if (!name || !value || !game_file_settings())
      return true;
    const pstring key(name->c_str());
    // This one key does not go into the settings here: its value names the next hero through the
    // game. The test for a game always holds at this point, because game_file_settings() gives
    // null without one and the check above has already returned.
    if (key == pstring("HERO_NAME") && g_game_ptr)
      g_game_ptr->name_next_hero(*value);
    else
      game_file_settings()->set_str(key, *value);
    return true;
  }
};

// The result is one string of its own, which every call overwrites.
class slf_get_game_info_str_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // Emptied before the lookup, so that a null name or missing settings yields an empty string
    // and not the answer to the previous call.
    script_game_string.text = stringx();
    if (name && game_file_settings())
      game_file_settings()->get_str(pstring(name->c_str()), script_game_string.text);
    // Each call returns the handle of this one shared object. A script that asks for two values
    // has to copy the first text before it makes the second call.
    return stack.push_handle(script_game_string.script_handle());
  }
};

// Gives 0 when there are no settings; otherwise the level is cast to float for the stack.
class slf_get_max_level_unlocked_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    return stack.push_num(game_file_settings() ? static_cast<float>(game_file_settings()->get_max_level_unlocked()) : 0.0f);
  }
};

// The level is converted to an integer and passed on as it is: no range check is made here, nor a
// comparison with the level already unlocked.
class slf_set_max_level_unlocked_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::int32_t level = slf::to_int(stack.pop_num());
    if (game_file_settings())
      game_file_settings()->set_max_level_unlocked(level);
    return true;
  }
};

// Works like set_game_info_num, but the target is the world's render options, so it depends on a
// world and not on a game with settings.
class slf_set_render_opt_num_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = stack.pop_num();
    const stringx* name = pop_str(stack);
    if (name && g_world_ptr)
      g_world_ptr->get_render_options().set_num(pstring(name->c_str()), value);
    return true;
  }
};

class slf_get_render_opt_num_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // The default for a null name or a missing world; a number is pushed in every case, as the
    // signature promises.
    float value = 0.0f;
    if (name && g_world_ptr)
      g_world_ptr->get_render_options().get_num(pstring(name->c_str()), value);
    return stack.push_num(value);
  }
};

// The first string gives the name and parameters scripts use, the second the result type. Both
// must stay in step with the pops and pushes of the class: load_level(str,str,num), for instance,
// relies on one number and two strings being popped.
const global_function_entry game_function_entries[] = {
  {"begin_level_complete_screens()", "", make_global_function<slf_begin_level_complete_screens_t>},
  {"level_has_intro_scene_anim()", "", make_global_function<slf_level_has_intro_scene_anim_t>},
  {"freeze_hero(num)", "", make_global_function<slf_freeze_hero_t>},
  {"enable_pause(num)", "", make_global_function<slf_enable_pause_t>},
  {"enable_interface(num)", "", make_global_function<slf_enable_interface_t>},
  {"play_sound_vol(str,num)", "", make_global_function<slf_play_sound_vol_t>},
  {"load_level(str,str,num)", "", make_global_function<slf_load_level_t>},
  {"load_demo(str,str)", "", make_global_function<slf_load_demo_t>},
  {"play_movie(str,num)", "", make_global_function<slf_play_movie_t>},
  {"enqueue_movie(str)", "", make_global_function<slf_enqueue_movie_t>},
  {"set_hero_centric_mic(num)", "", make_global_function<slf_set_hero_centric_mic_t>},
  {"is_hero_centric_mic()", "num", make_global_function<slf_is_hero_centric_mic_t>},
  {"set_game_info_num(str,num)", "", make_global_function<slf_set_game_info_num_t>},
  {"get_game_info_num(str)", "num", make_global_function<slf_get_game_info_num_t>},
  {"set_game_info_str(str,str)", "", make_global_function<slf_set_game_info_str_t>},
  {"get_game_info_str(str)", "str", make_global_function<slf_get_game_info_str_t>},
  {"get_max_level_unlocked()", "num", make_global_function<slf_get_max_level_unlocked_t>},
  {"set_max_level_unlocked(num)", "", make_global_function<slf_set_max_level_unlocked_t>},
  {"set_render_opt_num(str,num)", "", make_global_function<slf_set_render_opt_num_t>},
  {"get_render_opt_num(str)", "num", make_global_function<slf_get_render_opt_num_t>},
};
} // namespace

// The view stays valid throughout the run, since the table has static storage.
std::span<const global_function_entry> global_game_functions() { return game_function_entries; }
