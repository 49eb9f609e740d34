#include "world/region_queries.h"

#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "geometry/collision_tests.h"
#include "world/intersection_queries.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "world/world_state.h"

#include <algorithm>
#include <cmath>

namespace
{
bool holds(const std::vector<region_node*>& list, const region_node* node)
{
  return std::find(list.begin(), list.end(), node) != list.end();
}

void list_region(std::vector<region_node*>& out, region_node* node, std::vector<region_node*>* extra)
{
  out.push_back(node);
  if (extra && !holds(*extra, node))
    extra->push_back(node);
}

// The point of the portal's disc nearest the centre, when the sphere reaches it.
bool sphere_reaches_portal(const portal& p, const vector3d& centre, float radius, vector3d& disc_point)
{
  const vector3d d = centre - p.get_center();
  const float reach = radius + p.get_radius();
  if (!(d.length2() < reach * reach))
    return false;
  const float s = dot(d, p.get_normal());
  const float slab = radius + p.get_thickness();
  if (!(std::fabs(s) < slab))
    return false;
  const vector3d q = centre - p.get_normal() * s;
  vector3d v = q - p.get_center();
  const float v_length = std::sqrt(v.length2());
  float h = std::fabs(s);
  disc_point = q;
  if (v_length > p.get_radius())
  {
    v *= p.get_radius() / v_length;
    disc_point = p.get_center() + v;
    const float off = v_length - p.get_radius();
    h = std::sqrt(s * s + off * off);
  }
  return h < slab;
}

constexpr unsigned int visibility_flags = QUERY_TERRAIN | QUERY_BEAMABLE;

const pstring& pain_group()
{
  static const pstring pain("PAIN");
  return pain;
}

void radius_hit(entity& e, int amount, const vector3d& centre, const vector3d& direction)
{
  static const pstring no_name;
  e.damage_ifc()->apply_damage(&e, amount, DAMAGE_BLAST, centre, direction, 0, no_name, ZEROVEC);
}
} // namespace

void build_region_list(std::vector<region_node*>* out, region_node* start, const vector3d& from,
                       const vector3d& delta, std::vector<region_node*>* extra)
{
  if (!out || !start || holds(*out, start))
    return;
  list_region(*out, start, extra);
  for (auto& edge : start->get_edges())
  {
    region_node* dest = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || holds(*out, dest) || !p->is_active())
      continue;
    vector3d hit;
    if (collide_segment_cylinder(from, delta, p->get_center(), p->get_normal(), p->get_radius(), p->get_thickness(),
                                 hit))
      build_region_list(out, dest, hit, (from + delta) - hit, extra);
  }
}

void build_region_list_radius(std::vector<region_node*>* out, region_node* start, const vector3d& centre,
                              float radius, bool respect_closed, std::vector<region_node*>* extra)
{
  if (!out || !start || holds(*out, start))
    return;
  list_region(*out, start, extra);
  for (auto& edge : start->get_edges())
  {
    region_node* dest = edge.get_dest();
    const portal* p = *edge.get_data();
    if (!p || holds(*out, dest) || (respect_closed && !p->is_active()))
      continue;
    vector3d disc_point;
    if (sphere_reaches_portal(*p, centre, radius, disc_point))
      build_region_list_radius(out, dest, disc_point, radius, respect_closed, extra);
  }
}

void for_each_visible_entity_within(const terrain* t, const vector3d& centre, float radius,
                                    const std::function<void(entity&)>& visit)
{
  const sector* s = t ? t->find_sector(centre) : nullptr;
  if (!s || !s->node || !*s->node->get_data())
    return;
  std::vector<region_node*> reached;
  build_region_list_radius(&reached, s->node, centre, radius, true, nullptr);
  std::vector<const entity*> done;
  for (region_node* node : reached)
  {
    const region* r = *node->get_data();
    if (!r)
      continue;
    const std::vector<entity*> members = r->get_entities();
    for (entity* e : members)
    {
      if (!e || !e->is_visible() || (e->get_abs_position() - centre).length2() > radius * radius ||
          std::find(done.begin(), done.end(), e) != done.end())
        continue;
      done.push_back(e);
      visit(*e);
    }
  }
}

bool g_camera_out_of_world = false;

bool visibility_check(const vector3d& from, const vector3d& to, entity* target)
{
  const entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
  region_node* start = hero ? hero->get_region() : nullptr;
  vector3d hit, normal;
  entity* hit_entity = nullptr;
  if (!find_intersection(from, to, start, visibility_flags, &hit, &normal, nullptr, &hit_entity))
    return true;
  return target && hit_entity == target;
}

// An entity standing in several of the regions reached is hit once.
void world_dynamics_system::apply_radius_damage(const vector3d& centre, float radius, float damage,
                                                bool heroes_only)
{
  const int amount = num_to_int(damage);
  auto within = [&](const entity& e) { return (e.get_abs_position() - centre).length2() <= radius * radius; };
  if (heroes_only)
  {
    for (int i = 0; i < d->num_players; ++i)
    {
      entity* hero = d->heroes[i];
      if (!hero || !within(*hero) || !hero->damage_ifc())
        continue;
      if (hero->sound_ifc())
        hero->sound_ifc()->play_3d_sound_grp(pain_group(), 1.0f, 1.0f);
      radius_hit(*hero, amount, centre, hero->get_abs_position() - centre);
    }
    return;
  }
  for_each_visible_entity_within(d->the_terrain.get(), centre, radius, [&](entity& e) {
    vector3d direction = e.get_abs_position() - centre;
    if (direction.length2() > 1e-10f)
      direction.normalize();
    if (!e.damage_ifc() || !e.is_alive())
      return;
    if (e.is_hero() && e.sound_ifc())
      e.sound_ifc()->play_3d_sound_grp(pain_group(), 1.0f, 1.0f);
    radius_hit(e, amount, centre, direction);
  });
}
