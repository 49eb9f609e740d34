#pragma once

#include "ai/grenade_ai_actions.h"

class player_grimbo_ai_goal;
class tarnokX_ai_goal;

// The player grimbo's throws and launches. The two pumpkin actions are the grenade throw and
// the rocket launch that charge their cost to the hero goal's energy once, when the pumpkin
// actually leaves the hand; interrupted before, they cost nothing.

class grimbo_pumpkin_grenade_ai_action
    : public pooled_ai_action<grimbo_pumpkin_grenade_ai_action, throw_grenade_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  tarnokX_ai_goal* hero_goal = nullptr;
  bool charged = false;
  float cost = 0.0f;
};

class grimbo_pumpkin_missile_ai_action
    : public pooled_ai_action<grimbo_pumpkin_missile_ai_action, fire_rocket_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;

  tarnokX_ai_goal* hero_goal = nullptr;
  bool charged = false;
  float cost = 0.0f;
};

// The release gesture in slot 7: one drone launched at its event, or at its end without one.
class grimbo_release_razorbat_ai_action : public pooled_ai_action<grimbo_release_razorbat_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool right_hand = true;
  bool released = false;
  player_grimbo_ai_goal* player_goal = nullptr;
};
