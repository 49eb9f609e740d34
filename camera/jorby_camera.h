#pragma once

#include "camera/camera.h"
#include "core/vector.h"

// The camera level scripts direct: it faces its look target with a roll, slides or jumps to
// places and orbit points, and can be kept out of the level's geometry. The game switches
// it on and off by script priority (off_priority while off); scene animations drive it
// externally. Scripts reach it through the entity's camera operations.
class jorby_camera : public game_camera
{
public:
  static constexpr float off_priority = -1001.0f;

  explicit jorby_camera(const entity_id& id = ANONYMOUS, entity_flavor_t flavor = JORBY_CAMERA);

  bool is_a_jorby_camera() const override { return true; }
  void sync(camera& other) override;
  void camera_set_target(const vector3d& p) override { look_target = p; }
  void camera_set_roll(float r) override { roll = r; }
  void camera_set_collide_with_world(bool on) override { world_collision = on; }
  // One step of 1 / speed of the way to the position, target and roll; true once all three
  // are within 0.01 of their goals. A speed below 1 is reported and arrives at once.
  bool camera_slide_to(const vector3d& position, const vector3d& target, float roll, float speed) override;
  // One slide step toward the orbit point, looking at the centre, keeping the roll.
  bool camera_slide_to_orbit(const vector3d& centre, float radius, float angle, float elevation, float speed) override;
  // On the orbit point at once, looking at the centre.
  void camera_orbit(const vector3d& centre, float radius, float angle, float elevation) override;
  // Always the zero vector: the look target is not reported.
  virtual vector3d camera_get_target() const { return ZEROVEC; }
  void frame_advance(float dt) override;
  // Faces the look target, turned by the roll about the view axis.
  void make_po();

  // The point on the orbit about the centre (taken from the parent's position when it has
  // one): the angle turns it about the vertical, the elevation raises it without drawing it in.
  vector3d orbit_point(const vector3d& centre, float radius, float angle, float elevation) const;

  const vector3d& get_look_target() const { return look_target; }
  float get_roll() const { return roll; }
  bool collides_with_world() const { return world_collision; }
  const vector3d& get_safe_position() const { return safe_position; }
  float get_priority() const { return priority; }
  void set_priority(float p) { priority = p; }
  float get_return_blend_time() const { return return_blend_time; }
  void set_return_blend_time(float t) { return_blend_time = t; }

private:
  void place_at(const vector3d& position);
  // Keeps the camera out of the level along the line from its anchor.
  void keep_out_of_world();

  vector3d look_target{0.0f, 0.0f, 0.0f};
  float roll = 0.0f;
  bool world_collision = false;
  vector3d safe_position{0.0f, 0.0f, 0.0f};
  float priority = off_priority;
  float return_blend_time = 0.0f;
};
