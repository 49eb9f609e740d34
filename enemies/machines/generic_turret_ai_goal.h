#pragma once

#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <span>

// A stationary turret whose look is written in the level script: the goal opens (activates)
// it when a threat comes, runs the fire script for each shot its range, sight and aim allow,
// and closes it after its wait-to-close time without a threat; each of these runs the level
// function its tuning names. It aims the aimer "TURRET" itself. The open state is the
// brain's crouched flag.
class generic_turret_ai_goal : public ai_goal
{
public:
  // What the turret is doing, as headless lines and the world hash show it.
  enum turret_state
  {
    closed = 1,
    opening = 2,
    open = 3,
    closing = 4,
  };

  explicit generic_turret_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Counts the open time while out of service.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  int get_state() const override;
  // The script names "ACTIVATE_SCRIPT", "DEACTIVATE_SCRIPT" and "FIRE_SCRIPT".
  bool set_ifc_str(const pstring& name, const stringx& value);
  bool get_ifc_str(const pstring& name, stringx& value) const;
  // The angle in radians.
  void set_attack_span(float angle);

  // Copies the tuning but the maximum distance and the priority modifier.
  void copy_data(const generic_turret_ai_goal& from);
  static std::span<const tuning_key<generic_turret_ai_goal>> tuning();

  bool is_activated() const;

  float close_timer = 0.0f;
  float reload_timer = 0.0f;
  float wait_to_close_time = 5.0f;
  float distance_to_threat = 0.5f;
  float reload_time = 1.0f;
  float reload_var = 0.5f;
  float attack_span_cos = 0.0f;
  // Negative: any distance; 0: never fires.
  float max_dist = -1.0f;
  stringx activate_script;
  stringx deactivate_script;
  stringx fire_script;
  bool aim_pending = false;
  target_info relation;

private:
  void run_script(const stringx& name, entity* threat);
  void activate();
  void open_and_fire(float dt, entity* threat);
  bool in_range() const;
  stringx* script_field(const pstring& name);
};
