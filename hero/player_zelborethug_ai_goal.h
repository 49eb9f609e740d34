#pragma once

#include "hero/tarnokx_ai_goal.h"
#include "platform/input/game_button.h"

class ai_auto_aim;
class gun;
class item;

// The player playing one of zelbore's armed thugs in the hero's place: the hero goal with the
// web attacks off and a gunman's controls over it. Two pistols and two machine guns, one in
// each hand, each arm aiming its own gun; the weapon modifier chooses the pair, the fire
// button shoots, one more button reloads. What those controls leave goes to the hero's.
// Guns, the grenade and arm aimers the character lacks are reported once and their part of
// the controls is skipped.
class player_zelborethug_ai_goal : public tarnokX_ai_goal
{
public:
  static constexpr int reload_control = 191;
  static constexpr int left_aim_slot = 4;
  static constexpr int right_aim_slot = 5;

  explicit player_zelborethug_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  // The hero goal's every-frame work, once a frame.
  float calculate_priority(float dt) override;
  // Finds the four guns and the grenade, holsters the guns, then the hero goal's steps.
  void going_into_service() override;
  void frame_advance_controller_processing(float dt) override;
  bool can_use_web_dome() const override { return false; }
  bool can_use_web_spikes() const override { return false; }
  bool can_use_impact_web() const override { return false; }

  // The first of the gun's aim animations the table knows, in the slot; false for none.
  bool play_aim_animation(item* weapon, bool right, int slot);

  game_button reload_button{reload_control};
  item* grenade = nullptr;
  gun* left_pistol = nullptr;
  gun* right_pistol = nullptr;
  gun* left_mp5 = nullptr;
  gun* right_mp5 = nullptr;
  bool left_pistol_next = false;

private:
  bool aiming_stance() const;
  void stop_continuous_fire();
  void aim_arm(bool right, bool stance);
  void aim_targets();
  // Whether the weapon modifier took the frame.
  bool choose_weapons();
  void fire(bool pressed, bool held);
  void reload();
  ai_auto_aim* arm_aimer(bool right) const;
  // Reports once what the character lacks.
  void report_missing(const char* what, bool& reported) const;

  bool missing_reported[5] = {};
  bool aimer_reported[2] = {};
};
