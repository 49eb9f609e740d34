#pragma once

#include "items/item.h"
#include "core/vector.h"

#include <cstdint>
#include <vector>

// A thrown item: a launcher held in a hand (grenades in the hand, or a rocket launcher), or
// one of the live grenades it has thrown, which scripts clear and the hero's web intercepts.
class thrown_item : public handheld_item
{
public:
  // A live grenade is listed until it goes; a launcher held in a hand is not.
  thrown_item(const entity_id& id, unsigned int flags, bool live_grenade = true);
  ~thrown_item() override;
  thrown_item(const thrown_item&) = delete;
  thrown_item& operator=(const thrown_item&) = delete;

  bool is_a_thrown_item() const override { return true; }

  // Throws a live grenade from the holder's hand at the launch vector's velocity; a guided
  // or point-guided one gets rocket guidance aimed at the handed-over target.
  void apply_effects(entity* user) override;
  // The velocity at the launch speed whose lower arc carries the grenade from start to
  // target; zero when the target is out of reach, or is the start itself.
  vector3d calculate_target_vector(const vector3d& start, const vector3d& target) const;
  // World space into the frame of the holder's drawn-limb bone.
  vector3d invert_launch_vec(const vector3d& v) const;
  // The frame of the holder's drawn-limb bone into world space.
  vector3d transform_launch_vec(const vector3d& v) const;
  // The grenade thrown last, while it is in the world.
  thrown_item* get_last_grenade() const;

  // Every live grenade removes itself from the world.
  static void clear_all();
  static const std::vector<thrown_item*>& get_live_grenades();
  // The hero's web caught it: it is no longer live and is hidden.
  void intercept();

  // Unit direction in the drawn-limb bone's frame.
  vector3d launch_dir{0.0f, 0.0f, 1.0f};
  float launch_speed = 0.0f;
  // The rocket homes on the target entity ("guided") or on the target point ("point_guided").
  bool guided = false;
  bool point_guided = false;

  // The target of the next throw: written just before apply_effects, read by it.
  static inline entity* target_ent = nullptr;
  static inline vector3d target_hit{0.0f, 0.0f, 0.0f};
  static inline vector3d target_norm{0.0f, 0.0f, 0.0f};
  static inline bool target_valid = false;

private:
  // The holder's bone the item is held by; the holder itself, or null, when it has none.
  const entity* hand_bone() const;
  void guide(thrown_item& grenade) const;

  bool live = false;
  // Script handle of the grenade thrown last.
  uint32_t last_grenade = 0;
};
