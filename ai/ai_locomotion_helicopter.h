#pragma once

#include "ai/ai_locomotion_fly.h"

// The hovering flyer: it turns toward the flying path point at a limited rate, banks into
// turns, dips its nose while it flies forward and slows for sharp turns; driven or pushed by
// Newtonian physics instead when asked. A looping engine sound (hover, fly or turbo) fades in
// and changes with service and turbo; one-shots play as it starts, stops and banks hard. Its
// "HOVER", "FLY", "BANK_LEFT" and "BANK_RIGHT" animations repeat on a rider under the
// vehicle's name.
class ai_locomotion_helicopter : public ai_locomotion_fly
{
public:
  explicit ai_locomotion_helicopter(ai_interface* owner);
  // Stops the engine loop, which would otherwise play on with no owner.
  ~ai_locomotion_helicopter() override;

  ai_locomotion* make_copy(ai_interface* to) const override;
  void copy(const ai_locomotion_helicopter& from);
  // Starts the hover loop.
  void process_first_frame() override;
  // One frame of flight, engine sound and bank animation; true when arrived or out of service.
  bool process_movement(float dt) override;
  // "HOVER" in place of the base's cleared slots.
  void init_default_animations(bool force) override;
  // "FLY", the accel sound and the fly loop 0.35 s later.
  void going_into_service() override;
  // "HOVER", the decel sound and the hover loop 0.35 s later; the bank and pitch level out.
  void going_out_of_service() override;
  // The base's step, then a lean into it.
  void adjust_jockey_animation(const vector3d& dir, float dt) override;
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // The engine loops: each stops the loop playing and fades its own in over 2 s.
  void play_hover_sfx();
  void play_fly_sfx();
  void play_turbo_sfx();
  // The turbo one-shots: the turbo loop 0.75 s after the first, the fly (in service) or
  // hover loop 0.35 s after the second.
  void play_turbo_accel_sfx();
  void play_turbo_decel_sfx();
  void play_bank_right_sfx();

  unsigned int get_loop_sound() const { return loop_sound; }
  unsigned int get_oneshot_sound() const { return oneshot_sound; }
  float get_loop_volume() const { return loop_volume; }
  float get_loop_delay() const { return loop_delay; }
  // Whether that sound group failed once and is never tried again: hover, fly, turbo, accel,
  // decel, bank left, bank right, turbo accel, turbo decel, in that order.
  bool sound_failed(int which) const { return failed[which]; }

  float walk_pitch = 0.2617994f;
  float run_pitch = 0.5235988f;

private:
  enum sound_kind
  {
    hover_sound,
    fly_sound,
    turbo_sound,
    accel_sound,
    decel_sound,
    bank_left_sound,
    bank_right_sound,
    turbo_accel_sound,
    turbo_decel_sound,
    sound_kinds
  };
  // Which loop a one-shot leaves wanted afterwards.
  enum wish
  {
    no_wish,
    fly_wish,
    hover_wish,
    turbo_wish,
    auto_wish
  };
  // Starts the loop or one-shot of that kind unless it failed before; its failure flag follows.
  void start_sound(sound_kind kind);
  void start_loop(sound_kind kind);
  // A one-shot that leaves only that loop wanted, delay seconds from now.
  void start_oneshot(sound_kind kind, wish w, float delay);
  void stop_loop();
  // The wanted loop once the delay has run out, then the loop's fade.
  void advance_sound(float dt);
  // Plays the name in the slot on the helicopter and on its rider (prefixed as asked), the
  // rider's in step; the helicopter's tree, or null.
  entity_anim_tree* play_with_rider(const char* name, int slot, unsigned int flags, bool always_prefix);
  // The bank sound and the bank pose after the orientation step.
  void show_bank(float old_bank);
  // The turn, speed factor and movement of one in-service frame.
  void fly(const vector3d& p, float dt);
  float speed_factor(float angle, float length) const;

  unsigned int loop_sound = 0;
  unsigned int oneshot_sound = 0;
  bool want_fly_loop = false;
  bool want_hover_loop = false;
  bool want_turbo_loop = false;
  bool want_auto_loop = false;
  float loop_delay = 0.0f;
  bool failed[sound_kinds] = {};
  bool bank_sound_armed = true;
  float loop_volume = 0.0f;
  float loop_fade = 0.0f;
};
