/*
 * Finds the visible entities around a point, tests sight along a segment and deals blast damage.
 * Blast damage has two paths: one walks the player slots directly, the other passes a callback to
 * the region walk, and both end in radius_hit. The sight test stands apart and asks
 * find_intersection, starting from the first hero's region.
 */
#include "world/region_queries.h"

#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_state.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr unsigned int visibility_flags = QUERY_TERRAIN | QUERY_BEAMABLE;

const pstring& pain_group()
{
  static const pstring pain("PAIN");
  return pain;
}

// Dereferences the damage interface, so callers check it first. The amount does not fall off: at
// radius 10, entities 1 and 9 away get the same.
void radius_hit(entity& e, int amount, const vector3d& centre, const vector3d& direction)
{
  static const pstring no_name;
  e.damage_ifc()->apply_damage(&e, amount, DAMAGE_BLAST, centre, direction, 0, no_name, ZEROVEC);
}
} // namespace

void for_each_visible_entity_within(const terrain* t, const vector3d& centre, float radius,
                                    const std::function<void(entity&)>& visit)
{
  const sector* s = t ? t->find_sector(centre) : nullptr;
  // No terrain, a centre outside the sectors or a sector without a region means no visits at all.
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
      // Squared lengths spare a root, and the edge counts as inside: with radius 5, a squared
      // distance of 25 is visited. The linear search for duplicates comes last, so entities
      // already ruled out never pay for it.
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
  // Without the null test, a terrain hit that leaves hit_entity null would match a null target and
  // count as clear sight.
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
    // This path uses neither terrain nor regions, so a hero is hit even where the centre lies in
    // no sector.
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
    // Closer than about 0.00001 there is no usable direction, and normalising would divide by
    // almost zero.
    if (direction.length2() > 1e-10f)
      direction.normalize();
    if (!e.damage_ifc() || !e.is_alive())
      return;
    if (e.is_hero() && e.sound_ifc())
      e.sound_ifc()->play_3d_sound_grp(pain_group(), 1.0f, 1.0f);
    radius_hit(e, amount, centre, direction);
  });
}
