#pragma once

#include "core/region_graph.h"
#include "core/stringx.h"
#include "core/transform.h"

#include <vector>

class chunk_file;
class entity;
class entity_id;
class entity_pool_set;
class widget;

// The level's maker of entities from their files (`g_entity_maker`) as the floors below it
// know it: the maker (level/entity_maker.h) stands above every kind it makes.
class entity_factory
{
public:
  entity_factory() = default;
  virtual ~entity_factory() = default;
  entity_factory(const entity_factory&) = delete;
  entity_factory& operator=(const entity_factory&) = delete;

  // Null, with a report, when the file makes no entity.
  virtual entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po& where,
                                            const stringx& dir, unsigned int status,
                                            const std::vector<region_node*>* forced_regions) = 0;
  virtual entity* create_entity(chunk_file& file, const entity_id& id, unsigned int flags, bool force_add) = 0;
  // The finishing step: into the world (or to the owner widget), checked and done.
  virtual void create_entity(entity* e) = 0;
  // A scanner member of a conglomerate, its body read from the open file, finished in the
  // running world; null without one.
  virtual entity* create_scanner(chunk_file& file, const entity_id& id, unsigned int flags) = 0;
  virtual void destroy_entity(entity* e) = 0;
  virtual void release_entity(entity* e) = 0;
  // An entity of that file from its pool, the pool made at the first call.
  virtual entity* acquire_entity(const stringx& name, unsigned int flags) = 0;
  virtual entity* acquire_beam(unsigned int flags) = 0;
  virtual entity* acquire_polytube(unsigned int flags) = 0;
  virtual entity_pool_set& get_pools() = 0;
  virtual void set_owner_widget(widget* w) = 0;
  virtual widget* get_owner_widget() const = 0;

  // Upper-case base name: no directory, no extension.
  static stringx template_key(const stringx& name);
};

extern entity_factory* g_entity_maker;
