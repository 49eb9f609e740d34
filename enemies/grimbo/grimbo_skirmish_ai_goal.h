#pragma once

#include "enemies/grimbo/grimbo_ai_goal.h"
#include "ai/ai_radio.h"
#include "entity/target_info.h"

#include <cstdint>
#include <span>

class path_graph;
class signaller;

// The skirmish goal's calls into the hero's side, filled in at start-up; unset, the hero is
// never seen swinging.
struct grimbo_hooks
{
  bool (*hero_swinging)(const entity* hero) = nullptr;
};
extern grimbo_hooks g_grimbo_hooks;

// A candidate point of the skirmish goal's searches: a path-graph node and its score.
struct grimbo_cover_pair
{
  vector3d point;
  float score = 0.0f;

  // 1: ascending score; anything else: descending.
  static int compare_criteria;
  static int compare(const void* a, const void* b);
};

// Grimbo's airborne fight, run on grimbo (rider role) or on his glider (glider role): every
// frame the states of its brain bid for control, the winner's manoeuvre flies over points of
// the path graph around the hero or toward the transit goal and asks the attack engine for
// attacks that suit it; hits are shrugged off, dodged or knock grimbo off the glider.
class grimbo_skirmish_ai_goal : public grimbo_ai_goal
{
public:
  using grimbo_priority_t = int32_t;
  enum grimbo_brain_state_t : uint32_t
  {
    BRAIN_NONE = 0,
    BRAIN_IDLE = 1,
    BRAIN_STRAFE = 0x02,
    BRAIN_HOVER = 0x04,
    BRAIN_ESCAPE = 0x08,
    BRAIN_DOG_FIGHT = 0x10,
    BRAIN_PICKUP = 0x20,
    BRAIN_HAILING = 0x40,
    BRAIN_DISMOUNTING = 0x80,
    MOD_ENTERED = 0x100000,
    MOD_SKIRMISH = 0x200000,
    MOD_MOVE = 0x400000,
    MOD_TRANSIT = 0x800000,
  };
  enum grimbo_condition_t
  {
    COND_STRAFE = 1,
    COND_HOVER = 2,
    COND_ESCAPE = 3,
    COND_DOG_FIGHT = 4,
    COND_PICKUP = 5,
    COND_HAILING = 6,
    COND_DISMOUNTING = 7,
  };

  // The state in bits 0-7, the modifiers in bits 20-23, and the priority it was set with.
  class grimbo_brain
  {
  public:
    static constexpr uint32_t state_bits = 0xFF;
    static constexpr uint32_t modifier_bits = 0xF00000;

    // False, changing nothing, for the current state or state 0; else the new state, entered.
    bool set_state(uint32_t state, grimbo_priority_t p);
    // Clears those of the bits that are modifiers.
    void clear_state_modifier(uint32_t bits) { word &= ~(bits & modifier_bits); }
    void set_modifier(uint32_t bits) { word |= bits & modifier_bits; }
    bool has(uint32_t modifier) const { return (word & modifier) != 0; }
    uint32_t get_state() const { return word & state_bits; }
    void reset()
    {
      word = 0;
      priority = 0;
    }

    uint32_t word = 0;
    grimbo_priority_t priority = 0;
  };

  explicit grimbo_skirmish_ai_goal(ai_interface* owner);
  ~grimbo_skirmish_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // The brain's state word, for headless lines and the world hash.
  int get_state() const override { return static_cast<int>(brain.get_state()); }

  // How strongly the condition's state wants control; 0 not at all. entering: judging a
  // switch into the state rather than whether the running one may go on.
  grimbo_priority_t condition_check(float dt, grimbo_condition_t c, bool entering);
  bool check_in_world_boundries();
  bool check_if_point_invades_personal_space(const vector3d& p) const;

  void frame_advance_escape(float dt);
  void frame_advance_strafing_run(float dt);
  void frame_advance_hover(float dt);
  void frame_advance_dog_fight(float dt);
  // The glider flies to the rider who asked for it and waits for him.
  void frame_advance_pickup(float dt);
  // The rider on foot calls his glider, meets it and mounts.
  void frame_advance_hailing(float dt);
  void frame_advance_dismounting(float dt);
  // A node near the threat, at random among the five best; distances of -1 set no limit.
  bool find_skirmish_point(const vector3d& threat_pos, const vector3d& view_dir, vector3d& out, float min_dist,
                           float max_dist) const;
  // The same among nodes that advance toward the transit goal; tightens the progress limit.
  bool find_transit_point(const vector3d& threat_pos, const vector3d& view_dir, vector3d& out, float min_dist,
                          float max_dist);
  void check_grenade_evasion(float dt);
  void evade();

  // Whether the damage callback may act now.
  bool is_listening() const;
  // The glider's six weapons by item id; a null glider empties them.
  void suit_up_glider_weapons(const entity* glider);
  void suit_up_grimbo_weapons(const entity* grimbo);

  static std::span<const tuning_key<grimbo_skirmish_ai_goal>> skirmish_tuning();

