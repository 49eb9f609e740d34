#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <span>
#include <vector>

class ai_locomotion_winged;
class item;

// Harrake's main fight: it flies near the hero inside a leash, drifts around the hero's
// height and attacks with the air ram, feather volleys and grenades; only its armour can be
// hurt in flight. With the armour gone it flies to the nearest reachable "HARRAKE_PREP_nnn"
// node, lands on the nearest reachable "HARRAKE_LAND_nnn" node, shields there while its
// armour recharges and its hit points are exposed, takes off and leaves in a dive.
class harrake_circle2X_ai_goal : public ai_goal
{
public:
  enum eThoughtState
  {
    THOUGHT_NORMAL = 0,
    THOUGHT_GO_TO_PREP = 1,
    THOUGHT_GO_TO_LAND = 2,
    THOUGHT_SHIELD = 3,
    THOUGHT_TAKEOFF = 4,
  };
  enum eAttack
  {
    NO_ATTACK = 0,
    ATTACK_RAM = 1,
    ATTACK_FEATHER = 2,
    ATTACK_GRENADE = 3,
  };
  enum node_type
  {
    NODE_PREP = 0,
    NODE_LAND = 1,
  };

  explicit harrake_circle2X_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  int get_state() const override { return thought_state; }

  void do_attacks(float dt);
  // The weighted choice among the attacks possible now.
  eAttack query_attack(eThoughtState state);
  // Starts the attack; false while another action runs.
  bool execute_attack(eAttack attack);
  void possibly_taunt(float dt);
  void update_movement(float dt);
  void begin_landing();
  // The nearest reachable node of the kind into landing_spot; false when there is none.
  bool find_landing_spot(node_type type);
  // Where the boss stood at the last node sort, shared by every harrake.
  static vector3d& my_pos();

  static std::span<const tuning_key<harrake_circle2X_ai_goal>> tuning();

  eThoughtState thought_state = THOUGHT_NORMAL;
  target_info target;
  unsigned int takeoff_action = 0;
  unsigned int land_action = 0;
  unsigned int shield_action = 0;
  unsigned int ram_action = 0;
  float ram_recharge_timer = 0.0f;
  float reload_timer = 0.0f;
  float taunt_timer = 0.0f;
  float taunt_time = 4.0f;
  float taunt_time_var = 2.0f;
  float taunt_chance = 0.6f;
  item* grenade_item = nullptr;
  std::vector<entity*> prep_points;
  std::vector<entity*> land_points;
  vector3d landing_spot{0.0f, 0.0f, 0.0f};
  float max_dist = 30.0f;
  float accuracy = 3.0f;
  int num_feathers = 6;
  float min_feather_dist = 0.0f;
  float ram_velocity = 25.0f;
  float ram_turn_rate = 0.7853982f;
  float ram_recharge_time = 5.0f;
  float ram_recharge_time_var = 1.0f;
  float reload_time = 4.0f;
  float reload_time_var = 1.0f;
  float shield_time = 6.0f;
  float shield_time_var = 0.0f;
  float ram_chance = 0.25f;
  float feather_chance = 0.75f;
  float grenade_chance = 0.35f;
  ai_locomotion_winged* winged_loco = nullptr;

private:
  entity* threat() const;
  void frame_normal(float dt);
  void frame_shield();
  void frame_takeoff();
  void move_normal();
  void move_to_prep();
  void move_to_land();
  bool clear_to_fly() const;
  void keep_station();
  void set_vehicle_factor(float factor) const;
  void set_reactions(bool on) const;
  void set_armour_only(bool on) const;
  void reset_multipliers() const;
  void forward_rule(const vector3d& point, float base) const;
  void vertical_rule(const vector3d& point) const;
  // Both rules toward the landing spot, braking and turning hard.
  void approach_spot(float base) const;
  void set_gravity(bool on) const;
  void face_at_once(const vector3d& point) const;
  void raise(unsigned signal) const;
  unsigned int queue_anim(const char* name, int slot, bool loop);
  void start_leaving_dive();
};
