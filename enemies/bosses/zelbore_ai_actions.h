#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"
#include "enemies/boss_moves.h"
#include "world/intersection_queries.h"

// Zelbore's pooled attacks: a goal acquires one, sets it up, adds it and ticks it until it
// reports finished. The attack animations raise the character's ANIM_ACTION signal at their
// release frame, which the actions wait for.

// One shot from one or both gauntlets at given points: 0.75 s of raising the arms, the shot,
// 0.5 s of follow-through.
class zelbore_gauntlet_ai_action : public pooled_ai_action<zelbore_gauntlet_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  int stage = 0;
  bool left = false;
  bool right = false;
  vector3d left_target{0.0f, 0.0f, 0.0f};
  vector3d right_target{0.0f, 0.0f, 0.0f};
  float timer = 0.0f;
  shake_info shake;

private:
  void fire_arm(bool right_arm);
};

// A volley of gauntlet blasts at the brain's current target, one per release frame of the
// blast animation; a blast that hits the target ends the volley.
class zelbore_blast_ai_action : public pooled_ai_action<zelbore_blast_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  int shots = 4;
  bool weak = true;
  int stage = 0;
  shake_info shake;

private:
  // Fires at the aim point; true when the shot would hit the brain's current target.
  bool fire_gauntlet(const char* item_name, const vector3d& aim);
  void next_swing();
};

// A charged shock ring around the boss: a weak ring pulses once, a strong one every pulse
// interval until its animation's second release frame. The charge gives up after about 2.5 s
// without a release frame.
class zelbore_blast_ring_ai_action : public pooled_ai_action<zelbore_blast_ring_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  bool weak = true;
  bool started = false;
  float pulse_interval = 0.0f;
  int stage = 0;
  unsigned int sound = 0;
  int damage = 20;
  float radius = 4.0f;
  float force = 9.0f;
  shake_info shake;
  float pulse_timer = 0.0f;
  float charge_timer = 0.0f;

private:
  void start_blast();
  void end_blast();
  void charge(float dt);
};

// A spinning blast vortex: charges, spins for its drawn time pulsing blasts and pulling the
// hero toward the centre along the ground, lands and stays dizzy for its drawn time. While
// it runs the boss is neither knocked down nor flinches and its FALLING goal is muted.
class zelbore_spinner_ai_action : public pooled_ai_action<zelbore_spinner_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  // The spin sound's volume when it started, shared by all spinners.
  static float& starting_volume();

  int stage = 0;
  vector3d centre{0.0f, 0.0f, 0.0f};
  float pull_speed = 5.0f;
  float dizzy_duration = 1.0f;
  float dizzy_variance = 0.5f;
  float spin_duration = 3.5f;
  float spin_variance = 0.5f;
  float pulse_interval = 0.0f;
  float saved_falling_priority = -1.0f;
  unsigned int sound = 0;
  float dizzy_timer = 0.0f;
  float spin_timer = 0.0f;
  float pulse_timer = 0.0f;
  bool started = false;
  int damage = 20;
  float radius = 4.0f;
  float force = 9.0f;
  line_info pull_line;
  shake_info shake;

private:
  void start_blast();
  void end_blast();
  void begin_spin();
  void spin(float dt);
  void pull_hero(float dt);
  bool may_pull(entity& hero);
  void set_falling_priority(float value) const;
};

// A leap on a blast from the ground: charge, launch with a blast below, flight under raised
// gravity until the boss stands with ground close below, landing.
class zelbore_blast_jump_ai_action : public pooled_ai_action<zelbore_blast_jump_ai_action>
{
public:
  // How the launch is worked out.
  enum launch_mode
  {
    // Backward (or forward when preset) at 45 degrees with the preset speed.
    leap_back = 0,
    // Along `vector` with the preset speed.
    along_vector = 1,
    // To the point `vector` at 10 m/s across.
    to_point = 2,
    // To the point `vector`, ballistic for a height difference of 2 m or more.
    to_point_ballistic = 3,
  };

  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  int damage = 10;
  float radius = 3.0f;
  float force = 9.0f;
  int stage = 0;
  bool forward = false;
  float speed = 10.0f;
  vector3d vector{0.0f, 0.0f, 0.0f};
  int mode = leap_back;
  unsigned int sound = 0;
  float saved_gravity = 1.0f;
  bool saved_flinch = false;
  shake_info shake;

private:
  void work_out_launch(entity& me, ai_interface& ai);
  // Speed, direction and facing from a launch velocity; false when it has no direction.
  bool take_velocity(const vector3d& v, const entity& me);
  void launch(entity& me);
  void fly(entity& me);
};

class ai_goal;

// A ring from the pool set up for a fresh charge: stage, sound and timers cleared, the shake
// left as the pool gives it.
zelbore_blast_ring_ai_action* acquire_ring(ai_goal* owner, bool weak, float pulse_interval, int damage, float radius,
                                           float force);
// A blast jump from the pool to the point in the mode, the shake left as the pool gives it.
zelbore_blast_jump_ai_action* acquire_blast_jump(ai_goal* owner, const vector3d& destination, int mode, int damage,
                                                 float radius, float force);
