/*
 * Implements the script functions that read an entity's placement and those that move, turn or
 * attach it. Each call pops its arguments last first, does its work in one pass and returns true;
 * the readers push a vector or an angle, with zeros for a null entity. Apart from set_facing, the
 * functions that move, turn, attach or push an entity first ask camera_check_blocks() and leave
 * the entity alone if it says so. Facing changes build the three axis rows anew, some in the
 * parent's frame and some in the world's.
 */
#include "scriptlib/entity_lib_parts.h"

#include "script/global_library.h"

#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
// The readers of the absolute placement: one row of it, or a point the entity names.
enum class placement_reading
{
  abs_position,
  detonate_position,
  facing,
  x_facing,
  y_facing,
  z_facing,
  rel_position
};

// One class serves the seven readers; the value given at construction picks what read() returns. A
// null entity reads as the zero vector.
class slf_entity_placement_reader_t : public object_function
{
public:
  slf_entity_placement_reader_t(script_library_class* type, const char* signature, placement_reading what_in)
    : object_function(type, signature), what(what_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* e = pop_entity_value(stack);
    slf::push_vector(stack, e ? read(*e) : ZEROVEC);
    return true;
  }

private:
  vector3d read(const entity& e) const
  {
    switch (what)
    {
    case placement_reading::abs_position:
      return e.get_abs_position();
    case placement_reading::detonate_position:
      return e.get_detonate_position();
    case placement_reading::facing:
      // A particle faces along its y axis, other entities along z, so get_facing() and
      // get_z_facing() differ only for particles.
      return e.get_flavor() == PARTICLE ? e.get_abs_po().get_y_facing() : e.get_abs_po().get_z_facing();
    case placement_reading::x_facing:
      return e.get_abs_po().get_x_facing();
    case placement_reading::y_facing:
      return e.get_abs_po().get_y_facing();
    case placement_reading::z_facing:
      return e.get_abs_po().get_z_facing();
    case placement_reading::rel_position:
      return e.get_rel_po().get_position();
    }
    // Reached only by a value outside the enumeration; the table uses just the seven named ones.
    return ZEROVEC;
  }

  placement_reading what;
};

// Brings the entity's region up to date on request, for scripts that moved it with a call that
// does not do so itself, such as set_parent_rel or a plain wait_rotate.
class slf_entity_compute_sector_t : public object_function
{
public:
  slf_entity_compute_sector_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (entity* e = pop_entity_value(stack))
      update_entity_region(*e);
    return true;
  }
};

// A random point near p through the hero's AI; without one the point itself.
class slf_entity_get_hidey_pos_t : public object_function
{
public:
  slf_entity_get_hidey_pos_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float radius = stack.pop_num();
    const vector3d p = slf::pop_vector(stack);
    // The entity only has to exist; the search below goes through the hero, not through it. A null
    // one gives the zero vector, not the point.
    if (!pop_entity_value(stack))
    {
      slf::push_vector(stack, ZEROVEC);
      return true;
    }
    vector3d found = p;
    entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
    // The tests run left to right, so the hook is called only when it is set and the hero has an
    // AI. After a failed search the point is restored, because the hook was given the address of
    // found and may have written to it.
    if (!hero || !hero->has_ai_ifc() || !g_scriptlib_hooks.find_point_nearby ||
        !g_scriptlib_hooks.find_point_nearby(hero, p, radius, vector3d{1.0f, 0.01f, -1.0f}, &found))
      found = p;
    slf::push_vector(stack, found);
    return true;
  }
};

// The angle of a world point about the entity's up axis, from its facing; +x is -pi/2.
class slf_entity_rel_angle_t : public object_function
{
public:
  slf_entity_rel_angle_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    const entity* e = pop_entity_value(stack);
    stack.push_num(e ? angle_to(*e, p) : 0.0f);
    return true;
  }

private:
  static float angle_to(const entity& e, const vector3d& p)
  {
    // f is the distance ahead along the z axis and s the distance toward negative x. A point one
    // unit ahead and one toward +x has f = 1 and s = -1, which gives -pi/4.
    const po& at = e.get_abs_po();
    const vector3d d = p - at.get_position();
    const float f = dot(d, at.get_z_facing());
    const float s = -dot(d, at.get_x_facing());
    // d is not normalized, so the limits are distances for unit axes, not angles. With f near zero
    // the answer is a quarter turn by the sign of s: two units along +x gives s = -2 and
    // -1.5707964.
    if (std::fabs(f) >= 0.001f)
      return std::atan2(s, f);
    // Neither ahead nor to the side: the point is at the entity or straight above or below it,
    // where no angle exists, and 0 is returned.
    if (std::fabs(s) < 0.001f)
      return 0.0f;
    return s > 0.0f ? 1.5707964f : -1.5707964f;
  }
};

