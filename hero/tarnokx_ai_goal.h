#pragma once

#include "ai/ai_goal.h"
#include "platform/input/game_button.h"

class ai_action;
class ai_locomotion_tarnok;

// The hero's goal. So far the least the hero locomotion and the HUD need of it: it switches
// the locomotion on while in service and off when it leaves, asks for the ground while the
// locomotion is off, keeps its punch and kick buttons and the web fluid the HUD shows; it
// takes no actions yet.
class tarnokX_ai_goal : public ai_goal
{
public:
  tarnokX_ai_goal(ai_interface* owner, bool create_dome, bool create_gloves, bool create_impact_web);

  ai_goal* make_copy(ai_interface* owner) const override;
  // Runs the critical processing, then votes 1.
  float calculate_priority(float dt) override;
  // While the hero locomotion is disabled it asks for standing and running, unforced.
  void critical_processing(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // Reads the punch and kick buttons, then runs the actions.
  float frame_advance(float dt) override;

  // Only the playable villain's goal, which is not built yet, answers true.
  virtual bool is_player_grimbo() const { return false; }
  // The object the hero carries, and whether he may walk and run with it: objects cannot be
  // picked up yet, so he carries none.
  entity* get_held_object() const { return nullptr; }
  bool held_object_allows_moving() const { return true; }
  // The action that plays the hero's melee combo; none until combos are built.
  ai_action* get_combo_action() const { return nullptr; }
  bool punch_or_kick_down() const { return punch_button.down || kick_button.down; }
  ai_locomotion_tarnok* get_hero_locomotion() const;

  const bool create_dome;
  const bool create_gloves;
  const bool create_impact_web;
  // The web fluid and its bounds.
  float webbing = 100.0f;
  float min_webbing = 0.0f;
  float max_webbing = 100.0f;
  game_button punch_button{186};
  game_button kick_button{185};
  // Set by the hero locomotion when it starts hanging.
  bool hang_started = false;
};
