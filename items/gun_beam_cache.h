#pragma once

#include "items/gun_beam.h"

#include <cstddef>
#include <cstdint>
#include <list>

class beam;

// The beams every gun of one kind shares: shot beams shown for the kind's lifetime and
// blaster bolts in flight. Beams are held by script handle, so one that left the world is
// dropped rather than touched; the pool only grows until it is destroyed.
class gun_beam_cache : public gun_beam_pool
{
public:
  gun_beam_cache() = default;
  ~gun_beam_cache() override;
  gun_beam_cache(const gun_beam_cache&) = delete;
  gun_beam_cache& operator=(const gun_beam_cache&) = delete;

  void fill(const gun_beam& kind, int count, bool blaster) override;
  void show_shot(const gun_beam& kind, const vector3d& start, const vector3d& end) override;
  entity* take_bolt(const gun_beam& kind, const vector3d& start, const vector3d& direction) override;
  void return_bolt(entity* bolt) override;
  void frame_advance(float dt) override;

  // The shot beam shown last, while it shows.
  beam* last_shot() const;
  std::size_t free_shot_count() const { return free_beams.size(); }
  std::size_t used_shot_count() const { return used_beams.size(); }
  std::size_t free_bolt_count() const { return free_blasters.size(); }
  std::size_t used_bolt_count() const { return used_blasters.size(); }

private:
  struct beam_record
  {
    uint32_t beam = 0;  // script handle
    float time_left = 0.0f;
  };

  // A shot beam of a record moved (or made) to the front of the used list.
  beam* acquire_beam(float lifetime);
  beam* acquire_blaster();
  void expire(std::list<beam_record>::iterator it);

  std::list<beam_record> free_beams;
  std::list<beam_record> used_beams;
  std::list<uint32_t> free_blasters;
  std::list<uint32_t> used_blasters;
};

// Fills g_gun_beam_hooks with real beams; removal leaves guns firing with none shown.
void install_gun_beam_hooks();
void remove_gun_beam_hooks();