// Attaches as the last child of the parent (a null parent detaches); the relative
// placement stays, so the entity jumps to it in the new frame.
class slf_entity_set_parent_t : public object_function
{
public:
  slf_entity_set_parent_t(script_library_class* type, const char* signature, bool region_update_in)
    : object_function(type, signature), region_update(region_update_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* parent = nullptr;
    // Two outcomes must be told apart: a null parent with parent_ok set asks to detach, while
    // parent_ok false means the argument was unusable and the entity keeps its present parent.
    const bool parent_ok = pop_optional_entity(stack, parent);
    entity* e = pop_entity_value(stack);
    // Checked after both arguments are off the stack, so leaving early does not unbalance it.
    if (!e || !parent_ok || camera_check_blocks(stack, e) || !e->link_ifc())
      return true;
    if (!parent)
    {
      // Detaching returns before the region update, so region_update matters only when a parent is
      // set.
      e->link_ifc()->clear_parent();
      return true;
    }
    e->link_ifc()->set_parent(parent);
    if (region_update)
      update_entity_region(*e);
    return true;
  }

private:
  // True for set_parent, false for set_parent_rel; this is the only difference between the two.
  bool region_update;
};

// Moves the entity within its parent's frame and keeps its region, sound, AI path and
// motion record in step.
class slf_entity_set_position_t : public object_function
{
public:
  slf_entity_set_position_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d v = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!e || camera_check_blocks(stack, e))
      return true;
    drop_control_parent(*e);
    // A copy with only the position replaced, so the orientation stays. The region, sound and path
    // updates come after set_rel_po(), since they have to follow the new position.
    po p = e->get_rel_po();
    p.set_position(v);
    e->set_rel_po(p);
    update_entity_region(*e);
    move_sound_emitter(*e);
    update_ai_path(*e);
    // The timed motions record their frame's travel with set_frame_delta(); a jump is no such
    // travel, so the record is invalidated instead.
    e->invalidate_frame_delta();
    return true;
  }
};

// The vector is given in the entity's own axes.
class slf_entity_set_velocity_t : public object_function
{
public:
  slf_entity_set_velocity_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d v = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // Entities without a physical interface are skipped. The vector is turned by the entity's axes
    // without adding its position: for an unscaled entity, (0, 0, 5) becomes five units along its
    // z facing.
    if (e && e->physical_ifc() && !camera_check_blocks(stack, e))
      e->physical_ifc()->set_velocity(e->get_abs_po().non_affine_slow_xform(v));
    return true;
  }
};

// Passes the world of the turning to the entity's own look_at(); a null entity or a blocked camera
// leaves everything as it was.
class slf_entity_look_at_t : public object_function
{
public:
  slf_entity_look_at_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (e && !camera_check_blocks(stack, e))
      e->look_at(p);
    return true;
  }
};

// The three axis rows of a placement, the position kept.
po with_axes(po p, const vector3d& x, const vector3d& y, const vector3d& z)
{
  // Rows 0 to 2 of the matrix are the x, y and z axes, with a zero fourth column. The loop stops
  // short of row 3, which holds the position. p is a copy, so the caller's placement changes only
  // if the result is assigned.
  const vector3d axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r)
  {
    p.m[r][0] = axes[r].x;
    p.m[r][1] = axes[r].y;
    p.m[r][2] = axes[r].z;
    p.m[r][3] = 0.0f;
  }
  return p;
}

// The up vector is taken as given, not made perpendicular to the facing. Applied to the
// scripted camera whatever the thread's camera priority.
class slf_entity_set_facing_t : public object_function
{
public:
  slf_entity_set_facing_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The signature gives the facing first and the up vector second, so the up vector comes off
    // first.
    const vector3d up = slf::pop_vector(stack);
    const vector3d facing = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    const vector3d a = normalized(facing);
    const vector3d b = normalized(up);
    // The side axis is up cross facing; the order fixes its sign. Up (0, 1, 0) and facing (0, 0,
    // 1) give (1, 0, 0). The result is written to the relative placement, so both vectors are read
    // in the parent's frame.
    e->set_rel_po(with_axes(e->get_rel_po(), normalized(cross(b, a)), b, a));
    return true;
  }
};

// Upright, facing along the level part of a direction; false when it has none to speak of.
bool upright_facing(const vector3d& d, po& p)
{
  // Dropping y makes the facing level. For (3, 5, 4) the level part is (3, 0, 4), the facing (0.6,
  // 0, 0.8) and the side axis (0.8, 0, -0.6).
  const vector3d level{d.x, 0.0f, d.z};
  // Written as a negated comparison so that a length that is not a number is refused too. On
  // false, p is untouched.
  if (!(level.length2() > min_length2))
    return false;
  const vector3d a = normalized(level);
  p = with_axes(p, normalized(cross(YVEC, a)), YVEC, a);
  return true;
}

