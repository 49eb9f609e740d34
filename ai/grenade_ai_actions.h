#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

class entity;
class thrown_item;

// Throws one grenade of a thrown item: plays a "THROW" animation in slot 7 and throws at the
// action mark that brings marks_seen above throw_mark (again at each later mark), or at the
// animation's end when nothing has left yet. The item's own launch vector is put back after.
class throw_grenade_ai_action : public pooled_ai_action<throw_grenade_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Along the item's own launch vector.
  void setup(thrown_item* item);
  // At the velocity that carries the grenade from the thrower to the point; a point the
  // item cannot reach, or need not be thrown to, takes the item's own launch vector.
  void setup(thrown_item* item, const vector3d& target);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  thrown_item* weapon = nullptr;
  vector3d launch_dir{0.0f, 0.0f, 1.0f};
  float launch_speed = 0.0f;
  // launch_dir is in world space, turned into the hand's frame at the throw.
  bool world_aim = false;
  bool thrown = false;
  stringx anim_prefix;
  int throw_mark = 0;
  int marks_seen = 0;

private:
  void throw_grenade(entity& e);
};

// Fires one rocket at an entity (at its chest, followed until the launch) or at a point:
// plays a "LAUNCH" animation in slot 7 and launches as the throw does; a guided rocket's
// guidance gets the aim point.
class fire_rocket_ai_action : public pooled_ai_action<fire_rocket_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // keep_item_launch: the item's own launch direction and speed are left as they are.
  void setup(thrown_item* item, entity* target, bool keep_item_launch);
  void setup(thrown_item* item, const vector3d& point, bool keep_item_launch);
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // The entity aimed at while it is in the world; one that has left is forgotten.
  entity* get_target();

  thrown_item* weapon = nullptr;
  vector3d launch_dir{0.0f, 0.0f, 1.0f};
  float launch_speed = 0.0f;
  bool world_aim = false;
  // Launch along launch_dir as stored rather than from the launcher at aim_point.
  bool keep_direction = false;
  bool fired = false;
  // Script handle of the entity aimed at, 0 for none.
  uint32_t target = 0;
  vector3d aim_point{0.0f, 0.0f, 0.0f};
  stringx anim_prefix;
  bool keep_item_launch = false;
  int fire_mark = 0;
  int marks_seen = 0;

protected:
  // Raises the mark count and tells whether a projectile leaves this frame.
  bool mark_reached(entity& e);
  // Hands the target over and fires; a guided rocket homes on aim_point.
  void fire_one(entity& e);

private:
  void launch(entity& e);
};

// Fires a fan of rocket_count rockets at a point in one go, spread_angle from the first to
// the last about spread_axis, every rocket homing on the same point; at every action mark,
// or once at the end without one.
class fire_rocket_spread_ai_action : public pooled_ai_action<fire_rocket_spread_ai_action, fire_rocket_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void setup(thrown_item* item, const vector3d& point, int count, const vector3d& axis, float angle);
  bool frame_advance(float dt) override;

  int rocket_count = 1;
  vector3d spread_axis{0.0f, 1.0f, 0.0f};
  float spread_angle = 0.0f;

private:
  void fire_fan(entity& e);
};
