#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "platform/input/game_button.h"

#include <cstdint>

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

  // Game controls
  // Points the eight button records at the player's configuration, in the classic or new
  // layout, exchanged by the CONTROL_CONFIG setting; every record starts cleared.
  void remap_controls();
  // CLASSIC_CONTROLS is on and this goal does not force it off.
  bool classic_controls_enabled() const;
  int32_t player_index = 0;
  game_button buttons[8] = {game_button{187}, game_button{186}, game_button{185}, game_button{184},
                            game_button{188}, game_button{189}, game_button{193}, game_button{189}};
  bool classic_controls_cache = false;
  int16_t control_config_cache = 0;
  bool classic_controls_off = false;

  // Target choice
  // The kinds of hero action a target is chosen for.
  enum eKivoraAction
  {
    action_none,
    action_threat,
    action_impact_web,
    action_web_shot,
    action_web_laser,
    action_web_yank,
    action_melee,
    action_lockon,
    action_switch,
    action_manip_pickup,
    action_throw,
    action_civ_pickup,
    action_jump_attack,
    action_vehicle_target,
    action_vehicle_cone,
    action_villain_target,
    action_villain_release
  };
  // Higher is better: the candidate's priority weighed by how near it lies to the hero's
  // facing (or the stick's direction) and how close it is; the lowest float for no candidate.
  float calc_score(entity* e, float angle_weight, float dist_weight, bool use_stick) const;
  // The kind's best target, or null; force looks even under constant targeting.
  entity* calc_best_target(eKivoraAction kind, bool force);
  bool constant_targetting = false;
  bool lock_use_los = true;
  bool allow_grenade_override = true;
  float web_tieup_length = 40.0f;
  float web_yank_length = 40.0f;
};
