/*
 * Turns a mode and its settings into the collision capsule of one entity. Settings come from a
 * chunk file, the setters or another instance, and adjust_colgeom writes the resulting shape
 * through cap. The dynamic path averages two node lists in world space, then returns both ends to
 * the owner's local space. Node changes only raise dirty; the next dynamic adjustment normalises
 * the weights before using them.
 */
#include "world/capsule_alter_sys.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/chunk_section.h"
#include "entity/conglomerate.h"
#include "entity/physical_interface.h"
#include "geometry/collision_geometry.h"

#include <cmath>

namespace
{
// A list ends at its first null node, so weights behind it are neither summed nor changed. Weights
// 1 and 3 become 0.25 and 0.75; a second run leaves them the same but for rounding.
void normalise_weights(entity* const* nodes, float* weights)
{
  float sum = 0.0f;
  int n = 0;
  for (; n < capsule_alter_sys::max_nodes && nodes[n]; ++n)
    sum += weights[n];
  if (sum > 0.0f)
    for (int i = 0; i < n; ++i)
      weights[i] /= sum;
}
} // namespace

capsule_alter_sys::capsule_alter_sys(entity* o) : owner(o)
{
  collision_geometry* g = owner ? owner->get_colgeom() : nullptr;
  // A null owner, missing geometry and another shape all end here with cap still null, which
  // adjust_colgeom checks first.
  if (!g || g->get_type() != collision_geometry::CAPSULE)
    error("Bad colgeom for 'capsule_alter_sys'");
  else
  {
    cap = static_cast<collision_capsule*>(g);
    initial = cap->get_capsule();
  }
  // Starting from the initial capsule lets a file that gives only static_radius keep the original
  // ends.
  static_capsule = initial;
  compute_avg_values();
}

entity* capsule_alter_sys::node_named(const stringx& name) const
{
  // The match is in upper case, which read_node_list ensures. An owner that is no conglomerate
  // stands in for every name.
  if (!owner->is_a_conglomerate() || name == "SELF")
    return owner;
  return static_cast<conglomerate*>(owner)->get_member(name);
}

void capsule_alter_sys::read_node_list(chunk_file& f, entity** nodes, float* weights, const char* too_many)
{
  int count = 0;
  stringx name;
  while (next_section_label(f, name))
  {
    float weight = 1.0f;
    // Read before the limit is tested, so that a refused entry still consumes its weight and the
    // next read starts at a label.
    serial_in(f, &weight);
    name.to_upper();
    if (count >= max_nodes)
    {
      error("%s", too_many);
      continue;
    }
    nodes[count] = node_named(name);
    weights[count] = weight;
    ++count;
  }
  // Null marks the end of the list: two entries read leave slots 2 to 4 null, clearing nodes from
  // an earlier list.
  for (int i = count; i < max_nodes; ++i)
    nodes[i] = nullptr;
  dirty = true;
}

void capsule_alter_sys::read_data(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    label.to_lower();
    if (label == "avoid_floor")
      avoid_floor = true;
    else if (label == "pass_thru_floor")
      avoid_floor = false;
    else if (label == "avg_radius")
      serial_in(f, &avg_radius);
    else if (label == "dyn_base:")
      read_node_list(f, base_nodes, base_weights, "Too many dyn_base_nodes");
    else if (label == "dyn_end:")
      read_node_list(f, end_nodes, end_weights, "Too many dyn_end_nodes");
    else if (label == "static_base")
      serial_in(f, &static_capsule.base);
    else if (label == "static_end")
      serial_in(f, &static_capsule.end);
    else if (label == "static_radius")
      serial_in(f, &static_capsule.radius);
    else if (label == "base_dyn_normal_offset")
      serial_in(f, &base_offset);
    else if (label == "end_dyn_normal_offset")
      serial_in(f, &end_offset);
    else if (label == "dynamic_average_mode")
      mode = DYNAMIC_AVERAGE;
    else if (label == "static_mode")
      mode = STATIC;
    else if (label == "disabled_mode")
      mode = DISABLED;
    else if (label == "render_scaled")
      render_scaled = true;
    else if (label == "non_render_scaled")
      render_scaled = false;
  }
  compute_avg_values();
  // An unforced adjustment skips the fixed modes, so their capsule is written now. The dynamic one
  // waits for the next adjust_colgeom call.
  if (mode == DISABLED || mode == STATIC)
    adjust_colgeom(true);
}

void capsule_alter_sys::set_mode(eAlterMode m)
{
  // Choosing the current mode again writes nothing; a changed static capsule then needs
  // adjust_colgeom(true).
  if (m == mode)
    return;
  mode = m;
  adjust_colgeom(true);
}

entity* capsule_alter_sys::map_node(const capsule_alter_sys& other, entity* node) const
{
  if (!node)
    return nullptr;
  if (node == other.owner)
    return owner;
  // Names link members only between two conglomerates; otherwise the node falls back to this
  // owner.
  if (!other.owner->is_a_conglomerate() || !owner->is_a_conglomerate())
    return owner;
  const stringx name = static_cast<conglomerate*>(other.owner)->get_member_nodename(node);
  return static_cast<conglomerate*>(owner)->get_member(name);
}

