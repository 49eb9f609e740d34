#pragma once

#include "entity/entity.h"

// Carries another entity's collision geometry into the frame of a shared-bank mesh for
// one pair check of the collision pass. It never owns what it carries.
class collision_proxy : public entity
{
public:
  collision_proxy() : entity(ANONYMOUS, EFLAG_HAS_COLGEOM | EFLAG_MOVABLE) {}
  ~collision_proxy() override { give_back(); }
  collision_proxy(const collision_proxy&) = delete;
  collision_proxy& operator=(const collision_proxy&) = delete;

  void carry(collision_geometry* g) { colgeom = g; }
  void give_back() { colgeom = nullptr; }
};
