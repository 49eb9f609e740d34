#pragma once

#include "core/stringx.h"
#include "core/vector.h"
#include "items/cached_special_effect.h"
#include "items/grenade.h"
#include "items/item.h"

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

  // ---- What the grenades and rockets read of their weapon ----
  // Weapon flags, above the hand-held item's own.
  static constexpr uint32_t LOCAL_MIRV_SPAWN = 0x100;
  static constexpr uint32_t STICKY_DETONATE = 0x200;
  static constexpr uint32_t BOUNCY = 0x400;
  static constexpr uint32_t AFFECT_SWITCHES = 0x800;
  static constexpr uint32_t TIMED = 0x1000;
  static constexpr uint32_t CONTACT_DETONATE = 0x2000;
  static constexpr uint32_t ROCKET = 0x4000;
  static constexpr uint32_t OWN_MODEL = 0x8000;
  static constexpr uint32_t GUIDED = 0x10000;
  static constexpr uint32_t STICKY_KILL_SOUND = 0x20000;
  static constexpr uint32_t HIT_ENEMY_ONLY = 0x40000;
  static constexpr uint32_t STICKY = 0x80000;
  static constexpr uint32_t RADIO_DETONATED = 0x100000;
  static constexpr uint32_t STICKY_ORIENT = 0x200000;
  static constexpr uint32_t LASER_DETONATED = 0x400000;
  static constexpr uint32_t TRIGGER_RADIUS = 0x800000;
  static constexpr uint32_t VOLATILE = 0x1000000;
  static constexpr uint32_t DONT_HIT_OWNER = 0x2000000;
  static constexpr uint32_t DONT_HIT_HERO = 0x4000000;
  static constexpr uint32_t HIT_SPECIAL_TARGET = 0x8000000;
  static constexpr uint32_t HIT_HERO_ONLY = 0x10000000;
  static constexpr uint32_t HIT_AI_ONLY = 0x20000000;
  static constexpr uint32_t EXPLOSIVE = 0x40000000;
  static constexpr uint32_t POINT_GUIDED = 0x80000000;

  bool has(uint32_t flag) const { return (get_weapon_flags() & flag) != 0; }
  // Launches one grenade; the launching itself comes with the launch code.
  virtual void spawn_grenade(vector3d dir, float force, bool at_position, const vector3d& position);
  // The mirv grenades of a detonation of that cause, fanned out about the direction.
  void spawn_mirvs(grenade::eDetonateType type, const vector3d& position, const vector3d& direction,
                   const entity* target, const vector3d& target_hit, const vector3d& target_norm);
  // The owner's carried detonator of radio_detonator_name; null without the radio detonated
  // flag, a name, an owner or such an item.
  thrown_item* get_radio_detonator() const;

  int32_t damage = 50;
  float direct_hit_modifier = 1.0f;
  float radius = 5.0f;
  float timer = 3.0f;
  float timer_var = 0.0f;
  float arm_timer = 0.0f;
  cached_special_effect explode_effect;
  cached_special_effect bounce_effect;
  cached_special_effect throw_effect;
  cached_special_effect arm_effect;
  cached_special_effect intercept_effect;
  stringx radio_detonator_name;
  vector3d detonate_position{0.0f, 0.0f, 0.0f};
  grenade* last_grenade_spawned = nullptr;
  grenade* last_grenade_detonated = nullptr;
  grenade* last_grenade_armed = nullptr;
  float launch_spread = 0.0f;
  float launch_force = 5.0f;
  float trigger_radius = 3.0f;
  float sticky_lifetime = -1.0f;
  thrown_item* mirv_item = nullptr;
  int32_t num_mirvs = 5;
  float side_weight = 1.0f;
  float forward_weight = 1.0f;
  // This weapon's grenades in flight or lying armed, in launch order.
  std::vector<grenade*> live_grenades;
  // Every live grenade of every weapon, in launch order.
  static inline std::vector<grenade*> all_grenades;
  // ---- end of what the grenades read ----

private:
  // The holder's bone the item is held by; the holder itself, or null, when it has none.
  const entity* hand_bone() const;
  void guide(thrown_item& grenade) const;

  bool live = false;
  // Script handle of the grenade thrown last.
  uint32_t last_grenade = 0;
};

// The radio signal's callback: the parameter is the grenade that registered it, which
// detonates while it is still in the world.
void radio_detonate_callback(signaller*, const char* parameter);
