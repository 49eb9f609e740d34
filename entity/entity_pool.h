#pragma once

#include <cstdint>
#include <list>

class entity;

// Every entity ever made from one entity file; the first is the template. Released
// entities stay in the world, parked, until handed out again.
class entity_pool
{
public:
  entity* acquire(unsigned int flags);
  void add(entity* e);
  void release(entity* e);

  const std::list<entity*>& get_entities() const { return entities; }
  uint32_t get_free_count() const { return free_count; }
  // Deletes every entity of the pool.
  void destroy_entities();

private:
  std::list<entity*> entities;
  uint32_t free_count = 0;
};
