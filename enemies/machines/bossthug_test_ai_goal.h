#pragma once

#include "ai/ai_action.h"
#include "ai/ai_goal.h"

#include <cstdint>

class handheld_item;

// The boss thug's special pistol attack: it plays "CAP_YO_ASS" and fires its pistol
// "r_m9tactical" straight ahead at each shot signal of the animation, or once at its end when
// none came. Without the pistol it plays the animation and fires nothing.
class bossthug_vorrindash_ai_action : public pooled_ai_action<bossthug_vorrindash_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void going_into_service() override;
  // True once the animation has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  handheld_item* get_pistol() const;
  bool has_fired() const { return fired; }

private:
  void fire(entity& e);

  uint32_t pistol = 0;
  bool saved_pistol_flag = false;
  bool fired = false;
};

// A developer goal for the special pistol attack: while the brain has a threat it faces it and
// starts the attack every 5 s.
class bossthug_test_ai_goal : public ai_goal
{
public:
  static constexpr float attack_interval = 5.0f;

  explicit bossthug_test_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;

  float attack_timer = attack_interval;
};
