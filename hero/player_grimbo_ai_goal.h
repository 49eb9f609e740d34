#pragma once

#include "hero/tarnokx_ai_goal.h"
#include "platform/input/game_button.h"

#include <cstdint>
#include <list>
#include <span>
#include <vector>

class signaller;
class thrown_item;

// The player playing grimbo in the hero's place: the hero goal with the web attacks off and
// the villain's kit on, all paid from the hero goal's fluid as his energy. One button mounts
// his glider, another launches five razorbat drones at enemies or, with the weapon modifier,
// recalls them; the modifier with the face buttons throws or fires four pumpkin bombs; the
// first button held on the run burns through enemies with the speed attack, and a combo's
// coded step fires a pumpkin missile. The glider and the drones are held by script handle.
class player_grimbo_ai_goal : public tarnokX_ai_goal
{
public:
  static constexpr int razorbat_count = 5;
  static constexpr int glider_control = 192;
  static constexpr int razorbat_control = 191;

  // Makes the glider "plrglider" and the five drones "plrrazorbat"; one that cannot be made
  // is reported with its file and the goal runs without it.
  explicit player_grimbo_ai_goal(ai_interface* owner);
  ~player_grimbo_ai_goal() override;

  float frame_advance(float dt) override;
  // A goal with its own glider and drones, the costs but the drones' and the hero tuning.
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Every frame, in service or not: the glider kept with its rider, the drones' range and
  // time, the hero's swinging, zipping, crawling and sense switched off.
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  // Step 0 fires a pumpkin missile at the target (or ahead), taking at most the energy left.
  int process_code_combo(int code, combo_move& move, entity* target, int damage, eDamageType type,
                         const vector3d& direction) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // One decision a frame: mount, drones, pumpkins, the speed attack, else the hero's own.
  void frame_advance_controller_processing(float dt) override;
  bool can_use_web_dome() const override { return false; }
  bool can_use_web_spikes() const override { return false; }
  bool can_use_impact_web() const override { return false; }
  bool is_player_grimbo() const override { return true; }
  bool is_player_brel_grimbo() const override { return using_brel; }
  bool is_player_tarnok() const override { return false; }
  entity* get_glider() const override;

  void copy_data(const player_grimbo_ai_goal& from);
  // Puts the player on his glider where he stands; nothing while he rides a vehicle.
  void mount_glider() override;
  // Launches the first ready drone toward the best villain target when it can be paid.
  void release_razorbat();
  void execute_speed_attack();
  void kill_speed_attack();
  // The fade callback's work: the drone goes back to the ready ones.
  void drone_faded(entity* drone);

  // Takes the cost from the energy (god mode fills it), within its bounds.
  void charge(float cost);
  // The tuned cost times the fluid's cost modifier.
  float cost_of(float tuned) const { return tuned * web_cost_mod; }
  bool can_pay(float tuned) const { return webbing >= cost_of(tuned); }

  // The drones waiting and in flight, oldest first; drones gone from the world are skipped.
  std::vector<entity*> ready_drones() const;
  std::vector<entity*> launched_drones() const;
  // The running actions, oldest first.
  const std::list<ai_action*>& get_actions() const { return actions; }
  // Entities the speed attack burnt that are still near, by script handle.
  const std::vector<uint32_t>& burnt() const { return speed_attack_hits; }

  game_button glider_button{glider_control};
  game_button razorbat_button{razorbat_control};
  thrown_item* prox_pumpkin_item = nullptr;
  thrown_item* guided_pumpkin_item = nullptr;
  thrown_item* mirv_pumpkin_item = nullptr;
  thrown_item* rocket_pumpkin_item = nullptr;
  float razorbat_cost = 5.0f;
  float prox_pumpkin_cost = 15.0f;
  float guided_pumpkin_cost = 20.0f;
  float mirv_pumpkin_cost = 20.0f;
  float rocket_pumpkin_cost = 10.0f;
  bool speed_attack_active = false;
  float speed_attack_cost = 10.0f;
  int32_t speed_attack_damage = 20;
  unsigned int flame_sound = 0;
  bool right_hand_next = true;
  bool using_brel = false;
  int32_t razorbat_hit_points = -1;

private:
  friend void razorbat_fade_callback(signaller* drone, const char* goal);
  void make_glider();
  // Whether a drone was made.
  bool make_drone();
  void set_up_drone_goal(entity& drone, const char* type, std::initializer_list<std::pair<const char*, float>> nums,
                         bool leader);
  bool mount_branch();
  bool razorbat_branch();
  bool pumpkin_branch();
  bool speed_attack_branch();
  void recall_razorbats();
  void closing_steps(float dt);
  void burn_near(entity& me);
  void keep_glider_with_rider();
  void keep_drones(float dt);
  void set_jump_scales(float force, float double_force, float speed, float double_speed);
  void say_sometimes(const char* line, float chance);
  void kill_drone(entity& drone);
  void restore_drone_points(entity& drone) const;

  uint32_t glider = 0;
  std::vector<uint32_t> ready_razorbats;
  std::vector<uint32_t> launched_razorbats;
  std::vector<uint32_t> speed_attack_hits;
  // Each drone's fade callback, by drone handle, removed with the goal.
  std::vector<std::pair<uint32_t, unsigned>> fade_links;
};

// The drone's FADED_OUT callback: s the drone, user the goal.
void razorbat_fade_callback(signaller* drone, const char* goal);
