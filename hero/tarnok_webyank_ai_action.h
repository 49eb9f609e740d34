#pragma once

#include "ai/ai_action.h"
#include "core/vector.h"
#include "hero/ai_locomotion_tarnok.h"
#include "platform/input/game_button.h"

#include <cstdint>
#include <vector>

class tarnokX_ai_goal;
class web_yank_face;

// The web yank: a web line fired at an enemy pulls it up over the hero, to his left or right
// or back toward him, as the stick points when the fire animation ends. With both yank buttons
// held and the stick to a side it becomes the cowboy yank: the hero whirls the enemy round
// himself on the line while the player circles the stick, the enemy knocking down the others
// it sweeps through, until it is flung away along its path. The enemy flies under its own
// web-yank goal. The target and the knocked enemies are held by script handle: a target that
// leaves the world ends the spin, and a knocked one is forgotten.
class tarnok_webyank_ai_action : public pooled_ai_action<tarnok_webyank_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  // The two buttons that hold a cowboy yank, copied; it counts as released unless both are held.
  void setup(entity* target, int damage, const game_button& a, const game_button& b);
  void going_into_service() override;
  // True once the yank animation has ended (for the cowboy yank, once the spin has stopped).
  bool frame_advance(float dt) override;
  // A running spin flings the enemy on along its path.
  void going_out_of_service() override;

  entity* get_target() const;
  bool is_launched() const { return state; }
  bool is_spinning() const { return spin_line != nullptr; }
  bool spins_clockwise() const { return clockwise; }
  // The enemy's movement of the last spin frame (its start direction before the first).
  const vector3d& get_spin_step() const { return spin_step; }
  // The knocked enemies still near the whirled one.
  std::size_t knocked_count() const { return hit_list.size(); }

private:
  using loco = ai_locomotion_tarnok;

  void play_step(const char* name, unsigned int flags, bool crouch_form);
  // The target's web-yank goal once launched; null when it has none or has left the world.
  web_yank_face* yank_goal() const;
  void launch(entity& hero);
  void plain_yank(entity& hero, entity* target, loco::eTarnokLocoDir d, const vector3d& aim, bool blocked);
  void start_cowboy(entity& hero, entity& target, loco::eTarnokLocoDir d);
  void cowboy_frame(entity& hero, float dt);
  void follow_the_circling(float dt);
  void keep_target_aloft(entity& target, const web_yank_face& goal) const;
  void sweep(entity& hero, entity& target);
  void forget_far_hits(const entity& target);
  void turn_sound(entity& hero, const vector3d& offset);
  // Slot 7's frozen cowboy animation posed by the hero's angle to the target.
  void pose_by_angle(entity& hero, const entity& target) const;
  void release_spin_line();

  uint32_t target = 0;
  int32_t damage = 0;
  ai_locomotion_tarnok* hero_loco = nullptr;
  // Launched: the fire animation has ended.
  bool state = false;
  game_button button_a;
  game_button button_b;
  bool buttons_released = false;
  vector3d spin_step{0.0f, 0.0f, 0.0f};
  ai_locomotion_tarnok::TarnokLocoYankWeb* spin_line = nullptr;
  bool clockwise = false;
  bool spin_started = false;
  bool rodeo_sound_played = false;
  tarnokX_ai_goal* hero_goal = nullptr;
  // Time the stick has stayed in the current quarter of its circle.
  float spin_timer = 0.0f;
  bool spin_ok = true;
  int32_t last_dir = 0;
  std::vector<uint32_t> hit_list;
};
