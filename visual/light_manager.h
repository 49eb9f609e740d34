#pragma once

#include "core/vector.h"

class region;

// An entity's light set: its ambient light, which follows the ambient colour of the
// region the entity is in, fading toward a new region's instead of jumping.
class light_manager
{
public:
  // Without a region the ambient is this grey.
  static constexpr color default_ambient{0.125f, 0.125f, 0.125f, 1.0f};
  // Colour units the blended ambient moves per second.
  static constexpr float blend_speed = 0.6667f * 3.0f;

  // Jumps to the region's ambient (clamped to 0..1), as when the entity is shown.
  void force_ambient_finish(const region* r);
  // With blend the ambient moves toward the region's (clamped) at the blend speed;
  // without it takes the region's, unclamped.
  void frame_advance(const region* r, float dt, bool blend);

  const color& get_current_ambient() const { return current; }
  const color& get_target_ambient() const { return target; }
  void set_ambient_factors(const color& f) { factors = f; }
  int get_max_lights() const { return max_lights; }
  void set_max_lights(int n) { max_lights = n; }
  // 1 for the light set of a skinned conglomerate, 0 for an entity's own.
  int get_mode() const { return mode; }
  void set_mode(int m) { mode = m; }

private:
  color current{0.0f, 0.0f, 0.0f, 0.0f};
  color target{0.0f, 0.0f, 0.0f, 0.0f};
  color factors{1.0f, 1.0f, 1.0f, 1.0f};
  int max_lights = 1;
  int mode = 0;
};

// The application's lighting-matrix table: 81 matrices, built at start and freed at exit.
const float (*lighting_matrices())[4][4];
