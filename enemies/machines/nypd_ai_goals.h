#pragma once

#include "core/vector.h"
#include "enemies/enemy_goal.h"

#include <cstdint>
#include <span>

class nypd_macgun_fire_ai_action;

// Strafing runs of a police vehicle against a threat standing on the ground: it climbs to a
// random point high above and away from the threat, then dives past it with its machine gun
// firing and, once per run, a salvo of point-guided rockets.
class nypd_strafe_ai_goal : public ai_goal
{
public:
  enum strafe_state : int32_t
  {
    waiting = 0,
    plan_climb = 1,
    climbing = 2,
    diving = 3,
  };

  explicit nypd_strafe_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  int get_state() const override { return state; }

  vector3d run_direction{0.0f, 0.0f, 0.0f};
  float wait_timer = 0.0f;
  // The running endless machine-gun action of this run; the action list owns it.
  nypd_macgun_fire_ai_action* gun_action = nullptr;
  bool rockets_fired = false;
  int32_t state = waiting;

private:
  void plan_the_climb(const entity& threat);
  void start_the_dive(const entity& threat);
  void dive(const entity& threat);
  void end_the_run();
};

// Hovers within 30 units of a threat standing on the ground, with a clear line of fire,
// faces it and attacks in bursts of 3 s of machine-gun fire and 2 to 4 homing rockets while
// sweeping through the threat's height, then cools down 2 to 4 s.
class nypd_hover_fire_ai_goal : public ai_goal
{
public:
  explicit nypd_hover_fire_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  int get_state() const override { return attacking; }

  int32_t attacking = 0;
  int32_t burst_step = 0;
  bool moving = false;
  float cooldown = 0.0f;

private:
  void reposition(const entity& threat, float distance);
  void burst(const entity& threat);
};

// Hunts the threat wherever it is: holds 15 units above it, closes to 25 to 30 units, fires
// the machine gun inside 25 units (stopped beyond 40) and launches homing salvos at the tuned
// rhythm.
class nypd_hunterkiller_ai_goal : public ai_goal
{
public:
  explicit nypd_hunterkiller_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  static std::span<const tuning_key<nypd_hunterkiller_ai_goal>> tuning();

  float rocket_timer = 0.0f;
  float rocket_delay = 4.5f;
  float rocket_delay_var = 1.0f;
  int32_t rocket_count = 4;
  nypd_macgun_fire_ai_action* gun_action = nullptr;

private:
  // True when the frame went to correcting the height.
  bool hold_height(const entity& threat);
  void run_the_gun(float distance);
};

// A developer test of the police weapons: every 6 s a 3 s machine-gun burst and a salvo of
// four homing rockets at the current threat, without moving.
class nypd_rocket_test_ai_goal : public ai_goal
{
public:
  explicit nypd_rocket_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  float fire_timer = 0.0f;
};
