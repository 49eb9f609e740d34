#include "entity/running_world.h"

#include "core/stringx.h"
#include "world/world_dynamics_system.h"

namespace running_world
{
bool exists() { return g_world_ptr != nullptr; }

terrain* get_the_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

const std::vector<entity*>& get_entities()
{
  static const std::vector<entity*> none;
  return g_world_ptr ? g_world_ptr->get_entities() : none;
}

bool is_entity_valid(entity* e) { return g_world_ptr && g_world_ptr->is_entity_valid(e); }

bool is_hero(const entity* e) { return g_world_ptr && g_world_ptr->is_hero(e); }

void guarantee_active(entity* e)
{
  if (g_world_ptr)
    g_world_ptr->guarantee_active(e);
}

void add_item(entity* it)
{
  if (g_world_ptr)
    g_world_ptr->add_item(it);
}

void remove_item(entity* it)
{
  if (g_world_ptr)
    g_world_ptr->remove_item(it);
}

void forget(entity* e)
{
  if (g_world_ptr)
    g_world_ptr->forget(e);
}

void remove_entity_from_world_processing(entity* e)
{
  if (g_world_ptr)
    g_world_ptr->remove_entity_from_world_processing(e);
}

void add_anim(entity_anim_tree* tree)
{
  if (g_world_ptr)
    g_world_ptr->add_anim(tree);
}

void kill_anim(entity_anim_tree* tree)
{
  if (g_world_ptr)
    g_world_ptr->kill_anim(tree);
}

float get_global_time_dilation() { return g_world_ptr ? g_world_ptr->get_global_time_dilation() : 1.0f; }

void set_global_time_dilation(float dilation)
{
  if (g_world_ptr)
    g_world_ptr->set_global_time_dilation(dilation);
}

void enable_jorby_cam(bool on, float priority)
{
  if (g_world_ptr)
    g_world_ptr->enable_jorby_cam(on, priority);
}

entity* get_jorby_camera_entity() { return g_world_ptr ? g_world_ptr->get_jorby_camera_entity() : nullptr; }

entity* create_preloaded_entity_or_subclass(const stringx& name)
{
  return g_world_ptr ? g_world_ptr->create_preloaded_entity_or_subclass(name, stringx()) : nullptr;
}

entity* add_time_limited_effect(const char* name, const po& where, float lifetime)
{
  return g_world_ptr ? g_world_ptr->add_time_limited_effect(name, where, lifetime) : nullptr;
}

entity* add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_switch_obj(file, id, flags) : nullptr;
}

entity* add_box_trigger(const entity_id& id, const po& where, const convex_box& box, unsigned int status)
{
  return g_world_ptr ? g_world_ptr->add_box_trigger(id, where, box, nullptr, status) : nullptr;
}

entity* add_scanner(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_scanner(file, id, flags) : nullptr;
}

entity* add_light_source(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_light_source(file, id, flags) : nullptr;
}

entity* add_neolight(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_neolight(file, id, flags) : nullptr;
}

entity* add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_lensflare(file, id, flags) : nullptr;
}

entity* add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_lensflare(file_name, id, flags) : nullptr;
}

entity* add_polytube(chunk_file& file, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_polytube(file, id, flags) : nullptr;
}

entity* add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags)
{
  return g_world_ptr ? g_world_ptr->add_particle_generator(name, id, flags) : nullptr;
}

void add_light_source(light_source* light)
{
  if (g_world_ptr)
    g_world_ptr->add_light_source(light);
}

void add_scanner(scanner* s)
{
  if (g_world_ptr)
    g_world_ptr->add_scanner(s);
}

void add_particle_generator(particle_generator* g)
{
  if (g_world_ptr)
    g_world_ptr->add_particle_generator(g);
}
} // namespace running_world
