#pragma once

#include "ai/ai_goal.h"
#include "ai/swing_attack_face.h"
#include "ai/trail_attack_face.h"
#include "core/vector.h"
#include "hero/hero_icons.h"
#include "entity/cached_special_effect.h"
#include "platform/input/game_button.h"
#include "world/intersection_queries.h"

#include <cstdint>
#include <memory>

class ai_action;
class ai_locomotion_tarnok;
class item;
class manip_obj;
class signaller;
class tarnok_camera;
class tarnok_impactweb_ai_action;
class tarnok_webdome_ai_action;
class thrown_item;

// The goal that drives the player hero: it votes 1.0 every frame, keeps the web fluid, the
// sense level, the hero's effect entities and his eight buttons, and turns the buttons into
// actions. Every entity it keeps is held by script handle, so one that leaves the world is
// forgotten rather than left dangling.
class tarnokX_ai_goal : public idle_ai_goal, public swing_attack_face, public trail_attack_face
{
public:
  // Builds the dome shells, the spike gloves and the impact-web items only when asked (the
  // playable villains build none). The impact-web items are made only on a disc that holds
  // their files (items\impact_web, items\adv_impact_web); without them the hero has none.
  tarnokX_ai_goal(ai_interface* owner, bool create_dome, bool create_gloves, bool create_impact_web);
  ~tarnokX_ai_goal() override;
  bool swing_attack_running() const override { return swing_attack_active; }
  // Set while a combo, jump attack or swing attack lights the limb trails.
  bool trail_attack_running() const override { return trail_attack_active; }

  // Buttons, wounded reactions, the carried object, then the controller processing while no
  // action runs; last the idle goal's own work.
  float frame_advance(float dt) override;
  // A new goal with every creation flag on and this goal's tuning.
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Every frame, in service or not: fluid, sense level, cheats, emergency inputs, rings.
  void critical_processing(float dt) override;
  // Runs the critical processing, then votes 1.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool need_hit_info() const override { return true; }
  bool handle_code_combo() const override { return true; }
  // A hit's multiplier: spikes on a punch (one used up), the nuke web, the strength power-up,
  // then the combo modifier.
  float calculate_combo_damage_mod(eComboMoveType type, combo_move* move, entity* target) override;
  // Step 0 fires the impact web at the target (or straight ahead) and deals nothing itself;
  // any other step deals the damage from the hero's position.
  int process_code_combo(int code, combo_move& move, entity* target, int damage, eDamageType type,
                         const vector3d& direction) override;
  // Counts the hit and its damage, then the hit effect where the striking limb met the target
  // (big or small by the flags and the type), and a taunt.
  void set_hit_info(entity* target, int damage, int type, unsigned int flags) override;
  // Lights the trails of the limbs that the running combo, jump or swing attack strikes with
  // and puts out the others; with no attack running all go out.
  void update_combo_trails(float dt);
  void disable_combo_trails();
  // The level's hook for a hit travelling along direction, by the side it came from as the
  // player's view camera sees it.
  const char* hit_reaction_for(const vector3d& direction) const;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The button decision tree, run by the per-frame work while no action runs: the first
  // branch that applies starts at most one thing and ends the call.
  virtual void frame_advance_controller_processing(float dt);
  // On foot: punch and kick work a switch, pick up a civilian, lift an object or throw a
  // light one in one movement, else start a combo (directional with the stick pushed).
  void frame_advance_combo_attack(float dt);
  // Charges the impact web, then starts the first of the dome, the impact web, the spikes and
  // the yank whose unlock, switch, fluid and trigger all hold. The four web requests are
  // cleared.
  void frame_advance_web_attack(float dt);
  virtual bool can_use_web_dome() const { return true; }
  virtual bool can_use_web_spikes() const { return true; }
  virtual bool can_use_impact_web() const { return true; }
  virtual bool is_player_grimbo() const { return false; }
  // The playable villain's glider, which the overheat scripts are given; the hero has none.
  virtual entity* get_glider() const { return nullptr; }
  virtual bool is_player_brel_grimbo() const { return false; }
  // The playable villain back on his glider; the hero has none to mount.
  virtual void mount_glider() {}
  virtual bool is_player_tarnok() const { return true; }

  // The tuning values of other, as a brain's copy takes them; not the fluid nor the timers.
  void copy_data(const tarnokX_ai_goal& other);

