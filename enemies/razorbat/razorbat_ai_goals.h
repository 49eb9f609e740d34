#pragma once

#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <cstdint>
#include <span>

class web_trap_ai_goal;

// The drone's fight: it hovers at changing points around its threat (in the camera's view
// when the threat is the hero) and at random intervals swoops at it and bites. Bids while
// the brain has a threat. The level script may start as a swoop begins and at each bite.
class razorbat_combat_ai_goal : public ai_goal
{
public:
  explicit razorbat_combat_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Copies the tuning but the bite's damage.
  void copy_data(const razorbat_combat_ai_goal& from);
  static std::span<const tuning_key<razorbat_combat_ai_goal>> tuning();

  float attack_timer = 0.0f;
  // Until a new hover point is chosen; also what is left of a swoop.
  float destination_timer = 0.0f;
  float destination_time = 4.0f;
  target_info threat_info;
  target_info camera_info;
  bool attacking = false;
  bool threat_evasive = false;
  bool destination_pending = false;
  bool zip_said = false;
  // Kept, copied and reported for the scripts; nothing here reads them.
  float comfort_threshhold = 10.0f;
  float attack_speed = 1.0f;
  float attack_time = 6.0f;
  float attack_time_var = 2.0f;
  float damage_amount = 2.0f;

private:
  float swoop_interval() const;
  bool do_attack();
  bool check_for_swing_attack() const;
  void check_for_speed_mod();
  void generate_destination(vector3d& out);
  // A fresh hover point, and the drone sent there.
  void hover();
  void swoop(entity& threat);
  void bite(entity& threat);
  // A new swoop interval and a hover point after a bite or a given-up swoop.
  void end_swoop();
};

// The drone's help for the hero: it flies to a character near it whose web trap is not yet
// full and keeps adding webbing to it, bidding just above the combat goal while it has one.
class razorbat_repair_ai_goal : public ai_goal
{
public:
  explicit razorbat_repair_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Chooses a target when there is none, in or out of service.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  void copy_data(const razorbat_repair_ai_goal& from);
  static std::span<const tuning_key<razorbat_repair_ai_goal>> tuning();

  // The trapped character, by script handle; its trap is looked up at each use.
  entity* repair_target() const;
  web_trap_ai_goal* repair_trap() const;

private:
  void choose_target();
  void drop_target() { target_handle = 0; }

  uint32_t target_handle = 0;
};
