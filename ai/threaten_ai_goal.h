#pragma once

#include "ai/ai_goal.h"

#include <cstdint>

// Picks on the nearest character of the neutral teams that the eyes see: walks up to it,
// threatens it (an animation and a radio message that hurts) and punches it within reach.
// The victim is held by script handle, so one that leaves the world is forgotten.
class threaten_ai_goal : public ai_goal
{
public:
  // Side bits a victim must carry: every neutral team.
  static constexpr uint32_t victim_teams = 0x00FF0000;

  explicit threaten_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Forgets the victim while disabled; seeks a new one when it has none alive. 0.6 with a
  // live victim, else 0.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  entity* get_victim() const;
  float get_attack_timer() const { return attack_timer; }
  float get_threaten_timer() const { return threaten_timer; }

  float attack_time = 4.0f;
  float attack_time_var = 1.0f;
  float threaten_time = 3.0f;
  float threaten_time_var = 1.5f;

private:
  void punch(entity* v);
  void threaten(entity* v);
  void turn_toward(const entity& v, float dt) const;
  float* value_of(const pstring& name);

  float attack_timer = 0.0f;
  float threaten_timer = 0.0f;
  uint32_t victim = 0;
};