// A direction in the parent's frame; one pointing up (y of 0.95 or more) or with no level
// part changes nothing.
class slf_entity_set_xz_facing_t : public object_function
{
public:
  slf_entity_set_xz_facing_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d d = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    // y is compared as given, without normalizing, so the limit suits a unit direction: (0, 0.96,
    // 0.28) changes nothing. Downward there is no such limit; a level part is enough.
    if (!e || camera_check_blocks(stack, e) || d.y >= 0.95f)
      return true;
    po p = e->get_rel_po();
    if (upright_facing(d, p))
      e->set_rel_po(p);
    return true;
  }
};

// Toward a world point, looking level; a point straight above or below changes nothing.
class slf_entity_set_abs_xz_facing_t : public object_function
{
public:
  slf_entity_set_abs_xz_facing_t(script_library_class* type, const char* signature)
    : object_function(type, signature)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d target = slf::pop_vector(stack);
    entity* e = pop_entity_value(stack);
    if (!e || camera_check_blocks(stack, e))
      return true;
    // A fresh placement in world space: the position is carried over and the axes come from the
    // direction alone, so earlier pitch and roll are lost. It is set through entity_set_abs_po()
    // because it is absolute, unlike the relative one in set_xz_facing.
    po world;
    world.set_position(e->get_abs_position());
    if (upright_facing(target - e->get_abs_position(), world))
      entity_set_abs_po(e, world);
    return true;
  }
};

// Along a world direction, the side axis level.
class slf_entity_set_po_facing_t : public object_function
{
public:
  slf_entity_set_po_facing_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Normalized as it is popped, so the length of the script's vector has no effect on the axes.
    const vector3d d = normalized(slf::pop_vector(stack));
    entity* e = pop_entity_value(stack);
    if (!e || camera_check_blocks(stack, e))
      return true;
    po world;
    // Only the position is taken from the old placement; the whole orientation follows from the
    // direction.
    world.set_facing(d);
    world.set_position(e->get_abs_position());
    entity_set_abs_po(e, world);
    return true;
  }
};

// Turns a reading into a factory function of its own, since a table row names a function that gets
// only the type and the signature.
template <placement_reading R>
script_library_class::function* make_reader(script_library_class* type, const char* signature)
{
  return new slf_entity_placement_reader_t(type, signature, R);
}

// The order counts: these are rows 1 to 19 of the first registration. set_parent and
// set_parent_rel share a class, as do the readers; the template argument tells them apart.
const library_entry placement_entries[] = {
  {"entity", "get_abs_position()", "vector3d", make_reader<placement_reading::abs_position>},
  {"entity", "get_detonate_position()", "vector3d", make_reader<placement_reading::detonate_position>},
  {"entity", "compute_sector()", "", make_library_function<slf_entity_compute_sector_t>},
  {"entity", "get_facing()", "vector3d", make_reader<placement_reading::facing>},
  {"entity", "get_x_facing()", "vector3d", make_reader<placement_reading::x_facing>},
  {"entity", "get_y_facing()", "vector3d", make_reader<placement_reading::y_facing>},
  {"entity", "get_z_facing()", "vector3d", make_reader<placement_reading::z_facing>},
  {"entity", "get_rel_position()", "vector3d", make_reader<placement_reading::rel_position>},
  {"entity", "get_hidey_pos(vector3d,num)", "vector3d", make_library_function<slf_entity_get_hidey_pos_t>},
  {"entity", "rel_angle(vector3d)", "num", make_library_function<slf_entity_rel_angle_t>},
  {"entity", "set_parent(entity)", "", make_set_function<slf_entity_set_parent_t, true>},
  {"entity", "set_parent_rel(entity)", "", make_set_function<slf_entity_set_parent_t, false>},
  {"entity", "set_rel_position(vector3d)", "", make_library_function<slf_entity_set_position_t>},
  {"entity", "set_velocity(vector3d)", "", make_library_function<slf_entity_set_velocity_t>},
  {"entity", "look_at(vector3d)", "", make_library_function<slf_entity_look_at_t>},
  {"entity", "set_facing(vector3d,vector3d)", "", make_library_function<slf_entity_set_facing_t>},
  {"entity", "set_xz_facing(vector3d)", "", make_library_function<slf_entity_set_xz_facing_t>},
  {"entity", "set_abs_xz_facing(vector3d)", "", make_library_function<slf_entity_set_abs_xz_facing_t>},
  {"entity", "set_po_facing(vector3d)", "", make_library_function<slf_entity_set_po_facing_t>},
};
} // namespace

std::span<const library_entry> entity_placement_entries() { return placement_entries; }
