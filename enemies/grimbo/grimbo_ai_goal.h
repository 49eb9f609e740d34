#pragma once

#include "ai/ai_goal.h"
#include "ai/grenade_ai_actions.h"
#include "enemies/enemy_goal.h"

#include <cstdint>
#include <span>

class entity;
class gun;
class item;
class target_info;
class thrown_item;

// Grimbo's grenade throws, in a pool of their own.
class grimbo_throw_grenade_ai_action : public pooled_ai_action<grimbo_throw_grenade_ai_action, throw_grenade_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;
};

// Grimbo's rocket launches, in a pool of their own.
class grimbo_fire_rocket_ai_action : public pooled_ai_action<grimbo_fire_rocket_ai_action, fire_rocket_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // Aimed at the target's chest; "FRONT_" or "BACK_" launch animations by forwards.
  void setup(thrown_item* item, entity* target, bool forwards);
};

// The attack engine of grimbo on his glider: the glider's machine guns, rocket blades, smoke
// screen and napalm run and grimbo's thrown grenades and launched rockets, each with its own
// cooldown, chosen by weighted chance when a manoeuvre asks for an attack, and carried out by
// pooled actions. The goal built on it fills the glider, the weapon slots and the target.
class grimbo_ai_goal : public idle_ai_goal
{
public:
  // One bit per attack; 2048 names none.
  enum grimbo_attack_t : int32_t
  {
    NO_ATTACK = 0,
    ROCKET_BLADES = 1,
    MACHINE_GUNS = 2,
    PROXIMITY_GRENADE = 4,
    GUIDED_PUMPKIN = 8,
    MIRV_GRENADE = 16,
    PROXIMITY_MINE = 32,
    FLASH_BANG = 64,
    SMOKE_SCREEN = 128,
    HALLUCINATION_GRENADE = 256,
    NAPALM_RUN = 512,
    PUMPKIN_PIE = 1024,
    PUMPKIN_MISSILE = 4096,
  };
  // The attacks each manoeuvre allows; the mask also names the manoeuvre.
  static constexpr int32_t escape_attacks = 0x4FF;
  static constexpr int32_t strafe_attacks = 0x603;
  static constexpr int32_t strafe_slide_attacks = 0x607;
  static constexpr int32_t dog_fight_attacks = 0x4FC;
  static constexpr int32_t hover_attacks = 0x41F;

  enum glider_weapon
  {
    NO_WEAPON = 0,
    WEAPON_MACHINE_GUNS = 1,
    WEAPON_ROCKET_BLADES = 2,
    WEAPON_SMOKE_SCREEN = 3,
    WEAPON_NAPALM_RUN = 4,
  };
  enum glider_slot
  {
    L_AC,
    R_AC,
    L_BLADE,
    R_BLADE,
    L_NAPALM,
    R_NAPALM,
    glider_slot_count
  };
  enum grimbo_slot
  {
    PROXIMITY_GRENADE_SLOT,
    MIRV_GRENADE_SLOT,
    PROXIMITY_MINE_SLOT,
    GUIDED_PUMPKIN_SLOT,
    PUMPKIN_MISSILE_SLOT,
    FLASH_BANG_SLOT,
    HALLUC_GRENADE_SLOT,
    PUMPKIN_PIE_SLOT,
    grimbo_slot_count
  };
  // Item ids of the slots, in slot order.
  static const char* const glider_slot_ids[glider_slot_count];
  static const char* const grimbo_slot_ids[grimbo_slot_count];

  explicit grimbo_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // "DO_ATTACK_NOW" orders an attack by name; any other name warns and is refused.
  bool set_str(const pstring& name, const stringx& text) override;

  // Records the target; when the manoeuvre's timer has run out, may start an attack of the
  // mask and draws the manoeuvre's next try.
  void try_to_do_an_attack(int32_t mask, target_info* ti);
  // A weighted draw among the mask's attacks available now.
  void choose_attack(int32_t mask);
  // The attack's weight when it is available now, else 0.
  float check_attack_condition(int32_t attack);
  // Starts the attack and sets its cooldown; a given relation becomes the target.
  void do_attack(int32_t attack, target_info* ti);
  // A named line ("VISION", "HEAVY") by its chance; without one, the timed taunt when the
  // hero was hurt in the last frame.
  void possibly_taunt_kivora(float dt, target_info* ti, const pstring* taunt);

  void frame_advance_machine_guns(float dt);
  void frame_advance_rocket_blades(float dt);
  void frame_advance_smoke_screen(float dt);
  void frame_advance_napalm_run(float dt);
  // Hands the pending throw's launch to the goal once its draw has finished.
  void frame_advance_throw_grenade(float dt);
  bool throw_grimbo_grenade(thrown_item* item, const vector3d& point, bool forwards);
  bool throw_grimbo_rocket(thrown_item* item, bool forwards);