  // Web fluid, kept within its bounds; with the god-mode cheat dec_webbing refills it.
  void inc_webbing(float amount);
  void dec_webbing(float amount);
  // Each stores its level in 0..1 and returns the sum of both, also kept in 0..1.
  float set_script_kivora_sense_level(float level);
  float set_code_kivora_sense_level(float level);
  void reset_jump_attack_time() { jump_attack_timer = jump_attack_time; }
  // Each sets its own web-attack request and clears the other three; always true.
  bool execute_impact_web();
  bool execute_yank_web();
  bool execute_web_spikes();
  bool execute_web_dome();
  // Breaks a carried object that is still alive and visible, drops it where it is, forgets
  // it and stops the carry animation.
  void smash_manip();

  manip_obj* get_held_object() const;
  void set_held_object(manip_obj* object);
  entity* get_switch_target() const;
  void set_switch_target(entity* target);
  entity* get_icon_target() const;
  void set_icon_target(entity* target);
  entity* get_dome_effect() const;
  entity* get_adv_dome_effect() const;
  // The four spike gloves (left forearm, left hand, right forearm, right hand), then the four
  // advanced ones: indices 0 to 7.
  entity* get_glove(int index) const;
  // Right hand, right forearm, left hand, left forearm, right foot, right calf, left foot,
  // left calf.
  entity* get_trail_marker(int index) const;
  item* get_impact_web_item() const;
  item* get_adv_impact_web_item() const;
  // The thrown weapons the plain and the charged impact web fire; null for none.
  void set_impact_web_items(item* plain, item* charged);

  // Nothing held, or a light object, which he carries walking and running.
  bool held_object_allows_moving() const;
  // The running combo attack and the running air attack, or null.
  ai_action* get_combo_action() const;
  ai_action* get_air_action() const;
  // The launcher's combo move: kind 14 for the punch request, else 15.
  void start_launcher(bool punch);
  // The character the running combo attack was started at, as the locomotion keeps it; null
  // for none.
  entity* get_combo_attack_target() const;
  void set_combo_attack_target(entity* target);
  bool punch_or_kick_down() const;
  ai_locomotion_tarnok* get_hero_locomotion() const;

  static constexpr int glove_count = 8;
  // The stick's direction codes are read with a tolerance of pi/4.
  static constexpr float stick_dir_tolerance = 0.785398163f;
  static constexpr int trail_marker_count = 8;

  const bool create_dome;
  const bool create_gloves;
  const bool create_impact_web;

