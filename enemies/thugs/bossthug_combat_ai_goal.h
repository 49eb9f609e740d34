#pragma once

#include "enemies/thugs/commando_ai_goal.h"
#include "entity/target_info.h"
#include "world/intersection_queries.h"

#include <span>

class signaller;

// The boss thug's fight: the armed thug's with a move layer over it. Far off it tries its
// special pistol attack, up close it punches or goes berserk with the pistol, in between it
// uses its weapons as an armed thug; a dodged hit or an incoming grenade makes it roll aside
// or shoot while falling back, and too much melee damage makes it throw a flash-bang and hide.
class bossthug_combat_ai_goal : public commando_ai_goal
{
public:
  enum move_state
  {
    DECIDING = 1,
    FAR = 2,
    HIDING_MOVE = 4,
    CLOSE = 8,
    WEAPONS = 32,
  };
  enum last_move_kind
  {
    NO_MOVE = 0,
    PUNCH_MOVE = 1,
    PISTOL_MOVE = 2,
    FLASHBANG_MOVE = 3,
  };
  // The vote that takes over from every reaction, the death goal's included.
  static constexpr float evade_priority = 1002.0f;

  explicit bossthug_combat_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  void use_weapons(float dt, float angle, float dist) override;
  int get_state() const override { return state; }

  // Copies this class's tuning only, not the armed thug's.
  void copy_data(const bossthug_combat_ai_goal& from);
  // Dodges an approaching grenade with the blast-dodge chance while listening.
  void check_grenade_evasion(float dt);
  // Whether the damage callback and the grenade check act.
  bool is_listening() const;
  // Adds to the melee damage taken, except while the goal holds the takeover vote.
  void apply_melee_damage(unsigned int amount);
  void possibly_taunt_kivora(entity* hero);
  // Rolls right (side 0) or left.
  void bossthug_roll(int side);
  // Skips the next wounded and exploded reactions and asks the next frame to dodge.
  void evade();
  void do_evade();
  void bossthug_punch();
  void throw_flashbang();
  void bossthug_fallback_shoot();
  void bossthug_berserk();
  void vorrindash();

  static std::span<const tuning_key<bossthug_combat_ai_goal>> tuning();

  target_info relation;
  int state = DECIDING;
  int last_move = NO_MOVE;
  float punch_range = 2.0f;
  float special_range = 8.0f;
  float melee_threshhold = 90.0f;
  float hide_time = 20.0f;
  float hide_time_var = 5.0f;
  float berserk_chance = 0.4f;
  float melee_dodge_chance = 0.4f;
  float explosive_dodge_chance = 0.4f;
  // The armed thug's boldness and hiding time kept while hiding; until the first save they
  // read as its tuned values.
  float saved_boldness = 0.0f;
  float saved_hiding_time = 0.0f;
  bool nerve_saved = false;
  float melee_damage_taken = 0.0f;
  float taunt_time = 8.0f;
  line_info evade_line;
  bool listening = false;
  bool evade_request = false;
  float hide_timer = 20.0f;
  float taunt_timer = 0.0f;

private:
  void reset_attack_timers();
  // The berserk and special attacks: a pistol move when the target is ahead, else a turn.
  void pistol_move(const char* anim);
  void use_pistol(const char* anim, bool aimed);
  // Plays the animation and uses the carried item (none when missing) at its moment.
  void use_item(const char* item_id, const char* anim, bool aimed);
  bool target_seen();
  // The absolute turn to the target; 0 without one.
  float target_angle();
  void start_flashbang(float dt);
  void decide_move();
  float kept_boldness() const { return nerve_saved ? saved_boldness : boldness; }
  float kept_hiding_time() const { return nerve_saved ? saved_hiding_time : hiding_time; }

  damage_callback_link damage_link;
};

// The boss thug's damage callback: dodges or counts the hit its goal (the user data) is told of.
void bossthug_combat_damage_callback(signaller* s, const char* user);
