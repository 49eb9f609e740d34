#pragma once

#include "enemies/thugs/slugger2_ai_goal.h"
#include "entity/item.h"

#include <span>
#include <vector>

class ai_auto_aim;
class fire_gun_ai_action;
class gun;
class handheld_item;

// The armed street thugs' fight: the melee thug's, with the carried weapons kept per hand and
// kind, chosen by a weighted draw over their usefulness at the distance, drawn, aimed, fired
// in bursts, reloaded, cocked, thrown or launched, holding fire for friends; and a movement
// state machine over its combat mode (fighting, melee, hiding, hunting, flushing, sniping).
// Each operation can be called on its own by goals built on this one.
class commando_ai_goal : public slugger2_ai_goal
{
public:
  enum eHand
  {
    RIGHT = 0,
    LEFT = 1
  };
  enum eWeapon
  {
    GUN = 0,
    MELEE = 1,
    GRENADE = 2,
    ROCKET = 3
  };
  enum combat_modes
  {
    FIGHTING = 0,
    MELEE_MODE = 1,
    HIDING = 2,
    HUNTING = 3,
    FLUSHING = 4,
    SNIPING = 5
  };

  // One carried weapon: the item by script handle (0 for none), its hand, kind, last score
  // and the aimer driving its arm while aimed.
  struct commando_weapon
  {
    uint32_t item = 0;
    eHand hand = RIGHT;
    float usefulness = 0.0f;
    eWeapon kind = MELEE;
    ai_auto_aim* aimer = nullptr;

    handheld_item* get_item() const;
    bool is(uint32_t ai_class) const;
    bool same_item(const commando_weapon& other) const { return item != 0 && item == other.item; }
  };
  // Sort order: the most useful first.
  static int compare_usefullness(const void* a, const void* b);

  explicit commando_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  void update_movement(float dt, float angle, float dist) override;
  int get_state() const override;

  // Builds the inventory lists once from the carried items; finds the drawn weapon of each hand.
  void sort_inventory();
  // Scores the hand's weapons of the kind at the distance (negative: any) and draws one as the
  // hand's choice; false when the other hand's weapon rules it out or none is useful.
  bool select_weapon(eHand hand, float dist, eWeapon kind);
  void update_inventory(float dt, float angle, float dist);
  void aim_arms(float dt, float angle, float dist);
  // The first aim animation of the weapon the table holds, in the slot; false for none.
  bool play_aim_animation(commando_weapon& w, int slot);
  virtual void use_weapons(float dt, float angle, float dist);
  // Whether the weapon may fire: false when a friend stands in the gun's line of fire.
  bool check_friendly_fire(const commando_weapon& w);
  void fire_weapon(eHand hand, bool at_target, const vector3d& point);
  vector3d choose_sniper_point(const vector3d& target);
  bool can_snipe() const;

  void copy_data(const commando_ai_goal& from);
  static std::span<const tuning_key<commando_ai_goal>> tuning();

