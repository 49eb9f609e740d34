/*
 * Lets scripts lay out, shape, style and animate tube entities. Each script function is an object
 * that takes its arguments off the VM stack in reverse of its signature, then the tube itself, and
 * pushes any answer last. Emptying the points or adding one marks the curve, and the queries on
 * curve points rebuild the samples when they find that mark. Creation draws tubes from a pool, so
 * a tube's earlier points and animations are cleared before a script sees it. One table ties
 * signatures to function objects.
 */
#include "scriptlib/polytube_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/entity_id.h"
#include "entity/polytube.h"
#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"
#include "visual/material.h"
#include "level/entity_maker.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A reserve is only a hint of what is coming; more than this would only eat memory.
constexpr int most_reserved = 1024;

// The base of the functions on a tube: the tube they are called on, null (reported) when
// the value is null, stale or no tube.
class tube_function : public object_function
{
public:
  using object_function::object_function;

protected:
  // The value comes off the stack whatever it turns out to be, so a call on a null or wrong value
  // still leaves the stack level. The tube lies beneath the arguments, so callers take those off
  // first.
  polytube* pop_tube(vm_stack& stack) const
  {
    entity* e = pop_entity_value(stack);
    if (e && e->get_flavor() != POLYTUBE)
    {
      complain(stack, *e, "not a polytube");
      return nullptr;
    }
    // The flavor test above is what makes this downcast valid; a null entity skips the test and
    // stays null through the cast.
    return static_cast<polytube*>(e);
  }
};

// Empties the points; "clear()" stops the animations first, without moving points.
class slf_clear_t : public tube_function
{
public:
  slf_clear_t(script_library_class* type, const char* signature, bool reserve_in)
    : tube_function(type, signature), reserve(reserve_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The number lies above the tube, so it comes off first; clear() has no number and must not
    // take one.
    const int count = reserve ? slf::to_int(stack.pop_num()) : 0;
    polytube* t = pop_tube(stack);
    if (!t)
      return true;
    if (!reserve)
      t->kill_anim(-1, false);
    spline& curve = t->get_curve();
    curve.control_pts.clear();
    curve.samples.clear();
    curve.dirty = true;
    // The clamp comes before the cast, because a negative count turned into size_t would be
    // enormous and reserve would throw. A count of -5 reserves 0, and 5000 reserves 1024.
    if (reserve)
      curve.control_pts.reserve(static_cast<std::size_t>(std::clamp(count, 0, most_reserved)));
    return true;
  }

private:
  // True for reserve_control_pts, false for clear. It decides both how many values come off the
  // stack and whether animations are stopped; the points are emptied either way.
  bool reserve;
};

class slf_add_control_pt_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    if (polytube* t = pop_tube(stack))
    {
      // The new point is not in the samples yet. The mark makes the next curve query rebuild them,
      // where otherwise it would answer from the old curve.
      t->get_curve().control_pts.push_back(p);
      t->get_curve().dirty = true;
      t->check_anims(false);
      // The new point may lie in a region the tube is not in yet.
      if (g_world_ptr && g_world_ptr->get_the_terrain())
        t->compute_sector(*g_world_ptr->get_the_terrain(), false);
    }
    return true;
  }
};

class slf_set_control_pt_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    const int index = slf::to_int(stack.pop_num());
    if (polytube* t = pop_tube(stack))
      t->set_control_pt(index, p);
    return true;
  }
};

// "get_control_pt(num)" and "get_curve_pt(num)": an index naming no point is reported and
// gives the zero vector.
class slf_get_control_pt_t : public tube_function
{
public:
  slf_get_control_pt_t(script_library_class* type, const char* signature, bool curve_in)
    : tube_function(type, signature), curve(curve_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int index = slf::to_int(stack.pop_num());
    // A null tube or a bad index leaves this zero vector in place, so the script still gets the
    // vector its signature promises.
    vector3d out{0.0f, 0.0f, 0.0f};
    if (polytube* t = pop_tube(stack))
    {
      // For curve points the rebuild happens here, before the size is tested, so the index is
      // checked against fresh samples. With 4 points, index 3 gives the last one and index 4 is
      // reported.
      const std::vector<vector3d>& points = curve ? curve_points(*t) : t->get_curve().control_pts;
      if (index >= 0 && index < static_cast<int>(points.size()))
        out = points[static_cast<std::size_t>(index)];
      else
        complain(stack, *t, "no point " + std::to_string(index) + " (it has " + std::to_string(points.size()) + ")");
    }
    slf::push_vector(stack, out);
    return true;
  }

