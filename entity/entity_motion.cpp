// An entity's movement within a frame, its velocity and orientation, and the placing of
// its collision geometry.

#include "entity/entity.h"

#include "core/error.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "geometry/collision_geometry.h"

#include <algorithm>
#include <cmath>

namespace
{

// Shifts the position and leaves the rotation as it is.
void add_translation(po& p, const vector3d& t) { p.set_position(p.get_position() + t); }
} // namespace

// The first report makes the record and puts the entity on its regions' possibly-active
// lists; moving a static walkable object is reported and recorded all the same.
void entity::open_movement_record()
{
  if (movement)
    return;
  if (is_walkable() && !get_flag(EFLAG_MAY_MOVE) && get_bounding_box())
    error(stringx("Tried to manipulate static walkable object, ID: ") + get_name());
  movement_record();
  // This needs the record from the line before, as it returns early without one; it sets the
  // identity delta and the starting position that the first report builds on.
  invalidate_frame_delta();
  region_update_poss_active();
}

void entity::set_frame_delta(const po& delta, float dt)
{
  // Written as a negation so that a NaN time is turned away along with zero and negative ones.
  if (!(dt > 0.0f))
    return;
  open_movement_record();
  // Several reports before the next invalidation combine into one delta, while the time kept is
  // that of the latest report.
  movement->frame_delta = movement->frame_delta_valid ? movement->frame_delta * delta : delta;
  movement->frame_delta_time = dt;
  movement->frame_delta_valid = true;
}

void entity::set_frame_delta_trans(const vector3d& t, float dt)
{
  if (!(dt > 0.0f))
    return;
  open_movement_record();
  if (movement->frame_delta_valid)
    add_translation(movement->frame_delta, t);
  else
    movement->frame_delta.set_position(t);
  movement->frame_delta_time = dt;
  movement->frame_delta_valid = true;
}

// Closes the current delta: notes whether there was one, resets it, and keeps the present world
// position, and capsule if there is one, as the "last" state for later comparison.
void entity::invalidate_frame_delta()
{
  if (!movement)
    return;
  movement->last_frame_delta_valid = movement->frame_delta_valid;
  movement->frame_delta_valid = false;
  movement->frame_delta = po_identity_matrix;
  movement->last_position = get_abs_position();
  const collision_geometry* g = get_colgeom();
  if (!g || g->get_type() != collision_geometry::CAPSULE)
    return;
  if (!movement->last_capsule)
    movement->last_capsule = std::make_unique<capsule>();
  // The type check above is what makes this cast valid. The capsule's ends are taken from local to
  // world space; the radius is copied unscaled.
  const capsule& local = static_cast<const collision_capsule*>(g)->get_capsule();
  const po& placement = get_abs_po();
  *movement->last_capsule = {placement.slow_xform(local.base), placement.slow_xform(local.end), local.radius};
}

vector3d entity::get_last_position() const { return movement ? movement->last_position : get_abs_position(); }

void entity::get_velocity(vector3d* out) const
{
  *out = physical ? physical->get_velocity() : ZEROVEC;
  const bool reported = is_frame_delta_valid() && movement->frame_delta_time > 0.0f;
  const link_interface* link = link_ifc();
  const bone* parent = link ? link->get_parent() : nullptr;
  // Without a parent the result is the physical velocity plus the reported move over its time: 2
  // units in 0.5 seconds add 4 units a second.
  if (!parent)
  {
    if (reported)
      *out += movement->frame_delta.get_position() / movement->frame_delta_time;
    return;
  }
  // A child's own report counts only when it rides its parent as its control parent.
  if (reported && physical && physical->get_control_parent() == parent)
    *out += movement->frame_delta.get_position() / movement->frame_delta_time;
  po chain = get_rel_po();
  const bone* root = parent;
  while (root->has_parent())
  {
    chain = chain * root->get_abs_po();
    root = root->link_ifc()->get_parent();
  }
  // A root that is a plain bone has no velocity to hand down, so what was gathered so far stands.
  if (!root->is_an_entity())
    return;
  const auto* root_entity = static_cast<const entity*>(root);
  vector3d v, w;
  // The root has no parent of its own, so this recursion is one level deep.
  root_entity->get_velocity(&v);
  root_entity->get_angular_velocity(&w);
  *out += v + cross(chain.get_position(), w);
}

void entity::get_angular_velocity(vector3d* out) const
{
  *out = physical ? physical->get_angular_velocity() : ZEROVEC;
}

void entity::get_direction(vector3d* out) const { *out = get_abs_po().get_z_facing(); }

