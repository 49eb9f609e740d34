#pragma once

#include "core/motion_object.h"
#include "core/vector.h"

class entity;

// Pulls every free-falling physical entity of the world's active list down.
class gravity_generator : public force_generator
{
public:
  void frame_advance(float dt) override;
};

// A force generator along one direction.
class linear_force_generator : public force_generator
{
};

// While armed, gives its target an upward impulse each frame that lifts it to the height
// its source names, less the speed at which it already rises.
class launcher : public linear_force_generator
{
public:
  using height_fn = float (*)(void* context);

  launcher(const vector3d& dir, entity* target, height_fn height, void* context)
      : direction(dir), target_entity(target), height_source(height), height_context(context)
  {
  }

  void frame_advance(float dt) override;
  void arm(bool on) { armed = on; }
  bool is_armed() const { return armed; }

private:
  vector3d direction;
  entity* target_entity;
  bool armed = false;
  height_fn height_source;
  void* height_context;
};

// Moves one entity directly every frame.
class motion_control_system : public motion_object
{
public:
  virtual void frame_advance(float dt) = 0;
};

// Turns its entity by yaw (theta) and pitch (psi, held within a quarter turn of level);
// the steps are added every frame until the controller writes new ones.
class theta_and_psi_mcs : public motion_control_system
{
public:
  theta_and_psi_mcs(entity* e, float yaw, float pitch) : ent(e), theta(yaw), psi(pitch) {}

  void frame_advance(float dt) override;
  void set_theta_delta(float d) { theta_step = d; }
  void set_psi_delta(float d) { psi_step = d; }
  float get_theta() const { return theta; }
  float get_psi() const { return psi; }

private:
  entity* ent;
  float theta;
  float psi;
  float theta_step = 0.0f;
  float psi_step = 0.0f;
};

// Moves its parentless entity along its own forward and side axes and the world's up
// axis by the distances asked for this frame, then forgets them.
class dolly_and_strafe_mcs : public motion_control_system
{
public:
  explicit dolly_and_strafe_mcs(entity* e) : ent(e) {}

  void frame_advance(float dt) override;
  void set_dolly(float d) { dolly = d; }
  void set_strafe(float d) { strafe = d; }
  void set_lift(float d) { lift = d; }
  void do_dolly(float d);
  void do_strafe(float d);
  void do_lift(float d);

private:
  void move_by(const vector3d& offset);

  entity* ent;
  float dolly = 0.0f;
  float strafe = 0.0f;
  float lift = 0.0f;
};

class joint
{
public:
  virtual ~joint() = default;
  virtual void frame_advance(float) {}
};

// Holds an entity on a contact plane (normal n through point p) and slides it there
// with friction; a one-sided joint lets an entity that moves away go.
class linear_joint : public joint
{
public:
  static constexpr int contact_type = 2;

  // The two floats and the first and third vectors are the contact record's; the step
  // does not use them.
  linear_joint(entity* e, float, float, const vector3d&, const vector3d& normal, const vector3d&,
               const vector3d& point, int type, float friction_coefficient, bool only_pushes)
      : ent(e), n(normal), p(point), kind(type), friction(friction_coefficient), one_sided(only_pushes)
  {
  }

  void frame_advance(float dt) override;
  bool is_separating() const { return separating; }

private:
  entity* ent;
  vector3d n;
  vector3d p;
  int kind;
  float friction;
  bool separating = false;
  bool one_sided;
};
