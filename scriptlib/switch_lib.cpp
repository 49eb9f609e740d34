#include "scriptlib/switch_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity_id.h"
#include "entity/switch_obj.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"

#include <cstring>

namespace
{
// Switch values are used without a kind test, but a stale or foreign handle gives null.
switch_obj* pop_switch(vm_stack& stack)
{
  return dynamic_cast<switch_obj*>(script_handles::find(stack.pop_handle()));
}

bool truth(float n) { return n != 0.0f; }

stringx not_a_switch(const char* what, const entity* e)
{
  return stringx(what) + e->get_name() + " is not a switch (it is a " + flavor_name(e->get_flavor()) + ")";
}

class slf_switch_get_state_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const switch_obj* s = pop_switch(stack);
    stack.push_num(s ? static_cast<float>(s->get_state()) : 0.0f);
    return true;
  }
};

class slf_switch_obj_set_state_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = truth(stack.pop_num());
    if (switch_obj* s = pop_switch(stack))
      s->set_state(on ? 1 : 0);
    return true;
  }
};

class slf_to_switch_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    auto* e = dynamic_cast<entity*>(script_handles::find(stack.pop_handle()));
    if (e && !e->is_a_switch())
    {
      report_script_error(stack, not_a_switch("to_switch(): ", e));
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

class slf_who_pressed_me_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    auto* e = dynamic_cast<entity*>(script_handles::find(stack.pop_handle()));
    entity* presser = nullptr;
    if (e && e->is_a_switch())
      presser = static_cast<switch_obj*>(e)->get_flicked_by();
    else if (e)
      report_script_error(stack, not_a_switch("who_pressed_me(): ", e));
    stack.push_handle(script_handles::of(presser));
    return true;
  }
};

// The three settings that decide who may flick the switch.
enum class setting
{
  web_targetable,
  alarm,
  single_use
};

template <setting S>
class slf_switch_setting_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = truth(stack.pop_num());
    switch_obj* s = pop_switch(stack);
    if (!s)
      return true;
    if constexpr (S == setting::web_targetable)
      s->set_web_targetable(on);
    else if constexpr (S == setting::alarm)
      s->set_alarm(on);
    else
      s->set_single_flip(on);
    return true;
  }
};
} // namespace

script_referent* slc_switch_obj_t::find_instance(const stringx& name) const
{
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
    error(stringx("switch_obj ") + name + " not found");
  return e;
}

void slc_switch_obj_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_switch_lib()
{
  auto* type = new slc_switch_obj_t("switch_obj", 4, "signaller");
  new slf_switch_get_state_t(type, "get_state()", 4);
  new slf_switch_obj_set_state_t(type, "set_state(num)", 0);
  new slf_to_switch_t("to_switch(entity)", 4);
  new slf_who_pressed_me_t(type, "who_pressed_me()", 4);
  new slf_switch_setting_t<setting::web_targetable>(type, "set_web_targetable(num)", 0);
  new slf_switch_setting_t<setting::alarm>(type, "set_alarm(num)", 0);
  new slf_switch_setting_t<setting::single_use>(type, "set_single_use(num)", 0);
}
