#pragma once

#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <cstdint>
#include <span>

class ai_auto_aim;
class fire_gun_sequence_ai_action;
class gun;
class signaller;
class thrown_item;

// The light mech's fight: while its brain has a threat it thinks by the threat's distance
// band whether to punch, shoot or move, repositions when hurt, dodges melee and blast hits
// and thrown grenades, and sidesteps or spins against the hero's swing attack. Shooting aims
// the arms with a wandering aim error and fires volleys of each arm's four PPC guns or a
// missile.
class light_mech_combat_ai_goal : public ai_goal
{
public:
  // The thought and, as a question to condition_check, the condition asked.
  enum thought_condition_t : uint32_t
  {
    decide = 1,
    move = 2,
    shoot = 4,
    punch = 8,
    spin = 16,
    close = 1,
    middle = 2,
    far = 4,
    band = 7,
    seen = 8,
    healthy = 16,
  };

  explicit light_mech_combat_ai_goal(ai_interface* owner);
  ~light_mech_combat_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Counts the stay, swing-dodge, aim-error and grenade-check timers down.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  int get_state() const override { return static_cast<int>(thought); }

  // Draws the aim error, chooses the aiming arms and points them at the threat.
  virtual void update_aiming();
  // Makes a due fire decision and starts the volleys and missiles it allows.
  virtual void update_gun_information();
  virtual bool tracking_target() const { return tracking; }
  virtual void activate_aimers(bool left, bool right);
  virtual void check_grenade_evasion(float dt);
  virtual void copy_data(const light_mech_combat_ai_goal& from);
  virtual void evade();
  virtual void grenade_evade();
  virtual bool too_much_melee_damage() const;
  virtual void apply_melee_damage(unsigned int amount);

  // The answer to the condition: the band (1, 2 or 4) for band, the condition itself when
  // it holds, else 0.
  uint32_t condition_check(float dt, thought_condition_t c);
  void frame_advance_shooty(float dt, thought_condition_t in_band);
  void frame_advance_punch();
  void frame_advance_spin();
  void frame_advance_move(float dt, thought_condition_t in_band);
  // The relation's target is the hero with its swing attack running.
  bool check_for_swing_attack() const;
  // The height difference to the relation's target is at most 1.5.
  bool y_delta_okay() const;
  void generate_evade_point(vector3d& out);

  // The threat held since going into service, while it is in the world; null otherwise.
  entity* engaged_threat() const;
  bool is_armed() const { return armed; }

  static std::span<const tuning_key<light_mech_combat_ai_goal>> tuning();

  float tracking_timer = 0.0f;
  float grenade_check_cooldown = 0.0f;
  float stay_timer = 0.0f;
  float swing_dodge_cooldown = 0.0f;
  float aim_error_timer = 0.0f;
  float cached_distance2 = 0.0f;
  float angle_to_threat = 0.0f;
  target_info relation;
  float far_threshold = 0.0f;
  uint32_t melee_damage_taken = 0;
  uint32_t frame_count = 0;
  thought_condition_t thought = decide;
  bool evade_request = false;
  bool grenade_evade_request = false;
  vector3d aim_error{0.0f, 0.0f, 0.0f};
  ai_auto_aim* left_aimer = nullptr;
  ai_auto_aim* right_aimer = nullptr;
  bool left_aimer_on = false;
  bool right_aimer_on = false;
  bool tracking = false;
  bool volley_started = false;
  bool moving = false;
  bool punch_started = false;
  bool reposition_request = false;
  bool swing_dodge = false;
  // The side's last volley, by action id; 0 for none.
  uint32_t left_volley = 0;
  uint32_t right_volley = 0;
  gun* left_ppc[4] = {};
  gun* right_ppc[4] = {};
  thrown_item* left_missile = nullptr;
  thrown_item* right_missile = nullptr;

  float comfort_threshhold = 10.0f;
  float distance_to_threat = 0.5f;
  float firing_delay = 0.05f;
  float accuracy = 0.8f;
  float firing_variance = 0.02f;
  float ppc_damage = 2.0f;
  float tracking_time = 3.0f;
  float health_threshhold = 40.0f;
  float melee_threshhold = 80.0f;
  float close_range_chance = 0.3f;
  float melee_dodge_chance = 0.4f;
  float explosive_dodge_chance = 0.4f;
  float web_goo_dodge_chance = 0.4f;
  float spin_attack_chance = 0.3f;
  float max_y_delta = 3.0f;
  float stay_time = 5.0f;
  float stay_time_var = 0.0f;
  float aim_speed_mod = 1.0f;
  float distance_to_run = 8.0f;
  uint32_t num_guns_active = 4;
  uint32_t num_rounds = 5;
  bool allow_evasion = true;
  bool fire_now = false;
  bool fire_missile_now = false;

private:
  friend void light_mech_combat_damage_callback(signaller* s, const char* user);

  // The point, pulled back 0.5 off the first surface between the mech and it.
  vector3d clear_point(const vector3d& to) const;
  void send_to(const vector3d& to, float radius);
  void face_engaged(float turn);
  void start_spin();
  void react_to_swing_attack();
  void evade_step();
  void swing_dodge_step();
  void wander_step();
  // One side's share of a due fire decision.
  void fire_side(bool left, bool due);

  uint32_t engaged = 0;
  bool armed = false;
  damage_callback_link damage_link;
};

// The light mech's damage callback: dodges or counts the hit its goal (the user data) is told of.
void light_mech_combat_damage_callback(signaller* s, const char* user);