  // The curve's samples, recomputed first while the curve is marked for it.
  static const std::vector<vector3d>& curve_points(const polytube& t)
  {
    if (t.get_curve().dirty)
      t.get_curve().rebuild();
    return t.get_curve().samples;
  }

private:
  bool curve;
};

// Counts control points or curve samples. The sample count goes through the same rebuild as
// get_curve_pt, so a script looping from 0 to the count less one stays within the points that
// function can give.
class slf_get_num_control_pts_t : public tube_function
{
public:
  slf_get_num_control_pts_t(script_library_class* type, const char* signature, bool curve_in)
    : tube_function(type, signature), curve(curve_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    float count = 0.0f;
    if (polytube* t = pop_tube(stack))
      count = static_cast<float>(curve ? slf_get_control_pt_t::curve_points(*t).size()
                                       : t->get_curve().control_pts.size());
    stack.push_num(count);
    return true;
  }

private:
  bool curve;
};

class slf_build_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int type = slf::to_int(stack.pop_num());
    const int samples = slf::to_int(stack.pop_num());
    polytube* t = pop_tube(stack);
    if (!t)
      return true;
    // Only the range from STRAIGHT to BEZIER, both included, may be cast to the enum. Anything
    // else is reported and the tube is not built.
    if (type < spline::STRAIGHT || type > spline::BEZIER)
    {
      error("Unknown spline type %d", type);
      return true;
    }
    t->build(samples, static_cast<spline::eSplineType>(type));
    return true;
  }
};

class slf_rebuild_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (polytube* t = pop_tube(stack))
      t->get_curve().rebuild();
    return true;
  }
};

// Setting the value already stored stops the curve being recomputed; a change marks it.
class slf_set_force_start_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (polytube* t = pop_tube(stack))
    {
      t->get_curve().dirty = on != t->get_force_start();
      t->set_force_start(on);
    }
    return true;
  }
};

class slf_set_material_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    polytube* t = pop_tube(stack);
    if (!t || !name)
      return true;
    t->set_material(*name);
    // The blend mode goes on the material the tube has now, so this must follow set_material; the
    // other way round it would be put on the one being replaced.
    t->get_material()->set_blend_mode(2, 0);
    return true;
  }
};

// The tube's number settings: a getter of each, and a setter that takes the script's number.
template <float (polytube::*get)() const>
class slf_get_tube_num_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    polytube* t = pop_tube(stack);
    stack.push_num(t ? (t->*get)() : 0.0f);
    return true;
  }
};

// The setter is fixed at compile time, so every setting gets its own class and the table picks one
// by naming the member. The number is popped before the tube and is dropped when the tube is null.
template <void (polytube::*set)(float)>
class slf_set_tube_num_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = stack.pop_num();
    if (polytube* t = pop_tube(stack))
      (t->*set)(value);
    return true;
  }
};

class slf_set_additive_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (polytube* t = pop_tube(stack))
      t->set_additive(on);
    return true;
  }
};

class slf_get_num_sides_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    polytube* t = pop_tube(stack);
    stack.push_num(t ? static_cast<float>(t->get_sides()) : 0.0f);
    return true;
  }
};

class slf_set_num_sides_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int sides = slf::to_int(stack.pop_num());
    if (polytube* t = pop_tube(stack))
      t->set_sides(sides);
    return true;
  }
};

