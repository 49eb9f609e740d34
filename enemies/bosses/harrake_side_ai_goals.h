#pragma once

#include "ai/ai_goal.h"
#include "enemies/enemy_goal.h"

#include <span>

class item;

// Harrake standing its ground while a threat is in range, firing a feather volley or
// throwing a grenade, by an even chance, a fixed delay after the last attack ended.
class harrake_defensive_ai_goal : public ai_goal
{
public:
  explicit harrake_defensive_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  static std::span<const tuning_key<harrake_defensive_ai_goal>> tuning();

  float attack_timer = 0.0f;
  float fire_delay = 1.5f;
  float accuracy = 3.0f;
  float max_dist = 60.0f;
  item* grenade_item = nullptr;
  int num_feathers = 6;

private:
  void attack(entity& threat);
};

// A developer goal: a feather volley at the hero every ten seconds, whatever else happens.
class harrake_test_ai_goal : public ai_goal
{
public:
  explicit harrake_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;

  float attack_timer = 5.0f;
};
