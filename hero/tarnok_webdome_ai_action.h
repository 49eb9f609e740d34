#pragma once

#include "ai/ai_action.h"

#include <cstdint>

class ai_locomotion_tarnok;
class entity;
class tarnokX_ai_goal;

// The web dome: the hero goal's two dome entities are put on the hero and handed to the level
// script that shows them, the hero stays frozen inside for the dome's time, and the burst
// hurts every enemy within its range, less with the square of the distance. A second dome
// command while it stands upgrades it once. The domes are held by script handle: one that
// leaves the world is forgotten, and a dome that lost one comes down without damage when its
// time is up.
class tarnok_webdome_ai_action : public pooled_ai_action<tarnok_webdome_ai_action>
{
public:
  using pooled_ai_action::pooled_ai_action;

  void setup(entity* dome_a, entity* dome_b, bool nuke, float damage, float range, float duration);
  // The upgrade, once and only while the advanced dome is unlocked: the damage (times the
  // nuke factor with the nuke power-up), the range, and the longer of the times.
  void do_advanced(float damage, float range, float nuke_damage_mod, float duration);
  void going_into_service() override;
  // True once the time is up and the burst (or the standing) animation has ended.
  bool frame_advance(float dt) override;
  // A dome that has not burst is destroyed through the script without damage.
  void going_out_of_service() override;

  entity* get_dome_a() const;
  entity* get_dome_b() const;
  bool is_advanced() const { return advanced; }
  float get_damage() const { return damage; }
  float get_range() const { return range; }

  // Time left before the burst; the hero goal reads it and sets it to 0 to burst at once.
  float duration = 3.0f;

private:
  void freeze_hero(entity& hero) const;
  bool stick_points_right() const;
  float dpad_x() const;
  void burst(entity& hero);
  // A dome that lost a shell cannot burst: it comes down without damage when its time is up.
  void collapse(entity& hero);
  void hurt_within_range(entity& hero);
  void start_init_script() const;
  void start_destroy_script() const;
  // Both domes off the hero, where they stand.
  void let_go_of_domes() const;
  // The hero goal's web fluid, times its cost modifier; nothing without the goal.
  void spend(float cost) const;

  tarnokX_ai_goal* hero_goal = nullptr;
  ai_locomotion_tarnok* hero_loco = nullptr;
  uint32_t dome_a = 0;
  uint32_t dome_b = 0;
  float damage = 0.0f;
  float range = 0.0f;
  bool advanced = false;
  bool nuke = false;
  bool stick_released = false;
  bool dpad_released = false;
  bool terrain_collisions_were_on = true;
  uint32_t adv_thread_id = 0;
};
