#pragma once

#include "core/vector.h"

#include <vector>

class light_source;
struct vrxLightContext;

// A light chosen for an object, with its distance (the light's `get_dist`) to it. The
// records are valid for the frame they were gathered in.
struct light_record
{
  light_source* light = nullptr;
  float dist = 0.0f;
};

// An entity's light set: the lights chosen for it and its ambient light, which follows the
// ambient colour of the region the entity is in, fading toward a new region's instead of
// jumping. Entities share one through `refptr<light_manager>`.
class light_manager
{
public:
  using light_rec = light_record;

  light_manager() = default;
  light_manager(const light_manager&) = delete;
  light_manager& operator=(const light_manager&) = delete;

  void add_ref() { ++ref_count; }
  // The references left.
  int release_ref() { return --ref_count; }
  int get_ref_count() const { return ref_count; }

  // Filled by the entity's lighting code.
  std::vector<light_rec>& get_light_records() { return lights; }
  const std::vector<light_rec>& get_light_records() const { return lights; }

  // Without a region the ambient is this grey.
  static constexpr color default_ambient{0.125f, 0.125f, 0.125f, 1.0f};
  // Colour units the blended ambient moves per second.
  static constexpr float blend_speed = 0.6667f * 3.0f;

  // Jumps to the region's ambient (r, g, b, a; null without a region), clamped to 0..1, as
  // when the entity is shown.
  void force_ambient_finish(const float* region_ambient);
  // With blend the ambient moves toward the region's (clamped) at the blend speed;
  // without it takes the region's, unclamped.
  void frame_advance(const float* region_ambient, float dt, bool blend);

  const color& get_current_ambient() const { return current; }
  const color& get_target_ambient() const { return target; }
  void set_ambient_factors(const color& f) { factors = f; }
  int get_max_lights() const { return max_lights; }
  void set_max_lights(int n) { max_lights = n; }
  // 1 for the light set of a skinned conglomerate, 0 for an entity's own.
  int get_mode() const { return mode; }
  void set_mode(int m) { mode = m; }

  // The number of the world's render in progress (the particle generators' render id), which
  // the contexts below are made for; never 0.
  static inline unsigned int current_render = 1;

  // The graphics library's context holding the chosen lights, made in the render list of
  // the frame numbered `frame`; null for any other frame, whose list is gone.
  vrxLightContext* get_light_context(unsigned frame) const { return frame == context_frame ? context : nullptr; }
  void set_light_context(vrxLightContext* c, unsigned frame)
  {
    context = c;
    context_frame = frame;
  }

private:
  int ref_count = 0;
  std::vector<light_rec> lights;
  color current{0.0f, 0.0f, 0.0f, 0.0f};
  color target{0.0f, 0.0f, 0.0f, 0.0f};
  color factors{1.0f, 1.0f, 1.0f, 1.0f};
  int max_lights = 1;
  int mode = 0;
  vrxLightContext* context = nullptr;
  unsigned context_frame = 0;
};

// The lights gathered while scanning the lights for one object; the list goes with the
// context.
class scan_light_context
{
public:
  using light_rec = light_record;

  void add(light_source* light, float dist) { lights.push_back({light, dist}); }
  // Kept storage: one context scans object after object.
  void clear() { lights.clear(); }
  const std::vector<light_rec>& get_lights() const { return lights; }
  bool holds(const light_source* light) const;
  // Replaces `out` with the nearest `max` lights (directional ones first, being at distance 0),
  // nearest first; lights at the same distance keep the order they were added in.
  void nearest(int max, std::vector<light_rec>& out) const;

private:
  std::vector<light_rec> lights;
};

// The application's lighting-matrix table: 81 matrices, built at start and freed at exit.
const float (*lighting_matrices())[4][4];
