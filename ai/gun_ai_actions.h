#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"

#include <cstdint>
#include <vector>

class ai_auto_aim;
class entity;
class gun;
class handheld_item;
class item;

// The slot every weapon-handling animation plays in, and the entity signal its action mark
// raises.
inline constexpr int weapon_anim_slot = 7;
inline constexpr unsigned weapon_action_mark = 5;

// "_R" for an item held by a bone whose name holds " R ", else "_L" for " L ", else "".
stringx hand_suffix(const handheld_item* held);
// Plays the first of the names that the character's animation table holds in the slot, from
// time 0 with the base play flags as the entry's variant bits adjust them; a name not found
// stops the slot first. False when none was found or there is no table.
bool play_first_found(entity& e, const std::vector<stringx>& names, int slot, unsigned base_flags);
// The weapon-handling candidates: prefix + item name + hand suffix, prefix + item name,
// fallback + hand suffix, fallback.
std::vector<stringx> hand_anim_names(const stringx& prefix, const stringx& fallback, const handheld_item* held);

// Fires one gun for a number of shots (shot_count above 0, counted by the gun) or for a time
// (fire_time), at the gun's refire pace, cocking it with a "COCK_" animation in slot 7 when
// it needs it: a pump-action gun after every shot, any gun whose safety is on. The goal fills
// the fields after acquire.
class fire_gun_ai_action : public pooled_ai_action<fire_gun_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // True when a cocking animation started; the aimer is off meanwhile.
  bool cock_gun();
  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool aimer_was_active = false;
  // Switched off while the gun is cocked; may be null.
  ai_auto_aim* aimer = nullptr;
  gun* weapon = nullptr;
  float fire_time = 0.0f;
  int shot_count = 0;
  bool cocking = false;

private:
  void fire(entity& e);
};

// Fires a list of guns one after another, gun_delay apart, for a number of passes; a pass in
// which every gun was empty ends it.
class fire_gun_sequence_ai_action : public pooled_ai_action<fire_gun_sequence_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  std::vector<gun*> guns;
  gun* current_gun = nullptr;
  std::size_t next_gun = 0;
  int passes_left = 0;
  int shots_this_pass = 0;
  bool sound_played = false;
  float countdown = 0.0f;
  float gun_delay = 0.0f;

private:
  void fire_next(entity& e);
};

// Plays one animation and uses an item at each of its action marks, or once at its end when
// none came; a gun's use may be aimed at the brain's current threat. The brain's wound and
// knockdown flags are held as the goal asks and its head kept still meanwhile.
class use_weapon_and_animation_ai_action : public pooled_ai_action<use_weapon_and_animation_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  item* weapon = nullptr;
  stringx anim_name;
  int anim_slot = 7;
  bool used = false;
  bool wound_flag = false;
  bool knockdown_flag = false;
  // Aim a gun's shot at the current threat; without one the shot goes unaimed.
  bool aim_at_threat = false;
  float inaccuracy = 1.0f;

private:
  void use(entity& e);

  bool saved_wound_flag = false;
  bool saved_knockdown_flag = false;
};