  // The entities the goal uses but does not own, kept by script handle; gone ones read null.
  entity* get_glider() const;
  void set_glider(entity* e);
  item* get_glider_weapon(glider_slot s) const;
  void set_glider_weapon(glider_slot s, item* it);
  thrown_item* get_grimbo_weapon(grimbo_slot s) const;
  void set_grimbo_weapon(grimbo_slot s, thrown_item* it);
  thrown_item* get_pending_throw_item() const;
  // The target relation's entity while it is in the world.
  entity* target_entity() const;
  target_info* get_target() const { return target; }
  bool throw_free() const { return !on_grimbo_glider && throw_kind == 0; }
  bool glider_weapon_free() const { return weapon_stage == 0; }

  static std::span<const tuning_key<grimbo_ai_goal>> tuning();

  float weapon_timer = 0.0f;
  float salvo_timer = 0.0f;
  float taunt_timer = 0.0f;
  // Escape, strafe, strafe slide, dog fight, hover.
  float mode_timer[5] = {};
  // Rocket blades, machine guns, proximity grenade, guided pumpkin, MIRV grenade, proximity
  // mine, pumpkin missile, flash bang, smoke screen, hallucination grenade, napalm run,
  // pumpkin pie.
  float cooldown_timer[12] = {};

  float glider_blade_salvo_num = 3.0f;
  float glider_blade_salvo_size = 3.0f;
  float glider_blade_salvo_reload_time = 0.1f;
  float glider_blade_reload_time = 0.5f;
  float glider_blade_launch_force = 25.0f;
  float glider_napalm_salvo_reload_time = 0.3f;
  float glider_napalm_salvo_size = 10.0f;
  float glider_smoke_screen_duration = 3.0f;
  float glider_machine_gun_duration = 2.0f;
  float escape_attack_chance = 0.8f;
  float strafe_attack_chance = 1.0f;
  float strafe_slide_attack_chance = 1.0f;
  float dog_fight_attack_chance = 0.8f;
  float hover_attack_chance = 0.9f;
  float escape_attack_time = 5.0f;
  float strafe_attack_time = 0.0f;
  float strafe_slide_attack_time = 0.0f;
  float dog_fight_attack_time = 3.0f;
  float hover_attack_time = 3.0f;
  float attack_time_variance = 0.5f;
  float rocket_blades_chance = 3.0f;
  float machine_guns_chance = 3.0f;
  float proximity_grenade_chance = 1.0f;
  float guided_pumpkin_chance = 0.2f;
  float mirv_grenade_chance = 1.0f;
  float proximity_mine_chance = 0.2f;
  float flash_bang_chance = 0.2f;
  float smoke_screen_chance = 0.2f;
  float hallucination_grenade_chance = 0.2f;
  float napalm_run_chance = 0.2f;
  float pumpkin_pie_chance = 0.2f;
  float pumpkin_missile_chance = 0.2f;
  float rocket_blades_cooldown = 0.0f;
  float machine_guns_cooldown = 0.0f;
  float proximity_grenade_cooldown = 1.0f;
  float guided_pumpkin_cooldown = 1.0f;
  float mirv_grenade_cooldown = 1.0f;
  float proximity_mine_cooldown = 1.0f;
  float pumpkin_missile_cooldown = 1.0f;
  float flash_bang_cooldown = 1.0f;
  float smoke_screen_cooldown = 1.0f;
  float hallucination_grenade_cooldown = 1.0f;
  float napalm_run_cooldown = 1.0f;
  float pumpkin_pie_cooldown = 1.0f;
  float ultra_close = 1.0f;
  float too_close = 4.0f;
  float kinda_close = 15.0f;
  float kinda_middle = 25.0f;
  float kinda_far = 35.0f;
  float too_far = 45.0f;
  float ultra_far = 100.0f;
  float forward_facing_fudge_factor = 0.3f;
  float prox_mine_dist = 40.0f;
  float proximity_mine_thrust_duration = 3.0f;
  float proximity_mine_launch_force = 3.0f;

  int32_t pending_attack = 0;

  float taunt_time = 1.0f;
  float taunt_variance = 0.5f;
  float taunt_chance = 0.3f;
  float vision_taunt_chance = 0.3f;
  float heavy_taunt_chance = 0.3f;

  int active_weapon = NO_WEAPON;
  int weapon_stage = 0;
  // 0 none, 1 grenade throw, 2 rocket launch.
  int throw_kind = 0;
  float weapon_duration = 0.0f;
  float blade_salvos = 0.0f;
  float napalm_shots = 0.0f;
  float blade_salvos_fired = 0.0f;
  float shots_fired = 0.0f;
  vector3d throw_target_point{0.0f, 0.0f, 0.0f};
  bool throw_in_front = false;
  bool on_grimbo_glider = false;
  bool napalm_left_next = true;
  uint32_t draw_action_id = 0;

protected:
  // The relation the derived goal owns; forgotten with its entity.
  void set_target(target_info* ti);

private:
  void end_glider_weapon();
  void clear_throw();
  void start_glider_weapon(int32_t attack);
  void start_throw(int32_t attack, bool in_front);
  void launch_blade(glider_slot s);
  void throw_napalm(glider_slot s);
  void aim_proximity_mine(thrown_item& mine);

  target_info* target = nullptr;
  uint32_t target_handle = 0;
  uint32_t glider = 0;
  uint32_t glider_weapons[glider_slot_count] = {};
  uint32_t grimbo_weapons[grimbo_slot_count] = {};
  uint32_t pending_throw_item = 0;
};
