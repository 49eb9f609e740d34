#pragma once

#include "ai/ai_goal.h"
#include "platform/input/game_button.h"

class ai_action;
class ai_locomotion_tarnok;

// The hero's goal. So far the least the hero locomotion and the HUD need of it: it switches
// the locomotion on while in service and off when it leaves, asks for the ground while the
// locomotion is off, keeps its web, punch and kick buttons, the web fluid and its costs, and
// runs the launcher's combo move.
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
  // The action that plays the hero's melee combo (none until the goal starts combos), and
  // the one of an air attack while it runs.
  ai_action* get_combo_action() const { return nullptr; }
  ai_action* get_air_action() const;
  // The launcher's combo move: kind 14 for the punch request, else 15.
  void start_launcher(bool punch);
  // The character a combo attack is aimed at; none until combos are built.
  entity* get_combo_attack_target() const { return nullptr; }
  // Uses up web fluid, kept within its bounds.
  void dec_webbing(float amount);
  bool punch_or_kick_down() const { return punch_button.down || kick_button.down; }
  ai_locomotion_tarnok* get_hero_locomotion() const;

  const bool create_dome;
  const bool create_gloves;
  const bool create_impact_web;
  // The web fluid and its bounds; every web use costs its cost times web_cost_mod.
  float webbing = 100.0f;
  float min_webbing = 0.0f;
  float max_webbing = 100.0f;
  float web_cost_mod = 1.0f;
  float web_swing_cost = 0.0f;
  float web_zip_cost = 0.0f;
  game_button web_button{187};
  game_button punch_button{186};
  game_button kick_button{185};
  // Set while a swing attack runs; it halves the swing's yaw steering.
  bool swing_attack_active = false;
  // Set by the hero locomotion when it starts hanging; the hang shot tells the web shot that
  // it is for a hang.
  bool hang_started = false;
  bool hang_shot = false;
  ai_action* air_action = nullptr;
  // The aiming line of look-around, from the first point toward the second.
  vector3d look_around_from{0.0f, 0.0f, 0.0f};
  vector3d look_around_to{0.0f, 0.0f, 1.0f};

  // Web shot
  float web_shot_cost = 2.0f;
  float web_tieup_cost = 10.0f;
  float tie_speed_mod = 1.0f;
  bool classic_controls_off = false;
  int32_t web_spikes_left = 0;
  game_button buttons[8];
  bool impact_web_requested = false;
  bool yank_web_requested = false;
  bool web_spikes_requested = false;
  bool web_dome_requested = false;
  // The first is set while a web shot is being fired; the third when a zip started this frame.
  bool web_request_flags[4] = {false, false, false, false};
  // Each sets its own request, clears the other three and answers true.
  bool execute_impact_web() { return request_web_attack(impact_web_requested); }
  bool execute_yank_web() { return request_web_attack(yank_web_requested); }
  bool execute_web_spikes() { return request_web_attack(web_spikes_requested); }
  bool execute_web_dome() { return request_web_attack(web_dome_requested); }
  bool request_web_attack(bool& request)
  {
    impact_web_requested = yank_web_requested = web_spikes_requested = web_dome_requested = false;
    request = true;
    return true;
  }
};
