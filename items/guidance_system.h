#pragma once

#include "core/vector.h"
#include "entity/guidance_system.h"

#include <cstdint>

class entity;
class thrown_item;

// A rocket's guidance: it drives the rocket along its nose at its own speed while the
// thrust lasts, makes it wobble, and turns it toward a target entity or point in one of
// three ways (snap, steady turn, or a push from outside a cone). The target and the
// launcher are held by script handle, so one that leaves the world is forgotten.
class rocket_guidance_sys : public guidance_system
{
public:
  // Candidates for a new target are searched within this distance.
  static constexpr float search_radius = 35.0f;

  explicit rocket_guidance_sys(physical_interface* owner) : guidance_system(owner) {}

  int get_type() const override { return GUIDANCE_ROCKET; }
  // Speed = force; the delays are drawn; gravity off; then the plain launch.
  void launch(const vector3d& dir, float force) override;
  void frame_advance(float t) override;
  // A random spin of π × turn_factor about a random axis; the next wobble is drawn.
  void wobble();

  // With an entity the target point becomes its position.
  void set_target(const entity* e);
  // Null once the target has left the world.
  entity* get_target() const;
  void set_target_point(const vector3d& p) { target_point = p; }
  const vector3d& get_target_point() const { return target_point; }
  void set_launcher(thrown_item* item);
  thrown_item* get_launcher() const;

  vector3d target_point{0.0f, 0.0f, 0.0f};
  float speed = 0.0f;
  float wobble_time = 0.0f;
  float guidance_time = 0.0f;
  float accel_time = 0.0f;
  // Below 0: snap to face the target; 1 or more: turn at the turn rate; between: push
  // only when the target lies outside the cone whose cosine this is.
  float accuracy = 1.0f;
  // Half-turns per second.
  float turn_factor = 0.35f;
  float accel_factor = 0.0f;
  float wobble_timer = 2.0f;
  float guidance_delay = 0.0f;
  float accel_delay = 0.0f;
  float wobble_timer_var = 0.0f;
  float guidance_delay_var = 0.0f;
  float accel_delay_var = 0.0f;
  // Negative: for ever; 0: spent.
  float thrust_time = -1.0f;

private:
  // Keeps the target while it may still be homed on; else forgets it and, when the
  // guidance delay is over, searches for a new one.
  void keep_or_find_target();
  void find_target(const vector3d& p, const vector3d& forward);
  bool may_home_on(const entity& e) const;
  // Turns the rocket toward the target point as the accuracy says, or wobbles it.
  void steer(float t, const vector3d& p, vector3d forward);
  // The rocket faces dir at p, its spin stopped.
  void face(const vector3d& dir, const vector3d& p);
  void thrust(float t, vector3d forward);

  uint32_t target = 0;
  uint32_t launcher = 0;
};