  int combat_mode = FIGHTING;
  float arm_reload_timer[2] = {0.0f, 0.0f};
  float r_arm_reload_time = 2.0f;
  float r_arm_reload_time_var = 1.0f;
  float l_arm_reload_time = 2.0f;
  float l_arm_reload_time_var = 1.0f;
  float aim_error_timer = 0.0f;
  vector3d aim_error{0.0f, 0.0f, 0.0f};
  float accuracy = 1.0f;
  bool inventory_sorted = false;
  int weapon_count = 0;
  int num_clips = -1;
  // The gun whose reload was started last, by script handle.
  uint32_t reloading_gun = 0;
  std::vector<commando_weapon> inventory[2][4];
  // Each hand's choice, a copy of its entry so that sorting the lists never changes it.
  commando_weapon chosen[2];
  float hold_timer[2] = {0.0f, 0.0f};
  float weapon_hold_time = 10.0f;
  float weapon_hold_time_var = 2.0f;
  // Each hand's last burst, by action id; 0 for none.
  uint32_t fire_action[2] = {0, 0};
  float hiding_timer = 0.0f;
  float hiding_time = 4.5f;
  float hiding_time_var = 2.5f;
  float boldness = 0.85f;
  float boldness_timer = 0.0f;
  float boldness_time = 1.5f;
  float boldness_time_var = 0.5f;
  float sniper_chance = 0.25f;
  float sniper_chance_timer = 0.0f;
  float sniper_chance_time = 3.0f;
  float sniper_chance_time_var = 0.5f;
  vector3d sniper_point{0.0f, 0.0f, 0.0f};
  float sniper_bored_chance = 0.75f;
  float sniper_bored_timer = 0.0f;
  float sniper_bored_time = 5.0f;
  float sniper_bored_time_var = 2.0f;
  float flush_timer = 0.0f;
  float flush_time = 5.0f;
  float flush_time_var = 1.0f;
  float aim_speed = 0.65f;
  float flush_chance = 0.75f;
  float low_ammo_percent = 0.2f;
  bool friendly_fire = false;
  float friendly_fire_timer = 0.0f;
  bool commander = false;
  bool hunter = true;
  int auto_pistol_rounds = 4;
  int auto_pistol_rounds_var = 5;
  int pistol_rounds = 1;
  int pistol_rounds_var = 3;
  int auto_rifle_rounds = 3;
  int auto_rifle_rounds_var = 0;
  int rifle_rounds = 1;
  int rifle_rounds_var = 3;
  int auto_shotgun_rounds = 1;
  int auto_shotgun_rounds_var = 3;
  int shotgun_rounds = 1;
  int shotgun_rounds_var = 0;
  bool close_melee_only = true;
  commando_weapon current[2];
  float gun_pref = 1.0f;
  float melee_pref = 0.75f;
  float grenade_pref = 0.25f;
  float rocket_pref = 0.1f;
  bool aiming[2] = {false, false};
  bool aim_paused[2] = {false, false};
  bool holstering = false;
  float holster_delay = 0.0f;

protected:
  // The hand's next pause between uses, drawn.
  float draw_arm_reload(int hand) const;
  // The hand's current weapon as a gun; null otherwise.
  gun* current_gun(int hand) const;
  fire_gun_ai_action* running_fire(int hand) const;
  void cut_burst(int hand);
  // The weapon classes aimed by an arm aimer, whose aiming leaves the brain's aiming flag alone.
  static constexpr uint32_t one_handed_classes = handheld_item::AI_PISTOL | handheld_item::AI_DUAL;
  // The stop-aiming step: the aimer off and forgotten, the aiming flag kept for a weapon of
  // the keeping classes.
  void stop_aiming(int hand, uint32_t flag_keepers = one_handed_classes);
  // The aimer off and remembered, the aiming flag kept as for stop_aiming.
  void pause_aimer(int hand, uint32_t flag_keepers = one_handed_classes);
  void stop_hand(int hand);
  void put_away(int hand, uint32_t flag_keepers = one_handed_classes);
  void start_reload(int hand, uint32_t flag_keepers = one_handed_classes);
  // Once no action runs, a finished reload uses up a clip and is forgotten.
  void settle_reload();
  void raise_armed_block();
  bool holding_weapon() const;

private:
  void choose_weapons(float dist);
  void update_melee_mode();
  void draw_chosen();
  void keep_or_put_away(float dist);
  void top_up_while_hiding();
  void holster_after_combat(float dt);
  void aim_hand(int hand, float dist);
  void watch_line_of_fire(float dt);
  void fire_loop(float dist);
  vector3d hide_from_point() const;
  void face_threat();
  void move_fighting(float dist);
  void keep_distance(float dist);
  void move_hiding(float dt);
  void move_hunting();
  void move_flushing(float dt);
  void move_sniping(float dt, float angle, float dist);
  // Mode 5 toward a new sniper point; unless anywhere, only when the point is not where it stands.
  void start_sniping(bool anywhere = false);
  void run_for_cover(const vector3d& from);
};
