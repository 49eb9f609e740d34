/*
 * Gives scripts a set of functions on an entity: velocity and region queries, region forcing,
 * comparison, flag switches, signals, age and damage. A call pops its arguments last first, then
 * the entity it is made on, works through that entity's own methods and returns true, so no
 * function here waits. A function with a result pushes it even when the entity is missing, because
 * the caller counts on the declared slots. The table at the end ties signature, result type and
 * factory together, and one class can serve several rows through an enum or bool given there.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/pstring.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "geometry/region.h"

#include <cmath>
#include <cstdio>

namespace
{
class slf_entity_get_rel_velocity_t : public object_function
{
public:
  slf_entity_get_rel_velocity_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The argument lies on top of the entity the call is made on, so the frame has to come off
    // first; swapping the two pops would measure the wrong entity's velocity.
    entity* frame = pop_entity(stack);
    const entity* e = pop_entity_value(stack);
    // Stays zero when either entity is missing, so the script still gets the vector it was
    // promised.
    vector3d v = ZEROVEC;
    if (e && frame)
    {
      e->get_velocity(&v);
      v = frame->get_abs_po().non_affine_slow_xform(v);
    }
    slf::push_vector(stack, v);
    return true;
  }
};

// 0 when the entity lies beyond the limit along the direction, else pi/2: the arc cosine
// of the test, so that as a truth it says "not beyond".
class slf_entity_in_sector_t : public object_function
{
public:
  slf_entity_in_sector_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The signature is (point, direction, limit), so the pops run limit, direction, point. The two
    // vectors look alike to the compiler, and exchanging them would go unnoticed.
    const float limit = stack.pop_num();
    const vector3d direction = slf::pop_vector(stack);
    const vector3d point = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    // The direction is not normalized here, so the limit is measured in units of its length. With
    // an offset of (0,0,3) and a direction of (0,0,2) the dot product is 6: a limit of 5 is passed
    // and the result is acos(1) = 0, while a limit of 6 is only equalled and gives acos(0), about
    // 1.571. A missing entity gives 0 as well, the same answer as "beyond".
    float result = 0.0f;
    if (e)
      result = std::acos(dot(e->get_abs_position() - point, direction) > limit ? 1.0f : 0.0f);
    stack.push_num(result);
    return true;
  }
};

class slf_entity_get_sector_name_t : public object_function
{
public:
  slf_entity_get_sector_name_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // A null region has two causes, which the text pushed below keeps apart: "none" means the
    // entity exists but has no primary region, and a missing entity gets the other literal.
    const region* r = e ? region_of(e->get_primary_region()) : nullptr;
    push_script_string(stack, r ? r->get_name() : stringx(e ? "none" : ""));
    return true;
  }
};

// The three region forcings, each after the scripted-camera check.
enum class forcing
{
  current,
  like_other,
  release
};

class slf_entity_force_region_t : public object_function
{
public:
  slf_entity_force_region_t(script_library_class* type, const char* signature, forcing kind_in)
    : object_function(type, signature), kind(kind_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // "force_region(entity)" is the one form with an argument. Popping for the other two would
    // take the entity the call is made on.
    entity* other = kind == forcing::like_other ? pop_entity(stack) : nullptr;
    entity* e = pop_entity_value(stack);
    // The tests run from left to right, so the camera check is reached only with an entity that
    // exists. A blocked call ends quietly with true and leaves the regions as they were.
    if (!e || (kind == forcing::like_other && !other) || camera_check_blocks(stack, e))
      return true;
    switch (kind)
    {
    case forcing::current:
      e->force_current_region();
      break;
    case forcing::like_other:
      // The old forcing is released before the other entity's regions are taken over. In the
      // reverse order the release would undo the forcing just made.
      e->unforce_regions();
      e->force_regions(other);
      break;
    case forcing::release:
      e->unforce_regions();
      // Once nothing is forced, the region is worked out anew here; the other two cases set the
      // forcing themselves and skip this step.
      update_entity_region(*e);
      break;
    }
    return true;
  }

private:
  // Picked by the table row and not changed after construction.
  forcing kind;
};

// "operator==(entity)" and "operator!=(entity)": the same entity or not; null compares too.
class slf_entity_equal_t : public object_function
{
public:
  slf_entity_equal_t(script_library_class* type, const char* signature, bool equal_in)
    : object_function(type, signature), equal(equal_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* other = nullptr;
    // The return value tells whether the argument could be used at all, and that is kept apart
    // from a null entity, which is a valid thing to compare with.
    const bool other_ok = pop_optional_entity(stack, other);
    const entity* e = pop_entity_value(stack);
    const bool same = e && other_ok && e == other;
    // For an entity A and a null argument, same is false: "==" compares false with true and pushes
    // 0, "!=" compares false with false and pushes 1. When the entity called on is missing or the
    // argument is unusable, both operators push 0, so a script can't take one as the exact
    // opposite of the other.
    stack.push_num(slf::truth(e && other_ok && same == equal));
    return true;
  }

private:
  bool equal;
};

// The flag switches; each takes a number that is true when not 0.
enum class entity_switch
{
  hires_shadow,
  invulnerable,
  targetting,
  visible,
  active,
  physical
};

class slf_entity_switch_t : public object_function
{
public:
  slf_entity_switch_t(script_library_class* type, const char* signature, entity_switch what_in)
    : object_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    entity* e = pop_entity_value(stack);
    // The number has been popped already, so a missing entity leaves the stack balanced and just
    // changes nothing.
    if (e)
      apply(*e, on);
    return true;
  }

private:
  void apply(entity& e, bool on) const
  {
    switch (what)
    {
    case entity_switch::hires_shadow:
      e.set_flag(EFLAG_CAST_SHADOW, on);
      break;
    case entity_switch::invulnerable:
      e.set_ext_flag(EXFLAG_INVULNERABLE, on);
      break;
    // One script switch drives two flags of opposite sense: on clears NOT_TARGETABLE and sets
    // BEAMABLE, off does the reverse. Both have to change together.
    case entity_switch::targetting:
      e.set_ext_flag(EXFLAG_NOT_TARGETABLE, !on);
      e.set_ext_flag(EXFLAG_BEAMABLE, on);
      break;
    case entity_switch::visible:
      e.set_visible(on);
      break;
    case entity_switch::active:
      e.set_active(on);
      break;
    case entity_switch::physical:
      // An entity without a physical interface ignores the switch; none is made for it here.
      if (e.physical_ifc())
        e.physical_ifc()->set_flag(physical_interface::ENABLED, on);
      break;
    }
  }

  entity_switch what;
};

// 1 to 5 raise GENERIC_SIGNAL_1 to GENERIC_SIGNAL_5 (signals 24 to 28).
class slf_entity_raise_generic_signal_t : public object_function
{
public:
  slf_entity_raise_generic_signal_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float number = stack.pop_num();
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    const int n = num_to_int(number);
    // The range is tested on the converted integer, while the complaint further down prints the
    // number as the script passed it.
    if (n >= 1 && n <= 5)
    {
      e->raise_signal(static_cast<unsigned>(23 + n));
      return true;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%0.3fnot supported.  Use 1 to 4.", static_cast<double>(number));
    complain(stack, *e, text);
    return true;
  }
};

// "start()" and "stop()" do nothing; "reset()" makes the entity's age 0 again.
class slf_entity_age_t : public object_function
{
public:
  slf_entity_age_t(script_library_class* type, const char* signature, bool rebirth_in)
    : object_function(type, signature), rebirth(rebirth_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped even for "start()" and "stop()", which do nothing with it, because the slot has to
    // leave the stack in any case.
    entity* e = pop_entity_value(stack);
    if (e && rebirth)
      e->rebirth();
    return true;
  }

private:
  bool rebirth;
};

// The damage functions: what each takes beyond the amount.
enum class damage_form
{
  plain,
  directed,
  explosive,
  explosive_with_extra,
  kill
};

// Serves the damage rows in two steps: the call operator takes off what the form declares and
// lifts the god mode cheat for a kill, then apply() turns the form into one damage_interface call.
class slf_entity_apply_damage_t : public object_function
{
public:
  slf_entity_apply_damage_t(script_library_class* type, const char* signature, damage_form form_in)
    : object_function(type, signature), form(form_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The three pops below are conditional because the forms differ in their arguments. The
    // longest signature is (num, vector3d, vector3d), so the second vector comes off first, then
    // the first vector, then the amount. A kill has no arguments and uses a fixed amount of 32000.
    // A new damage_form has to be added to these conditions too, or the entity pop would read the
    // wrong slot.
    const vector3d extra = form == damage_form::explosive_with_extra ? slf::pop_vector(stack) : ZEROVEC;
    const vector3d given = form == damage_form::plain || form == damage_form::kill ? ZEROVEC : slf::pop_vector(stack);
    const int amount = form == damage_form::kill ? 32000 : num_to_int(stack.pop_num());
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    // A kill reaches a hero in god mode too; the cheat is back on afterwards.
    const bool god_mode = god_mode_cheat;
    // The cheat is a global, so it is off for everything that runs inside the damage call, not
    // just for this entity. No return may be put between here and the line that restores it.
    if (form == damage_form::kill)
      god_mode_cheat = false;
    if (damage_interface* d = e->damage_ifc())
      apply(*e, *d, amount, given, extra);
    // Reached with or without a damage interface, and for each form; where nothing was switched
    // off, it writes back the value read before.
    god_mode_cheat = god_mode;
    return true;
  }

private:
  void apply(const entity& e, damage_interface& d, int amount, const vector3d& given, const vector3d& extra) const
  {
    const po& at = e.get_abs_po();
    // Plain damage and a kill bring no direction of their own, so they use the opposite of the way
    // the entity faces.
    const vector3d backward = -at.get_z_facing();
    switch (form)
    {
    case damage_form::plain:
    case damage_form::kill:
      d.apply_damage(nullptr, amount, DAMAGE_PLAIN, ZEROVEC, backward, 0, empty_pstring, ZEROVEC);
      break;
    // The script's vector is handed on with the length it was given; it is not normalized.
    case damage_form::directed:
      d.apply_damage(nullptr, amount, DAMAGE_DIRECTED, ZEROVEC, given, 0, empty_pstring, ZEROVEC);
      break;
    case damage_form::explosive:
    case damage_form::explosive_with_extra:
      // The first vector is the place of the explosion, and the direction points from there to the
      // entity. An explosion at the origin and an entity at (3,0,4) give (0.6,0,0.8).
      d.apply_damage(nullptr, amount, DAMAGE_EXPLOSIVE, given, normalized(at.get_position() - given), 0, empty_pstring,
                     extra);
      break;
    }
  }

  damage_form form;
};

// The argument list in a signature must agree with the pops of its class, and the result type with
// what it pushes; an empty result type goes with a class that pushes nothing. Values after the
// class name in make_set_function reach the constructor as its last parameter. The two
// "apply_explosive_damage" rows differ in their argument lists alone, so the form must match the
// number of vectors.
const library_entry state_entries[] = {
  {"entity", "get_rel_velocity(entity)", "vector3d", make_library_function<slf_entity_get_rel_velocity_t>},
  {"entity", "in_sector(vector3d,vector3d,num)", "num", make_library_function<slf_entity_in_sector_t>},
  {"entity", "get_sector_name()", "str", make_library_function<slf_entity_get_sector_name_t>},
  {"entity", "force_current_region()", "", make_set_function<slf_entity_force_region_t, forcing::current>},
  {"entity", "force_region(entity)", "", make_set_function<slf_entity_force_region_t, forcing::like_other>},
  {"entity", "unforce_regions()", "", make_set_function<slf_entity_force_region_t, forcing::release>},
  {"entity", "operator==(entity)", "num", make_set_function<slf_entity_equal_t, true>},
  {"entity", "operator!=(entity)", "num", make_set_function<slf_entity_equal_t, false>},
  {"entity", "set_hires_shadow(num)", "", make_set_function<slf_entity_switch_t, entity_switch::hires_shadow>},
  {"entity", "set_invulnerable(num)", "", make_set_function<slf_entity_switch_t, entity_switch::invulnerable>},
  {"entity", "set_targetting(num)", "", make_set_function<slf_entity_switch_t, entity_switch::targetting>},
  {"entity", "set_visible(num)", "", make_set_function<slf_entity_switch_t, entity_switch::visible>},
  {"entity", "set_active(num)", "", make_set_function<slf_entity_switch_t, entity_switch::active>},
  {"entity", "set_physical(num)", "", make_set_function<slf_entity_switch_t, entity_switch::physical>},
  {"entity", "raise_generic_signal(num)", "", make_library_function<slf_entity_raise_generic_signal_t>},
  {"entity", "start()", "", make_set_function<slf_entity_age_t, false>},
  {"entity", "stop()", "", make_set_function<slf_entity_age_t, false>},
  {"entity", "reset()", "", make_set_function<slf_entity_age_t, true>},
  {"entity", "apply_damage(num)", "", make_set_function<slf_entity_apply_damage_t, damage_form::plain>},
  {"entity", "apply_directed_damage(num,vector3d)", "",
   make_set_function<slf_entity_apply_damage_t, damage_form::directed>},
  {"entity", "apply_explosive_damage(num,vector3d)", "",
   make_set_function<slf_entity_apply_damage_t, damage_form::explosive>},
  {"entity", "apply_explosive_damage(num,vector3d,vector3d)", "",
   make_set_function<slf_entity_apply_damage_t, damage_form::explosive_with_extra>},
  {"entity", "seriously_kill()", "", make_set_function<slf_entity_apply_damage_t, damage_form::kill>},
};
} // namespace

// The span refers to a static array, so it stays valid as long as the program runs and the caller
// has nothing to free.
std::span<const library_entry> entity_state_entries() { return state_entries; }
