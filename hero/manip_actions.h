#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"

#include <cstdint>

class entity;
class manip_obj;

// The hero's handling of manipulable objects, pooled actions of the hero's goal: the hero is
// the goal's character. The object and the target are held by script handle, so either may
// leave the world while the action runs. The actions play their animations on slot 12 when
// the level's animation cache holds them; without one the action acts on its first frame.

// Lifts an object: at the animation's event point (event flag 0) or its end the object
// goes into the hero's right hand. An object not in the hand by the end is smashed.
class manip_pickup_ai_action : public pooled_ai_action<manip_pickup_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void setup(manip_obj* object);
  void going_into_service() override;
  // True once the pickup animation has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // The object while it is still on its way to the hand.
  manip_obj* get_object() const;

private:
  uint32_t object = 0;
};

// Throws an object: at the animation's event point (either event flag) or its end the
// object leaves the hand on an arc toward the target, or 5 ahead of the hero without one.
// A fast throw picks the object up in the same movement. An object still held by the end
// is smashed; one released inside a wall is smashed there.
class manip_throw_ai_action : public pooled_ai_action<manip_throw_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void setup(entity* target, manip_obj* object, bool fast);
  void going_into_service() override;
  // True once the throw animation has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  manip_obj* get_object() const;
  bool is_thrown() const { return thrown; }
  float get_time_since_throw() const { return time_since_throw; }

private:
  // The object leaves the hand.
  void let_go(entity* h, manip_obj* m);

  uint32_t target = 0;
  uint32_t object = 0;
  bool fast = false;
  bool thrown = false;
  float time_since_throw = 0.0f;
};

// The throw's velocity from the object at from toward the aim point: 10 a second
// horizontally and an upward speed that brings it back to its height, reaches a higher aim
// point, or is fixed for one well below, under 0.45 of the world's gravity.
vector3d manip_throw_velocity(const vector3d& from, const vector3d& aim);

// The member that holds carried objects: the hero conglomerate's "BIP01 R HAND", else the
// hero itself.
entity* manip_hand_of(entity* hero);
