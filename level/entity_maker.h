#pragma once

#include "core/region_graph.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "entity/entity_factory.h"
#include "level/entity_pool_set.h"

#include <vector>

class chunk_file;
class entity;
class entity_id;
class widget;

// Turns the name of an entity file into a finished entity of its kind, placed in the
// world. The first entity of a file is the world's template for it; later placements
// copy the template instead of reading the file again.
class entity_maker : public entity_factory
{
public:
  // Entity files name their entities' brains: the AI's answers are put in place to read them.
  entity_maker();

  entity* create_entity_or_subclass(const stringx& name, const entity_id& id, const po& where, const stringx& dir,
                                    unsigned int status, const std::vector<region_node*>* forced_regions) override;
  entity* create_entity(chunk_file& file, const entity_id& id, unsigned int flags, bool force_add) override;
  // Reads a conglomerate ("conglom" or "char") from the open file and finishes it.
  entity* create_conglomerate(chunk_file& file, const entity_id& id, unsigned int flags);
  void create_entity(entity* e) override;
  entity* create_scanner(chunk_file& file, const entity_id& id, unsigned int flags) override;
  stringx open(chunk_file& file, const stringx& base, const stringx& ext, int mode);
  // Where the mesh beside an entity file (its name with ".gcmesh") is looked for, and whether
  // it is there.
  struct mesh_place
  {
    stringx entity_file;
    stringx dir;
    stringx name;
    bool present = false;
  };
  static mesh_place find_mesh(const stringx& entity_file);
  // Loads the mesh beside the open entity file, when there is one; each call takes a reference.
  // While one file is read (a conglomerate's members, say) the mesh is looked for once.
  void read_meshes(chunk_file& file);
  void creating_widget_error(const stringx& text) const;
  void destroy_entity(entity* e) override;
  void release_entity(entity* e) override;

  entity* acquire_entity(const stringx& name, unsigned int flags) override { return pools.acquire(name, flags); }
  entity* acquire_beam(unsigned int flags) override { return pools.acquire_beam(flags); }
  entity* acquire_polytube(unsigned int flags) override { return pools.acquire_polytube(flags); }
  void purge_entity_cache() { pools.purge(); }
  entity_pool_set& get_pools() override { return pools; }

  void set_owner_widget(widget* w) override { owner_widget = w; }
  widget* get_owner_widget() const override { return owner_widget; }

  // The entity flags a creation status word gives.
  static unsigned int flags_from_status(unsigned int status);

private:
  entity* copy_template(entity* templ, const entity_id& id, const po& where, unsigned int flags);
  entity* read_new_style(chunk_file& file, const stringx& file_name, const entity_id& id, const po& where,
                         unsigned int flags);
  // A light source, neolight, lens flare or particle generator of the kind word from the
  // open file; null for any other word.
  entity* make_light_kind(chunk_file& file, const stringx& word, const entity_id& id, unsigned int flags);
  entity* read_old_style(const stringx& kind, const stringx& file_name, const entity_id& id, const po& where,
                         unsigned int status, unsigned int flags);
  // Reads the ".enx" beside the entity file into the entity; a new-style item needs one.
  // False, with a report, when the file is there but cannot be opened.
  bool attach_extension_file(entity* e, const stringx& file_name, bool items_need_it);
  void register_entity(entity* e, const stringx& name, const po& where, unsigned int status,
                       const std::vector<region_node*>* forced_regions);

  widget* owner_widget = nullptr;
  entity_pool_set pools;
  // What read_meshes found for the entity file it read last; forgotten when an entity is made.
  mesh_place last_mesh;
};