// Takes back this frame's movement, in whole or just the part going against n. For a move of (3,
// 0, -2), n of (0, 0, 1) and amount 0, p is -2 and (0, 0, -2) is undone, which leaves the slide of
// 3 along x. A positive amount pushes further out along n.
void entity::cancel_animated_movement(const vector3d& n, float amount)
{
  if (!is_frame_delta_valid())
    return;
  const vector3d moved = movement->frame_delta.get_position();
  vector3d c = moved;
  const float p = dot(n, c);
  if (n.length2() > 0.0f && p <= 0.0f)
  {
    const vector3d along = (p - amount) * n;
    // The correction may not be longer than the move itself; otherwise, as with a zero n or a move
    // along n, the whole move is undone.
    if (along.length2() <= moved.length2())
      c = along;
  }
  entity_set_abs_position(this, get_abs_position() - c);
  // The delta is reduced by the same vector, so a velocity derived from it matches the distance
  // really covered.
  add_translation(movement->frame_delta, -c);
}

void entity::look_at(const vector3d& target)
{
  const vector3d d = target - get_abs_position();
  const float dist = d.length();
  // A target closer than 0.001 gives no usable direction, so world z stands in.
  const vector3d z = dist > 0.001f ? d / dist : vector3d(0.0f, 0.0f, 1.0f);
  // This x is level and at right angles to z: z of (0, 0, 1) gives x of (1, 0, 0) and y of (0, 1,
  // 0). Looking straight up or down leaves it without length, hence the fixed x below.
  vector3d x(z.z, 0.0f, -z.x);
  const float side = x.length();
  x = side > 1e-5f ? x / side : vector3d(1.0f, 0.0f, 0.0f);
  po turned(x, cross(z, x), z, ZEROVEC);
  // The axes were built in world space, but set_rel_po expects them relative to the parent.
  if (has_parent())
    turned = turned * link_ifc()->get_parent()->get_abs_po().inverse();
  turned.fixup();
  // The product with the parent's inverse brings in a translation; the old relative position
  // replaces it, so the entity turns on the spot.
  turned.set_position(get_rel_po().get_position());
  set_rel_po(turned);
}

void entity::update_colgeom(const po* p)
{
  if (collision_geometry* g = get_colgeom())
    g->xform(p ? *p : get_colgeom_root_po());
}

collision_geometry* entity::get_updated_colgeom(const po* p, float radius_scale)
{
  collision_geometry* g = get_colgeom();
  if (!g)
    return nullptr;
  // A geometry that is already transformed is used where it is, and p then has no effect.
  if (!g->is_transformed() && !get_flag(EFLAG_SHARED_COLMESH))
    update_colgeom(p);
  g->apply_radius_scale(radius_scale);
  return g;
}

void entity::invalidate_colgeom()
{
  if (collision_geometry* g = get_colgeom())
    g->invalidate();
}

// Without a geometry there is no extreme point; the entity's position stands in.
void entity::get_closest_point_along_dir(vector3d* out, const vector3d& dir) const
{
  if (const collision_geometry* g = get_colgeom())
    g->get_closest_point_along_dir(out, dir);
  else
    *out = get_abs_position();
}

vector3d entity::get_updated_closest_point_along_dir(const vector3d& dir)
{
  vector3d out = get_abs_position();
  // Unlike the const getter, this places the geometry first if need be.
  if (collision_geometry* g = get_updated_colgeom(nullptr, 1.0f))
    g->get_closest_point_along_dir(&out, dir);
  return out;
}

bool entity::has_entity_collision() const
{
  const collision_geometry* g = get_colgeom();
  return g && are_collisions_active() && g->is_entity_collision();
}

bool entity::has_camera_collision() const
{
  const collision_geometry* g = get_colgeom();
  return g && are_collisions_active() && g->is_camera_collision();
}

void entity::add_collision_ignorance(const entity* e)
{
  if (!e)
    return;
  // The list is one-sided: e's own list is not touched. It holds plain pointers that are compared
  // and not followed here.
  std::vector<const entity*>& ignored = advanced_ptrs().collision_ignore;
  if (ignored.empty())
    ignored.reserve(2);
  if (std::find(ignored.begin(), ignored.end(), e) == ignored.end())
    ignored.push_back(e);
}

void entity::clear_collision_ignorance()
{
  if (adv_ptrs)
    adv_ptrs->collision_ignore.clear();
}

void entity::remove_collision_ignorance(const entity* e)
{
  if (!e || !adv_ptrs)
    return;
  std::vector<const entity*>& ignored = adv_ptrs->collision_ignore;
  // Adding keeps duplicates out, so erasing one match is enough.
  const auto found = std::find(ignored.begin(), ignored.end(), e);
  if (found != ignored.end())
    ignored.erase(found);
}

bool entity::ignores_collisions_with(const entity* e) const
{
  return adv_ptrs && std::find(adv_ptrs->collision_ignore.begin(), adv_ptrs->collision_ignore.end(), e) !=
                         adv_ptrs->collision_ignore.end();
}
