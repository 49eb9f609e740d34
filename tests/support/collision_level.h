#pragma once

#include "support/level_fixture.h"
#include "support/mesh_image.h"

#include <deque>
#include <string>

#include "entity/entity.h"

class physical_interface;

// A body of the fixture levels. Given a step, it moves by it every frame as a locomotion
// mode would, reporting the move as its frame delta.
class collision_body : public entity
{
public:
  explicit collision_body(const char* name, unsigned int flags = EFLAG_VISIBLE | EFLAG_MAY_MOVE);
  void frame_advance(float dt) override;
  // Starts the movement record as well, so the first frame knows where the body stood.
  void walk(const vector3d& s);
  using entity::set_colgeom;

private:
  vector3d step{0.0f, 0.0f, 0.0f};
};

// A loaded fixture level for collision tests: static boxed props whose meshes stand in
// their own frame (as shared-bank meshes do) and capsule bodies standing on their origins.
class collision_level : public level_fixture
{
protected:
  // More search-path groups may be given for the level's other files.
  explicit collision_level(const std::string& more_search_paths = "");
  ~collision_level() override;

  void load(const terrain_source& t);
  // The grid's portal meshes are written beside its terrain.
  void load(const grid_terrain& g);
  // A box of the given half size about its origin at `at`, boxed and indexed in its region.
  entity* add_prop(const char* name, const vector3d& at, const vector3d& half);
  // An upright capsule of radius r from the origin up to height, with every collision on.
  collision_body* add_body(const char* name, const vector3d& at, float r, float height);
  // A physics component (enabled or not, with gravity or not); the body is then active
  // every frame.
  physical_interface* give_physics(entity* e, bool enabled, bool gravity);
  // add_body with physics on, no gravity, and a still frame delta for a frame of dt.
  collision_body* add_moving_body(const std::string& name, const vector3d& at, float r, float height, float dt);
  void place(entity* e, const vector3d& at);
  void run(int frames, float dt);

  std::deque<mesh_image> meshes;
};
