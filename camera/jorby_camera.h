#pragma once

#include "core/signal.h"
#include "core/vector.h"
#include "entity/entity.h"

// The world's scripted camera as scripts and the game switch it: where it looks, its roll,
// the priority it was switched on with (off_priority while off) and how the game returns
// from it. It raises the entity signals: scripts and scene animations raise the rumble ones
// on it to pick the scene rumble presets. It moves and draws nothing yet.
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
// the view the game draws through while the scripted camera is on.
class jorby_camera_entity : public camera
{
public:
  jorby_camera_entity() : camera(nullptr, ANONYMOUS, JORBY_CAMERA) {}
  bool is_a_jorby_camera() const override { return true; }
};
