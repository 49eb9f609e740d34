#pragma once

#include "core/vector.h"

#include <cstdint>

class entity;
class physical_interface;
class thrown_item;

// Steering of a launched object; the plain kind does nothing each frame.
class guidance_system
{
public:
  enum eGuidanceSysType : int
  {
    GUIDANCE_NONE = 0,
    GUIDANCE_ROCKET = 1,
  };
  // Homing bits.
  static constexpr uint32_t HOME_ON_ENTITY = 0x1;
  static constexpr uint32_t HOME_ON_POINT = 0x2;

  explicit guidance_system(physical_interface* owner) : physics(owner) {}
  virtual ~guidance_system() = default;
  guidance_system(const guidance_system&) = delete;
  guidance_system& operator=(const guidance_system&) = delete;

  virtual int get_type() const { return GUIDANCE_NONE; }
  virtual void frame_advance(float) {}
  // The body leaves along dir with the impulse force, from rest.
  virtual void launch(const vector3d& dir, float force);

  physical_interface* physics;
  uint32_t homing = 0;
};

// Homing guidance of a rocket; the homing itself comes with the rockets.
class rocket_guidance_sys : public guidance_system
{
public:
  explicit rocket_guidance_sys(physical_interface* owner) : guidance_system(owner) {}

  int get_type() const override { return GUIDANCE_ROCKET; }
  // With an entity, the point starts at its position.
  void set_target(const entity* e);

  vector3d target_point{0.0f, 0.0f, 0.0f};
  const entity* target = nullptr;
  float accuracy = 1.0f;
  float turn_factor = 0.35f;
  float accel_factor = 0.0f;
  float wobble_timer = 2.0f;
  float guidance_delay = 0.0f;
  float accel_delay = 0.0f;
  float wobble_timer_var = 0.0f;
  float guidance_delay_var = 0.0f;
  float accel_delay_var = 0.0f;
  float thrust_time = -1.0f;
  thrown_item* launcher = nullptr;
};
