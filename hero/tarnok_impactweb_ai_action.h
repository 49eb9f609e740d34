#pragma once

#include "ai/grenade_ai_actions.h"

class tarnokX_ai_goal;

// The impact web: a web ball launched from the hero's impact-web item as the rocket action
// launches a rocket, with the launch animation of the hero's pose. Fired while swinging (or,
// charged, while hanging) it drops the hero off his web line. The fluid is spent once, in the
// frame the ball leaves; a guided ball fired at no one flies without homing.
class tarnok_impactweb_ai_action : public pooled_ai_action<tarnok_impactweb_ai_action, fire_rocket_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  bool is_paid() const { return paid; }

private:
  // The pose's prefix of the launch animation; a swing's or a charged hang's line is let go.
  void choose_pose();
  bool is_charged() const;
  // What the launch costs; nothing without the hero goal.
  void pay();
  void drop_guidance() const;

  tarnokX_ai_goal* hero_goal = nullptr;
  bool paid = false;
};
