#pragma once

#include "ai/ai_action.h"

#include <cstdint>

class ai_locomotion_tarnok;
class entity;
class tarnokX_ai_goal;

// The hero's basic web shot: a web line fired at the target (or into the air). At the end of
// the fire animation a switch is flicked, a live grenade intercepted and a trappable enemy
// tied while the web button is held and the fluid lasts; a D-pad push (or, under classic
// controls, a stick direction) during the fire animation turns the shot into a request for an
// advanced web attack instead. The target is held by script handle: one that leaves the world
// is forgotten, as a shot into the air or the end of the tie.
class tarnok_webshot_ai_action : public pooled_ai_action<tarnok_webshot_ai_action>
{
public:
  enum eState
  {
    FIRING = 0,
    TYING = 1,
    RETURNING = 2
  };

  using pooled_ai_action::pooled_ai_action;

  // Null for a shot into the air.
  void setup(entity* target);
  void going_into_service() override;
  // True once the return (or a request's cut) has finished.
  bool frame_advance(float dt) override;
  void going_out_of_service() override;

  // Null once dropped (blocked line, flicked, intercepted, untrappable) or out of the world.
  entity* get_target() const;
  int32_t get_state() const { return state; }
  bool is_loop_sound_playing() const { return loop_sound_playing; }
  // The tie's looping sound; 0 when none.
  uint32_t get_loop_sound() const { return loop_sound_id; }

private:
  void fire_finished();
  // False while the shot goes on firing.
  bool read_request(float dx, float dy);
  bool tie_holds(float dt);
  void end_tie();
  void play_step(const char* name, unsigned int flags);
  // The tie web started last lets go over half a second.
  void release_newest_tie_web();
  void stop_loop_sound();
  bool stick_pushed() const;
  // The shot is marked as being fired, or not, on the goal.
  void set_shot_active(bool on);

  uint32_t target = 0;
  ai_locomotion_tarnok* hero_loco = nullptr;
  tarnokX_ai_goal* hero_goal = nullptr;
  int32_t state = FIRING;
  bool loop_sound_playing = false;
  bool stick_released = false;
  uint32_t loop_sound_id = 0;
};
