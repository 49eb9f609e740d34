#include "game/script_item_services.h"

#include "items/gun.h"
#include "items/item.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "items/visual_item.h"
#include "scriptlib/item_services.h"

namespace
{
// The libraries test each entity's kind before these calls.
const item& as_item(const entity& e) { return static_cast<const item&>(e); }
item& as_item(entity& e) { return static_cast<item&>(e); }
const handheld_item& as_held(const entity& e) { return static_cast<const handheld_item&>(e); }
handheld_item& as_held(entity& e) { return static_cast<handheld_item&>(e); }
const thrown_item& as_thrown(const entity& e) { return static_cast<const thrown_item&>(e); }
thrown_item& as_thrown(entity& e) { return static_cast<thrown_item&>(e); }
const gun& as_gun(const entity& e) { return static_cast<const gun&>(e); }

class game_item_services : public item_services
{
public:
  int get_count(const entity& e) const override { return as_item(e).get_count(); }
  void set_count(entity& e, int count) override { as_item(e).set_count(count); }
  void set_pickup_delay(entity& e, float seconds) override { as_item(e).set_pickup_delay(seconds); }
  void holster(entity& e) override { as_item(e).holster(true); }
  void draw(entity& e) override { as_item(e).draw(true); }

  entity* get_owner(const entity& e) const override { return as_held(e).get_owner(); }
  entity* get_visual_item(const entity& e) const override { return as_held(e).get_visual_item(); }
  void set_drawn_limb(entity& e, const stringx& limb) override { as_held(e).drawn_limb = limb; }
  void set_holster_limb(entity& e, const stringx& limb) override { as_held(e).holster_limb = limb; }

  float get_launch_force(const entity& e) const override { return as_thrown(e).launch_force; }
  void set_launch_force(entity& e, float force) override { as_thrown(e).launch_force = force; }
  vector3d get_launch_vec(const entity& e) const override { return as_thrown(e).launch_vec; }
  void set_launch_vec(entity& e, const vector3d& v) override { as_thrown(e).launch_vec = v; }
  entity* get_last_grenade(const entity& e, grenade_event which) const override
  {
    const thrown_item& t = as_thrown(e);
    switch (which)
    {
    case grenade_event::spawned:
      return static_cast<grenade*>(t.last_grenade_spawned);
    case grenade_event::armed:
      return static_cast<grenade*>(t.last_grenade_armed);
    case grenade_event::detonated:
      return static_cast<grenade*>(t.last_grenade_detonated);
    }
    return nullptr;
  }
  void set_thrown_target(entity* target, const vector3d& hit, const vector3d& normal) override
  {
    thrown_item::target_ent = target;
    thrown_item::target_hit = hit;
    thrown_item::target_norm = normal;
    thrown_item::target_valid = true;
  }

  void set_damage(entity& e, int damage) override
  {
    if (e.is_a_gun())
      static_cast<gun&>(e).damage = damage;
    else
      as_thrown(e).damage = damage;
  }

  bool is_blaster(const entity& e) const override { return as_gun(e).is_blaster(); }
  entity* get_blaster_beam(const entity& e) const override { return as_gun(e).get_blaster_beam(); }
  vector3d get_muzzle_pos(const entity& e) const override { return as_gun(e).calculate_fire_pos(); }

  void set_scanner_color(entity& e, const color32& c) override { static_cast<scanner&>(e).set_color(c); }
};

game_item_services services;
} // namespace

void hook_up_item_services() { g_item_services = &services; }
