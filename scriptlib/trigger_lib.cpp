/*
 * Gives scripts access to triggers: asking who set one off, testing an entity against it, changing
 * its settings and creating new ones. Each function pops its arguments from the VM stack in
 * reverse order, then the trigger if it is called on one. The trigger_manager may be absent, in
 * which case lookups and creation give null. Creation asks may_make first, so a refused call never
 * reaches the manager. trigger_entries ties the signatures to the classes, and
 * register_trigger_lib creates the type before it registers them.
 */
#include "scriptlib/trigger_lib.h"

#include "core/chunk_file.h"
#include "entity/entity.h"
#include "script/global_library.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "world/trigger.h"

#include <cstring>

namespace
{
class slf_trigger_get_triggered_ent_t : public object_function
{
public:
  slf_trigger_get_triggered_ent_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trigger* t = pop_object<trigger>(stack, "trigger");
    stack.push_handle(script_handles::of(t ? t->get_triggering_entity() : nullptr));
    return true;
  }
};

// "contains(entity)" follows the occupant list, "within(entity)" the volume now.
class slf_trigger_contains_t : public object_function
{
public:
  slf_trigger_contains_t(script_library_class* type, const char* signature, bool by_volume_in)
    : object_function(type, signature), by_volume(by_volume_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    // Both values are popped before either is tested, so a null entity does not leave the trigger
    // behind on the stack.
    trigger* t = pop_object<trigger>(stack, "trigger");
    bool inside = false;
    // By volume asks triggered(e), by list asks contained(e, true); when the trigger or the entity
    // is null neither is called and the answer stays false.
    if (t && e)
      inside = by_volume ? t->triggered(e) : t->contained(e, true);
    stack.push_num(slf::truth(inside));
    return true;
  }

private:
  bool by_volume;
};

class slf_trigger_get_position_t : public object_function
{
public:
  slf_trigger_get_position_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const trigger* t = pop_object<trigger>(stack, "trigger");
    // A null trigger yields ZEROVEC, which a script cannot tell from a trigger standing at the
    // origin.
    slf::push_vector(stack, t ? t->get_abs_position() : ZEROVEC);
    return true;
  }
};

enum class trigger_setting
{
  active,
  use_any_char,
  multiple_entrance
};

class slf_trigger_setting_t : public object_function
{
public:
  slf_trigger_setting_t(script_library_class* type, const char* signature, trigger_setting what_in)
    : object_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    trigger* t = pop_object<trigger>(stack, "trigger");
    if (!t)
      return true;
    // Only active goes through a setter; the other two write the trigger's public fields directly.
    // The final else takes whatever is not tested above, so an added enumerator would set
    // multiple_entrance until it gets a branch.
    if (what == trigger_setting::active)
      t->set_active(on);
    else if (what == trigger_setting::use_any_char)
      t->use_any_char = on;
    else
      t->multiple_entrance = on;
    return true;
  }

private:
  trigger_setting what;
};

class slf_create_point_trigger_t : public object_function
{
public:
  slf_create_point_trigger_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float radius = stack.pop_num();
    const vector3d centre = slf::pop_vector(stack);
    if (!may_make(stack, made_kind::trigger))
      return true;
    trigger_manager* triggers = trigger_manager::inst();
    stack.push_handle(script_handles::of(triggers ? triggers->new_point_trigger(centre, radius) : nullptr));
    return true;
  }
};

class slf_create_plane_trigger_t : public object_function
{
public:
  slf_create_plane_trigger_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Both arguments are vectors, so the compiler cannot catch a swapped order. For
    // create_trigger(p, n) the first pop gives n, the normal, and the second gives p, the point;
    // new_plane_trigger then takes them the other way round, point first.
    const vector3d normal = slf::pop_vector(stack);
    const vector3d point = slf::pop_vector(stack);
    if (!may_make(stack, made_kind::trigger))
      return true;
    trigger_manager* triggers = trigger_manager::inst();
    stack.push_handle(script_handles::of(triggers ? triggers->new_plane_trigger(point, normal) : nullptr));
    return true;
  }
};

class slf_create_entity_trigger_t : public object_function
{
public:
  slf_create_entity_trigger_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float radius = stack.pop_num();
    entity* owner = pop_entity(stack);
    if (!may_make(stack, made_kind::trigger))
      return true;
    trigger_manager* triggers = trigger_manager::inst();
    stack.push_handle(script_handles::of(owner && triggers ? triggers->new_entity_trigger(owner, radius) : nullptr));
    return true;
  }
};

// The box of the entity's box-trigger component; an entity without one gets no trigger.
class slf_create_box_trigger_t : public object_function
{
public:
  slf_create_box_trigger_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* owner = pop_entity(stack);
    if (!may_make(stack, made_kind::trigger))
      return true;
    trigger_manager* triggers = trigger_manager::inst();
    trigger* made = nullptr;
    // Three cases lead to a null result: a null owner, an owner without the component, and no
    // manager. Only the second is reported here, and it is tested ahead of the manager, so the
    // message appears even when no manager exists.
    if (owner && !owner->box_trigger_ifc())
      report(stack, std::string(owner->get_name().c_str()) + " has no box trigger component");
    else if (owner && triggers)
      made = triggers->new_box_trigger(owner);
    stack.push_handle(script_handles::of(made));
    return true;
  }
};

// The create_trigger entries share a name and differ only in their argument types, so each
// signature has to agree with what its class pops: a number popped where a vector was pushed would
// misread the rest of the stack.
const library_entry trigger_entries[] = {
  {"trigger", "get_triggered_ent()", "entity", make_library_function<slf_trigger_get_triggered_ent_t>},
  {"trigger", "contains(entity)", "num", make_set_function<slf_trigger_contains_t, false>},
  {"trigger", "within(entity)", "num", make_set_function<slf_trigger_contains_t, true>},
  {"trigger", "get_abs_position()", "vector3d", make_library_function<slf_trigger_get_position_t>},
  {"trigger", "set_active(num)", "", make_set_function<slf_trigger_setting_t, trigger_setting::active>},
  {"trigger", "set_use_any_char(num)", "", make_set_function<slf_trigger_setting_t, trigger_setting::use_any_char>},
  {"trigger", "set_multiple_entrance(num)", "", make_set_function<slf_trigger_setting_t, trigger_setting::multiple_entrance>},
  {"_global_slc", "create_trigger(vector3d,num)", "trigger", make_library_function<slf_create_point_trigger_t>},
  {"_global_slc", "create_trigger(vector3d,vector3d)", "trigger", make_library_function<slf_create_plane_trigger_t>},
  {"_global_slc", "create_trigger(entity,num)", "trigger", make_library_function<slf_create_entity_trigger_t>},
  {"_global_slc", "create_trigger(entity)", "trigger", make_library_function<slf_create_box_trigger_t>},
};
} // namespace

script_referent* slc_trigger_t::find_instance(const stringx& name) const
{
  return trigger_manager::inst() ? trigger_manager::inst()->find_instance(name) : nullptr;
}

void slc_trigger_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  // The name is used as read, without the upper-casing that switch_obj does, and an unknown name
  // stores a null handle with no message.
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_trigger_lib()
{
  new slc_trigger_t("trigger", 4, "signaller");
  register_library_entries(trigger_entries);
}

std::span<const library_entry> trigger_library_entries() { return trigger_entries; }