class slf_v_animate_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float speed = stack.pop_num();
    if (polytube* t = pop_tube(stack))
    {
      // The sign is turned round: a script speed of 2 is handed on as a texture speed of -2. The
      // region update follows once the new speed is in place.
      t->set_texture_speed(-speed);
      t->region_update_poss_active();
    }
    return true;
  }
};

// Whether the index names a control point of the tube; others are refused silently.
bool names_point(const polytube& t, int index)
{
  // The size is cast to int so that the comparison is signed. With 4 points, 0 to 3 pass, while -1
  // and 4 do not.
  return index >= 0 && index < static_cast<int>(t.get_curve().control_pts.size());
}

// From the point where it stands now to the target.
class slf_set_pt_anim_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t flags = slf::to_unsigned(stack.pop_num());
    const float duration = stack.pop_num();
    const vector3d target = slf::pop_vector(stack);
    const int index = slf::to_int(stack.pop_num());
    polytube* t = pop_tube(stack);
    if (!t || !names_point(*t, index))
      return true;
    // The start is a copy, and set_anim is given the way to go rather than the end. From (1,0,0)
    // to a target of (4,0,0) it gets an offset of (3,0,0).
    const vector3d from = t->get_curve().control_pts[static_cast<std::size_t>(index)];
    t->set_anim(index, from, target - from, duration, flags);
    return true;
  }
};

// Random targets around where the point stands now, up to the amplitude away.
class slf_set_random_pt_anim_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t flags = slf::to_unsigned(stack.pop_num());
    const float duration = stack.pop_num();
    const float amplitude = stack.pop_num();
    const int index = slf::to_int(stack.pop_num());
    polytube* t = pop_tube(stack);
    if (!t || !names_point(*t, index))
      return true;
    const vector3d from = t->get_curve().control_pts[static_cast<std::size_t>(index)];
    // The amplitude travels in the x of the offset argument, with y and z at zero, and the RANDOM
    // flag added here tells this use from a plain offset. The flags the script passed are kept.
    t->set_anim(index, from, vector3d{amplitude, 0.0f, 0.0f}, duration, flags | polytube_pt_anim::RANDOM);
    return true;
  }
};

// A negative index stops every animation.
class slf_kill_pt_anim_t : public tube_function
{
public:
  using tube_function::tube_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool snap = slf::is_true(stack.pop_num());
    const int index = slf::to_int(stack.pop_num());
    polytube* t = pop_tube(stack);
    // Only the upper end is tested, so negative indexes get through to mean every animation. The
    // cast to int matters: against an unsigned size, -1 would become a huge number and be refused.
    if (t && index < static_cast<int>(t->get_curve().control_pts.size()))
      t->kill_anim(index, snap);
    return true;
  }
};

