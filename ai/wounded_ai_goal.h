#pragma once

#include "ai/ai_goal.h"

#include <array>

// Plays a character's hit reaction: when a handled hit comes in it may cry out, picks a
// reaction by the kind of damage and the posture, turns toward the attacker, tells the
// others by radio and runs the reaction in slot 7; it may leave the character prone. Hits
// during the reaction restart it.
class wounded_ai_goal : public ai_goal
{
public:
  explicit wounded_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const wounded_ai_goal& from);
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Whether a hit of that damage type may cause a reaction; no type outside 0 to 9 does.
  bool handles(int damage_type) const;

  static constexpr int damage_types = 10;
  std::array<bool, damage_types> handle_damage{false, false, true, true, true, true, true, true, true, true};
  bool standing_only = false;
  float pain_sound_chance = 0.35f;
  float vo_cutoff_chance = 0.75f;

private:
  void cry_out();
  // The reaction's action in slot 7: the variant's file, or a variant of the name; the flag
  // word of the variant it plays.
  uint32_t start_reaction(const stringx& first, const stringx& file, uint32_t variant, bool custom);

  bool just_started = true;
  int prone_result = 0;
  bool keep_reaction = false;
  bool custom_reaction = false;
  bool restarting = false;
};
