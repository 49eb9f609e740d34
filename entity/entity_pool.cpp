/*
 * Hands out copies of a template entity and takes them back for reuse. acquire prefers a parked
 * entity and clones the template when there is none; release marks an entity free and parks it
 * outside the regions. The free flag on the entities and free_count describe the same state, so
 * acquire and release change both together. The front of the list serves as the template, so add
 * must have run before the first acquire.
 */
#include "entity/entity_pool.h"

#include "core/error.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_factory.h"
#include "entity/light_source.h"
#include "entity/running_world.h"

namespace
{
// A conglomerate comes back with its members where the template holds them.
void reset_member_transforms(conglomerate& c, const conglomerate& templ)
{
  const auto& ms = c.get_members();
  const auto& ts = templ.get_members();
  for (std::size_t i = 0; i < ms.size() && i < ts.size(); ++i)
  {
    ms[i]->set_rel_po(ts[i]->get_rel_po());
    ms[i]->dirty_family(false);
    ms[i]->po_changed();
  }
}

// The new copy's members join the pools of the template's members.
void pool_new_members(const conglomerate& c, const conglomerate& templ)
{
  const auto& ms = c.get_members();
  const auto& ts = templ.get_members();
  for (std::size_t i = 0; i < ms.size() && i < ts.size(); ++i)
    if (ts[i]->get_bone_idx() < 0 && ts[i]->get_owning_pool())
      ts[i]->get_owning_pool()->add(ms[i]);
}
} // namespace

entity* entity_pool::acquire(unsigned int flags)
{
  entity* templ = entities.front();
  // The count saves the walk when nothing is parked. Otherwise the first free entity in list order
  // goes out, which can be the template itself.
  if (free_count)
    for (entity* e : entities)
      if (e->get_ext_flag(EXFLAG_POOL_FREE))
      {
        --free_count;
        e->set_ext_flag(EXFLAG_POOL_FREE, false);
        e->acquire(flags);
        if (e->is_a_conglomerate() && templ->is_a_conglomerate())
          reset_member_transforms(*static_cast<conglomerate*>(e), *static_cast<conglomerate*>(templ));
        // release left the entity forced into no region, and compute_sector passes over forced
        // entities, so without this a reused one could not be placed again.
        e->unforce_regions();
        return e;
      }
  entity* e = templ->make_instance(entity_id::make_unique_id(), flags | EFLAG_MAY_MOVE);
  add(e);
  if (e->is_a_conglomerate() && templ->is_a_conglomerate())
    pool_new_members(*static_cast<conglomerate*>(e), *static_cast<conglomerate*>(templ));
  switch (e->get_flavor())
  {
  case MARKER:
    running_world::add_marker(e);
    break;
  case LIGHT_SOURCE:
    if (e->is_a_light_source())
      running_world::add_light_source(static_cast<light_source*>(e));
    break;
  case PARTICLE:
    if (e->is_a_particle_generator())
      running_world::add_particle_generator(e);
    break;
  case ITEM:
    running_world::add_item(e);
    break;
  case BEAM:
    if (e->is_a_beam())
      running_world::add_beam(e);
    break;
  case PHYSICAL:
    break;
  default:
    g_entity_maker->create_entity(e);
    break;
  }
  return e;
}

void entity_pool::add(entity* e)
{
  if (e->is_a_handheld_item())
    error("Don't add handheld items in scripts.  Add them in ENX instead.");
  entities.push_back(e);
  e->set_owning_pool(this);
}

void entity_pool::release(entity* e)
{
  e->set_ext_flag(EXFLAG_POOL_FREE, true);
  e->release();
  // A null region takes the entity out of its regions and leaves it forced, so compute_sector
  // won't file it while it is parked.
  e->force_region(nullptr);
  e->set_active(false);
  e->set_visible(false);
  // Each call counts one more free entity, so only an entity that is out may be released;
  // discard_item tests the flag first.
  ++free_count;
}

void entity_pool::destroy_entities()
{
  for (entity* e : entities)
  {
    running_world::forget(e);
    delete e;
  }
  entities.clear();
  free_count = 0;
}
