#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>
#include <memory>

class entity;
class handheld_item;

// A spawner of one kind of effect entity with a shared cache of them. This build keeps
// its settings and counts its spawns; placing and scripting the effect entity belongs to
// the items subsystem.
class cached_special_effect
{
public:
  // The record copies share, counted by its holders.
  struct fx_cache
  {
    int filled = 0;
  };

  cached_special_effect() = default;

  // Makes the shared record on first use and counts it filled to the cache size.
  void fill_cache();
  void frame_advance(float) {}
  void spawn(bool, const vector3d& position, const vector3d& direction, handheld_item*, entity* source, entity* parent,
             const vector3d&, bool, bool);
  // Takes the other's record: the copy drops its own.
  void share_cache(const cached_special_effect& other) { cache = other.cache; }
  long cache_users() const { return cache.use_count(); }

  float lifetime = 1.0f;
  float second_float = 0.0f;
  stringx effect_name;
  stringx script_name;
  pstring sound_group;
  int sound_skip = 0;
  int sound_skip_counter = 0;
  int32_t cache_size = 5;

  int spawn_count = 0;
  vector3d last_position{0.0f, 0.0f, 0.0f};
  vector3d last_direction{0.0f, 0.0f, 0.0f};

private:
  std::shared_ptr<fx_cache> cache;
};
