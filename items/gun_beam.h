#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class chunk_file;
class entity;

// A template of one timed effect that every beam of a gun beam kind carries.
class gun_beam_effect
{
public:
  virtual ~gun_beam_effect() = default;
  virtual std::unique_ptr<gun_beam_effect> clone() const = 0;
};

struct gun_beam;

// The ready beams that every gun of one kind shares: shot beams shown for a lifetime and
// blaster bolts that the guns fly themselves. Made by the beam builder (gun_beam_hooks).
class gun_beam_pool
{
public:
  virtual ~gun_beam_pool() = default;
  // At least count free shot beams of the kind, or bolt beams for a blaster.
  virtual void fill(const gun_beam& kind, int count, bool blaster) = 0;
  // A shot beam from start to end, hidden again after the kind's lifetime.
  virtual void show_shot(const gun_beam& kind, const vector3d& start, const vector3d& end) = 0;
  // A bolt beam of the kind from start along its direction, shown; null when none can be had.
  virtual entity* take_bolt(const gun_beam& kind, const vector3d& start, const vector3d& direction) = 0;
  // A bolt that hit or ran out: hidden, its effects killed, free again in the pool.
  virtual void return_bolt(entity* bolt) = 0;
  // Counts the shot beams' lifetimes down; called once per world frame.
  virtual void frame_advance(float dt) = 0;
};

// What the beam builder supplies to guns. Until it is filled in guns fire, aim and hit
// with no beam shown: no pool is made, no sight or stream beam, no bolt.
struct gun_beam_hooks
{
  std::unique_ptr<gun_beam_pool> (*make_pool)() = nullptr;
  // A held beam of the kind (the sight, a stream) straight from the entity maker.
  entity* (*make_held)(const gun_beam& kind) = nullptr;
  void (*place)(entity* beam, const vector3d& start, const vector3d& end) = nullptr;
  // Gives a held beam back to where it came from.
  void (*dispose)(entity* beam) = nullptr;
  // Reads the section of one effect of an effect list, opened by its label.
  std::unique_ptr<gun_beam_effect> (*read_effect)(chunk_file& f, stringx& label) = nullptr;
};
extern gun_beam_hooks g_gun_beam_hooks;

// The look of one kind of beam a gun shows (its shots or its laser sight), the beam it
// holds while a sight or a stream is on, and its share of the kind's pool.
struct gun_beam
{
  gun_beam() = default;
  ~gun_beam();
  // The look and the effects copied, the source's pool shared; the held beam stays.
  gun_beam& operator=(const gun_beam& from);
  gun_beam(const gun_beam&) = delete;

  // Makes the pool on first use (when the beam builder can) and readies count entries.
  void fill_cache(int count, bool blaster);
  // The pool's frame, once per world frame however many guns share it.
  void frame_advance(float dt);
  gun_beam_pool* get_pool() const { return cache ? cache->pool.get() : nullptr; }
  long pool_users() const { return cache.use_count(); }

  // A held beam from the maker, kept by handle; false when none can be made.
  bool spawn_held();
  entity* get_instance() const;
  void place_instance(const vector3d& start, const vector3d& end) const;
  // The held beam given back and forgotten.
  void dispose_instance();
  // Reads an effect list's sections until "chunkend"; the effects are appended.
  void read_effects(chunk_file& f);

  vector3d offset{0.0f, 0.0f, 0.0f};
  bool additive = false;
  color32 beam_color{255, 0, 0, 255};
  float width = 0.05f;
  std::vector<std::unique_ptr<gun_beam_effect>> effects;
  // Name of the texture its beams are drawn with; empty for none.
  stringx texture;
  float lifetime = 0.5f;
  // A blaster bolt's speed (metres per second) and length (metres).
  float velocity = 10.0f;
  float length = 0.5f;
  float tiles_per_meter = -1.0f;

private:
  struct shared_pool
  {
    std::unique_ptr<gun_beam_pool> pool;
    unsigned int last_frame = ~0u;
  };
  std::shared_ptr<shared_pool> cache;
  uint32_t instance = 0;
};
