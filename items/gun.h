#pragma once

#include "items/item.h"
#include "core/vector.h"

#include <cstdint>

// A hand-held gun: where its muzzle is, its clip, safety and refire pace, and the target its
// next shot takes.
class gun : public handheld_item
{
public:
  // Where the next shot goes when the gun does not choose its own target.
  struct target_record
  {
    uint32_t hit_entity = 0;  // script handle
    vector3d hit_point{0.0f, 0.0f, 0.0f};
    vector3d second{0.0f, 0.0f, 0.0f};
    bool valid = false;
  };

  gun(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : handheld_item(id, flavor, flags) {}

  bool is_a_gun() const override { return true; }
  // The gun's position plus the muzzle offset.
  vector3d calculate_fire_pos() const { return get_abs_position() + muzzle_offset; }

  // One shot, counted, restarting the refire countdown; the safety does not stop it. A
  // continuous-fire gun already firing is switched off instead.
  void apply_effects(entity* user) override;
  // Refills the clip and puts the safety on ("reload_sound").
  void reload_clip();
  // Takes the safety off, if on ("cock_sound").
  void remove_safety();
  bool is_continuous_fire() const { return continuous_fire; }
  bool is_activated() const { return activated; }
  // Ready to fire again: the refire countdown has run out.
  bool is_reloaded() const { return refire_countdown <= 0.0f; }
  float get_reload_time() const { return refire_delay; }
  // Counts the refire countdown down.
  void frame_advance(float dt) override;
  bool is_clip_empty() const { return clip_size > 0 && clip_left <= 0; }

  vector3d muzzle_offset{0.0f, 0.0f, 0.0f};
  // On: the gun must be cocked before it fires.
  bool safety = false;
  // Rounds a clip holds; 0 never runs dry.
  int clip_size = 0;
  int clip_left = 0;
  // Shots since the counter was last reset.
  int shot_counter = 0;
  // Seconds until the gun may fire again; ready at 0 or less. Each shot restarts it.
  float refire_countdown = 0.0f;
  float refire_delay = 0.0f;
  bool continuous_fire = false;
  bool activated = false;
  // Needs cocking after every shot.
  bool pump_action = false;
  // While set the gun picks its own target as it fires; clear, it takes `target`.
  bool self_targeting = true;
  target_record target;

private:
  void play_group(const char* group);
};
