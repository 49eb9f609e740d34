#pragma once

#include "ai/ai_action.h"

#include <cstdint>
#include <vector>

class entity;
class tarnokX_ai_goal;

// The hero's kick while swinging on a web line: for the rest of the swing's arc, every hostile
// character and damageable object that comes within reach and in sight is struck once. The
// struck are held by script handle.
class tarnok_swing_attack_ai_action : public pooled_ai_action<tarnok_swing_attack_ai_action>
{
public:
  explicit tarnok_swing_attack_ai_action(ai_goal* owner) : pooled_ai_action(owner) { hit_list.reserve(8); }

  // Both choices play the same kick.
  void setup(bool punch);
  void going_into_service() override;
  // True once the swing ends, a new swing begins or the arc passes its late part.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Strikes the entity when it is in reach and sight and not struck yet; whether it was.
  bool damage_ent(entity* e);
  int32_t get_damage() const { return damage; }
  std::size_t struck_count() const { return hit_list.size(); }

  // The swing phase past which the attack ends (the arc runs from 2048 to 4096).
  static constexpr float last_phase = 3584.0f;

private:
  bool reaches(entity& hero, entity& e) const;

  bool punch = true;
  bool swing_hand = true;
  int32_t damage = 0;
  std::vector<uint32_t> hit_list;
  tarnokX_ai_goal* hero_goal = nullptr;
};
