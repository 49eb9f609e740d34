#pragma once

#include "ai/ai_action.h"
#include "core/stringx.h"
#include "core/vector.h"

// The light mech's spinning attack: a start animation, a loop while a drawn spin time runs,
// then a drawn wind-down time; the brain's threat coming within 3 units is hit once and ends
// it, and a hero swinging at the mech meanwhile takes the hit and gives it back. It starts
// the hooks "lightmech_spin_start(entity)" and "lightmech_spin_end(entity)" and loops the
// "spin_attack" sound while it runs.
class light_mech_spin_ai_action : public pooled_ai_action<light_mech_spin_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  float spin_timer = 0.0f;
  float wind_down_timer = 0.0f;
  float spin_time = 3.0f;
  float wind_down_time = 3.0f;
  float spin_time_var = 1.0f;
  float wind_down_time_var = 1.0f;
  // The playing loop's sound; 0 for none.
  unsigned int loop_sound = 0;
  vector3d start_position{0.0f, 0.0f, 0.0f};
  stringx text;
  float damage = 0.0f;
  bool hit_enabled = false;
  bool looping = false;
  bool finished = false;
  bool winding_down = false;

private:
  void strike(entity& me, entity& threat);
};
