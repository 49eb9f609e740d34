#pragma once

#include "ai/ai_action.h"

#include <cstdint>

class entity;
class handheld_item;
class thrown_item;

// The police vehicle's machine gun, a brain weapon named "NYPDCHOPPER_MACHINEGUN": one shot
// every 0.1 s, alternating its two barrel bones, for the duration (negative: until the goal
// dumps the action).
class nypd_macgun_fire_ai_action : public pooled_ai_action<nypd_macgun_fire_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  float shot_timer = 0.0f;
  float duration = -1.0f;
  float elapsed = 0.0f;
  int32_t barrel_side = 0;
  // Null when the vehicle carries no machine gun: nothing fires.
  handheld_item* gun = nullptr;
};

// A salvo of rockets from the "NYPDCHOPPER_ROCKET" brain weapon, 0.25 s apart, each homing on
// the point where the threat stood at its launch; it ends early once the threat is gone, and at
// once without the launcher.
class nypd_pg_rocket_salvo_ai_action : public pooled_ai_action<nypd_pg_rocket_salvo_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  float shot_timer = 0.0f;
  int32_t rocket_count = 4;
  int32_t rockets_fired = 0;
  thrown_item* launcher = nullptr;
};

// A salvo of rockets from the "NYPDCHOPPER_ROCKET" brain weapon, 0.25 s apart: targeted, each
// homes on the threat (and the salvo ends without one); otherwise they fly straight ahead.
// Without the launcher it ends at once.
class nypd_df_rocket_salvo_ai_action : public pooled_ai_action<nypd_df_rocket_salvo_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  float shot_timer = 0.0f;
  int32_t rocket_count = 4;
  bool targeted = false;
  int32_t rockets_fired = 0;
  thrown_item* launcher = nullptr;
};
