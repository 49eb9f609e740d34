#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

class entity;
class physical_interface;

// Throws a character through the air when an explosive hit reaches it: a launch impulse and
// animation, a flying loop, at most one bounce off a wall, a landing with "KNOCK_DOWN", and
// the character left prone on its front or back. A rider plays the launch on itself and its
// vehicle instead. The base of goals that reuse the flight and landing.
class exploded_ai_goal : public ai_goal
{
public:
  explicit exploded_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const exploded_ai_goal& from);
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;

  bool stay_on_vehicle = false;
  float gravity_mod = 2.0f;
  float launch_force_mod = 1.0f;
  float max_fall_duration = 5.0f;
  stringx launch_anim_front{"EXPLODE_LAUNCH_FRONT"};
  stringx launch_anim_back{"EXPLODE_LAUNCH_BACK"};
  int get_bounces() const { return bounces; }
  bool is_exploding() const { return exploding; }

protected:
  // Whether a hit may throw the character now; false skips the rest of the vote.
  bool may_explode();
  void compute_launch();
  void launch_body(entity& e, physical_interface& phys, const vector3d& up_before);
  void lift_crouched(entity& e, const vector3d& up_before);
  bool has_landed(entity& e, const physical_interface& phys) const;
  // The wall the physics last met, away from other characters' capsules; false for none.
  bool wall_contact(const entity& e, const physical_interface& phys, vector3d& normal) const;
  void play(const char* front, const char* back);

  vector3d launch_dir{0.0f, 0.0f, 1.0f};
  float launch_force = 1.0f;
  bool exploding = false;
  bool launch_front = false;
  bool landing = false;
  bool flying = false;
  bool flight_over = false;
  int bounces = 0;
  bool on_vehicle = false;
  bool force_from_hit = false;
  float saved_gravity_multiplier = 1.0f;
  bool saved_gravity = true;
  float fall_timer = 0.0f;
  vector3d launch_pos{0.0f, 0.0f, 0.0f};
};
