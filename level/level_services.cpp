/*
 * Points the global manager pointers at this object's own members, so it must outlive their use.
 * make_world and drop_world bracket each world's life.
 */
#include "level/level_services.h"

#include "entity/world_hooks.h"

level_services::level_services()
{
  signal_manager::instance = &signals;
  anim_id_manager::instance = &anim_ids;
  entity_manager::instance = &registry;
  triggers.init();
  g_entity_maker = &maker;
}

level_services::~level_services()
{
  drop_world();
  // A maker that a game has installed in the meantime is left in place.
  if (g_entity_maker == &maker)
    g_entity_maker = nullptr;
  triggers.purge();
  if (entity_manager::instance == &registry)
    entity_manager::instance = nullptr;
  if (anim_id_manager::instance == &anim_ids)
    anim_id_manager::instance = nullptr;
  if (signal_manager::instance == &signals)
    signal_manager::instance = nullptr;
}

world_dynamics_system& level_services::make_world()
{
  drop_world();
  world = std::make_unique<world_dynamics_system>();
  g_world_ptr = world.get();
  world_installed = true;
  g_world_hooks = world_hooks();
  return *world;
}

void level_services::drop_world()
{
  if (!world_installed)
    return;
  triggers.purge();
  triggers.init();
  // Pooled entities are destroyed while the world still exists and g_world_ptr still points at it.
  maker.purge_entity_cache();
  world.reset();
  g_world_ptr = nullptr;
  world_installed = false;
  g_world_hooks = world_hooks();
}
