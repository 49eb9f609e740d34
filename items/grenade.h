#pragma once

#include "core/held_handle.h"
#include "entity/entity.h"

#include <cstdint>

class signal;
class thrown_item;
class vm_thread;

// What set a grenade off; mirvs come only of proximity, time, laser and radio.
enum eDetonateType : int
{
  DETONATE_PROXIMITY = 0,
  DETONATE_CONTACT = 1,
  DETONATE_TIME = 2,
  DETONATE_LASER = 3,
  DETONATE_RADIO = 4,
  DETONATE_CHAIN = 5,
  DETONATE_LOST = 6,
};

// The projectile a thrown item launches; it comes from its weapon's pool and goes back to
// it when cleared.
class grenade : public entity
{
public:
  grenade(const entity_id& id, unsigned int flags);

  bool is_a_grenade() const override { return true; }
  bool is_live_grenade() const { return !detonated && !available; }
  // Out of play and back to the pool; unwired: it ended without a detonation.
  virtual void clear(bool unwired);
  virtual void detonate(eDetonateType type, entity* direct);
  virtual void intercept();

  bool available = true;
  bool armed = false;
  bool detonated = false;
  bool laser_ready = false;
  bool clear_of_owner = false;
  bool first_frame = true;
  script_handles::held<thrown_item> weapon;
  float fuse = 0.0f;
  float arm_time = 0.0f;
  float scale = 1.0f;
  float stuck_time = 0.0f;
  uint32_t flight_sound_handle = 0;
  unsigned radio_callback = 0;
  class signal* radio_signal = nullptr;
  entity* visual = nullptr;
  vm_thread* fly_thread = nullptr;
  uint32_t fly_thread_id = 0;
};
