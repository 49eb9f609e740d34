#pragma once

#include "core/stringx.h"
#include "entity/entity_pool.h"

#include <map>
#include <vector>

class entity;

// The pools by upper-case entity file base name, and the pools of pooled conglomerates'
// members.
class entity_pool_set
{
public:
  entity_pool_set() = default;
  ~entity_pool_set();
  entity_pool_set(const entity_pool_set&) = delete;
  entity_pool_set& operator=(const entity_pool_set&) = delete;

  entity* acquire(const stringx& name, unsigned int flags);
  // A beam from the pool of beams, the first one made by the world with the defaults.
  entity* acquire_beam(unsigned int flags);
  // A web-line tube from the pool of polytubes, the first one made empty.
  entity* acquire_polytube(unsigned int flags);
  void purge();
  entity_pool* find(const stringx& key) const;

private:
  // A conglomerate's non-bone members each get a pool of their own, so they travel with it.
  void add_member_pools(entity* e);
  void destroy_pools(bool items);

  std::map<stringx, entity_pool*> pools;
  // The name last acquired by and its pool; null until then and after a purge.
  stringx last_name;
  entity_pool* last_pool = nullptr;
  std::vector<entity_pool*> member_pools;
};
