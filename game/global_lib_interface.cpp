/*
 * Answers script questions about named interface elements and about developer flags. Each function
 * pops one name and pushes one number on every path, including those where the name, the game or
 * the options are missing. The element questions share one base class that does the stack work and
 * calls a stored reader, so a derived type supplies only the reader and the number to give when
 * there is nothing to ask.
 */
#include "game/global_lib_interface.h"

#include "core/developer_options.h"
#include "core/pstring.h"
#include "core/stringx.h"
#include "game/game.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"

namespace
{
// The name is reported there when no flag has it.
class slf_get_ini_flag_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // The order of the tests keeps the lookup from running without a name or without options. A
    // missing name, missing options and a flag that is off all answer 0, so a script cannot tell
    // them apart.
    const bool on = name && os_developer_options::instance && os_developer_options::instance->get_flag_from_name(*name);
    return stack.push_num(slf::truth(on));
  }
};

// One value of the element the name packs to; without a game the value of no element.
class placement_value : public global_function
{
public:
  using reader = float (*)(const game& g, const pstring& name);
  // The fallback is passed in because no single number suits all values: a scale of 0 would mean
  // something quite different from a position of 0.
  placement_value(const char* signature, reader read_in, float none_in)
    : global_function(signature), read(read_in), none(none_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    if (!name || !g_game_ptr)
      return stack.push_num(none);
    // The packed name is a temporary that lives until this call ends. A reader may use it during
    // the call but must not keep a reference to it.
    return stack.push_num(read(*g_game_ptr, pstring(*name)));
  }

private:
  // A plain function pointer; the lambdas below convert to it only because they capture nothing
  // and return exactly float.
  reader read;
  float none;
};

class slf_get_widget_pos_x_t : public placement_value
{
public:
  explicit slf_get_widget_pos_x_t(const char* signature)
    : placement_value(signature, [](const game& g, const pstring& n) { return g.get_interface_pos_x(n); }, 0.0f)
  {
  }
};

class slf_get_widget_pos_y_t : public placement_value
{
public:
  explicit slf_get_widget_pos_y_t(const char* signature)
    : placement_value(signature, [](const game& g, const pstring& n) { return g.get_interface_pos_y(n); }, 0.0f)
  {
  }
};

class slf_get_widget_width_t : public placement_value
{
public:
  explicit slf_get_widget_width_t(const char* signature)
    : placement_value(signature, [](const game& g, const pstring& n) { return g.get_interface_width(n); }, 0.0f)
  {
  }
};

class slf_get_widget_height_t : public placement_value
{
public:
  explicit slf_get_widget_height_t(const char* signature)
    : placement_value(signature, [](const game& g, const pstring& n) { return g.get_interface_height(n); }, 0.0f)
  {
  }
};

// Falls back to 1, so that a script multiplying by the scale leaves its sizes unchanged when there
// is no game.
class slf_get_widget_scale_t : public placement_value
{
public:
  explicit slf_get_widget_scale_t(const char* signature)
    : placement_value(signature, [](const game& g, const pstring& n) { return g.get_interface_scale(n); }, 1.0f)
  {
  }
};

class slf_get_widget_layer_t : public placement_value
{
public:
  explicit slf_get_widget_layer_t(const char* signature)
    : placement_value(
        signature, [](const game& g, const pstring& n) { return static_cast<float>(g.get_interface_layer(n)); }, 0.0f)
  {
  }
};

// The flags travel as a number. A float holds whole numbers exactly up to 16777216, so a flag
// value that fits in 24 bits arrives unchanged and a script can take it apart again.
class slf_get_widget_flags_t : public placement_value
{
public:
  explicit slf_get_widget_flags_t(const char* signature)
    : placement_value(
        signature, [](const game& g, const pstring& n) { return static_cast<float>(g.get_interface_flags(n)); }, 0.0f)
  {
  }
};

const global_function_entry interface_function_entries[] = {
  {"get_ini_flag(str)", "num", make_global_function<slf_get_ini_flag_t>},
  {"get_widget_pos_x(str)", "num", make_global_function<slf_get_widget_pos_x_t>},
  {"get_widget_pos_y(str)", "num", make_global_function<slf_get_widget_pos_y_t>},
  {"get_widget_width(str)", "num", make_global_function<slf_get_widget_width_t>},
  {"get_widget_height(str)", "num", make_global_function<slf_get_widget_height_t>},
  {"get_widget_scale(str)", "num", make_global_function<slf_get_widget_scale_t>},
  {"get_widget_layer(str)", "num", make_global_function<slf_get_widget_layer_t>},
  {"get_widget_flags(str)", "num", make_global_function<slf_get_widget_flags_t>},
};
} // namespace

// The span points at the static table above, so it stays valid for as long as the program runs.
std::span<const global_function_entry> global_interface_functions() { return interface_function_entries; }
