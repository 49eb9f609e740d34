/*
 * Gives scripts entity functions that wait for a pickup, a distance or a sector, along with
 * suspending, state questions, animated textures and the removal of world items. A wait returns
 * its condition as the result of the call: false has it called again with the same arguments, true
 * lets the script go on. A missing entity ends each wait at once, as its condition could otherwise
 * never come true. The distance waits share one helper, the sector waits another, and the table at
 * the end maps the signatures to the classes.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "core/error.h"
#include "entity/entity.h"
#include "entity/generic_interface.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"
#include "geometry/region.h"
#include "world/world_dynamics_system.h"

#include <cstdio>

// The waits keep nothing between calls: each call tests its condition afresh and finishes in
// the frame in which it first holds.
namespace
{
class slf_entity_set_control_active_t : public object_function
{
public:
  slf_entity_set_control_active_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Two slots, the number and the entity, are taken off unread; the call has no other effect.
    drop_slots(stack, 2);
    return true;
  }
};

// "suspend()" and "unsuspend()": the flag does not nest, the AI disables follow it.
class slf_entity_suspend_t : public object_function
{
public:
  slf_entity_suspend_t(script_library_class* type, const char* signature, bool on_in)
    : object_function(type, signature), on(on_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    // With no entity neither branch runs, for suspending as for releasing.
    if (e && on)
      e->suspend();
    else if (e)
      e->unsuspend();
    return true;
  }

private:
  bool on;
};

class slf_entity_wait_for_pickup_t : public object_function
{
public:
  slf_entity_wait_for_pickup_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // The null test comes first, both to end the wait and to keep the call behind || from being
    // made on null.
    return !e || e->is_picked_up();
  }
};

// Nearer than the radius (equal is not nearer; a negative radius counts as its size).
bool within(const entity& e, const vector3d& p, float radius) { return (e.get_abs_position() - p).length2() < radius * radius; }

class slf_entity_wait_prox1_t : public object_function
{
public:
  slf_entity_wait_prox1_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float radius = stack.pop_num();
    // Popped and asked for its position on each call, so the wait follows both entities as they
    // move. If either one disappears, the wait ends just as if they had met.
    const entity* other = pop_entity(stack);
    const entity* e = pop_entity_value(stack);
    // With a radius of 5 an offset of (3,0,4) has a squared length of 25, which is not below 25,
    // so the wait goes on; (3,0,3) gives 18 and ends it. A radius of 0 is never satisfied while
    // both entities exist, even at the same spot.
    return !e || !other || within(*e, other->get_abs_position(), radius);
  }
};

class slf_entity_wait_prox2_t : public object_function
{
public:
  slf_entity_wait_prox2_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float radius = stack.pop_num();
    // The point is fixed by the script, so only the entity's own movement can end this wait.
    const vector3d p = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    return !e || within(*e, p, radius);
  }
};

// Near either point.
class slf_entity_wait_prox3_t : public object_function
{
public:
  slf_entity_wait_prox3_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Each radius follows its own point in the signature, so the pairs come off in reverse: second
    // radius, second point, first radius, first point. Mixing them up would compile and test each
    // point against the other's radius.
    const float radius2 = stack.pop_num();
    const vector3d p2 = slf::pop_vector(stack);
    const float radius1 = stack.pop_num();
    const vector3d p1 = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    return !e || within(*e, p1, radius1) || within(*e, p2, radius2);
  }
};

// "wait_prox_minY(vector3d,num,num)" and "wait_prox_maxY(vector3d,num,num)": near the point
// and above (or below) the height.
class slf_entity_wait_prox_height_t : public object_function
{
public:
  slf_entity_wait_prox_height_t(script_library_class* type, const char* signature, bool above_in)
    : object_function(type, signature), above(above_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The signature is (point, radius, height), so the height comes off before the radius. Both
    // are plain numbers, and nothing would flag an exchange.
    const float height = stack.pop_num();
    const float radius = stack.pop_num();
    const vector3d p = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    const float y = e->get_abs_position().y;
    // Both conditions must hold in the same call. The height test is strict, so a y equal to the
    // height satisfies neither variant. The radius is measured in all three dimensions: around a
    // point at y = 0 with radius 5, a "wait_prox_minY" height of 10 can never be reached.
    return within(*e, p, radius) && (above ? y > height : y < height);
  }

private:
  bool above;
};

// The name of the region the entity is in; null in none.
const stringx* region_name(const entity& e)
{
  // Found anew on each call, so an entity that changes region is judged by where it is now.
  const region* r = region_of(e.get_primary_region());
  // Points to the string inside the region, without a copy. Callers should use it within the same
  // call and not keep it.
  return r ? &r->get_name() : nullptr;
}

// The sector waits compare names exactly. In no region "wait_for_sector(str)" reports and
// waits on, "wait_prox_sector(vector3d,num,str)" waits on and "wait_for_not_sector(str)"
// finishes.
enum class sector_test
{
  in,
  not_in,
  near_and_in
};

class slf_entity_wait_for_sector_t : public object_function
{
public:
  slf_entity_wait_for_sector_t(script_library_class* type, const char* signature, sector_test test_in)
    : object_function(type, signature), test(test_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // Only the form with a distance declares a number and a point, so the others must not pop
    // them; the zeros given instead are not used by their cases.
    const float radius = test == sector_test::near_and_in ? stack.pop_num() : 0.0f;
    const vector3d p = test == sector_test::near_and_in ? slf::pop_vector(stack) : vector3d{};
    const entity* e = pop_entity_value(stack);
    // A missing name ends the wait too, whichever test was asked for.
    if (!e || !name)
      return true;
    const stringx* in = region_name(*e);
    switch (test)
    {
    case sector_test::in:
      // Runs on every call, so the report is repeated as long as the entity stays outside all
      // regions.
      if (!in)
        error("%s is out of the world.", e->get_name().c_str());
      return in && *in == *name;
    case sector_test::not_in:
      // A null name is tested before it is read; here it finishes the wait, since an entity in no
      // region is not in the named one.
      return !in || *in != *name;
    case sector_test::near_and_in:
      return within(*e, p, radius) && in && *in == *name;
    }
    // Every listed case returns by itself, so this is reached only by a value outside the enum.
    return true;
  }

private:
  sector_test test;
};

// A number that names no slot of the world's item list is reported and empties nothing.
class slf_remove_item_from_world_t : public object_function
{
public:
  slf_remove_item_from_world_t(script_library_class* type, const char* signature) : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float n = stack.pop_num();
    if (!g_world_ptr)
      return true;
    // The range is tested on the float before the conversion, so a negative, too large or NaN
    // value never becomes an index. With three slots, 0, 1 and 2 are accepted, while -1 and 3 go
    // to the report.
    if (n >= 0.0f && n < static_cast<float>(g_world_ptr->get_items().size()))
      g_world_ptr->remove_item(slf::to_unsigned(n));
    else
    {
      char text[96];
      // "%g" needs at most 12 characters for a float, so the whole text fits the buffer with room
      // to spare.
      std::snprintf(text, sizeof text, "%g names no slot of the world's item list", static_cast<double>(n));
      report(stack, text);
    }
    return true;
  }
};

class slf_remove_item_entity_from_world_t : public object_function
{
public:
  slf_remove_item_entity_from_world_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    // An entity of another flavor is left in the world without a report, unlike a bad number in
    // the function above.
    if (e && g_world_ptr && e->get_flavor() == ITEM)
      g_world_ptr->remove_item(e);
    return true;
  }
};

// The animated textures: locked at a frame, paused or running.
enum class ifl_control
{
  lock,
  pause,
  play
};

class slf_entity_ifl_t : public object_function
{
public:
  slf_entity_ifl_t(script_library_class* type, const char* signature, ifl_control control_in)
    : object_function(type, signature), control(control_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Only "ifl_lock(num)" has a number to pop; the 0 of the other two is a filler that they don't
    // use.
    const int frame = control == ifl_control::lock ? num_to_int(stack.pop_num()) : 0;
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    // The last branch takes whatever is not lock or pause, so a new ifl_control needs its own
    // branch or it would act as play.
    if (control == ifl_control::lock)
      e->ifl_lock(frame);
    else if (control == ifl_control::pause)
      e->ifl_pause();
    else
      e->ifl_play();
    return true;
  }

private:
  ifl_control control;
};

// The three state questions.
enum class entity_state
{
  suspended,
  visible,
  active
};

class slf_entity_state_t : public object_function
{
public:
  slf_entity_state_t(script_library_class* type, const char* signature, entity_state which_in)
    : object_function(type, signature), which(which_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    // A missing entity answers 0 to all three questions, so "is_active()" giving 0 does not prove
    // that the entity exists.
    bool answer = false;
    if (e && which == entity_state::suspended)
      answer = e->get_flag(EFLAG_SUSPENDED);
    else if (e && which == entity_state::visible)
      answer = e->is_visible();
    else if (e)
      answer = e->is_active();
    stack.push_num(slf::truth(answer));
    return true;
  }

private:
  entity_state which;
};

class slf_entity_set_force_simple_shadow_t : public object_function
{
public:
  slf_entity_set_force_simple_shadow_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    entity* e = pop_entity_value(stack);
    // Both an AI on the entity and a set hook are needed; otherwise the number is dropped without
    // a report.
    if (e && e->has_ai_ifc() && g_scriptlib_hooks.set_force_simple_shadow)
      g_scriptlib_hooks.set_force_simple_shadow(e, on);
    return true;
  }
};

// The three "wait_prox" rows are told apart by their argument lists, so each has to name the class
// that pops exactly those. The "_global_slc" rows belong to no entity: their classes pop the
// arguments and nothing beneath them.
const library_entry wait_entries[] = {
  {"entity", "set_control_active(num)", "", make_library_function<slf_entity_set_control_active_t>},
  {"entity", "suspend()", "", make_set_function<slf_entity_suspend_t, true>},
  {"entity", "unsuspend()", "", make_set_function<slf_entity_suspend_t, false>},
  {"entity", "wait_for_pickup()", "", make_library_function<slf_entity_wait_for_pickup_t>},
  {"entity", "wait_prox(entity,num)", "", make_library_function<slf_entity_wait_prox1_t>},
  {"entity", "wait_prox(vector3d,num)", "", make_library_function<slf_entity_wait_prox2_t>},
  {"entity", "wait_prox(vector3d,num,vector3d,num)", "", make_library_function<slf_entity_wait_prox3_t>},
  {"entity", "wait_prox_minY(vector3d,num,num)", "", make_set_function<slf_entity_wait_prox_height_t, true>},
  {"entity", "wait_prox_maxY(vector3d,num,num)", "", make_set_function<slf_entity_wait_prox_height_t, false>},
  {"entity", "wait_for_sector(str)", "", make_set_function<slf_entity_wait_for_sector_t, sector_test::in>},
  {"entity", "wait_for_not_sector(str)", "", make_set_function<slf_entity_wait_for_sector_t, sector_test::not_in>},
  {"entity", "wait_prox_sector(vector3d,num,str)", "",
   make_set_function<slf_entity_wait_for_sector_t, sector_test::near_and_in>},
  {"_global_slc", "remove_item_from_world(num)", "", make_library_function<slf_remove_item_from_world_t>},
  {"_global_slc", "remove_item_entity_from_world(entity)", "",
   make_library_function<slf_remove_item_entity_from_world_t>},
  {"entity", "ifl_lock(num)", "", make_set_function<slf_entity_ifl_t, ifl_control::lock>},
  {"entity", "ifl_pause()", "", make_set_function<slf_entity_ifl_t, ifl_control::pause>},
  {"entity", "ifl_play()", "", make_set_function<slf_entity_ifl_t, ifl_control::play>},
  {"entity", "action_activated_by()", "entity", make_set_function<retired_object_function, out_of_date>},
  {"entity", "is_suspended()", "num", make_set_function<slf_entity_state_t, entity_state::suspended>},
  {"entity", "is_visible()", "num", make_set_function<slf_entity_state_t, entity_state::visible>},
  {"entity", "is_active()", "num", make_set_function<slf_entity_state_t, entity_state::active>},
  {"entity", "set_force_simple_shadow(num)", "", make_library_function<slf_entity_set_force_simple_shadow_t>},
};
} // namespace

// Refers to the static table above, so the caller may keep the span but does not own the entries.
std::span<const library_entry> entity_wait_entries() { return wait_entries; }