// The initial capsule is not copied, so the disabled mode still restores this owner's own shape.
void capsule_alter_sys::copy(const capsule_alter_sys* other)
{
  mode = other->mode;
  static_capsule = other->static_capsule;
  avoid_floor = other->avoid_floor;
  render_scaled = other->render_scaled;
  avg_radius = other->avg_radius;
  base_offset = other->base_offset;
  end_offset = other->end_offset;
  for (int i = 0; i < max_nodes; ++i)
  {
    base_weights[i] = other->base_weights[i];
    end_weights[i] = other->end_weights[i];
    base_nodes[i] = map_node(*other, other->base_nodes[i]);
    end_nodes[i] = map_node(*other, other->end_nodes[i]);
  }
  if (mode == DISABLED || mode == STATIC)
    adjust_colgeom(true);
}

bool capsule_alter_sys::set_node(entity** nodes, float* weights, int i, entity* node, float weight, const char* which)
{
  if (i < 0 || i >= max_nodes)
  {
    error("capsule_alter_sys: %s node %d is not one of 0 to %d; it is refused", which, i, max_nodes - 1);
    return false;
  }
  // A null node is accepted and ends the list here for both normalising and averaging.
  nodes[i] = node;
  weights[i] = weight;
  dirty = true;
  return true;
}

void capsule_alter_sys::set_base_avg_node(int i, entity* node, float weight)
{
  set_node(base_nodes, base_weights, i, node, weight, "base");
}

void capsule_alter_sys::set_end_avg_node(int i, entity* node, float weight)
{
  set_node(end_nodes, end_weights, i, node, weight, "end");
}

void capsule_alter_sys::set_offsets(float base, float end)
{
  base_offset = base;
  end_offset = end;
}

void capsule_alter_sys::compute_avg_values()
{
  normalise_weights(base_nodes, base_weights);
  normalise_weights(end_nodes, end_weights);
  dirty = false;
}

vector3d capsule_alter_sys::average(entity* const* nodes, const float* weights, float offset, const vector3d& up,
                                    bool scaled, const vector3d& scale, bool floor, const vector3d& floor_point,
                                    float lifted_radius) const
{
  // An empty list yields the local origin, with neither offset nor floor applied.
  if (!nodes[0])
    return {0.0f, 0.0f, 0.0f};
  const po& frame = owner->get_abs_po();
  vector3d p{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < max_nodes && nodes[i]; ++i)
  {
    vector3d q = nodes[i]->get_abs_position();
    if (scaled)
    {
      // Scaling happens in the owner's frame, so it spreads the nodes about the owner's origin and
      // along its axes.
      const vector3d local = frame.inverse_xform(q);
      q = frame.slow_xform({local.x * scale.x, local.y * scale.y, local.z * scale.z});
    }
    p += q * weights[i];
  }
  p += up * offset;
  if (floor)
  {
    // The vector runs from the floor point to the bottom of the end's sphere, and a negative dot
    // is its depth below the floor. With up (0,1,0), floor height 0, p.y 0.2 and lifted radius
    // 0.26, the dot is -0.06 and p.y rises to 0.26.
    const vector3d v = p - up * lifted_radius - floor_point;
    if (v.length() > 0.001f && dot(v, up) < 0.0f)
      p -= up * dot(v, up);
  }
  return frame.inverse_xform(p);
}

void capsule_alter_sys::adjust_colgeom(bool force)
{
  if (!cap)
    return;
  if (mode == DISABLED || mode == STATIC)
  {
    if (force)
      cap->set_capsule(mode == DISABLED ? initial : static_capsule);
    return;
  }
  if (mode != DYNAMIC_AVERAGE)
    return;
  if (dirty)
    compute_avg_values();
  const vector3d up = normalized(owner->get_abs_po().get_y_facing());
  physical_interface* phys = owner->physical_ifc();
  // Without a physical interface there is no floor offset to read, so avoidance is off.
  const bool floor = avoid_floor && phys;
  const vector3d floor_point = floor ? owner->get_abs_position() - up * phys->get_floor_offset() : vector3d{};
  float r = avg_radius;
  vector3d s = owner->get_render_scale();
  bool scaled = false;
  if (render_scaled)
  {
    const float mean = (s.x + s.y + s.z) / 3.0f;
    // A mean scale within 0.1 of 1 counts as unscaled. A scale of 1.2 on each axis turns radius
    // 0.25 into 0.3.
    if (std::fabs(mean - 1.0f) >= 0.1f)
    {
      scaled = true;
      r *= mean;
    }
  }
  // The extra 0.01 keeps a lifted end's sphere just clear of the floor.
  const float lifted = r + 0.01f;
  const vector3d base = average(base_nodes, base_weights, base_offset, up, scaled, s, floor, floor_point, lifted);
  const vector3d end = average(end_nodes, end_weights, end_offset, up, scaled, s, floor, floor_point, lifted);
  cap->set_capsule({base, end, r});
}