  int dog_fight_priority = 4;
  int hover_priority = 2;
  int strafe_priority = 3;
  int slide_priority = 4;
  int escape_priority = 3;
  int pickup_priority = 5;
  int hailing_priority = 5;
  int dismount_priority = 5;
  float probe_length = 4.0f;
  grimbo_brain brain;
  target_info threat_info;
  target_info partner_info;
  target_info camera_info;
  vector3d transit_goal{0.0f, 0.0f, 0.0f};
  vector3d last_transit_goal{0.0f, 0.0f, 0.0f};
  float transit_progress = 3.40282e+38f;
  int escape_step = 0;
  int hover_step = 0;
  int strafe_step = 0;
  int dog_fight_step = 0;
  float side_factor = 0.0f;
  float yaw_jitter = 0.0f;
  float pitch_jitter = 0.0f;
  float range_factor = 1.0f;
  path_graph* graph = nullptr;
  vector3d move_target{0.0f, 0.0f, 0.0f};

  float skirmish_mode = 1.0f;
  float transit_chance_to_zoom_ahead = 0.8f;
  float ram_strafe_percent = 0.5f;
  float ram_damage = 10.0f;
  float ram_force = 3.0f;
  float transit_forwardosity = 1.3f;
  float throw_reload_duration = 4.0f;
  float throw_reload_variance = 2.0f;
  float dog_fight_distance = 20.0f;
  float dog_fight_timeout = 15.0f;
  float skirmish_dog_fight_patience = 3.0f;
  float transit_dog_fight_patience = 5.0f;
  float behind_kivora_patience = 5.0f;
  float patience_variance = 1.0f;
  float hover_duration = 5.5f;
  float hover_variance = 1.0f;
  float hover_circle_strafe_chance = 0.0f;
  float slide_distance = 5.0f;
  float slide_engage_distance = 15.0f;
  float enable_strafe = 1.0f;
  float enable_escape = 1.0f;
  float enable_dogfight = 1.0f;
  float enable_falloff_glider = 0.0f;
  float max_x = 10000.0f;
  float max_y = 10000.0f;
  float max_z = 10000.0f;
  float min_x = -10000.0f;
  float min_y = -10000.0f;
  float min_z = -10000.0f;
  float personal_space_sq = 0.0f;
  bool evade_all_damage = false;

  float dog_fight_patience = 0.0f;
  float behind_patience = 0.0f;
  float hover_timer = 0.0f;
  float dog_fight_timer = 0.0f;
  float sight_grace = 0.0f;
  float strafe_timer = 0.0f;
  bool hail_requested = false;
  bool dismount_requested = false;
  int pickup_step = 0;
  int hail_step = 0;
  int dismount_step = 0;
  vector3d rendezvous{0.0f, 0.0f, 0.0f};
  float hail_timer = 0.0f;
  float pickup_wait = 0.0f;
  ai_radio_message pickup_message;
  // The ground zero of the hail, by action id; 0 for none.
  uint32_t hail_action = 0;
  bool threat_is_hero = false;
  bool evading = false;
  bool in_bounds = true;
  bool listening = false;
  float saved_jockey_speed = 0.0f;

private:
  friend void grimbo_skirmish_damage_callback(signaller* s, const char* user);

  bool glider_role() const { return on_grimbo_glider; }
  bool riding() const;
  entity* ridden_entity() const;
  entity* threat() const { return threat_info.target; }
  void point_at_threat();
  float dot_to_goal();
  bool in_sight();
  // The probe line ahead, tested once a frame; whether something lies within it.
  bool probe_hit();
  bool hero_swinging() const;
  vector3d camera_facing() const;
  void set_mode(uint32_t modifier);
  void update_behind_patience(float dt);
  void run_vote(float dt);
  void run_state(float dt);
  grimbo_priority_t strafe_condition(bool entering);
  grimbo_priority_t hover_condition();
  grimbo_priority_t escape_condition(bool entering);
  grimbo_priority_t dog_fight_condition(float dt, bool entering);
  bool hero_in_dog_fight_position(float facing_limit);
  void escape_search(bool transit);
  void strafe_start();
  void strafe_ram(float dt);
  void strafe_slide();
  void strafe_drive();
  void ram_hit();
  void hover_jockey();
  void circle_strafe();
  void goto_point(const vector3d& p, float radius, bool run);
  float draw_side_factor(const vector3d& side);
  void handle_hit(entity& me);
  // The pickup partner, by script handle; null once gone.
  entity* partner() const;
  void set_partner(entity* e);
  // A kind-7 refusal to the entity's brain, from this goal's own position when at_self.
  void refuse(entity* to, bool at_self);
  void refuse_partner_out_of_service(const char* text);
  void start_hail_wave();
  void stop_hail_wave();
  void hail_pre_step(float dt);
  void hail_step_rendezvous();
  void mount_partner();

  vector3d probe_from{0.0f, 0.0f, 0.0f};
  vector3d probe_to{0.0f, 0.0f, 0.0f};
  bool probe_tested = false;
  bool probe_hit_flag = false;
  damage_callback_link damage_link;
  uint32_t partner_handle = 0;
};

// The skirmish goal's DAMAGED callback: s the damaged owner, user the goal.
void grimbo_skirmish_damage_callback(signaller* s, const char* user);
