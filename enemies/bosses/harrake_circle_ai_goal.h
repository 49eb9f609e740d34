#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"
#include "enemies/enemy_goal.h"

#include <span>

// Harrake's older circling fight: it keeps within a leash of its threat and rams or fires
// feather volleys on a fixed delay. With its armour gone it flies to the nearest marker
// named with "HARRAKE_PREP", lands on the nearest "HARRAKE_LAND" with a floor below, faces the
// nearest "HARRAKE_FACE" (else the prep marker), shields, takes off with its armour refilled
// and flies back to a prep marker. Markers are searched anew each time in the regions around
// it.
class harrake_circle_ai_goal : public ai_goal
{
public:
  enum node_type
  {
    NODE_PREP = 0,
    NODE_LAND = 1,
    NODE_FACE = 2,
  };

  explicit harrake_circle_ai_goal(ai_interface* owner);

  float frame_advance(float dt) override;
  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The nearest marker of the kind into landing_spot (for a landing marker, the floor within
  // 10 units below the nearest that has one); false when none is found.
  bool find_landing_spot(int type);
  // Where the boss stood at the last marker sort, shared by every harrake.
  static vector3d& my_pos();

  static std::span<const tuning_key<harrake_circle_ai_goal>> tuning();

  float attack_timer = 0.0f;
  float attack_delay = 1.5f;
  float accuracy = 3.0f;
  float max_dist = 60.0f;
  int num_feathers = 6;
  vector3d landing_spot{0.0f, 0.0f, 0.0f};
  bool going_to_prep = false;
  bool going_to_land = false;
  bool jockeying = false;
  bool landed = false;
  bool shield_pending = false;
  bool shielding = false;
  bool taking_off = false;
  float shield_time = 15.0f;
  float ram_velocity = 25.0f;
  float ram_turn_rate = 0.7853982f;
  float ram_height = 10.0f;
  float ram_percent = 0.25f;

private:
  bool in_landing_cycle() const;
  // One step of the approach to landing_spot; whether it is reached.
  bool approach();
  void arrive_at_prep();
  void touch_down();
  void start_shield();
  void take_off();
  void back_in_flight();
  void armour_gone();
  void fly_and_attack(float dt);
  void attack(entity& threat);
  void fly_to_spot();
  void queue_anim(const char* name, int slot, bool loop);
  void set_reactions(bool on) const;
  void set_gravity(bool on) const;
  void set_immovable(bool on) const;
  void set_invulnerable(bool on) const;
};
