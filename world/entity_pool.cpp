/*
 * Reuses entities by template instead of making them anew. The set maps a name to a pool; the pool
 * hands out an entity marked free or copies its front entity, which serves as the template and is
 * itself in use by the first caller. Release only marks and hides an entity, and deletion waits
 * for the purge. A conglomerate's boneless members get pools of their own, which the members of
 * later copies join.
 */
#include "world/entity_pool.h"

#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "items/beam.h"
#include "core/error.h"
#include "world/entity_maker.h"
#include "entity/light_source.h"
#include "world/particle_generator.h"
#include "world/world_dynamics_system.h"

namespace
{
// A conglomerate comes back with its members where the template holds them.
void reset_member_transforms(conglomerate& c, const conglomerate& templ)
{
  // Members are paired by index, and the shorter list bounds the loop.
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
  // Relies on the template's members having been pooled already; bone members and members without
  // a pool are passed over.
  const auto& ms = c.get_members();
  const auto& ts = templ.get_members();
  for (std::size_t i = 0; i < ms.size() && i < ts.size(); ++i)
    if (ts[i]->get_bone_idx() < 0 && ts[i]->get_owning_pool())
      ts[i]->get_owning_pool()->add(ms[i]);
}
} // namespace

// The pool must hold at least one entity, since the front one is read before anything else. The
// set meets this by adding an entity right after creating a pool.
entity* entity_pool::acquire(unsigned int flags)
{
  entity* templ = entities.front();
  // The count spares a scan of the list when nothing is free.
  if (free_count)
    for (entity* e : entities)
      if (e->get_ext_flag(EXFLAG_POOL_FREE))
      {
        --free_count;
        e->set_ext_flag(EXFLAG_POOL_FREE, false);
        e->acquire(flags);
        if (e->is_a_conglomerate() && templ->is_a_conglomerate())
          reset_member_transforms(*static_cast<conglomerate*>(e), *static_cast<conglomerate*>(templ));
        // Undoes the forcing to a null region that release applied.
        e->unforce_regions();
        return e;
      }
  // Copies may move whatever flags the caller asked for.
  entity* e = templ->make_instance(entity_id::make_unique_id(), flags | EFLAG_MAY_MOVE);
  add(e);
  if (e->is_a_conglomerate() && templ->is_a_conglomerate())
    pool_new_members(*static_cast<conglomerate*>(e), *static_cast<conglomerate*>(templ));
  // A fresh copy has to be registered according to its flavor. Reused entities return earlier and
  // skip this, as they were registered when first made.
  switch (e->get_flavor())
  {
  case MARKER:
    g_world_ptr->add_marker(e);
    break;
  case LIGHT_SOURCE:
    if (e->is_a_light_source())
      g_world_ptr->add_light_source(static_cast<light_source*>(e));
    break;
  case PARTICLE:
    if (e->is_a_particle_generator())
      g_world_ptr->add_particle_generator(static_cast<particle_generator*>(e));
    break;
  case ITEM:
    g_world_ptr->add_item(e);
    break;
  case BEAM:
    if (e->is_a_beam())
      g_world_ptr->add_beam(static_cast<beam*>(e));
    break;
  case PHYSICAL:
    break;
  default:
    g_entity_maker->create_entity(e);
    break;
  }
  return e;
}

// The added entity counts as in use: neither the free mark nor free_count is touched.
void entity_pool::add(entity* e)
{
  if (e->is_a_handheld_item())
    error("Don't add handheld items in scripts.  Add them in ENX instead.");
  entities.push_back(e);
  e->set_owning_pool(this);
}

// Call once per acquire. The mark and the count must stay in step, and a second release of the
// same entity would raise the count without adding a free entity.
void entity_pool::release(entity* e)
{
  e->set_ext_flag(EXFLAG_POOL_FREE, true);
  e->release();
  e->force_region(nullptr);
  e->set_active(false);
  e->set_visible(false);
  ++free_count;
}

