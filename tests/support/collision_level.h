#pragma once

#include "support/level_fixture.h"
#include "support/mesh_image.h"

#include <deque>

class entity;

// A loaded fixture level for collision tests: static boxed props whose meshes stand in
// their own frame (as shared-bank meshes do) and capsule bodies standing on their origins.
class collision_level : public level_fixture
{
protected:
  collision_level();
  ~collision_level() override;

  void load(const terrain_source& t);
  // A box of the given half size about its origin at `at`, boxed and indexed in its region.
  entity* add_prop(const char* name, const vector3d& at, const vector3d& half);
  // An upright capsule of radius r from the origin up to height; with physics (no gravity
  // unless asked) it is active every frame.
  entity* add_body(const char* name, const vector3d& at, float r, float height, bool physics, bool gravity = false);
  void place(entity* e, const vector3d& at);
  void run(int frames, float dt);

  std::deque<mesh_image> meshes;
};
