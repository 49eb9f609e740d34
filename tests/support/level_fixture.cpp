#include "support/level_fixture.h"

#include "world/world_hooks.h"

level_fixture::level_fixture(const std::string& search_paths) : disc(false, search_paths)
{
  entity_manager::instance = &registry;
  anim_id_manager::instance = &anim_ids;
  signal_manager::instance = &signals;
  triggers.init();
  g_entity_maker = &maker;
  world = std::make_unique<world_dynamics_system>();
  g_world_ptr = world.get();
  g_world_hooks = world_hooks();
}

level_fixture::~level_fixture()
{
  // Triggers leave their regions, so they go before the world.
  triggers.purge();
  maker.purge_entity_cache();
  world.reset();
  g_world_ptr = nullptr;
  g_entity_maker = nullptr;
  entity_manager::instance = nullptr;
  anim_id_manager::instance = nullptr;
  signal_manager::instance = nullptr;
  g_world_hooks = world_hooks();
}