void entity_pool::destroy_entities()
{
  for (entity* e : entities)
  {
    // The world drops its references before the memory goes; at teardown there may be no world
    // left.
    if (g_world_ptr)
      g_world_ptr->forget(e);
    delete e;
  }
  entities.clear();
  free_count = 0;
}

entity_pool_set::~entity_pool_set() { purge(); }

entity* entity_pool_set::acquire(const stringx& name, unsigned int flags)
{
  // Effects are acquired many times running by one name: its pool is looked up once.
  if (last_pool && name == last_name)
    return last_pool->acquire(flags);
  const stringx key = entity_maker::template_key(name);
  // The lookup inserts a null slot for a new key, which is filled or erased further down. Holding
  // it by reference lets the new pool be stored without a second lookup.
  entity_pool*& pool = pools[key];
  if (pool)
  {
    last_name = name;
    last_pool = pool;
    return pool->acquire(flags);
  }
  entity* e = g_entity_maker->create_entity_or_subclass(name, entity_id::make_unique_id(), po_identity_matrix,
                                                        stringx(), flags, nullptr);
  if (!e)
  {
    // A file that makes no entity gets no pool; the next request tries again.
    pools.erase(key);
    return nullptr;
  }
  pool = new entity_pool;
  pool->add(e);
  // Must happen before the first copy is made, because copies find their members' pools through
  // the template's members.
  add_member_pools(e);
  last_name = name;
  last_pool = pool;
  return e;
}

entity* entity_pool_set::acquire_beam(unsigned int flags)
{
  // Beams come from no file, so a fixed key stands in for the template name in the same map.
  entity_pool*& pool = pools[stringx("_BEAM")];
  if (pool)
    return pool->acquire(flags);
  entity* e = g_world_ptr->add_beam(entity_id::make_unique_id(), flags);
  pool = new entity_pool;
  pool->add(e);
  return e;
}

entity* entity_pool_set::acquire_polytube(unsigned int flags)
{
  entity_pool*& pool = pools[stringx("_POLYTUBE")];
  if (pool)
    return pool->acquire(flags);
  entity* e = g_world_ptr->add_polytube(entity_id::make_unique_id(), flags);
  pool = new entity_pool;
  pool->add(e);
  return e;
}

void entity_pool_set::add_member_pools(entity* e)
{
  if (!e->is_a_conglomerate())
    return;
  // One level deep: members of a member get no pool from this call.
  for (entity* m : static_cast<conglomerate*>(e)->get_members())
    if (m->get_bone_idx() < 0)
    {
      auto* p = new entity_pool;
      p->add(m);
      member_pools.push_back(p);
    }
}

// Expects the template key, not the name passed to acquire, and inserts nothing on a miss.
entity_pool* entity_pool_set::find(const stringx& key) const
{
  auto it = pools.find(key);
  return it == pools.end() ? nullptr : it->second;
}

namespace
{
// The front entity decides for the whole pool; an empty pool counts as not holding items.
bool is_item_pool(const entity_pool* pool)
{
  return !pool->get_entities().empty() && pool->get_entities().front()->is_an_item();
}
} // namespace

void entity_pool_set::destroy_pools(bool items)
{
  for (auto& [key, pool] : pools)
    if (pool && is_item_pool(pool) == items)
    {
      pool->destroy_entities();
      delete pool;
      // A null slot makes the second pass skip what the first has destroyed.
      pool = nullptr;
    }
  for (entity_pool*& pool : member_pools)
    if (pool && is_item_pool(pool) == items)
    {
      pool->destroy_entities();
      delete pool;
      pool = nullptr;
    }
}

void entity_pool_set::purge()
{
  // Item pools go last: other entities may still hold their items.
  destroy_pools(false);
  destroy_pools(true);
  // Without this, a repeat of the last name would reach a deleted pool.
  last_pool = nullptr;
  pools.clear();
  member_pools.clear();
}
