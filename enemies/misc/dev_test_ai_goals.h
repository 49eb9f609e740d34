#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// Developer goals that each exercise one engine service on a character placed in a test
// level. Most vote high so that they override the character's ordinary goals.

// Cover search: each time the character arrives, it moves to a cover point against its first
// attacker.
class cover_test_ai_goal : public ai_goal
{
public:
  explicit cover_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
};

// Jockey steps: a step every frame toward ten units along a direction that all movement tests
// share and turn together, a quarter turn every two seconds.
class movement_test_ai_goal : public ai_goal
{
public:
  explicit movement_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  // The shared direction; it starts along +z, the way an unturned character faces.
  static vector3d& mdir();
};

// Path following: walks to where the hero is, waits 15 s after arriving, and walks again.
class path_test_ai_goal : public ai_goal
{
public:
  static constexpr float wait_time = 15.0f;

  explicit path_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  float wait_timer = wait_time;
  bool going = false;
};

// Two-handed gunfire: the "r_gun" and "l_gun" items fire at the threat, 3-shot bursts and
// 2-second streams in turn, each volley 3 s after the last one ended.
class gun_test_ai_goal : public ai_goal
{
public:
  static constexpr float volley_pause = 3.0f;
  static constexpr int burst_shots = 3;
  static constexpr float stream_time = 2.0f;

  explicit gun_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  // 1 with a current threat, else 0.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  float fire_timer = 0.0f;
  bool burst_mode = false;

private:
  void aim_at_threat();
  void fire_volley();
};

// Animation blending: two flight animations in one slot, their weights sweeping between 0
// and 1 in opposite directions.
class anim_test_ai_goal : public ai_goal
{
public:
  static constexpr int blend_slot = 9;

  explicit anim_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  float blend_a = 1.0f;
  float blend_b = 0.0f;
  float blend_speed_a = -1.0f;
  float blend_speed_b = 1.0f;
};

// A game control read as a button once a frame: pressed and released are this frame's edges.
struct drive_control_button
{
  explicit drive_control_button(int control_id) : control(control_id) {}
  void update();

  int control;
  bool pressed = false;
  bool released = false;
};

// Pad driving of the character or what it rides, the hero's brain switched off meanwhile.
class drive_test_ai_goal : public ai_goal
{
public:
  explicit drive_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  drive_control_button end_drive_button{184};
  drive_control_button drive_button{191};
  drive_control_button drive_alt_button{192};
  drive_control_button physics_button{188};
  drive_control_button brake_button{189};
  unsigned int vertical_thruster = 0;
  unsigned int left_thruster = 0;
  unsigned int right_thruster = 0;
  unsigned int forward_thruster = 0;
  unsigned int back_thruster = 0;

private:
  void press_buttons();
  void push_thrusters(float v, float ch, float cv, const vector3d& forward, const vector3d& side);
};

// Zip lines: every 3 s after the last zip ends (5 s at first) it zips along the line up its
// own y axis, when that line finds something.
class zip_test_ai_goal : public ai_goal
{
public:
  explicit zip_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  float zip_timer = 0.0f;
};

// Wall crawling: follows the hero at double speed until within 4 units, always facing it.
class crawl_test_ai_goal : public ai_goal
{
public:
  explicit crawl_test_ai_goal(ai_interface* owner);
  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
};
