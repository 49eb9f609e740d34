#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"

#include <span>
#include <vector>

class ai_auto_aim;
class gun;
class signaller;

// Duskel sniping: from the paired jump points "DUSKEL_JUMP_A_nnn" (landing) and
// "DUSKEL_JUMP_B_nnn" (take-off) he aims the rifle through his chest aimer, fires single shots
// and after each, or with the threat within 5 m, walks to the take-off point of the landing
// point farthest from the threat and long-jumps there. Blast hits and grenades make him roll.
// With the clip empty or too many hit points lost he breaks the rifle, and the goal yields
// for good to his other goals.
class duskel_rifle_ai_goal : public ai_goal
{
public:
  explicit duskel_rifle_ai_goal(ai_interface* owner);
  ~duskel_rifle_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // In service with no action running, or inside a hit reaction.
  bool is_listening() const;
  void check_grenade_evasion();
  // The landing point farthest from the threat, its take-off point written to take_off; 10 m
  // straight away from the threat, from where he stands, without jump points.
  vector3d calc_jump_pt(const vector3d& threat_at, vector3d* take_off) const;
  void fire_rifle();

  static std::span<const tuning_key<duskel_rifle_ai_goal>> tuning();

  float attack_timer = 0.0f;
  float reload_time = 2.0f;
  float reload_time_var = 1.0f;
  float rifle_multiplicative = 0.85f;
  gun* rifle = nullptr;
  bool sighted_line_said = false;
  bool rifle_broken = false;
  bool relocate_request = false;
  float aim_speed_mod = 0.65f;
  float aim_offset_timer = 0.0f;
  vector3d aim_offset{0.0f, 0.0f, 0.0f};
  float accuracy = 0.85f;
  bool roll_request = false;
  std::vector<entity*> jump_points_a;
  std::vector<entity*> jump_points_b;
  vector3d stored_jump_point{0.0f, 0.0f, 0.0f};
  bool jump_pending = false;

private:
  friend void duskel_rifle_damage_callback(signaller* s, const char* user);
  entity* threat() const;
  ai_auto_aim* chest() const;
  void aim_chest(bool on, const vector3d* at) const;
  void beam(bool on) const;
  void find_rifle();
  bool break_rifle();
  void roll();
  void jump_to(const vector3d& landing);
  void aim_and_shoot(float dt, const vector3d& at);
  void relocate(const vector3d& at);
  void end_of_frame(float dt, const vector3d* at);

  damage_callback_link damage_link;
};

// Cancels a blast hit (or one while prone) while the goal listens and asks for a roll.
void duskel_rifle_damage_callback(signaller* s, const char* user);
