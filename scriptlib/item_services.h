#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>

class entity;

// What the beam, gun, item and scanner script libraries ask of the items, which the game fills in.
// Each call is made on an entity of the kind its group names; the libraries test the kind.
class item_services
{
public:
  enum class grenade_event
  {
    spawned,
    armed,
    detonated
  };

  virtual ~item_services() = default;

  // Every item.
  virtual int get_count(const entity& item) const = 0;
  virtual void set_count(entity& item, int count) = 0;
  virtual void set_pickup_delay(entity& item, float seconds) = 0;
  // The item's own holster(true) and draw(true): only a hand-held item moves.
  virtual void holster(entity& item) = 0;
  virtual void draw(entity& item) = 0;

  // Hand-held items.
  virtual entity* get_owner(const entity& item) const = 0;
  virtual entity* get_visual_item(const entity& item) const = 0;
  virtual void set_drawn_limb(entity& item, const stringx& limb) = 0;
  virtual void set_holster_limb(entity& item, const stringx& limb) = 0;

  // Thrown items.
  virtual float get_launch_force(const entity& item) const = 0;
  virtual void set_launch_force(entity& item, float force) = 0;
  virtual vector3d get_launch_vec(const entity& item) const = 0;
  virtual void set_launch_vec(entity& item, const vector3d& v) = 0;
  virtual entity* get_last_grenade(const entity& item, grenade_event which) const = 0;
  // The target every thrown item's next launch goes to, marked valid.
  virtual void set_thrown_target(entity* target, const vector3d& hit, const vector3d& normal) = 0;

  // Guns and thrown items.
  virtual void set_damage(entity& weapon, int damage) = 0;

  // Guns.
  virtual bool is_blaster(const entity& gun) const = 0;
  // The beam of the bolt fired last, or null.
  virtual entity* get_blaster_beam(const entity& gun) const = 0;
  virtual vector3d get_muzzle_pos(const entity& gun) const = 0;

  // Scanners.
  virtual void set_scanner_color(entity& scanner, const color32& c) = 0;

  // Beams. Collision flag bits as the beam keeps them.
  static constexpr std::uint32_t beam_hit_world = 0x2;
  static constexpr std::uint32_t beam_hit_hero = 0x4;
  static constexpr std::uint32_t beam_no_hero = 0x8;
  static constexpr std::uint32_t beam_no_beamable = 0x40;
  static constexpr std::uint32_t beam_no_world = 0x80;
  static constexpr std::uint32_t beam_detect_stealth = 0x100;
  virtual std::uint32_t get_beam_flags(const entity& beam) const = 0;
  virtual void set_beam_flag(entity& beam, std::uint32_t bit, bool on) = 0;
  virtual vector3d get_impact_point(const entity& beam) const = 0;
  virtual vector3d get_impact_normal(const entity& beam) const = 0;
  virtual void set_thickness(entity& beam, float thickness) = 0;
  // Never below 0.
  virtual void set_max_length(entity& beam, float length) = 0;
  virtual void set_beam_color(entity& beam, const color32& c) = 0;
  virtual void set_additive(entity& beam, bool on) = 0;
  // Placed at `from`, turned toward `to`, as long as their distance.
  virtual void set_point_to_point(entity& beam, const vector3d& from, const vector3d& to) = 0;
  virtual void set_scroll(entity& beam, float u_speed, float v_speed, bool on) = 0;
  virtual void set_tiles_per_meter(entity& beam, float tiles) = 0;
  virtual void set_beam_material(entity& beam, const stringx& name) = 0;
  // The adders return the new effect's id, 0xFFFF when none was made.
  virtual unsigned short add_color_effect(entity& beam, const color32& start, const color32& target, float duration,
                                          float delay, float loop_delay, bool alternate) = 0;
  virtual unsigned short add_width_effect(entity& beam, float start, float target, float duration, float delay,
                                          float loop_delay, bool alternate) = 0;
  virtual unsigned short add_alpha_effect(entity& beam, unsigned char start, unsigned char target, float duration,
                                          float delay, float loop_delay, bool alternate) = 0;
  // With `apply_target` the beam first takes the effect's end values.
  virtual void kill_effect(entity& beam, unsigned short id, bool apply_target) = 0;
  virtual void kill_all_effects(entity& beam, bool apply_target) = 0;
};

// Null until the game sets it: the libraries then do nothing and give neutral results.
extern item_services* g_item_services;
