#pragma once

#include "enemies/enemy_goal.h"
#include "entity/cached_special_effect.h"

#include <span>

class block_ai_action;
class melee_item;

// The street thugs' hand-to-hand fight: while the brain has a live target the thug walks or
// side-steps into reach, punches on its attack timer (or swings the melee weapon a derived
// goal hands in), steps back and around between attacks, and may raise a block when the
// target warns it of an attack. It places hit effects where its blows land.
class slugger2_ai_goal : public ai_goal
{
public:
  // What the thug is doing, as headless lines and the world hash show it.
  enum fight_state
  {
    no_target = 1,
    closing = 2,
    attacking = 3,
    blocking = 4,
    circling = 5,
  };

  explicit slugger2_ai_goal(ai_interface* owner);
  ~slugger2_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool need_hit_info() const override { return true; }
  // Places the blow's hit effect on the victim and may taunt.
  void set_hit_info(entity* victim, int damage, int type, unsigned flags) override;
  int get_state() const override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Positions the thug around its target; angle and dist are not used.
  virtual void update_movement(float dt, float angle, float dist);
  // Closes to reach and starts one attack, a swing of the item when one is given.
  virtual void do_attack(entity* target, float dt, float angle, float dist, melee_item* item);
  virtual bool allow_block() const;

  void copy_data(const slugger2_ai_goal& from);
  static std::span<const tuning_key<slugger2_ai_goal>> tuning();

  float attack_timer = 0.0f;
  float move_timer = 0.0f;
  float reload_time = 2.0f;
  float reload_time_var = 1.0f;
  float move_time = 1.5f;
  float move_time_var = 1.0f;
  float melee_attack_speed = 1.0f;
  float melee_damage_mod = 1.0f;
  float movement_speed = 1.0f;
  float base_block_chance = 0.0f;
  float max_block_chance = 0.75f;
  float block_time = 2.0f;
  float block_time_var = 0.5f;
  float block_damage_mod = 0.5f;
  float block_reload_time = 1.5f;
  float block_reload_time_var = 0.5f;
  float block_reload_timer = 0.0f;
  // The block action last started, by id while it runs; 0 for none.
  uint32_t block_action = 0;
  bool attack_started = false;
  bool closing_in = false;
  bool block_requested = false;
  bool regaining_sight = false;
  cached_special_effect large_hit_fx;
  cached_special_effect small_hit_fx;

protected:
  // The brain's current target when it is alive; null otherwise.
  entity* live_target() const;
  bool action_running() const { return has_actions(); }
  // Drops the actions and raises the block for its hold time; the block pause starts.
  void raise_block();

private:
  void decide_block();
  void step_near(entity& target, float dxz2);
  // Whether the line between the two characters' eyes is clear.
  bool eyes_meet(entity& target) const;
};
