#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"

#include <cstdint>
#include <span>

class melee_item;
class signaller;
class thrown_item;

// Duskel in close combat: machete swings, punches, the combo, the 360 spin, knife volleys,
// lunges, long jumps and side steps at his live threat, and a rage potion that makes him
// berserk for a while. Blast hits (and hits while prone) may be cancelled and answered by a
// roll or, near the hero with the pit in sight, by a throw toward "THROW_PIT_TARGET"; he
// dodges grenades and taunts. Without the machete its moves are skipped.
class duskel_melee_ai_goal : public ai_goal
{
public:
  explicit duskel_melee_ai_goal(ai_interface* owner);
  ~duskel_melee_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Whether the damage callback may act: listening and interruptible, and in service or
  // inside a hit reaction.
  bool is_listening() const;
  bool is_berserk() const;
  // Ends a berserk period: the loop sound stops, the hook runs, the next potion waits.
  void kill_berserk();
  void duskel_roll();
  void duskel_360machette();
  void duskel_melee();
  void duskel_punch();
  void duskel_combo();
  void duskel_drink_potion();
  void check_grenade_evasion();

  static std::span<const tuning_key<duskel_melee_ai_goal>> tuning();

  float attack_timer = 0.0f;
  float move_timer = 0.0f;
  float reload_time = 2.0f;
  float reload_time_var = 1.0f;
  float move_time = 1.0f;
  float move_time_var = 0.5f;
  float rage_time_left = 0.0f;
  float rage_duration = 1.0f;
  float potion_time = 10.0f;
  float potion_time_var = 2.0f;
  float potion_countdown = 10.0f;
  float potion_wait = 10.0f;
  float potion_wait_var = 2.0f;
  float taunt_timer = 0.0f;
  bool chasing = false;
  bool potion_voice_said = false;
  bool berserk_loop_playing = false;
  unsigned int berserk_loop_sound = 0;
  int machette_spin_damage = 30;
  float rage_damage_mod = 0.5f;
  float rage_reload_mod = 0.65f;
  float max_dist_for_long_jump = 15.0f;
  melee_item* machete = nullptr;
  thrown_item* knives = nullptr;
  bool react = false;
  float dodge_chance = 0.75f;
  bool listening = false;
  bool interruptible = true;
  bool pit_throw_running = false;

private:
  friend void duskel_melee_damage_callback(signaller* s, const char* user);
  struct situation
  {
    entity* threat;
    vector3d at;
    float d2;
    float dy;
    bool probe_clear;
  };
  entity* live_threat() const;
  void possibly_taunt();
  bool probe_clear() const;
  void answer_hit(const situation& s);
  void near_branch(const situation& s);
  void attack(const situation& s);
  void close_attack(const situation& s);
  void reposition(const situation& s);
  void side_step();
  void far_branch(const situation& s);
  void turn_and_chase(const situation& s);
  void throw_knives(const situation& s);
  bool try_pit_throw(entity* threat);

  damage_callback_link damage_link;
};

// Cancels a blast hit (or one while prone) by the dodge chance and marks it to be answered.
void duskel_melee_damage_callback(signaller* s, const char* user);
