#pragma once

#include "core/stringx.h"
#include "core/transform.h"

#include <vector>

class entity;
class entity_id;
struct region_node;

// Makes entities of every kind from their entity files. The world installs its maker in
// g_entity_maker; readers that create carried items go through it.
class entity_maker
{
public:
  virtual ~entity_maker() = default;

  // The entity of that file, or null when it could not be made.
  virtual entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po& where,
                                            const stringx& dir, unsigned int flags,
                                            const std::vector<region_node*>* forced_regions) = 0;
  virtual void release_entity(entity* e) = 0;
};

extern entity_maker* g_entity_maker;
