#pragma once

#include "core/vector.h"

#include <cstdint>

class physical_interface;

// Steering of a launched body, owned by its physics component, which runs frame_advance
// once per physics frame while the body is not stuck. The plain kind launches and steers
// nothing; the kinds above it are made through g_guidance_makers.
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
  // The body's motion is cleared and it takes dir x force as an impulse.
  virtual void launch(const vector3d& dir, float force);

  physical_interface* get_owner() const { return physics; }

  uint32_t homing = 0;

protected:
  physical_interface* physics;
};

// The makers of the guidance kinds that live above the entities, filled in by their folder.
// Unset, such a kind is made as the plain one.
struct guidance_makers
{
  guidance_system* (*rocket)(physical_interface* owner) = nullptr;
};

extern guidance_makers g_guidance_makers;
