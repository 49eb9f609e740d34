#pragma once

#include "core/signal.h"
#include "core/vector.h"
#include "entity/entity.h"

// The world's scripted camera as scripts and the game switch it: where it looks, its roll,
// the priority it was switched on with (off_priority while off) and how the game returns
// from it. It raises the entity signals: scripts and scene animations raise the rumble ones
// on it to pick the scene rumble presets.
class jorby_camera : public signaller
{
public:
  void construct_signal_list() override { make_signal_list(entity::num_entity_signals); }
  const char* get_signal_name(unsigned short id) const override
  {
    return id < entity::num_entity_signals ? entity::entity_signal_names[id] : "";
  }

  static constexpr float off_priority = -1001.0f;

  const vector3d& get_target() const { return target; }
  void set_target(const vector3d& p) { target = p; }
  float get_priority() const { return priority; }
  void set_priority(float p) { priority = p; }
  float get_roll() const { return roll; }
  void camera_set_roll(float r) { roll = r; }
  bool collides_with_world() const { return collide_with_world; }
  void camera_set_collide_with_world(bool on) { collide_with_world = on; }
  float get_return_blend_time() const { return return_blend_time; }
  void set_return_blend_time(float t) { return_blend_time = t; }

  // Takes over the view of the camera the player looks through; none exists yet, so only
  // the takeovers are counted.
  void sync_to_current_camera() { ++syncs; }
  int get_sync_count() const { return syncs; }

private:
  vector3d target{0.0f, 0.0f, 0.0f};
  float priority = off_priority;
  float roll = 0.0f;
  bool collide_with_world = true;
  float return_blend_time = 0.0f;
  int syncs = 0;
};

#include "camera/camera.h"

// The scripted camera's place among the entities: what a scene's camera track moves, and
// the view the game draws through while the scripted camera is on. Scripts steer it through
// the entity's camera operations, which keep their target, roll and collision switch in the
// world's `jorby_camera`; unless a scene drives it, each advance turns it to face its target
// with its roll. Keeping it out of the level's geometry is not done yet.
class jorby_camera_entity : public camera
{
public:
  explicit jorby_camera_entity(jorby_camera& state_in) : camera(nullptr, ANONYMOUS, JORBY_CAMERA), state(state_in) {}
  bool is_a_jorby_camera() const override { return true; }

  void camera_set_target(const vector3d& p) override { state.set_target(p); }
  void camera_set_roll(float r) override { state.camera_set_roll(r); }
  void camera_set_collide_with_world(bool on) override { state.camera_set_collide_with_world(on); }
  // One step of 1 / speed of the way to the position, target and roll; true once all three
  // are within 0.01 of their goals. A speed below 1 is reported and overshoots.
  bool camera_slide_to(const vector3d& position, const vector3d& target, float roll, float speed) override;
  // One slide step toward the orbit point, looking at the centre, keeping the roll.
  bool camera_slide_to_orbit(const vector3d& centre, float radius, float yaw, float pitch, float speed) override;
  // On the orbit point at once, looking at the centre.
  void camera_orbit(const vector3d& centre, float radius, float yaw, float pitch) override;
  void frame_advance(float dt) override;

  // The point on the orbit about the centre (taken from the parent's position when it has
  // one): the yaw turns it about the vertical, the pitch raises it without drawing it in.
  vector3d orbit_point(const vector3d& centre, float radius, float yaw, float pitch) const;

private:
  void place_at(const vector3d& position);
  // Faces the target, turned by the roll about the view axis.
  void make_po();

  jorby_camera& state;
};
