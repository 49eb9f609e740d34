/*
 * Implements script functions for console text, fog, the date, AI suspension and controls. A
 * function is a small class that takes its arguments from the VM stack and pushes its result
 * there; where several differ only in one value, a shared base does the work and the derived class
 * supplies that value. The table at the end ties the classes to their script signatures, and
 * global_system_functions hands it out. The only state kept here is the console listener, which
 * the host sets and add_to_console calls; the rest is reached through g_game_ptr, the input
 * manager and the AI interface.
 */
#include "game/global_lib_system.h"

#include "ai/ai_interface.h"
#include "core/stringx.h"
#include "game/game.h"
#include "game/global_lib_game_support.h"
#include "platform/input/input_mgr.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "core/console_log.h"

namespace
{
// Null means nobody listens. There is one slot, so setting a listener replaces the one before.
void (*console_listener)(const char*) = nullptr;

class slf_add_to_console_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // A null string skips both outputs, yet the call still returns true.
    if (const stringx* text = pop_str(stack)) {
      // The text goes in as an argument rather than as the format, so a percent sign in a script's
      // string, as in "50% done", is printed as it is.
      console_log("%s", text->c_str());
      if (console_listener)
        console_listener(text->c_str());
    }
    return true;
  }
};

class slf_console_exec_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Red, green and blue; the alpha is dropped.
class slf_get_fog_color_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Without a game the colour is 0, 0, 0, so the script still gets a vector.
    const vector4d c = g_game_ptr ? g_game_ptr->get_fog_color() : vector4d{0.0f, 0.0f, 0.0f, 0.0f};
    slf::push_vector(stack, {c.x, c.y, c.z});
    return true;
  }
};

class slf_get_fog_distance_t : public game_number
{
public:
  explicit slf_get_fog_distance_t(const char* signature)
    : game_number(signature, [](game& g) { return g.get_fog_end_distance(); })
  {
  }
};

// A field of the game's system date, which is set once when the game is made.
class system_date_field : public global_function
{
public:
  // field_in is a pointer to member: it names which field to read and holds no value, so the date
  // itself is looked up at each call.
  system_date_field(const char* signature, std::int16_t sys_time_stuct::*field_in)
    : global_function(signature), field(field_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const sys_time_stuct date = g_game_ptr ? g_game_ptr->get_system_date() : sys_time_stuct{};
    // A 16-bit integer fits a float exactly, so nothing is rounded here.
    return stack.push_num(static_cast<float>(date.*field));
  }

private:
  std::int16_t sys_time_stuct::*field;
};

// This and the six classes after it only bind a field. They are separate types because the table
// makes a function from a type and its signature, with no place for a further argument.
class slf_systime_month_t : public system_date_field
{
public:
  explicit slf_systime_month_t(const char* signature) : system_date_field(signature, &sys_time_stuct::month) {}
};

class slf_systime_day_t : public system_date_field
{
public:
  explicit slf_systime_day_t(const char* signature) : system_date_field(signature, &sys_time_stuct::day) {}
};

class slf_systime_day_of_week_t : public system_date_field
{
public:
  explicit slf_systime_day_of_week_t(const char* signature)
    : system_date_field(signature, &sys_time_stuct::day_of_week)
  {
  }
};

class slf_systime_year_t : public system_date_field
{
public:
  explicit slf_systime_year_t(const char* signature) : system_date_field(signature, &sys_time_stuct::year) {}
};

class slf_systime_hour_t : public system_date_field
{
public:
  explicit slf_systime_hour_t(const char* signature) : system_date_field(signature, &sys_time_stuct::hour) {}
};

class slf_systime_minute_t : public system_date_field
{
public:
  explicit slf_systime_minute_t(const char* signature) : system_date_field(signature, &sys_time_stuct::minute) {}
};

class slf_systime_second_t : public system_date_field
{
public:
  explicit slf_systime_second_t(const char* signature) : system_date_field(signature, &sys_time_stuct::second) {}
};

// Counted: two suspends need two resumes.
class slf_suspend_all_ai_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    ai_interface::push_disable_all(false);
    return true;
  }
};

// Takes off one suspension. A script that suspends must reach this on every way out, since a
// suspension left over keeps the AI stopped.
class slf_unsuspend_all_ai_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    ai_interface::pop_disable_all(false);
    return true;
  }
};

// The game's handle: scripts can only keep it and pass it on.
class slf_get_game_object_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_handle(script_handles::of(g_game_ptr)); }
};

class slf_swap_button_function_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Both arguments are fixed at 0, so a script has no say in them. Without an input manager the
    // answer is 0, which looks the same to the script as a 0 from the call itself.
    const int result = input_mgr::instance ? input_mgr::instance->swap_button_function(0, 0) : 0;
    return stack.push_num(static_cast<float>(result));
  }
};

