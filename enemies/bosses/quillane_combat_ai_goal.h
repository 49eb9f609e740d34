#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <cstdint>

class ai_auto_aim;
class combo_move_ai_action;
class gun;
class signaller;

// Quillane's fight. In melee mode it crawls on "MELEE_CRAWL_PATH", closes in and fights hand
// to hand; in vexla mode it jumps between perches on "VEXLA_CRAWL_PATH", waits there unhurt and
// fires its tail laser. Timers and the melee damage it takes switch the modes; it dodges
// grenades, hops back from a close hero, answers some hits with rolls or counters, taunts and
// draws limb trails through its own combos. Without its laser or its aimer "QLN_HORIZONTAL"
// the laser stays silent and the rest of the fight goes on.
class quillane_combat_ai_goal : public idle_ai_goal
{
public:
  enum QuillaneAttack : int32_t
  {
    ATTACK_LASER = 0,
    ATTACK_MELEE = 1,
    ATTACK_GRAB = 2,
    ATTACK_COMBO = 3,
    ATTACK_TAIL_BLAST = 4,
    ATTACK_GROUND_PUNCH = 5,
    ATTACK_NONE = 6,
  };
  static constexpr int vexla_mode = 1;
  static constexpr int melee_mode = 2;
  static constexpr int limb_marker_count = 8;

  explicit quillane_combat_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // The mode, 4 while perched, 8 while the laser charges, and the lit limb trails from bit 4 on.
  int get_state() const override;

  virtual bool too_much_melee_damage() const;
  virtual void apply_melee_damage(unsigned int amount);

  // Copies the aim accuracy, laser pause and charge times and the idle tuning.
  void copy_data(const quillane_combat_ai_goal& from);
  // From vexla mode back to melee mode, heading for an ambush point near the target.
  void prepare_for_melee();
  void check_grenade_evasion(float dt);
  // A roll aside, or with allow_counter sometimes a ground punch or tail blast instead; the
  // damage reaction stays off until the goal next goes into service.
  void evade(bool allow_counter);
  // Side 0 rolls right, any other left.
  void quillane_roll(int side);
  void possibly_taunt_kivora(entity* target);
  void update_movement(float dt);

  void update_attacks(float dt);
  QuillaneAttack request_attack(bool allow_melee);
  bool can_execute_attack(QuillaneAttack attack);
  float get_max_attack_range(QuillaneAttack attack);
  float get_min_attack_range(QuillaneAttack attack);
  float get_desired_attack_range(QuillaneAttack attack);
  void shoot_laser();
  void update_aimer(float dt);
  void deactivate_aimer();
  void do_combo_now();
  void update_trails(float dt);
  void update_combo_trails(float dt);
  void disable_combo_trails();
  void counter_air_attack();

  bool upright() const;
  bool on_wall_or_ceiling() const;
  entity* limb_marker(int index) const;

  target_info target;
  QuillaneAttack chosen_attack = ATTACK_NONE;
  QuillaneAttack current_attack = ATTACK_NONE;
  int mode = melee_mode;
  bool trail_flag = false;
  color32 trail_colors[limb_marker_count];
  float trail_alpha = 255.0f;
  float laser_pause_timer = 3.0f;
  float melee_pause_timer = 3.0f;
  float aim_jitter_timer = 0.0f;
  float give_up_timer = 0.0f;
  float charge_timer = 0.0f;
  float perch_timer = 0.0f;
  float hop_timer = 0.0f;
  float melee_mode_timer = 15.0f;
  float vexla_mode_timer = 20.0f;
  float taunt_timer = 15.0f;
  vector3d aim_offset{0.0f, 0.0f, 0.0f};
  int melee_damage_taken = 0;
  int melee_damage_limit = 200;
  float aim_accuracy = 0.6f;
  float melee_mode_time = 12.5f;
  float melee_mode_variance = 2.5f;
  float vexla_mode_time = 15.0f;
  float vexla_mode_variance = 2.5f;
  float laser_pause_time = 1.0f;
  float laser_pause_variance = 0.5f;
  float melee_pause_time = 1.0f;
  float melee_pause_variance = 0.5f;
  float charge_time = 2.0f;
  float taunt_time = 15.0f;
  float perch_time = 8.0f;
  float perch_variance = 2.0f;
  float near_jump_chance = 0.3f;
  unsigned int charge_sound = 0;
  bool engaged = false;
  bool charging = false;
  bool fired = false;
  bool moving = false;
  bool perched = false;
  bool reacting = false;
  bool advanced_charge = false;

  gun* get_laser() const;
  ai_auto_aim* get_aimer() const { return aimer; }
  combo_move_ai_action* get_combo_action() const { return combo_action; }

private:
  friend void quillane_combat_damage_callback(signaller* who, const char* user);
  void create_limb_markers();
  void switch_to_vexla_mode();
  void set_invulnerable(bool on);
  void jump_to(const vector3d& point);
  void back_hop();
  void close_in(float d, float h);
  void update_vexla_movement();
  void update_melee_movement(float dt);
  void vexla_attacks();
  void melee_attacks(float dt);
  void rearm_pauses();
  bool start_attack(QuillaneAttack attack);
  void start_melee_blow();
  void start_laser_charge();
  void begin_advanced_charge();
  void aim_laser();
  void start_tail_blast(float radius, float damage);
  void start_ground_punch(float radius, float damage);
  void warn_target_of_combo();
  void end_laser_shot();
  void damaged();

  uint32_t markers[limb_marker_count] = {};
  combo_move_ai_action* combo_action = nullptr;
  damage_callback_link damage_link;
  uint32_t laser = 0;
  ai_auto_aim* aimer = nullptr;
};

// The goal's answer to a hit on its character, run inside the damage call: rolls, counters,
// breaks the hero's combo, or sends the boss back to melee mode.
void quillane_combat_damage_callback(signaller* who, const char* user);
