#pragma once

#include "ai/ai_action.h"
#include "core/pstring.h"
#include "core/vector.h"
#include "world/intersection_queries.h"

#include <cstdint>

class ai_goal;
class entity;

// Grimbo's close-combat moves on foot, pooled actions his goals acquire, set up and add.
// The entities a move works on are held by script handle: one that leaves the world ends
// the move, and the move gives back what it took from grimbo and from the target.

// An entity kept by script handle; reads null once it has left the world.
class kept_entity
{
public:
  void set(entity* e);
  entity* get() const;
  // The pointer last set, for undoing collision ignorance only; never dereferenced.
  const entity* key() const { return last; }
  // Whether an entity was set, gone or not.
  bool was_set() const { return handle != 0; }

private:
  uint32_t handle = 0;
  const entity* last = nullptr;
};

// Shock waves over the ground around grimbo: while a wave runs the hero within the radius
// is pushed away, and each wave ends in a blast that hurts him if still inside. Grimbo is
// invulnerable and immobile throughout; the level script draws the waves.
class grimbo_ground_zero_ai_action : public pooled_ai_action<grimbo_ground_zero_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 15.0f;
  float wave_time_base = 4.0f;
  float wave_time_spread = 1.0f;
  float time_left = 0.0f;
  float damage = 30.0f;
  float push_speed = 4.0f;
  float wave_time = 0.0f;
  bool blasting = false;
  bool waiting_for_loop = false;
  bool looping = false;
  bool launching = false;
  // Each wave lasts until end_now.
  bool hold_timer = false;
  bool end_now = false;
  // The launch or blast animation is missing: the move ends at its next step.
  bool animless = false;
  line_info sight_line;
  int32_t blasts_left = 1;

private:
  void launch();
  void run_wave(entity& threat, const vector3d& d, float dt);
  void blast(entity& threat, const vector3d& d);
  bool may_push(entity& threat);
};

// A kick or punch answering the hero's jump attack: a paired animation, the hit landing at
// grimbo's ATTACK signal.
class grimbo_counter_attack_ai_action : public pooled_ai_action<grimbo_counter_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  enum eCounterAttackMove : int32_t
  {
    COUNTER_KICK = 0,
    COUNTER_PUNCH = 1,
  };

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  entity* get_target() const { return target.get(); }
  void set_target(entity* e) { target.set(e); }

  eCounterAttackMove move = COUNTER_KICK;
  int32_t damage = 20;
  // The target's push lock has been given back.
  bool released = false;

private:
  kept_entity target;
};

// A game control read as a mash button once per frame: pressed when it went down this frame.
struct mash_button
{
  explicit mash_button(int control_id) : control(control_id) {}
  void update();

  int control;
  bool pressed = false;
};

// A leap at the target; landing within reach grabs him for a slam, punch or throw, or a
// pick-up followed by a choking hold he escapes by mashing buttons or that ends by itself.
class grimbo_grab_attack_ai_action : public pooled_ai_action<grimbo_grab_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  enum grab_finisher : int32_t
  {
    GRAB_SLAM = 0,
    GRAB_PUNCH = 1,
    GRAB_PICK_UP_THROW = 2,
    GRAB_PICK_UP_GLIDER = 3,
  };

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;
  // Counts at most one press of the four buttons per frame into press_count.
  void check_for_button_presses();

  entity* get_target() const { return target.get(); }
  void set_target(entity* e) { target.set(e); }

  static const pstring grimbo_choking_taunt_pstring;

  int32_t grab_move = GRAB_SLAM;
  // The target's hero goal, looked up every frame; null when he has none.
  ai_goal* hero_goal = nullptr;
  float taunt_chance = 0.0f;
  bool released = false;
  bool leaping = false;
  bool grabbed = false;
  bool hold_pending = false;
  int32_t press_count = 0;
  float mash_window = 0.0f;
  float hurt_timer = 0.0f;
  float hold_time = 0.0f;
  bool mashing = false;
  int32_t damage = 20;
  mash_button buttons[4] = {mash_button(187), mash_button(186), mash_button(185), mash_button(184)};

private:
  void land(entity& me, entity* t);
  void finish_grab(entity& me, entity& t);
  void start_hold(entity& me, entity& t);
  // True when the hero broke free this frame.
  bool hold(entity& me, entity& t, float dt);
  void taunt(const pstring* line, float priority, float volume);

  kept_entity target;
};

// A fast dash to a random point beside or behind the target with a looping flame sound.
class grimbo_blur_attack_ai_action : public pooled_ai_action<grimbo_blur_attack_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  bool frame_advance(float dt) override;
  void going_out_of_service() override;
  void going_into_service() override;

  entity* get_target() const { return target.get(); }
  void set_target(entity* e) { target.set(e); }

  float speed_factor = 10.0f;
  // The looping flame's sound handle; 0 for none.
  unsigned int flame_sound = 0;

private:
  kept_entity target;
  bool dashing = false;
};
