#include "world/entity_pool.h"

#include "entity/entity.h"
#include "core/error.h"
#include "world/entity_maker.h"
#include "world/world_dynamics_system.h"

entity* entity_pool::acquire(unsigned int flags)
{
  if (free_count)
    for (entity* e : entities)
      if (e->get_ext_flag(EXFLAG_POOL_FREE))
      {
        --free_count;
        e->set_ext_flag(EXFLAG_POOL_FREE, false);
        e->unforce_regions();
        return e;
      }
  entity* e = entities.front()->make_instance(entity_id::make_unique_id(), flags | EFLAG_MAY_MOVE);
  add(e);
  switch (e->get_flavor())
  {
  case MARKER:
    g_world_ptr->add_marker(e);
    break;
  case ITEM:
    g_world_ptr->add_item(e);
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
  e->force_region(nullptr);
  e->set_active(false);
  e->set_visible(false);
  ++free_count;
}

void entity_pool::destroy_entities()
{
  for (entity* e : entities)
  {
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
  const stringx key = entity_maker::template_key(name);
  entity_pool*& pool = pools[key];
  if (pool)
    return pool->acquire(flags);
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
  return e;
}

entity_pool* entity_pool_set::find(const stringx& key) const
{
  auto it = pools.find(key);
  return it == pools.end() ? nullptr : it->second;
}

void entity_pool_set::purge()
{
  // Item pools go last: other entities may still hold their items.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& [key, pool] : pools)
    {
      if (!pool)
        continue;
      const bool item_pool = !pool->get_entities().empty() && pool->get_entities().front()->is_an_item();
      if (item_pool != (pass == 1))
        continue;
      pool->destroy_entities();
      delete pool;
      pool = nullptr;
    }
  pools.clear();
}