// The controls of the first control configuration, whatever the configuration in use.
class slf_get_jump_button_t : public constant_function
{
public:
  // The ten button getters hand back 184 to 193 in the order they are declared. They do not look
  // at the current mapping, so neither swap_button_function nor reset_control_mappings changes
  // their answers.
  explicit slf_get_jump_button_t(const char* signature) : constant_function(signature, 184.0f) {}
};

class slf_get_kick_button_t : public constant_function
{
public:
  explicit slf_get_kick_button_t(const char* signature) : constant_function(signature, 185.0f) {}
};

class slf_get_punch_button_t : public constant_function
{
public:
  explicit slf_get_punch_button_t(const char* signature) : constant_function(signature, 186.0f) {}
};

class slf_get_web_button_t : public constant_function
{
public:
  explicit slf_get_web_button_t(const char* signature) : constant_function(signature, 187.0f) {}
};

class slf_get_web_mod_button_t : public constant_function
{
public:
  explicit slf_get_web_mod_button_t(const char* signature) : constant_function(signature, 188.0f) {}
};

class slf_get_lock_camera_button_t : public constant_function
{
public:
  explicit slf_get_lock_camera_button_t(const char* signature) : constant_function(signature, 189.0f) {}
};

class slf_get_crawl_button_t : public constant_function
{
public:
  explicit slf_get_crawl_button_t(const char* signature) : constant_function(signature, 190.0f) {}
};

class slf_get_zip_button_t : public constant_function
{
public:
  explicit slf_get_zip_button_t(const char* signature) : constant_function(signature, 191.0f) {}
};

class slf_get_swing_button_t : public constant_function
{
public:
  explicit slf_get_swing_button_t(const char* signature) : constant_function(signature, 192.0f) {}
};

class slf_get_user_cam_button_t : public constant_function
{
public:
  explicit slf_get_user_cam_button_t(const char* signature) : constant_function(signature, 193.0f) {}
};

class slf_reset_control_mappings_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_game_ptr)
      g_game_ptr->reset_control_mappings();
    return true;
  }
};

// A row holds the signature as scripts write it, the type of the result (empty when nothing is
// pushed) and the factory. These have to agree with the class: add_to_console(str) pops one string
// and pushes nothing, while get_fog_color() pops nothing and pushes one vector3d. A new function
// needs both a class and a row here.
const global_function_entry system_function_entries[] = {
  {"add_to_console(str)", "", make_global_function<slf_add_to_console_t>},
  {"console_exec(str)", "", make_global_function<slf_console_exec_t>},
  {"get_fog_color()", "vector3d", make_global_function<slf_get_fog_color_t>},
  {"get_fog_distance()", "num", make_global_function<slf_get_fog_distance_t>},
  {"systime_month()", "num", make_global_function<slf_systime_month_t>},
  {"systime_day()", "num", make_global_function<slf_systime_day_t>},
  {"systime_day_of_week()", "num", make_global_function<slf_systime_day_of_week_t>},
  {"systime_year()", "num", make_global_function<slf_systime_year_t>},
  {"systime_hour()", "num", make_global_function<slf_systime_hour_t>},
  {"systime_minute()", "num", make_global_function<slf_systime_minute_t>},
  {"systime_second()", "num", make_global_function<slf_systime_second_t>},
  {"suspend_all_ai()", "", make_global_function<slf_suspend_all_ai_t>},
  {"unsuspend_all_ai()", "", make_global_function<slf_unsuspend_all_ai_t>},
  {"get_game_object()", "game", make_global_function<slf_get_game_object_t>},
  {"swap_button_function()", "num", make_global_function<slf_swap_button_function_t>},
  {"get_jump_button()", "num", make_global_function<slf_get_jump_button_t>},
  {"get_kick_button()", "num", make_global_function<slf_get_kick_button_t>},
  {"get_punch_button()", "num", make_global_function<slf_get_punch_button_t>},
  {"get_web_button()", "num", make_global_function<slf_get_web_button_t>},
  {"get_web_mod_button()", "num", make_global_function<slf_get_web_mod_button_t>},
  {"get_lock_camera_button()", "num", make_global_function<slf_get_lock_camera_button_t>},
  {"get_crawl_button()", "num", make_global_function<slf_get_crawl_button_t>},
  {"get_zip_button()", "num", make_global_function<slf_get_zip_button_t>},
  {"get_swing_button()", "num", make_global_function<slf_get_swing_button_t>},
  {"get_user_cam_button()", "num", make_global_function<slf_get_user_cam_button_t>},
  {"reset_control_mappings()", "", make_global_function<slf_reset_control_mappings_t>},
};
} // namespace

// Passing null stops the forwarding, while the console log goes on.
void set_script_console_listener(void (*listener)(const char*)) { console_listener = listener; }

// The span points into the static table, so it stays valid for the whole run and copies no
// entries.
std::span<const global_function_entry> global_system_functions() { return system_function_entries; }
