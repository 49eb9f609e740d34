#pragma once

#include "ai/ai_locomotion_fly.h"

// The flapping and gliding flyer: it heads for the flying path point, turns at a limited rate
// and banks into turns like the helicopter, but its speed follows how steeply it climbs or
// dives, its vertical movement is smoothed by air brakes, it does not pitch, and it ignores
// Newtonian physics and the speed ramp. It shows itself with a blend of two of eight flight
// animations, gliding and flapping by turns at random in level flight.
class ai_locomotion_winged : public ai_locomotion_fly
{
public:
  // The flight animations by index; the last is never chosen.
  static const char* const fly_anims[8];
  enum fly_anim : int
  {
    FLY_IDLE,
    FLY_FORWARD,
    FLY_FORWARD_FLAP,
    FLY_FORWARD_45_UP,
    FLY_FORWARD_45_DOWN,
    FLY_ASCEND,
    FLY_DESCEND,
    FLY_BACKWARD
  };

  explicit ai_locomotion_winged(ai_interface* owner);

  ai_locomotion* make_copy(ai_interface* to) const override;
  // The keyword values and the flying mode's; neither the multipliers nor the animation state.
  void copy(const ai_locomotion_winged& from);
  // The flying mode's rule; an accepted destination leaves it hovering unless in service.
  bool set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force) override;
  // One frame of flight and animation; true when arrived or out of service.
  bool process_movement(float dt) override;
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The vertical movement moved toward the wanted one by at most the air brakes' rate.
  float adjust_vert_movement(float wanted, float dt);
  // Chooses the two flight animations for the movement and blends them.
  void adjust_animation(const vector3d& moved, float dt);

  int get_anim_a() const { return anim_a; }
  int get_anim_b() const { return anim_b; }
  float get_weight_b() const { return weight_b; }
  float get_vert_blend() const { return vert_blend; }
  float get_vert_move() const { return vert_move; }
  int get_loop_count() const { return loop_count; }
  bool is_hovering() const { return hovering; }

  float blend_speed = 0.75f;
  float air_brakes = 0.125f;
  float forward_speed = 10.0f;
  float backward_speed = 6.0f;
  float up_speed = 4.0f;
  float down_speed = 8.0f;
  float turn_factor = 0.125f;
  // Run-time factors other code sets; not tuning, so not copied.
  float blend_speed_mod = 1.0f;
  float air_brakes_mod = 1.0f;
  float forward_speed_mod = 1.0f;
  float backward_speed_mod = 1.0f;
  float up_speed_mod = 1.0f;
  float down_speed_mod = 1.0f;
  float turn_factor_mod = 1.0f;
  // Loops before a glide or flap may change, and the chance divisors of the change; each at
  // least 1.
  int min_flap_loop = 3;
  int flap_loop_mod = 15;
  int soar_loop_mod = 10;

private:
  // The movement of one in-service frame toward cur_target (along the facing when driving).
  void fly(const vector3d& p, float dt);
  // Plays the blend of anim_a and anim_b from the slot's present time, on the rider too.
  void play_blend();

  float weight_a = 0.0f;
  float weight_b = 1.0f;
  float vert_move = 0.0f;
  float vert_blend = 1.0f;
  int loop_count = 0;
  bool hovering = true;
  int anim_a = FLY_FORWARD;
  int anim_b = FLY_IDLE;
};
