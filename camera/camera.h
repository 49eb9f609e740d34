#pragma once

#include "core/vector.h"
#include "core/region_graph.h"
#include "entity/entity.h"

#include <cstdint>
#include <memory>


// The entity that hears: it puts the sound library's listener at itself.
class mic : public entity
{
public:
  // Flags 0, linked to the parent when there is one.
  mic(entity* parent, const entity_id& id, entity_flavor_t flavor);

  // Keeps where the frame found it, then advances as an entity.
  void frame_advance(float dt) override;
  // The listener at this entity's absolute place, up turned with it, facing its direction
  // (+z when that is zero).
  void adjust_listener() const;
  vector3d get_last_position() const override { return last_position; }

private:
  vector3d last_position{0.0f, 0.0f, 0.0f};
};

// A view of the world. The plain kind stays where it is put: the free cameras are moved
// by their motion control systems. Each owns the microphone the player hears through while
// it is the view, carried along as its child.
class camera : public entity
{
public:
  // Linked to the parent when one is given; runs at its own time, undilated.
  camera(entity* parent, const entity_id& id, entity_flavor_t flavor);
  ~camera() override;

  bool is_a_camera() const override { return true; }
  // Loads this camera's view into the geometry manager. For the scene analyser's pass the
  // camera first takes the place of "USER_CAM" and gives the analyser view instead.
  void adjust_geometry_pipe(bool scene_analyzer);
  // Takes the other camera's world placement, unless it is externally controlled.
  virtual void sync(camera& other);
  // The forward and up axes of the absolute placement; either may be null.
  void get_look_and_up(vector3d* look, vector3d* up) const;
  mic* get_listener() const { return listener.get(); }

private:
  std::unique_ptr<mic> listener;
};

// A camera fixed in the level that turns to watch the hero.
class station_camera : public camera
{
public:
  using camera::camera;
  bool is_a_station_camera() const override { return true; }
  void frame_advance(float dt) override;
};

// A follow camera: it trails its target two units behind and a little above, held under
// the ceiling and out of the walls, swinging round the target rather than cutting through
// it. The base of the scripted, developer and hero cameras.
class game_camera : public camera
{
public:
  // The target is held by its script handle: one that leaves the world is forgotten, and
  // the camera then holds its place.
  game_camera(const entity_id& id, entity* target, entity_flavor_t flavor);

  bool is_a_game_camera() const override { return true; }
  // Unless externally controlled: takes the other's place, then jumps at its next blend.
  void sync(camera& other) override;
  void frame_advance(float dt) override;
  // Moves toward the desired place looking at look_at: jumps there before the first blend.
  void blend(vector3d desired, vector3d look_at, float dt);

  entity* get_target() const;
  void set_target(entity* e);
  // False until the first blend, and again after a sync: the next blend jumps.
  bool is_started() const { return started; }
  void set_started(bool on) { started = on; }
  const vector3d& get_focus() const { return focus; }
  float get_focus_height() const { return focus_height; }
  const po& get_last_po() const { return last_po; }

protected:
  bool started = false;
  std::uint32_t target = 0;
  vector3d focus{0.0f, 0.0f, 0.0f};
  float focus_height = 0.0f;
  po last_po;

private:
  // Where the blend's sight line starts: above the focus, under the ceiling.
  vector3d chest{0.0f, 0.0f, 0.0f};
};

// The sphere of the radius at pos moved by move, kept out of the level: the move stops
// short of what it meets and the sphere is pushed out of surfaces it still touches, up to
// five times; pos itself when that does not free it.
vector3d collide_with_world(camera* cam, const vector3d& pos, float radius, const vector3d& move, region_node* region);
