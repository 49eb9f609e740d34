#pragma once

#include "enemies/grimbo/grimbo_combo_trails.h"
#include "enemies/grimbo/grimbo_melee_ai_actions.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "entity/target_info.h"
#include "world/intersection_queries.h"

#include <cstdint>
#include <list>
#include <span>

class combo_move_ai_action;
class signaller;

// Grimbo's fight on foot: every frame it chooses his next attack by the target's distance,
// angle and height (grabs, blur dashes, ground zero, kick and punch combos with limb trails,
// or the armed thug's grenades and rockets), counters the hero's jump attacks, dodges blows
// and grenades, and forces a big attack once enough melee damage has piled up.
class grimbo_melee_ai_goal : public commando_ai_goal
{
public:
  enum melee_attack_mode
  {
    MELEE_NONE = 0,
    MELEE_GRAB = 1,
    MELEE_CLOSE_RANGE = 2,
    MELEE_BLUR = 3,
    MELEE_GROUND_ZERO = 4,
    MELEE_NO_TARGET = 6,
    MELEE_RANGED = 7,
  };
  static constexpr int trail_marker_count = grimbo_combo_trails::marker_count;

  explicit grimbo_melee_ai_goal(ai_interface* owner);
  ~grimbo_melee_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // Places the blow's hit effect on the striking limb; big hits may laugh and taunt.
  void set_hit_info(entity* victim, int damage, int type, unsigned flags) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // The attack mode, for headless lines and the world hash.
  int get_state() const override { return attack_mode; }
  void update_movement(float dt, float angle, float dist) override;
  void use_weapons(float dt, float angle, float dist) override;
  // Dodges a live grenade coming at grimbo; at most one per frame.
  virtual void check_grenade_evasion(float dt);

  // Whether the damage callback and the grenade evasion may act now.
  bool is_listening() const;
  // Counts melee damage toward the forced response, unless one is already due.
  void apply_melee_damage(unsigned int amount);
  void counter_attack(entity* attacker, grimbo_counter_attack_ai_action::eCounterAttackMove move);
  void evade();
  // A roll; side non-zero rolls left.
  void grimbo_melee_roll(int side);
  // Walks in beyond short range, else a kick or punch combo or a plain punch.
  void grimbo_melee_close_range();
  void grimbo_blur_attack();
  void update_combo_trails(float dt);
  void disable_combo_trails();
  // Marks grimbo's throwables owner-safe while the goal runs, remembering which it changed.
  void set_weapon_information();
  void restore_weapon_information();
  // The target is at most 4 units above or below grimbo.
  bool y_delta_okay() const;
  // The threat relation follows the brain's current target, its cache cleared.
  void point_at_threat();
  // The attack mode for this frame: by sight, the blur cooldown, height, distance, facing
  // and rolls.
  void choose_mode();

  // The trail marker of that index (start markers even), null when gone or never made.
  entity* get_trail_marker(int index) const { return trails.marker(index); }
  entity* target_entity() const { return threat.target; }
  // The running actions, oldest first.
  const std::list<ai_action*>& get_actions() const { return actions; }
  // The combo started last while the goal still runs it; null otherwise.
  combo_move_ai_action* live_combo() const;

  static std::span<const tuning_key<grimbo_melee_ai_goal>> melee_tuning();

  int attack_mode = MELEE_NONE;
  uint32_t weapon_flags_set = 0;
  target_info threat;
  vector3d stuck_position{0.0f, 0.0f, 0.0f};
  float melee_threshhold = 150.0f;
  float evasion_chance = 0.4f;
  float explosive_dodge_chance = 0.6f;
  float grab_chance = 0.4f;
  float glider_hold_chance = 0.2f;
  float blur_attack_time = 10.0f;
  float blur_attack_time_var = 2.0f;
  float blur_attack_chance = 0.05f;
  float close_attack_chance = 0.4f;
  float short_range = 2.0f;
  float medium_range = 8.0f;
  float long_range = 30.0f;
  // This goal's own value: the melee thug's reload time is not touched.
  float reload_time = 5.0f;
  float laugh_chance = 0.3f;
  float tunable_blur_speed_mod = 10.0f;
  float taunt_chance = 0.3f;
  float allow_ground_zero = 1.0f;
  float allow_blur_attack = 0.0f;
  float vision_taunt_chance = 0.3f;
  float choking_taunt_chance = 0.3f;
  float reload_time_var = 2.0f;
  float stuck_timer = 0.0f;
  bool hide_allowed = true;
  grimbo_combo_trails trails;
  float damage_taken = 0.0f;
  line_info dodge_line;
  bool listening = false;
  bool moving_to_attack = false;
  bool counter_locked = false;
  float blur_cooldown = 0.0f;

private:
  void draw_blur_cooldown();
  void update_stuck_timer(float dt);
  void mode_upkeep();
  void forced_response();
  void choose_near(float dist);
  void start_grab(entity& target);
  void start_blur(entity& target);
  void start_ground_zero();
  void start_combo(entity& target);
  void end_blur();
  bool target_in_sight();
  // Whether the 3-unit side step of that side is clear.
  bool side_clear(int side);
  void laugh();

  // The combo by action id.
  uint32_t combo_action = 0;
  damage_callback_link damage_link;
};

// The melee goal's DAMAGED callback: s the damaged grimbo, user the goal.
void grimbo_melee_damage_callback(signaller* s, const char* user);
