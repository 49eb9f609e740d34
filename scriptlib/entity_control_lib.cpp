/*
 * Implements script functions on entities: component values by name, AI requests, time settings,
 * component creation, forces, appended files, collisions and the name. A table at the end binds
 * each signature to a handler class, often one class for several signatures told apart by a
 * constructor argument. A handler pops its arguments from last to first, then the entity, and only
 * then decides whether it can act; functions with a result push a neutral one when there is
 * nothing to answer. AI work goes through the shared hooks in g_script_ai_hooks, the rest through
 * the entity and its components. Returning before the pops are done would leave arguments on the
 * stack.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/error.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/time_interface.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/script_ai_hooks.h"
#include "visual/light_manager.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The AI functions below call the AI through these hooks, each behind a check: most pass the hook
// to can_ask, while the radio functions test the hook and the entity's AI themselves.
script_ai_hooks g_script_ai_hooks;

// Null counts as having no AI, so an entity that could not be resolved may be passed in.
bool has_ai_of(const entity* e) { return e && e->has_ai_ifc(); }

// Component values by name, AI control, time, created components, collisions and the name.
namespace
{
// A number used as a whole number: truncated, saturating, NaN as 0.
std::int32_t whole(float f) { return std::isnan(f) ? 0 : slf::to_int(f); }

// Selects both what is popped or pushed and which entity call or hook is used. The goal functions
// share this type but are registered with num and str only.
enum class ifc_kind
{
  num,
  vec,
  str
};

// The six "get_ifc_..." and "set_ifc_..." functions: the entity asks its components in
// order; a name none of them knows is warned about with the name as the script gave it.
class slf_entity_ifc_t : public object_function
{
public:
  // Describes one of the six functions, so that a single class can serve them all. The texts are
  // plain pointers and must outlive the function object; the constants further down use string
  // literals.
  struct access
  {
    ifc_kind kind;
    bool set;
    // The warning for an unknown name: "No such " + what + " '" + the name + "' for " + call.
    const char* what;
    const char* call;
  };
  // The description comes in by address because it is a template argument in the table; the object
  // then keeps its own copy.
  slf_entity_ifc_t(script_library_class* type, const char* signature, const access* how_in)
    : object_function(type, signature), how(*how_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The setter pops a different set of arguments, so the split has to come before anything is
    // taken from the stack.
    if (how.set)
      return set(stack);
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // When get succeeds it has already pushed the answer, so the neutral value below is pushed
    // only in the other case and the script finds one result either way.
    const bool known = e && name && get(stack, *e, pstring(name->c_str()));
    if (!known)
      push_neutral(stack);
    // A null entity or name yields the neutral value silently; the warning is for a usable entity
    // that was asked for a name it does not know.
    if (!known && e && name)
      warn_unknown(*name);
    return true;
  }

private:
  void warn_unknown(const stringx& name) const
  {
    // For the name foo in get_ifc_num this reads: No such value 'foo' for entity::get_ifc_num().
    warning(stringx("No such ") + how.what + " '" + name + "' for " + how.call);
  }
  // Pushes only on success and leaves the stack alone when the entity does not know the name, so
  // that the caller can push the neutral value instead.
  bool get(vm_stack& stack, entity& e, const pstring& att)
  {
    if (how.kind == ifc_kind::num)
    {
      float v = 0.0f;
      return e.get_ifc_num(att, v) && stack.push_num(v);
    }
    if (how.kind == ifc_kind::vec)
    {
      vector3d v = ZEROVEC;
      if (!e.get_ifc_vec(att, v))
        return false;
      slf::push_vector(stack, v);
      return true;
    }
    // The member is emptied first, so text from an earlier call cannot show through. A local
    // string would not do, because the pushed handle refers to the string after this function has
    // returned.
    result.text = stringx();
    return e.get_ifc_str(att, result.text) && stack.push_handle(result.script_handle());
  }
  // Zero, the zero vector or an empty text. The kind must match the result type in the signature,
  // as the script will pop exactly that much.
  void push_neutral(vm_stack& stack)
  {
    if (how.kind == ifc_kind::num)
      stack.push_num(0.0f);
    else if (how.kind == ifc_kind::vec)
      slf::push_vector(stack, ZEROVEC);
    else
    {
      result.text = stringx();
      stack.push_handle(result.script_handle());
    }
  }
  // The value is the last argument and so comes off first, in the size its kind dictates; the name
  // and the entity follow. Nothing is pushed, since the setters have no result.
  bool set(vm_stack& stack)
  {
    float num = 0.0f;
    vector3d vec = ZEROVEC;
    const stringx* str = nullptr;
    if (how.kind == ifc_kind::num)
      num = stack.pop_num();
    else if (how.kind == ifc_kind::vec)
      vec = slf::pop_vector(stack);
    else
      str = pop_str(stack);
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // A null str is normal for numbers and vectors, where it is never filled, so it stops the call
    // only for the text kind. This also protects the dereference of str below.
    if (!e || !name || (how.kind == ifc_kind::str && !str))
      return true;
    const pstring att(name->c_str());
    const bool known = how.kind == ifc_kind::num   ? e->set_ifc_num(att, num)
                       : how.kind == ifc_kind::vec ? e->set_ifc_vec(att, vec)
                                                   : e->set_ifc_str(att, *str);
    if (!known)
      warn_unknown(*name);
    return true;
  }

  access how;
  // The string result, overwritten by the next call.
  script_string result;
};

// "ai_goto(vector3d,num,num)" and "force_ai_goto(vector3d,num,num)": point, radius, run.
class slf_ai_goto_t : public object_function
{
public:
  slf_ai_goto_t(script_library_class* type, const char* signature, bool force_in)
    : object_function(type, signature), force(force_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // For ai_goto(p, 2, 1) the 1 comes off first as run, then 2 as the radius, then the vector p,
    // then the entity.
    const bool run = slf::is_true(stack.pop_num());
    const float radius = stack.pop_num();
    const vector3d point = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // The two script functions differ only in the force flag handed to the hook. When can_ask
    // refuses, the request is dropped without a report.
    if (can_ask(e, g_script_ai_hooks.go_to))
      g_script_ai_hooks.go_to(e, point, radius, run, force);
    return true;
  }

private:
  bool force;
};

// Goal values: goal type, value name, then a number or text to set. Getters push their
// neutral value when nothing answers; nothing is reported.
class slf_ai_goal_value_t : public object_function
{
public:
  slf_ai_goal_value_t(script_library_class* type, const char* signature, ifc_kind kind_in)
    : object_function(type, signature), kind(kind_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Setter or getter is read from the signature rather than from a constructor argument:
    // (str,str,num) takes three slots, (str,str) takes two. Giving the getter a third argument
    // slot would turn it into a setter.
    const bool setter = signature_argument_slots(get_signature()) == 3;
    float num = 0.0f;
    const stringx* text = nullptr;
    if (setter && kind == ifc_kind::num)
      num = stack.pop_num();
    else if (setter)
      text = pop_str(stack);
    const stringx* name = pop_str(stack);
    const stringx* goal = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // True when all that this variant needs is there. The text is demanded only from a text
    // setter, as getters and number setters leave it null.
    const bool named = e && name && goal && (!setter || kind == ifc_kind::num || text);
    // Both names are built even when something is missing, but the hooks are called only when
    // named is true, so the placeholders never reach the AI.
    const pstring goal_id(named ? goal->c_str() : "");
    const pstring att(named ? name->c_str() : "");
    if (setter && named && kind == ifc_kind::num && can_ask(e, g_script_ai_hooks.set_goal_num))
      g_script_ai_hooks.set_goal_num(e, goal_id, att, num);
    else if (setter && named && kind == ifc_kind::str && can_ask(e, g_script_ai_hooks.set_goal_str))
      g_script_ai_hooks.set_goal_str(e, goal_id, att, *text);
    if (!setter && kind == ifc_kind::num)
    {
      // The hook's own outcome is not looked at: if it is not called, or leaves value untouched,
      // the script receives 0.
      float value = 0.0f;
      if (named && can_ask(e, g_script_ai_hooks.get_goal_num))
        g_script_ai_hooks.get_goal_num(e, goal_id, att, value);
      stack.push_num(value);
    }
    else if (!setter)
    {
      // This string is shared across the library, so it must be emptied before the hook is tried;
      // otherwise an unanswered request would return the text of some earlier call.
      script_return_string.text = stringx();
      if (named && can_ask(e, g_script_ai_hooks.get_goal_str))
        g_script_ai_hooks.get_goal_str(e, goal_id, att, script_return_string.text);
      stack.push_handle(script_return_string.script_handle());
    }
    return true;
  }

private:
  ifc_kind kind;
};

// "set_ai_loco_num(str,num)" and "get_ai_loco_num(str)".
class slf_ai_loco_num_t : public object_function
{
public:
  slf_ai_loco_num_t(script_library_class* type, const char* signature, bool setter_in)
    : object_function(type, signature), setter(setter_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Only the setter has a number on top of the stack. Popping one for the getter would take the
    // slot that holds the name.
    const float num = setter ? stack.pop_num() : 0.0f;
    const stringx* name = pop_str(stack);
    entity* e = pop_entity_value(stack);
    // A null name gives an empty placeholder here; both hook calls below test name again, so it is
    // not used.
    const pstring att(name ? name->c_str() : "");
    if (setter && name && can_ask(e, g_script_ai_hooks.set_loco_num))
      g_script_ai_hooks.set_loco_num(e, att, num);
    if (setter)
      return true;
    // Stays 0 when the name is null, can_ask refuses or the hook writes nothing, and is pushed in
    // each of these cases.
    float value = 0.0f;
    if (name && can_ask(e, g_script_ai_hooks.get_loco_num))
      g_script_ai_hooks.get_loco_num(e, att, value);
    stack.push_num(value);
    return true;
  }

private:
  bool setter;
};

// A null threat is not rejected by itself: if pop_optional_entity accepts the argument, null goes
// on to the hook, which therefore has to cope with it. If the argument is not accepted, the hook
// is not called.
class slf_ai_set_desired_threat_t : public object_function
{
public:
  slf_ai_set_desired_threat_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* threat = nullptr;
    const bool threat_ok = pop_optional_entity(stack, threat);
    entity* e = pop_entity_value(stack);
    if (threat_ok && can_ask(e, g_script_ai_hooks.set_desired_threat))
      g_script_ai_hooks.set_desired_threat(e, threat);
    return true;
  }
};

// Only the kinds scripts may send.
bool script_radio_kind(int kind) { return kind >= 12 && kind <= 19; }

// "ai_send_radio_message(entity,num,entity,vector3d,vector3d)" and
// "ai_broadcast_radio_message(num,num,entity,vector3d,vector3d)": receiver or audience,
// kind, subject (null allowed), two positions. The subject is kept by script handle.
class slf_ai_radio_message_t : public object_function
{
public:
  slf_ai_radio_message_t(script_library_class* type, const char* signature, bool broadcast_in)
    : object_function(type, signature), broadcast(broadcast_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p2 = slf::pop_vector(stack);
    const vector3d p1 = slf::pop_vector(stack);
    entity* subject = nullptr;
    const bool subject_ok = pop_optional_entity(stack, subject);
    // Truncated before the range check, so 12.7 is sent as kind 12 and 19.9 as 19, while 11.9
    // becomes 11 and is refused.
    const int kind = whole(stack.pop_num());
    entity* receiver = nullptr;
    // Audiences from 1023 upwards are passed to the hook as -1: 1022 stays 1022, but 1023 and 5000
    // both become -1. Smaller and negative numbers go through unchanged.
    int audience = 0;
    // The slot below the kind holds a number for a broadcast and an entity for a single receiver,
    // so the flag has to agree with the registered signature.
    if (broadcast)
      audience = whole(stack.pop_num());
    else
      receiver = pop_entity(stack);
    entity* e = pop_entity_value(stack);
    // Checked only after the last pop, so a refused message still leaves the stack balanced. A
    // null subject passes as long as subject_ok is set.
    if (!subject_ok || !script_radio_kind(kind) || !e || !e->has_ai_ifc())
      return true;
    // A single message needs AI on both ends, whereas a broadcast needs it only on the sender.
    if (!broadcast && receiver && receiver->has_ai_ifc() && g_script_ai_hooks.send_radio)
      g_script_ai_hooks.send_radio(e, receiver, kind, subject, p1, p2);
    else if (broadcast && g_script_ai_hooks.broadcast_radio)
      g_script_ai_hooks.broadcast_radio(e, audience >= 1023 ? -1 : audience, kind, subject, p1, p2);
    return true;
  }

private:
  bool broadcast;
};

// Hands the point to the hook as it is, without any check on the position; when can_ask refuses,
// nothing happens.
class slf_ai_investigate_pos_t : public object_function
{
public:
  slf_ai_investigate_pos_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d point = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (can_ask(e, g_script_ai_hooks.investigate))
      g_script_ai_hooks.investigate(e, point);
    return true;
  }
};

// "set_time_dilation(num)" and "set_time_mode(num)" make the time component when missing.
class slf_set_time_t : public object_function
{
public:
  slf_set_time_t(script_library_class* type, const char* signature, bool mode_in)
    : object_function(type, signature), mode(mode_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    // Made on first use, so merely setting a value gives the entity a time component, and the
    // getters then read that component instead of falling back.
    time_interface* t = e->time_ifc() ? e->time_ifc() : e->create_time_ifc();
    // Modes are truncated, 1.9 becoming 1. Dilations have a floor of 0: 0.5 is kept, while -0.5
    // and NaN, which fail the comparison, become 0.
    if (mode)
      t->set_time_mode(whole(value));
    else
      t->set_time_dilation(value > 0.0f ? value : 0.0f);
    return true;
  }

private:
  bool mode;
};

// The component's own dilation (the world's without one), and its mode (0 without one).
class slf_get_time_t : public object_function
{
public:
  slf_get_time_t(script_library_class* type, const char* signature, bool mode_in)
    : object_function(type, signature), mode(mode_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // A null entity is treated like one without a time component, so its dilation is the world's,
    // or 1 when there is no world either. Its mode is 0.
    const entity* e = pop_entity_value(stack);
    const time_interface* t = e ? e->time_ifc() : nullptr;
    float answer = 0.0f;
    if (mode && t)
      answer = static_cast<float>(t->get_time_mode());
    else if (!mode && t)
      answer = t->get_time_dilation();
    else if (!mode)
      answer = g_world_ptr ? g_world_ptr->get_global_time_dilation() : 1.0f;
    stack.push_num(answer);
    return true;
  }

private:
  bool mode;
};

// Each component is raised to at least 0.5 and has no upper limit: (0.2, 0.7, 3) is set as (0.5,
// 0.7, 3), with the fourth value fixed at 1. An entity without a light set is left alone.
class slf_set_ambient_factor_t : public object_function
{
public:
  slf_set_ambient_factor_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d v = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    light_manager* lights = e ? e->get_light_set() : nullptr;
    if (lights)
      lights->set_ambient_factors(color(at_least_half(v.x), at_least_half(v.y), at_least_half(v.z), 1.0f));
    return true;
  }

private:
  // NaN counts as below a half.
  static float at_least_half(float f) { return f >= 0.5f ? f : 0.5f; }
};

// "create_physical_interface()" and "create_script_data_interface()".
class slf_create_interface_t : public object_function
{
public:
  slf_create_interface_t(script_library_class* type, const char* signature, bool physical_in)
    : object_function(type, signature), physical(physical_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // An existing component is kept, so calling either function twice does not make a second one.
    if (e && !physical && !e->script_data_ifc())
      e->create_script_data_ifc();
    // Ends the script data case as well, so everything below belongs to a physical component that
    // is about to be made.
    if (!e || !physical || e->has_physical_ifc())
      return true;
    // The component must exist before the entity's other state is adjusted. An entity that was
    // stationary stops being so, because it can now be moved by forces.
    e->create_physical_ifc();
    e->region_update_poss_active();
    if (e->is_stationary())
      e->set_stationary(false);
    return true;
  }

private:
  bool physical;
};

// "physical_ifc_apply_force(vector3d,num)": direction, strength; an impulse at no place.
class slf_physical_ifc_apply_force_t : public object_function
{
public:
  slf_physical_ifc_apply_force_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float strength = stack.pop_num();
    vector3d dir = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !e->has_physical_ifc())
      return true;
    // Scales the direction to length 1 so that strength alone sets the size: (0,3,4) with strength
    // 10 becomes (0,0.6,0.8) and then (0,6,8). Vectors no longer than 0.00001 are used as they
    // are, which avoids dividing by zero.
    if (dir.length2() > 1e-10f)
      dir = dir / dir.length();
    e->physical_ifc()->apply_force_increment(dir * strength, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
    return true;
  }
};

// "append_ani(str)" and "append_combo_file(str)": a table that exists is appended to, a
// new one is read afresh.
class slf_append_file_t : public object_function
{
public:
  slf_append_file_t(script_library_class* type, const char* signature, bool combo_in)
    : object_function(type, signature), combo(combo_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* file = pop_str(stack);
    entity* e = pop_entity_value(stack);
    if (!e || !file)
      return true;
    // Each later branch repeats the test on combo, so a combo file that can_ask refuses is dropped
    // instead of being read as an animation file.
    if (combo && can_ask(e, g_script_ai_hooks.append_combo_file))
      g_script_ai_hooks.append_combo_file(e, *file);
    else if (!combo && e->animation_ifc())
      e->animation_ifc()->read_anim_info_file(*file, true);
    else if (!combo)
      e->create_animation_ifc()->read_anim_info_file(*file, false);
    return true;
  }

private:
  bool combo;
};

// Any number is accepted and reduced to on or off by slf::is_true.
class slf_enable_collisions_t : public object_function
{
public:
  slf_enable_collisions_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (entity* e = pop_entity_value(stack))
      e->set_collisions_active(on, true);
    return true;
  }
};

// A null entity answers the same as one whose collisions are off, so a script cannot tell the two
// apart.
class slf_collisions_enabled_t : public object_function
{
public:
  slf_collisions_enabled_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    stack.push_num(slf::truth(e && e->are_collisions_active()));
    return true;
  }
};

// The name in the library-wide result string, which the next string result overwrites.
class slf_get_name_t : public object_function
{
public:
  slf_get_name_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // Assigned on both paths, so a null entity gives an empty name and not the previous string
    // result.
    script_return_string.text = e ? e->get_name() : stringx();
    stack.push_handle(script_return_string.script_handle());
    return true;
  }
};

using ifc = slf_entity_ifc_t::access;
// These need static storage because the table passes their addresses as template arguments. The
// set flag and the kind must agree with the signature each one is paired with below.
constexpr ifc get_num{ifc_kind::num, false, "value", "entity::get_ifc_num()"};
constexpr ifc set_num{ifc_kind::num, true, "value", "entity::set_ifc_num()"};
constexpr ifc get_vec{ifc_kind::vec, false, "value", "entity::get_ifc_vec()"};
constexpr ifc set_vec{ifc_kind::vec, true, "value", "entity::set_ifc_vec()"};
constexpr ifc get_str{ifc_kind::str, false, "script_return_stringue", "entity::get_ifc_str()"};
constexpr ifc set_str{ifc_kind::str, true, "value", "entity::set_ifc_str()"};

// The argument list must match the pops of its handler in number, type and order, and the result
// type must match what is pushed. The goal entries for one kind use the same template arguments
// for setting and getting, and only their signatures tell them apart.
const library_entry control_entries[] = {
  {"entity", "get_ifc_num(str)", "num", make_set_function<slf_entity_ifc_t, &get_num>},
  {"entity", "set_ifc_num(str,num)", "", make_set_function<slf_entity_ifc_t, &set_num>},
  {"entity", "get_ifc_vec(str)", "vector3d", make_set_function<slf_entity_ifc_t, &get_vec>},
  {"entity", "set_ifc_vec(str,vector3d)", "", make_set_function<slf_entity_ifc_t, &set_vec>},
  {"entity", "get_ifc_str(str)", "str", make_set_function<slf_entity_ifc_t, &get_str>},
  {"entity", "set_ifc_str(str,str)", "", make_set_function<slf_entity_ifc_t, &set_str>},
  {"entity", "ai_goto(vector3d,num,num)", "", make_set_function<slf_ai_goto_t, false>},
  {"entity", "force_ai_goto(vector3d,num,num)", "", make_set_function<slf_ai_goto_t, true>},
  {"entity", "set_ai_goal_num(str,str,num)", "", make_set_function<slf_ai_goal_value_t, ifc_kind::num>},
  {"entity", "get_ai_goal_num(str,str)", "num", make_set_function<slf_ai_goal_value_t, ifc_kind::num>},
  {"entity", "set_ai_goal_str(str,str,str)", "", make_set_function<slf_ai_goal_value_t, ifc_kind::str>},
  {"entity", "get_ai_goal_str(str,str)", "str", make_set_function<slf_ai_goal_value_t, ifc_kind::str>},
  {"entity", "set_ai_loco_num(str,num)", "", make_set_function<slf_ai_loco_num_t, true>},
  {"entity", "get_ai_loco_num(str)", "num", make_set_function<slf_ai_loco_num_t, false>},
  {"entity", "ai_set_desired_threat(entity)", "", make_library_function<slf_ai_set_desired_threat_t>},
  {"entity", "ai_send_radio_message(entity,num,entity,vector3d,vector3d)", "",
   make_set_function<slf_ai_radio_message_t, false>},
  {"entity", "ai_broadcast_radio_message(num,num,entity,vector3d,vector3d)", "",
   make_set_function<slf_ai_radio_message_t, true>},
  {"entity", "ai_investigate_pos(vector3d)", "", make_library_function<slf_ai_investigate_pos_t>},
  {"entity", "set_time_dilation(num)", "", make_set_function<slf_set_time_t, false>},
  {"entity", "get_time_dilation()", "num", make_set_function<slf_get_time_t, false>},
  {"entity", "set_time_mode(num)", "", make_set_function<slf_set_time_t, true>},
  {"entity", "get_time_mode()", "num", make_set_function<slf_get_time_t, true>},
  {"entity", "set_ambient_factor(vector3d)", "", make_library_function<slf_set_ambient_factor_t>},
  {"entity", "create_physical_interface()", "", make_set_function<slf_create_interface_t, true>},
  {"entity", "physical_ifc_apply_force(vector3d,num)", "", make_library_function<slf_physical_ifc_apply_force_t>},
  {"entity", "create_script_data_interface()", "", make_set_function<slf_create_interface_t, false>},
  {"entity", "append_ani(str)", "", make_set_function<slf_append_file_t, false>},
  {"entity", "append_combo_file(str)", "", make_set_function<slf_append_file_t, true>},
  {"entity", "enable_collisions(num)", "", make_library_function<slf_enable_collisions_t>},
  {"entity", "collisions_enabled()", "num", make_library_function<slf_collisions_enabled_t>},
  {"entity", "get_name()", "str", make_library_function<slf_get_name_t>},
};
} // namespace

// The span refers to the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const library_entry> entity_control_entries() { return control_entries; }
