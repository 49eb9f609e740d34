#pragma once

#include "enemies/enemy_goal.h"
#include "enemies/grimbo/grimbo_combo_trails.h"
#include "enemies/thugs/commando_ai_goal.h"
#include "entity/target_info.h"
#include "world/intersection_queries.h"

#include <cstdint>
#include <list>

class combo_move_ai_action;
class signaller;

// Grimbo fighting in bursts from cover: for a drawn attack time he punches and kicks within
// short range and uses the armed thug's grenades beyond it, then hides through the armed
// thug's cover behaviour (its boldness set to 0) for a drawn hide time. Enough counted melee
// damage cuts a burst short.
class grimbo_hide_ai_goal : public commando_ai_goal
{
public:
  enum hide_attack_mode
  {
    HIDE_NONE = 0,
    HIDE_CLOSE_RANGE = 1,
    HIDE_RANGED = 2,
    HIDE_HIDING = 3,
  };

  // One tuning value: its AI-file keyword and the script names that read and set it.
  struct hide_key
  {
    const char* keyword;
    const char* get_name;
    const char* set_name;
    float grimbo_hide_ai_goal::* field;
  };

  explicit grimbo_hide_ai_goal(ai_interface* owner);
  ~grimbo_hide_ai_goal() override;

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // The attack mode, for headless lines and the world hash.
  int get_state() const override { return attack_mode; }
  void use_weapons(float dt, float angle, float dist) override;
  // Draws the grenade reaction's chances; the reaction itself does nothing yet.
  virtual void check_grenade_evasion(float dt);

  // Whether the damage callback may dodge now.
  bool is_listening() const;
  // Counts melee damage toward the forced hide, unless one is already due.
  void apply_melee_damage(unsigned int amount);
  void evade();
  // A roll; side non-zero rolls left.
  void grimbo_hide_roll(int side);
  // A punch-kick combo or a plain punch at the target.
  void grimbo_hide_close_range();
  // Sends grimbo to cover for a freshly drawn hide time, keeping the boldness to restore.
  void prep_for_hide();
  void update_combo_trails(float dt);
  void disable_combo_trails();
  // The threat relation follows the brain's current target, its cache cleared.
  void point_at_threat();

  entity* get_trail_marker(int index) const { return trails.marker(index); }
  entity* target_entity() const { return threat.target; }
  // The running actions, oldest first.
  const std::list<ai_action*>& get_actions() const { return actions; }
  // The combo started last while the goal still runs it; null otherwise.
  combo_move_ai_action* live_combo() const;
  // The flag all hide goals share: a blow of theirs is under way.
  static bool& melee_attack();

  static std::span<const hide_key> hide_keys();

  int attack_mode = HIDE_NONE;
  target_info threat;
  float melee_threshhold = 90.0f;
  float evasion_chance = 0.4f;
  float explosive_dodge_chance = 0.6f;
  float comfort_threshhold = 5.0f;
  float combo_chance = 0.4f;
  float short_range = 2.0f;
  float medium_range = 8.0f;
  float long_range = 30.0f;
  float hide_time = 20.0f;
  float hide_time_var = 5.0f;
  // This goal's burst length; the melee thug's attack timer is its reload pause.
  float attack_time = 5.0f;
  float attack_time_var = 3.0f;
  grimbo_combo_trails trails;
  // Set from the armed thug's values at construction, so a hide that ends before any was
  // saved restores those.
  float saved_boldness = 0.0f;
  float saved_hiding_time = 0.0f;
  float damage_taken = 0.0f;
  line_info dodge_line;
  bool listening = false;
  bool force_in_service = false;
  float hide_timer = 0.0f;
  float attack_timer = 0.0f;

private:
  void draw_attack_timer();
  void end_hide_early();
  void keep_weapons_unready();
  void choose_mode();
  bool target_seen();
  bool side_clear(int side);

  // The combo by action id.
  uint32_t combo_action = 0;
  damage_callback_link damage_link;
};

// The hide goal's DAMAGED callback: s the damaged grimbo, user the goal.
void grimbo_hide_damage_callback(signaller* s, const char* user);