  int32_t player_index = 0;
  float script_sense_level = 0.0f;
  float code_sense_level = 0.0f;
  float sense_level = 0.0f;
  // The level felt (sound, rumble), moving toward sense_level.
  float shown_sense_level = 0.0f;
  int32_t web_spikes_left = 0;
  bool web_spikes_state[2] = {false, false};
  bool lookaround_release_wait = false;
  bool web_tie_enabled = true;
  bool web_spikes_enabled = true;
  bool adv_web_spikes_enabled = true;
  bool web_dome_enabled = true;
  bool adv_web_dome_enabled = true;
  bool impact_web_enabled = true;
  bool adv_impact_web_enabled = true;
  bool web_laser_enabled = true;
  bool web_yank_enabled = true;
  bool jump_attack_enabled = true;
  bool swing_attack_enabled = true;
  float lockon_steep_off_above_dist = 15.0f;
  float lockon_steep_off_below_dist = 7.0f;
  float lockon_steep_off_percent = 0.85f;
  float lockon_reengage_time = 1.0f;
  // Refreshed from the brain every frame; null when the brain's locomotion is another kind.
  ai_locomotion_tarnok* locomotion = nullptr;
  ai_action* combo_action = nullptr;
  tarnok_webdome_ai_action* web_action = nullptr;
  ai_action* throw_action = nullptr;
  game_button buttons[8];
  float combo_restart_delay = 0.0f;
  float dome_grace_time = 0.0f;
  float lock_hold_time = 0.0f;
  float web_attack_cooldown = 0.0f;
  float jump_attack_timer = 0.0f;
  float jump_attack_time = 4.0f;
  // Sizes of the three lock-marker rings and the widget layer each is drawn on.
  float lock_marker_levels[3] = {1.0f, 1.0f, 1.0f};
  int lock_marker_layers[3] = {6, 7, 8};
  // First: the levels were started; third: mirrors laser_lock for the marker colour.
  bool lock_marker_flags[4] = {false, false, false, false};
  // Bottom, top and falling rate of the levels.
  float lock_marker_cycle[3] = {0.35f, 1.25f, 0.65f};
  bool laser_lock = false;
  float web_laser_lockon_dist = 30.0f;
  float web_laser_lockon_cos = 0.70710677f;
  float web_tieup_length = 40.0f;
  float web_yank_length = 40.0f;
  bool jump_attack_active = false;
  bool jump_attack_targeted = false;
  bool jump_attack_punch = false;
  bool swing_attack_active = false;
  bool trail_attack_active = false;
  int32_t swing_attack_swing = -1;
  bool lock_use_los = true;
  bool lockon_enabled = true;
  bool lockon_flick_latch = false;
  bool grapple_punch_right = true;
  // Start and end colour of the four limb trails: right hand, left hand, right foot, left foot.
  color32 trail_colors[4][2];
  int32_t trail_alpha = 200;
  bool additive_trails = false;
  // The blows the hero has landed (combos, jump, swing and grapple attacks) and the damage
  // they dealt, for the run's summary.
  int32_t hits_landed = 0;
  int32_t damage_dealt = 0;
  float webbing = 100.0f;
  float min_webbing = 0.0f;
  float max_webbing = 100.0f;
  float web_cost_mod = 1.0f;
  float impact_web_cost = 10.0f;
  float adv_impact_web_cost = 15.0f;
  float impact_web_charge_cost = 1.0f;
  float adv_impact_web_charge_time = 1.0f;
  int32_t impact_web_damage = 60;
  int32_t adv_impact_web_damage = 95;
  float web_dome_cost = 25.0f;
  float adv_web_dome_cost = 15.0f;
  float web_spikes_cost = 10.0f;
  float adv_web_spikes_cost = 15.0f;
  float web_yank_cost = 5.0f;
  int32_t web_yank_damage = 50;
  float web_tieup_cost = 10.0f;
  float web_shot_cost = 2.0f;
  float web_laser_cost = 10.0f;
  float web_swing_cost = 0.0f;
  float web_zip_cost = 0.0f;
  float web_charge_level = 10.0f;
  float web_charge_rate = 2.0f;
  float web_spike_damage_mod = 2.0f;
  float adv_web_spike_damage_mod = 3.0f;
  float web_laser_damage = 20.0f;
  float web_dome_damage = 90.0f;
  float adv_web_dome_damage = 175.0f;
  float web_dome_range = 6.0f;
  float adv_web_dome_range = 9.0f;
  float web_dome_duration = 4.0f;
  float adv_web_dome_duration = 3.0f;
  float nuke_web_damage_mod = 2.0f;
  float strength_damage_mod = 2.0f;
  float nuke_web_duration = 15.0f;
  float strength_duration = 10.0f;
  float web_attack_timer = 0.0f;
  float nuke_web_timer = 0.0f;
  float strength_timer = 0.0f;
  cached_special_effect hit_effect_b;
  cached_special_effect hit_effect_a;
  float combo_damage_mod = 1.0f;
  float tie_speed_mod = 1.0f;
  float tie_breakout_speed_mod = 1.0f;
  bool web_modifier_used = false;
  bool rumbling = false;
  bool wound_reaction = false;
  float time_since_jump_attack = 0.0f;
  unsigned int sense_sound = 0;
  bool constant_targetting = false;
  bool lockon_engaged = false;
  bool allow_putdown = true;
  bool allow_grenade_override = true;
  bool impact_web_requested = false;
  bool yank_web_requested = false;
  bool web_spikes_requested = false;
  bool web_dome_requested = false;
  bool web_request_flags[4] = {false, false, false, false};
  bool classic_controls_cache = false;
  int16_t control_config_cache = 0;
  bool tap_fire = false;
  bool classic_controls_off = false;
  bool stick_right_latch = false;
  float explosion_immunity_timer = 0.0f;
  float prone_invulnerable_time = 1.75f;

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

  // Lock-on
  // Scripts allow or forbid the lock; forbidding drops a lock in force.
  void enable_lockon(bool allow);
  // Locks on the given enemy (or the best lock target) unless a lock is engaged or locking is
  // forbidden; false drops the lock.
  void engage_lockon(bool engage, entity* target = nullptr);
  // The right stick's flicks and pushes, and keeping a lock the hero can hold.
  void custom_threat_assessment(float dt);
  // Whether the lock marker rings the target in view, and its colour.
  void update_targetting_icons(float dt);
  // The look-around zip query and its reticle.
  void update_lookaround_icon(float dt);
  // At render time: the reticle on the aimed point and the rings on the lock target.
  void place_lookaround_icon();
  // The aimed look-around line, with its hit when there is a point to zip to.
  const line_info& get_zip_query() const { return zip_query; }
  static constexpr int lock_ring_count = 3;
  hero_icon* get_lock_ring(int index) const { return lock_rings[index].get(); }
  hero_icon* get_zip_reticle() const { return zip_reticle.get(); }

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

private:
  // Construction steps that make the effect entities and items.
  void create_domes();
  void create_gloves_on_hero();
  void create_impact_web_items();
  void create_trail_markers();
  // The lock-marker rings and the zip reticle, when the interface makes icons.
  void make_icons();
  // A hidden effect entity from the directory, parented to the hero's member when one is
  // named; reports a missing entity or member with the hero's name and file.
  uint32_t make_effect(const char* name, const char* dir, unsigned int status, const char* member);
  void report_missing(const char* what, const char* name) const;
  void give_back_effects();

