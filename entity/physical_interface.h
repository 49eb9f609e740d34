#pragma once

#include "entity/generic_interface.h"

#include <cstdint>

// The physics component; so far only the settings entity files and copies touch.
class physical_interface : public entity_interface
{
public:
  enum flag_t : uint32_t
  {
    ENABLED = 0x1,
    SUSPENDED = 0x2,
    GRAVITY = 0x4,
    FROM_ENTITY_FILE = 0x10
  };

  explicit physical_interface(entity* owner) : entity_interface(owner) {}

  virtual void frame_advance(float) {}

  bool get_flag(uint32_t f) const { return (flags & f) != 0; }
  void set_flag(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  bool is_enabled() const { return get_flag(ENABLED); }
  bool is_suspended() const { return get_flag(SUSPENDED); }

  uint32_t flags = 0;
  bool floor_offset_uses_render_scale = false;
  float floor_offset_scale = 1.0f;
  float mass = 1.0f;
  float volume = 1.0f;
  float slide_factor = 0.0f;
  float bounce_factor = 0.0f;
  float sticky_offset = 0.0f;
  float gravity_multiplier = 1.0f;
};
