#pragma once

#include "enemies/boss_moves.h"
#include "enemies/thugs/slugger2_ai_goal.h"

#include <span>
#include <vector>

class ai_auto_aim;
class zelbore_spinner_ai_action;

// The fight against zelbore: hand to hand on the melee thug's moves when the hero is close,
// and over that a thought machine that shoots the gauntlets, fires blast volleys, charges
// blast rings, spins, escapes with blast jumps and runs and jumps between the street and the
// train roof along the level's marker families. Its damage callback cancels melee hits once
// it has taken too much melee damage and dodges blasts by chance, each answered by an escape.
class zelbore_battle_ai_goal : public slugger2_ai_goal
{
public:
  enum thought_state
  {
    IDLE = 1,
    MELEE = 2,
    ESCAPE = 6,
    MOVE = 8,
    TRAIN_JUMP = 24,
    SHOOTY = 32,
    SHOOTY_TRAIN = 96,
    ENRAGED = 128,
  };
  enum thought_condition_t
  {
    CLOSE = 1,
    MID = 2,
    FAR = 4,
    RANGE = 7,
    MELEE_TIMER = 8,
    TARGET_SEEN = 16,
    HEALTHY = 32,
  };

  explicit zelbore_battle_ai_goal(ai_interface* owner);
  ~zelbore_battle_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  int get_state() const override { return thought; }
  // Sets a dodge up when a grenade comes close enough at the target's range.
  virtual void check_grenade_evasion(float dt);

  void reset_volatile_state_info();
  // Whether the damage callback may act: in service, or while a throw, wound or prone
  // reaction runs.
  bool is_listening() const;
  bool too_much_melee_damage() const { return static_cast<float>(melee_damage) >= melee_threshhold; }
  // Adds to the melee total; the total before.
  int apply_melee_damage(unsigned int amount);
  void reset_melee_timer() { melee_timer = melee_timeout; }
  bool is_spinning() const;
  // Starts the escape the callback or the grenade check decided.
  void request_evade();

  // The condition's value, 0 when it does not hold.
  int condition_check(float dt, thought_condition_t c);
  void frame_advance_shooty(float dt, thought_condition_t range);
  void frame_advance_melee(float dt);
  void frame_advance_melee_escape(float dt);
  void frame_advance_enraged(float dt);
  void frame_advance_move(float dt, thought_condition_t range);
  void frame_advance_move_train_jump(float dt, thought_condition_t range);
  bool take_a_potshot();
  bool fire_shock_blast();
  void kick_in_close_quarter_attack(int choices);
  void update_aiming();
  void activate_aimers(bool left, bool right);

  // Plans a journey to the destination, by a blast jump between paired markers of the family
  // when the height changes by more than the threshold; whether one is under way.
  bool run_and_jump_goto(const vector3d& destination, const char* prefix, std::vector<entity*>& upper,
                         std::vector<entity*>& lower, float threshold, const vector3d& reference);
  // One step of the journey; whether it arrived.
  bool continue_running_and_jumping();
  // The spot nearest to the reference; the list is sorted so.
  entity* find_jump_spot(std::vector<entity*>& spots, const vector3d& reference);
  void blast_jump_away();

  static std::span<const tuning_key<zelbore_battle_ai_goal>> tuning();

  bool aimers_active = false;
  int thought = IDLE;
  unsigned int frame_count = 0;
  unsigned int escape_count = 0;
  int melee_damage = 0;
  bool listening = true;
  bool evade_requested = false;
  float comfort_dist2 = 100.0f;
  float target_dist2 = -1.0f;
  float target_rotation = 0.0f;
  // The brain's target at service entry, by script handle.
  uint32_t service_target = 0;
  ai_auto_aim* left_arm_aimer = nullptr;
  ai_auto_aim* right_arm_aimer = nullptr;
  bool left_arm_aiming = false;
  bool right_arm_aiming = false;
  int travel_leg = 3;
  vector3d travel_destination{0.0f, 0.0f, 0.0f};
  entity* start_spot = nullptr;
  entity* end_spot = nullptr;
  bool leg_started = false;
  bool face_while_moving = false;
  bool jump_in_progress = false;
  bool escape_jump_in_progress = false;
  bool travelling = false;
  bool arrived = false;
  std::vector<entity*> jump_upper_spots;
  std::vector<entity*> jump_lower_spots;
  std::vector<entity*> train_upper_spots;
  std::vector<entity*> train_lower_spots;

  float comfort_threshhold = 10.0f;
  float enraged_threshhold = 30.0f;
  float melee_threshhold = 50.0f;
  float melee_timeout = 0.5f;
  float melee_distance_scalifier = 0.5f;
  float melee_escape_multiplier = 10.0f;
  float melee_escape_spread_in_radians = 1.570796f;
  float melee_dodge_chance = 0.5f;
  float explosive_dodge_chance = 0.5f;
  float train_jump_chance = 0.2f;
  float potshot_delay = 1.0f;
  float potshot_delay_var = 0.5f;
  float shooty_reload_delay = 1.0f;
  float shooty_reload_delay_var = 0.5f;
  float shooty_patience = 1.0f;
  float shooty_patience_var = 0.5f;
  int shooty_number = 4;
  int shooty_variance = 2;
  float blast_ring_hit_frequency = 0.25f;
  float spinner_duration = 10.0f;
  float spinner_variance = 2.0f;
  float dizzy_duration = 3.0f;
  float dizzy_variance = 1.0f;
  float spinner_hit_frequency = 0.25f;
  int spinner_damage = 20;
  float spinner_radius = 4.0f;
  float spinner_force = 9.0f;
  int strong_blast_damage = 20;
  float strong_blast_radius = 4.0f;
  float strong_blast_force = 9.0f;
  int weak_blast_damage = 10;
  float weak_blast_radius = 3.0f;
  float weak_blast_force = 9.0f;
  float shooty_chance = 0.2f;
  zelbore_spinner_ai_action* spinner_action = nullptr;
  shake_info gauntlet_shake{true};
  shake_info weak_blast_shake{true};
  shake_info strong_blast_shake{true};
  shake_info spinner_shake{true};
  float melee_timer = 0.0f;
  float potshot_timer = 0.25f;
  float shooty_reload_timer = 0.25f;
  float shooty_patience_timer = 0.0f;
  float taunt_timer = 0.0f;

private:
  entity* target() const;
  entity* live_service_target() const;
  vector3d target_position() const;
  void lower_arms();
  void refresh_target_dist2();
  void think(thought_condition_t range);
  void dispatch(float dt, thought_condition_t range);
  void possibly_taunt();
  void fire_arm(const char* item_name);
  void start_blast_jump(const vector3d& destination);
  // Runs toward the point, strafing with the body turned to the target within the MID band.
  void run_leg(const vector3d& point, int next_leg);
  void while_moving(thought_condition_t range);
  void plan_train_jump();
  void set_thought(int state);

  damage_callback_link damage_link;
};

// The damage callback: the user data is the goal.
void zelbore_battle_damage_callback(signaller* s, const char* user_data);
