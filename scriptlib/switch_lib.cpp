/*
 * Lets scripts read and change the switches of a level. Each call pops its arguments from the VM
 * stack, last one first, then the value it is called on, and pushes a result when its table entry
 * names one. switch_entries binds the script signatures to the function classes, and
 * register_switch_lib creates the type before it registers that table. A value read from data may
 * name an entity that is no switch, so the functions test is_a_switch() on use; such a value is
 * reported and yields 0, null or no change.
 */
#include "scriptlib/switch_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity_id.h"
#include "entity/switch_obj.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"

#include <cstring>

namespace
{
// The prefix names the script function and must bring its own colon and space: with "to_switch():
// " and an entity LAMP the text begins "to_switch(): LAMP is not a switch".
stringx not_a_switch(const char* what, const entity& e)
{
  return stringx(what) + e.get_name() + " is not a switch (it is a " + flavor_name(e.get_flavor()) + ")";
}

// Base of the functions called on a switch value.
class switch_function : public object_function
{
public:
  using object_function::object_function;

protected:
  // The switch of the value; null (reported) when the value is null, stale or no switch.
  switch_obj* pop_switch(vm_stack& stack) const
  {
    entity* e = pop_entity_value(stack);
    // A null e also takes this return, as the cast keeps it null, so only an entity of another
    // kind gets the complaint below. The downcast is unchecked, which is why is_a_switch() has to
    // come first.
    if (!e || e->is_a_switch())
      return static_cast<switch_obj*>(e);
    complain(stack, *e, std::string("not a switch (it is a ") + flavor_name(e->get_flavor()) + ")");
    return nullptr;
  }
};

class slf_switch_get_state_t : public switch_function
{
public:
  slf_switch_get_state_t(script_library_class* type, const char* signature) : switch_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const switch_obj* s = pop_switch(stack);
    // The 0 pushed for a bad value looks the same as a switch whose state is 0; a number is pushed
    // either way because the signature promises one.
    stack.push_num(s ? static_cast<float>(s->get_state()) : 0.0f);
    return true;
  }
};

// Raises no signal and plays no sound.
class slf_switch_obj_set_state_t : public switch_function
{
public:
  slf_switch_obj_set_state_t(script_library_class* type, const char* signature) : switch_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (switch_obj* s = pop_switch(stack))
      s->set_state(on ? 1 : 0);
    return true;
  }
};

class slf_to_switch_t : public object_function
{
public:
  slf_to_switch_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (e && !e->is_a_switch())
    {
      report_script_error(stack, not_a_switch("to_switch(): ", *e));
      // Without this the handle of some other entity would be pushed as a switch_obj.
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

class slf_who_pressed_me_t : public object_function
{
public:
  slf_who_pressed_me_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    entity* presser = nullptr;
    if (e && e->is_a_switch())
      presser = static_cast<const switch_obj*>(e)->get_flicked_by();
    else if (e)
      report_script_error(stack, not_a_switch("who_pressed_me(): ", *e));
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

class slf_switch_setting_t : public switch_function
{
public:
  slf_switch_setting_t(script_library_class* type, const char* signature, setting what_in)
    : switch_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    switch_obj* s = pop_switch(stack);
    if (!s)
      return true;
    // The last branch serves single_use by elimination, so a new enumerator needs its own test or
    // it would change the single-flip setting.
    if (what == setting::web_targetable)
      s->set_web_targetable(on);
    else if (what == setting::alarm)
      s->set_alarm(on);
    else
      s->set_single_flip(on);
    return true;
  }

private:
  setting what;
};

const library_entry switch_entries[] = {
  {"switch_obj", "get_state()", "num", make_library_function<slf_switch_get_state_t>},
  {"switch_obj", "set_state(num)", "", make_library_function<slf_switch_obj_set_state_t>},
  {"_global_slc", "to_switch(entity)", "switch_obj", make_library_function<slf_to_switch_t>},
  {"switch_obj", "who_pressed_me()", "entity", make_library_function<slf_who_pressed_me_t>},
  {"switch_obj", "set_web_targetable(num)", "", make_set_function<slf_switch_setting_t, setting::web_targetable>},
  {"switch_obj", "set_alarm(num)", "", make_set_function<slf_switch_setting_t, setting::alarm>},
  {"switch_obj", "set_single_use(num)", "", make_set_function<slf_switch_setting_t, setting::single_use>},
};
} // namespace

script_referent* slc_switch_obj_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  // With no entity manager e is null too, so that case ends in the same "not found" error.
  if (!e)
    error(stringx("switch_obj ") + name + " not found");
  return e;
}

void slc_switch_obj_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  // Done before find_instance, so "null" in data becomes "NULL" and reads as the null value
  // instead of raising an error.
  name.to_upper();
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_switch_lib()
{
  new slc_switch_obj_t("switch_obj", 4, "signaller");
  register_library_entries(switch_entries);
}

std::span<const library_entry> switch_library_entries() { return switch_entries; }
