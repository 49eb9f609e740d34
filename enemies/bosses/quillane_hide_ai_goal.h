#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"
#include "entity/target_info.h"

#include <cstdint>
#include <span>

class ai_auto_aim;
class ai_locomotion_crawl;
class combo_move_ai_action;
class gun;
class path_graph;
class signaller;

// Quillane lurking: it crawls from cover point to cover point on its path graph, waits hidden
// at each, keeps to a band of heights and turns toward the hero inside it. Against enemy
// crawlers within 10 m it fights with its tail laser, blows, a ground punch against a crowd and
// a kick combo, hops back from one too close, and after enough damage runs for new cover or an
// ambush near the hero. It moves only to a cover point that was found, and runs only on a boss
// that crawls: on any other it votes 0, reported once.
class quillane_hide_ai_goal : public idle_ai_goal
{
public:
  enum QuillaneAttack : int32_t
  {
    ATTACK_LASER = 0,
    ATTACK_MELEE = 1,
    ATTACK_GROUND_PUNCH = 2,
    ATTACK_COMBO = 3,
    ATTACK_NONE = 4,
  };

  explicit quillane_hide_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // 1 while moving to a point, 2 while hiding.
  int get_state() const override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // Copies the aim accuracy, the attack pause and the idle tuning; not the band or the times.
  void copy_data(const quillane_hide_ai_goal& from);
  entity* calc_best_target();
  QuillaneAttack request_attack();
  bool can_execute_attack(QuillaneAttack attack);
  float get_max_attack_range(QuillaneAttack attack);
  float get_min_attack_range(QuillaneAttack attack);
  float get_desired_attack_range(QuillaneAttack attack);
  void update_aimer(float dt);
  void update_attacks(float dt);
  void shoot_laser();
  void update_movement(float dt);
  // Whether the crawl's path graph differs from the one remembered.
  bool current_path_graph_changed() const;
  void apply_melee_damage(int amount);

  bool in_band(float y) const { return min_y < y && y < max_y; }

  target_info target;
  QuillaneAttack chosen_attack = ATTACK_NONE;
  QuillaneAttack current_attack = ATTACK_NONE;
  float attack_timer = 0.0f;
  float aim_jitter_timer = 0.0f;
  float give_up_timer = 0.0f;
  float hiding_timer = 0.0f;
  float hop_timer = 0.0f;
  float relocation_timer = 150.0f;
  vector3d aim_offset{0.0f, 0.0f, 0.0f};
  float aim_accuracy = 0.8f;
  float attack_pause = 0.5f;
  float hide_time = 10.0f;
  float hide_variance = 2.0f;
  float relocation_time = 150.0f;
  float relocation_variance = 30.0f;
  float min_y = -9999.0f;
  float max_y = 9999.0f;
  int melee_damage_limit = 100;
  int melee_damage_taken = 0;
  bool charging = false;
  bool fired = false;
  bool moving = false;
  bool hiding = false;
  bool reacting = false;

  gun* get_laser() const;
  ai_auto_aim* get_aimer() const { return aimer; }

  static std::span<const tuning_key<quillane_hide_ai_goal>> block_keys();
  static std::span<const tuning_key<quillane_hide_ai_goal>> script_keys();

private:
  friend void quillane_hide_damage_callback(signaller* who, const char* user);
  ai_locomotion_crawl* crawl() const;
  path_graph* crawl_path_graph() const;
  bool upright() const;
  bool on_wall() const;
  // Goes to a cover point against the point when one is found; whether it went.
  bool take_cover(const vector3d& threat);
  void start_hiding();
  void back_hop();
  void aim_at_target();
  void start_blow();
  void start_attack(QuillaneAttack attack);
  void move_without_target();
  void move_with_target(entity& t);
  void approach(entity& t);
  int crowd_near_target() const;

  uint32_t best = 0;
  damage_callback_link damage_link;
  uint32_t laser = 0;
  ai_auto_aim* aimer = nullptr;
  path_graph* remembered_graph = nullptr;
  combo_move_ai_action* combo_action = nullptr;
  bool wrong_locomotion_reported = false;
};

// Counts every hit on the goal's character toward its relocation while the goal reacts.
void quillane_hide_damage_callback(signaller* who, const char* user);