  void update_sense_level(float dt);
  void update_sense_rumble();
  void regenerate_webbing(float dt);
  void process_emergency_inputs(float dt);
  void process_web_spikes();
  void cycle_lock_marker_rings(float dt);
  void apply_tiny_hero_cheat();
  void process_explosion_immunity(float dt);
  void update_buttons(float dt);
  void play_wounded_reaction();
  bool wounded_reaction_due() const;
  void clear_web_requests();
  void remap_when_settings_change();
  void choose_emergency_switch();
  void refresh_combo_threat();

  // Branches of the decision tree; each answers whether it ends the call.
  bool controller_branches(float dt);
  bool affordable(float cost) const;
  void charge_impact_web(float dt);
  bool start_web_dome(bool classic);
  // Starts the impact web when it is possible and triggered; true also when the goal has no
  // item to fire, which ends the choice all the same.
  bool start_impact_web(bool classic);
  // The impact-web action aimed at the look-around point, the target or straight ahead.
  void aim_impact_web(tarnok_impactweb_ai_action& a, thrown_item& web);
  bool start_web_spikes(bool classic);
  bool start_web_yank(bool classic);
  void process_look_around();
  void process_dome_charge();
  bool carried_ai_branch();
  bool ridden_ai_branch();
  bool held_object_branch();
  bool web_attack_selected() const;
  bool web_button_branch(float dt);
  bool crawl_branch();
  bool swing_attack_branch();
  bool jump_attack_branch();
  void airborne_web_branch(float dt);
  void classic_air_web_hold();
  bool off_ground_web_ready() const;
  void start_web_shot();
  void start_web_laser();
  bool pickup_branch();
  void start_switch_action(entity* target);
  void start_pickup(manip_obj* object);
  void start_throw(entity* target, manip_obj* object, bool fast);
  void combo_branch();
  void directional_combo(bool punch, float lr, float ud);
  void start_combo(eComboMoveType type, entity* target);
  void fire_combo_impact_web(entity* target, int damage);
  // While a combo runs, a pressed button queues its next move.
  void chain_combo_input();
  // Once a throw has let go, kick throws the next light object in reach.
  void chain_fast_throw();
  void update_attack_flag();
  void face(const entity* target, float speed);

  // Look-around is entered and left over this time.
  static constexpr float look_around_blend = 0.25f;
  tarnok_camera* hero_camera() const;
  // The player's view camera, or null.
  entity* view_camera() const;
  float right_stick_ud() const;
  float right_stick_lr() const;
  void lock_camera_on(entity* target) const;
  void take_lock(entity* target);
  void drop_lock();
  // The hero cannot keep the lock now: it waits, suspended.
  bool lock_must_wait(const entity* target) const;
  bool may_recentre(int camera) const;
  void read_flick(int camera);
  void keep_lock();
  // The threat after (or before) the current one in the brain's list that may be locked on.
  entity* next_lock_target(const entity* current, bool forward) const;
  void switch_lock_target(float dt);
  // False while look-around is not on; otherwise casts the zip query.
  bool look_around_for_zip();
  // A ring's opacity by its level: fading in at the bottom, out toward the top.
  float lock_ring_opacity(float level) const;

  uint32_t dome_effect = 0;
  uint32_t adv_dome_effect = 0;
  uint32_t gloves[glove_count] = {};
  uint32_t trail_markers[trail_marker_count] = {};
  uint32_t impact_web_item = 0;
  uint32_t adv_impact_web_item = 0;
  uint32_t held_object = 0;
  uint32_t switch_target = 0;
  uint32_t icon_target = 0;
  line_info zip_query;
  uint32_t zip_query_target = 0;
  bool was_crawling = false;
  unsigned damage_callback_id = 0;
  std::unique_ptr<hero_icon> lock_rings[lock_ring_count];
  std::unique_ptr<hero_icon> zip_reticle;
};

// Starts the level's hit-reaction hook of the goal (user_data) when its hero takes damage of a
// kind that reacts.
void tarnok_damage_callback(signaller* hero_entity, const char* user_data);

// Places the hero's look-around reticle and lock marker; the world's render calls it.
void update_kivora_interface();
