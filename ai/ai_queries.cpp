#include "ai/ai_interface.h"

#include "entity/entity.h"
#include "world/collision_geometry.h"
#include "world/intersection_queries.h"

namespace
{
const collision_capsule* capsule_geometry(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return g && g->get_type() == collision_geometry::CAPSULE ? static_cast<const collision_capsule*>(g) : nullptr;
}
} // namespace

vector3d calculate_eye_pos(const entity* e, bool use_capsule)
{
  if (!e)
    return {0.0f, 0.0f, 0.0f};
  const vector3d p = e->get_abs_position();
  const vector3d up = e->get_abs_po().get_y_facing();
  if (const collision_capsule* c = use_capsule ? capsule_geometry(e) : nullptr)
  {
    const vector3d& ends_a = c->get_world_base();
    const vector3d& ends_b = c->get_world_end();
    const vector3d a = (ends_a - p).normalize();
    const vector3d b = (ends_b - p).normalize();
    const vector3d fwd = e->get_abs_po().get_facing();
    if (std::fabs(dot(a, up)) > 0.7f)
      return dot(a, up) > dot(b, up) ? ends_a : ends_b;
    if (std::fabs(dot(a, fwd)) > 0.7f)
      return dot(a, fwd) > dot(b, fwd) ? ends_a : ends_b;
    return (ends_a + ends_b) * 0.5f;
  }
  if (e->has_ai_ifc())
    return p + up * (0.75f * e->get_radius());
  return p;
}

vector3d calculate_chest_pos(const entity* e, bool use_capsule)
{
  if (!e)
    return {0.0f, 0.0f, 0.0f};
  const collision_capsule* c = capsule_geometry(e);
  if (use_capsule && c)
  {
    const vector3d centre = (c->get_world_base() + c->get_world_end()) * 0.5f;
    return centre + (calculate_eye_pos(e, true) - centre) * 0.5f;
  }
  if (e->has_ai_ifc() && c)
    return e->get_abs_position() + e->get_abs_po().get_y_facing() * (0.4f * e->get_radius());
  return e->get_abs_position();
}

vector3d ai_interface::calculate_investigate_pos(const damage_info& info) const
{
  // The eyes test no target yet, so an attacker never counts as seen.
  const entity* weapon = info.get_weapon();
  if (!weapon || weapon->is_a_melee_item() || !my_entity)
    return info.point;
  line_info line;
  line.start = my_entity->get_abs_position();
  line.end = info.point - info.direction * 10.0f;
  if (line.check_collision(QUERY_SKIP_CAPSULES | QUERY_TERRAIN | QUERY_ENTITY_COLLISION, false))
    return line.hit_point + line.hit_normal * 2.0f;
  return info.point - info.direction * 8.0f;
}

int ai_interface::find_ais_by_team(std::vector<ai_interface*>* out, uint32_t mask, uint32_t flags, float radius)
{
  out->clear();
  if (!my_entity)
    return 0;
  const vector3d at = my_entity->get_abs_position();
  for (ai_interface* ai : all_ai_interfaces)
  {
    const entity* e = ai->my_entity;
    if (ai == this || !ai->is_active() || !e->is_visible() || !(ai->team & mask))
      continue;
    if ((e->get_abs_position() - at).length2() > radius * radius)
      continue;
    if ((flags & find_in_sight) && !eyes.check_ent(e, 0.0f))
      continue;
    out->push_back(ai);
  }
  return static_cast<int>(out->size());
}
