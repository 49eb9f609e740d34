#pragma once

#include "core/signal.h"
#include "entity/anim_id_manager.h"
#include "entity/entity_id.h"
#include "level/entity_maker.h"
#include "world/trigger.h"
#include "world/world_dynamics_system.h"

#include <memory>

// The registries and managers a level needs, made and installed under their global names
// in start-up's order while this lives (signals, animation ids, entities, triggers, the
// entity maker until a game puts its own in place), and taken down in reverse. On request
// it also holds an empty world.
class level_services
{
public:
  level_services();
  ~level_services();
  level_services(const level_services&) = delete;
  level_services& operator=(const level_services&) = delete;

  // A fresh empty world with no hooks, installed as the world; the previous one is dropped.
  world_dynamics_system& make_world();
  // Takes the world down: its triggers first (they leave its regions), then the entity
  // maker's cache, then the world itself, and clears the world's hooks.
  void drop_world();

  signal_manager signals;
  anim_id_manager anim_ids;
  entity_manager registry;
  trigger_manager triggers;
  entity_maker maker;
  std::unique_ptr<world_dynamics_system> world;

private:
  bool world_installed = false;
};
