#pragma once

#include "core/stringx.h"
#include "core/vector.h"

class entity;

// What the gun, item and scanner script libraries ask of the items, which the game fills in.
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
};

// Null until the game sets it: the libraries then do nothing and give neutral results.
extern item_services* g_item_services;
