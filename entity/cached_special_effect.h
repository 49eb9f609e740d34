#pragma once

#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class entity;
class handheld_item;

// A spawner of one kind of effect entity (a flash, a splat) at a point, with an optional
// sound of the causing item's sound groups and an optional script call. Frequent effects come from a small cache of ready entities, handed out in
// turn, each shown for the lifetime and faded out over its last part; copies made from a
// template share the template's cache. A persistent effect stays until it is killed.
// Effect entities are held by script handle, so one that leaves the world is forgotten.
class cached_special_effect
{
public:
  struct fx_cache_ent
  {
    float life = -1.0f;
    float fade_time = 0.0f;
    uint32_t entity = 0;
  };

  // The cache copies share; its entities go when the last sharer lets go.
  struct fx_cache
  {
    fx_cache() = default;
    ~fx_cache();
    fx_cache(const fx_cache&) = delete;
    fx_cache& operator=(const fx_cache&) = delete;

    // Called by every sharer each frame; the first call of a round does the work.
    void frame_advance(float dt, long sharers);

    int32_t frame_counter = 0;
    std::vector<fx_cache_ent> entries;
    std::size_t next = 0;
  };

  cached_special_effect() = default;
  ~cached_special_effect();
  cached_special_effect(const cached_special_effect&) = delete;
  cached_special_effect& operator=(const cached_special_effect&) = delete;

  // A template's settings and its cache; the scale variance stays this spawner's own.
  void copy_from(const cached_special_effect& from);
  // Negative counts as 0; both restart the pattern of silent spawns.
  void set_sound_skip(short n);
  void reset_sound_skip(short n);

  // Fills the shared cache (made on first use) with hidden, inactive effect entities up to
  // the cache size; nothing without an effect name.
  void fill_cache();
  // One effect facing along facing at position; with a parent and use_offset it sits at
  // offset in the parent's frame. Runs the script with the item (when given), the target,
  // the position and the facing, and plays the sound group of the item's table unless the
  // spawn is one of the silent ones.
  void spawn(bool persistent, const vector3d& position, const vector3d& facing, handheld_item* item, entity* target,
             entity* parent, const vector3d& offset, bool use_offset, bool play_sound);
  // Ends the persistent effect and its sound; cached ones run out by themselves.
  void kill();
  // The persistent effect takes the holder's forced regions; nothing without either.
  void update(entity* holder);
  void frame_advance(float dt);

  long cache_users() const { return cache.use_count(); }
  const fx_cache* get_cache() const { return cache.get(); }
  entity* get_current_entity() const;

  float lifetime = 1.0f;
  float scale_variance = 0.0f;
  float alpha_percent = 0.0f;
  stringx effect_name;
  // The full signature of the script function.
  stringx script_name;
  pstring sound_name;
  int16_t sound_skip = 0;
  int16_t sound_skip_counter = 0;
  // The persistent effect's sound, kept to stop it.
  uint32_t sound_handle = 0;
  int32_t cache_size = 5;

  int spawn_count = 0;

private:
  entity* take_entity(bool persistent);
  // The next sound of the item's group, at the position, or on the emitter of the item's
  // holder (else the parent, else the item) for a persistent effect.
  void play_item_sound(bool persistent, const vector3d& position, handheld_item* item, entity* parent);

  uint32_t current_entity = 0;
  std::shared_ptr<fx_cache> cache;
};