// A tube from the pool, emptied and shown; a reused one keeps its look.
class slf_create_polytube_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (!may_make(stack, made_kind::entity))
      return true;
    entity* e = g_entity_maker ? g_entity_maker->acquire_polytube(live_flags) : nullptr;
    if (e && e->get_flavor() != POLYTUBE)
    {
      report(stack, "the polytube pool gave an entity that is not a polytube");
      e = nullptr;
    }
    else if (!e)
      report(stack, "no polytube could be made");
    if (auto* t = static_cast<polytube*>(e))
    {
      t->set_created_entity_default_active_status();
      // A pooled tube may still carry the points and animations of its last use. The animations go
      // before the points they move, and the mark has the samples made anew.
      t->kill_anim(-1, false);
      t->get_curve().control_pts.clear();
      t->get_curve().samples.clear();
      t->get_curve().dirty = true;
      t->set_visible(true);
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

class slf_to_polytube_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    // A null entity passes through without a report here; an entity of another flavor is reported
    // and then becomes null.
    if (e && e->get_flavor() != POLYTUBE)
    {
      report_script_error(stack, stringx("to_polytube(): ") + e->get_name() + " is not a polytube");
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

// Binds each signature to the maker of its function. make_set_function also hands a constant to
// the constructor, which is how one class serves two entries, such as clear() with false and
// reserve_control_pts(num) with true. The pops in each function follow the argument list written
// here, so the two must change together.
const library_entry polytube_entries[] = {
  {"polytube", "clear()", "", make_set_function<slf_clear_t, false>},
  {"polytube", "reserve_control_pts(num)", "", make_set_function<slf_clear_t, true>},
  {"polytube", "add_control_pt(vector3d)", "", make_library_function<slf_add_control_pt_t>},
  {"polytube", "set_control_pt(num,vector3d)", "", make_library_function<slf_set_control_pt_t>},
  {"polytube", "get_control_pt(num)", "vector3d", make_set_function<slf_get_control_pt_t, false>},
  {"polytube", "get_curve_pt(num)", "vector3d", make_set_function<slf_get_control_pt_t, true>},
  {"polytube", "get_num_control_pts()", "num", make_set_function<slf_get_num_control_pts_t, false>},
  {"polytube", "get_num_curve_pts()", "num", make_set_function<slf_get_num_control_pts_t, true>},
  {"polytube", "build(num,num)", "", make_library_function<slf_build_t>},
  {"polytube", "rebuild()", "", make_library_function<slf_rebuild_t>},
  {"polytube", "set_force_start(num)", "", make_library_function<slf_set_force_start_t>},
  {"polytube", "set_material(str)", "", make_library_function<slf_set_material_t>},
  {"polytube", "get_tube_radius()", "num", make_library_function<slf_get_tube_num_t<&polytube::get_tube_radius>>},
  {"polytube", "set_tube_radius(num)", "", make_library_function<slf_set_tube_num_t<&polytube::set_tube_radius>>},
  {"polytube", "set_additive(num)", "", make_library_function<slf_set_additive_t>},
  {"polytube", "get_num_sides()", "num", make_library_function<slf_get_num_sides_t>},
  {"polytube", "set_num_sides(num)", "", make_library_function<slf_set_num_sides_t>},
  {"polytube", "get_tiles_per_meter()", "num",
   make_library_function<slf_get_tube_num_t<&polytube::get_tiles_per_meter>>},
  {"polytube", "set_tiles_per_meter(num)", "",
   make_library_function<slf_set_tube_num_t<&polytube::set_tiles_per_meter>>},
  {"polytube", "get_max_length()", "num", make_library_function<slf_get_tube_num_t<&polytube::get_max_length>>},
  {"polytube", "set_max_length(num)", "", make_library_function<slf_set_tube_num_t<&polytube::set_max_length>>},
  {"polytube", "v_animate(num)", "", make_library_function<slf_v_animate_t>},
  {"polytube", "set_start_v(num)", "", make_library_function<slf_set_tube_num_t<&polytube::set_texture_start>>},
  {"polytube", "set_pt_anim(num,vector3d,num,num)", "", make_library_function<slf_set_pt_anim_t>},
  {"polytube", "set_random_pt_anim(num,num,num,num)", "", make_library_function<slf_set_random_pt_anim_t>},
  {"polytube", "kill_pt_anim(num,num)", "", make_library_function<slf_kill_pt_anim_t>},
  {"_global_slc", "create_polytube()", "polytube", make_library_function<slf_create_polytube_t>},
  {"_global_slc", "to_polytube(entity)", "polytube", make_library_function<slf_to_polytube_t>},
};
} // namespace

script_referent* slc_polytube_t::find_instance(const stringx& name) const
{
  // The lookup ignores the flavor so that an entity of the wrong kind can be told apart from a
  // missing one in the report. Without an entity manager every name counts as not found.
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
    error(stringx("polytube ") + name + " not found\n");
  else if (e->get_flavor() != POLYTUBE)
  {
    error(stringx("entity ") + name + " is not a polytube\n");
    return nullptr;
  }
  return e;
}

void slc_polytube_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_polytube_lib()
{
  new slc_polytube_t("polytube", 4, "entity");
  register_library_entries(polytube_entries);
}

// The table has static storage, so the span stays valid for the whole run.
std::span<const library_entry> polytube_library_entries() { return polytube_entries; }
