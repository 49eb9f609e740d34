/*
 * Hands out entities by name, making the first one of a pool on demand and leaving later requests
 * to the pool itself. Named entities come from g_entity_maker, beams and polytubes from the world
 * at g_world_ptr, so these globals must be set before a first request. The set owns its pools:
 * purge destroys their entities and deletes them, and the destructor runs it too.
 */
#include "level/entity_pool_set.h"

#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "items/beam.h"
#include "core/error.h"
#include "level/entity_maker.h"
#include "entity/light_source.h"
#include "world/particle_generator.h"
#include "world/world_dynamics_system.h"

entity_pool_set::~entity_pool_set() { purge(); }

entity* entity_pool_set::acquire(const stringx& name, unsigned int flags)
{
  // Effects are acquired many times running by one name: its pool is looked up once.
  if (last_pool && name == last_name)
    return last_pool->acquire(flags);
  const stringx key = entity_maker::template_key(name);
  // A new key gets a null entry here. The reference stays good while the entity is made, since
  // inserting into a std::map moves no other entry.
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
  add_member_pools(e);
  last_name = name;
  last_pool = pool;
  return e;
}

entity* entity_pool_set::acquire_beam(unsigned int flags)
{
  entity_pool*& pool = pools[stringx("_BEAM")];
  if (pool)
    return pool->acquire(flags);
  entity* e = add_beam(*g_world_ptr, entity_id::make_unique_id(), flags);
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
  for (entity* m : static_cast<conglomerate*>(e)->get_members())
    if (m->get_bone_idx() < 0)
    {
      auto* p = new entity_pool;
      p->add(m);
      member_pools.push_back(p);
    }
}

entity_pool* entity_pool_set::find(const stringx& key) const
{
  auto it = pools.find(key);
  return it == pools.end() ? nullptr : it->second;
}

namespace
{
// The front entity speaks for the whole pool; an empty pool counts as a non-item one.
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
      // Nulled, not erased, so the loop's iterator stays valid and purge's second pass skips it.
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
  // The pool is deleted by now. A null last_pool also makes acquire ignore the old last_name.
  last_pool = nullptr;
  pools.clear();
  member_pools.clear();
}
