#pragma once

#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <span>

class ai_auto_aim;
class gun;
class handheld_item;
class thrown_item;

// The slayer robot's fight: while its brain has a threat it points both arm aimers at it,
// picks one of five attacks by weighted chance, waits until that attack's range, angle and
// sight conditions hold, runs it as pooled actions and keeps the distance the chosen weapon
// likes. Without a threat it stands still and votes 0.
class slayer_combat_ai_goal : public ai_goal
{
public:
  enum eSlayerAttack
  {
    no_attack = -1,
    flamer = 0,
    gun_attack = 1,
    grenade = 2,
    taser = 3,
    melee = 4,
  };
  static constexpr int num_attacks = 5;

  explicit slayer_combat_ai_goal(ai_interface* owner);
  ~slayer_combat_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // 1 to 5 for the attack last started (flamer first), 6 while manoeuvring; 0 without a threat.
  int get_state() const override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  void update_aimers();
  void update_attacks(float dt);
  void update_movement(float dt);
  // An attack drawn by the chances; no_attack when none is positive.
  eSlayerAttack request_attack() const;
  // Whether the attack's weapons, range, angle and line of sight allow it now.
  bool can_execute_attack(eSlayerAttack a);
  float get_max_attack_range(eSlayerAttack a);
  float get_min_attack_range(eSlayerAttack a) const;
  float get_desired_attack_range(eSlayerAttack a);

  void copy_data(const slayer_combat_ai_goal& from);
  static std::span<const tuning_key<slayer_combat_ai_goal>> tuning();
  float chance_of(eSlayerAttack a) const;

  target_info relation;
  eSlayerAttack requested_attack = no_attack;
  eSlayerAttack last_attack = no_attack;
  float flamer_chance = 0.25f;
  float gun_chance = 0.175f;
  float grenade_chance = 0.25f;
  float taser_chance = 0.1f;
  float melee_chance = 0.35f;
  // Written into the weapons before each attack; negative keeps the weapon's own. A punch
  // deals melee_damage when it is 0 or more, else the damage its animation carries.
  int flamer_damage = -1;
  int gun_damage = -1;
  int grenade_damage = -1;
  int taser_damage = -1;
  int melee_damage = -1;
  float reload_time = 4.0f;
  float reload_time_var = 1.0f;
  int gun_shots = 5;
  int gun_shots_var = 4;
  // 1 or more aims exactly; less adds a random aim offset.
  float accuracy = 0.7f;
  float reload_timer = 0.0f;
  // A requested attack whose conditions never held is replaced when this runs out.
  float attack_request_timer = 0.0f;
  float aim_jitter_timer = 0.0f;
  gun* left_gun = nullptr;
  gun* right_gun = nullptr;
  gun* left_flamer = nullptr;
  gun* right_flamer = nullptr;
  gun* taser_gun = nullptr;
  thrown_item* grenade_item = nullptr;
  ai_auto_aim* right_arm_aimer = nullptr;
  ai_auto_aim* left_arm_aimer = nullptr;
  // The planted bit: a flame attack runs; aiming and turning are frozen.
  static constexpr uint32_t planted = 0x1;
  uint32_t flags = 0;
  vector3d aim_offset{0.0f, 0.0f, 0.0f};

private:
  // The weapon whose range stands for the attack; null for the punch and a missing weapon.
  const handheld_item* range_weapon(eSlayerAttack a) const;
  bool line_of_sight();
  // Not while crawling through a transition or a zip.
  bool crawl_allows() const;
  bool in_window(eSlayerAttack a, float reach, float yaw_limit);
  void find_weapons();
  void bind_aimer(ai_auto_aim*& aimer, const char* name, const char* anim, int slot, gun* weapon);
  void start_attack(eSlayerAttack a);
  void fire(gun* weapon, float time, int shots);
  void throw_grenade();
  void punch();
};
