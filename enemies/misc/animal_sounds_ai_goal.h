#pragma once

#include "enemies/enemy_goal.h"

#include <span>

// An ambient creature's voice: whenever nothing else occupies the character it howls at
// random intervals, each howl at a volume that wanders from the last. It votes as low as the
// idle goal, so any other behaviour comes first.
class animal_sounds_ai_goal : public ai_goal
{
public:
  explicit animal_sounds_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  // A goal for the other brain with the default tuning.
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  static std::span<const tuning_key<animal_sounds_ai_goal>> tuning();

  float howl_timer = 0.0f;
  float sound_delay = 2.0f;
  float sound_delay_var = 1.0f;
  float volume = 0.8f;
  float volume_var = 0.2f;

private:
  void wander_volume();
};
