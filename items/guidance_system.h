#pragma once

#include "core/vector.h"

#include <cstdint>

class physical_interface;

// Steering of a launched object; the plain kind does nothing each frame.
class guidance_system
{
public:
  enum eGuidanceSysType : int
  {
    GUIDANCE_NONE = 0,
    GUIDANCE_ROCKET = 1,
  };

  explicit guidance_system(physical_interface* owner) : owner(owner) {}
  virtual ~guidance_system() = default;
  guidance_system(const guidance_system&) = delete;
  guidance_system& operator=(const guidance_system&) = delete;

  virtual int get_type() const { return GUIDANCE_NONE; }
  virtual void frame_advance(float) {}
  virtual void launch(const vector3d&, float) {}

  physical_interface* get_owner() const { return owner; }

protected:
  physical_interface* owner;
  unsigned int state = 0;
};

// Homing guidance of a rocket: the point it homes on, and for a guided rocket the entity
// (by script handle, 0 for none); the homing itself comes with the rockets.
class rocket_guidance_sys : public guidance_system
{
public:
  explicit rocket_guidance_sys(physical_interface* owner) : guidance_system(owner) {}

  int get_type() const override { return GUIDANCE_ROCKET; }
  void set_target_point(const vector3d& p) { target_point = p; }
  const vector3d& get_target_point() const { return target_point; }
  void set_target_entity(uint32_t handle) { target_entity = handle; }
  uint32_t get_target_entity() const { return target_entity; }

private:
  vector3d target_point{0.0f, 0.0f, 0.0f};
  uint32_t target_entity = 0;
};
