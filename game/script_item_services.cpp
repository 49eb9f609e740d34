/*
 * Puts the items behind the interface that the script libraries call: each method casts the plain
 * entity it is given down to the concrete item type and forwards to that object. Results come
 * straight back, and the adapter adds no state of its own, so one shared object serves every call.
 * hook_up_item_services publishes that object through g_item_services and has to run before a
 * library uses the pointer.
 */
#include "game/script_item_services.h"

#include "items/beam.h"
#include "items/gun.h"
#include "entity/item.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "scriptlib/item_services.h"

namespace
{
// The libraries test each entity's kind before these calls.
const item& as_item(const entity& e) { return static_cast<const item&>(e); }
// A static_cast on a reference does no check at run time: an entity of another kind gives
// undefined behaviour, not a null or an exception. The const and non-const pairs let the getters
// keep their argument const.
item& as_item(entity& e) { return static_cast<item&>(e); }
const handheld_item& as_held(const entity& e) { return static_cast<const handheld_item&>(e); }
handheld_item& as_held(entity& e) { return static_cast<handheld_item&>(e); }
const thrown_item& as_thrown(const entity& e) { return static_cast<const thrown_item&>(e); }
thrown_item& as_thrown(entity& e) { return static_cast<thrown_item&>(e); }
const gun& as_gun(const entity& e) { return static_cast<const gun&>(e); }
const beam& as_beam(const entity& e) { return static_cast<const beam&>(e); }
beam& as_beam(entity& e) { return static_cast<beam&>(e); }

// The flag numbers pass between scripts and beams untranslated, so both sets of constants must
// hold equal values. Changing one side alone stops the build here.
static_assert(item_services::beam_hit_world == beam::HIT_TERRAIN);
static_assert(item_services::beam_hit_hero == beam::HERO_INSIDE);
static_assert(item_services::beam_no_hero == beam::NO_HERO);
static_assert(item_services::beam_no_beamable == beam::NO_BEAMABLE);
static_assert(item_services::beam_no_world == beam::NO_WORLD);
static_assert(item_services::beam_detect_stealth == beam::DETECT_STEALTH);

class game_item_services : public item_services
{
public:
  int get_count(const entity& e) const override { return as_item(e).get_count(); }
  void set_count(entity& e, int count) override { as_item(e).set_count(count); }
  void set_pickup_delay(entity& e, float seconds) override { as_item(e).set_pickup_delay(seconds); }
  // The interface has no parameter for the bool that holster and draw take, so scripts get true in
  // both.
  void holster(entity& e) override { as_item(e).holster(true); }
  void draw(entity& e) override { as_item(e).draw(true); }

  // From here to the limb setters the entity must be a handheld_item; being an item is not enough.
  entity* get_owner(const entity& e) const override { return as_held(e).get_owner(); }
  entity* get_visual_item(const entity& e) const override { return as_held(e).get_visual_item(); }
  // The limb setters only store the name in the item's field; nothing in these calls moves the
  // visual item.
  void set_drawn_limb(entity& e, const stringx& limb) override { as_held(e).drawn_limb = limb; }
  void set_holster_limb(entity& e, const stringx& limb) override { as_held(e).holster_limb = limb; }

  float get_launch_force(const entity& e) const override { return as_thrown(e).launch_force; }
  void set_launch_force(entity& e, float force) override { as_thrown(e).launch_force = force; }
  vector3d get_launch_vec(const entity& e) const override { return as_thrown(e).launch_vec; }
  void set_launch_vec(entity& e, const vector3d& v) override { as_thrown(e).launch_vec = v; }
  // Picks the pointer the thrown item keeps for the requested event. It is cast to grenade* first
  // and then converts implicitly to the entity* returned, so a null grenade pointer comes out as a
  // null entity and callers have to allow for it.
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
    // Reached only by a value outside the three cases above, which then reads as no grenade.
    return nullptr;
  }
  // Takes no item because the target fields are static members of thrown_item: there is one target
  // for all thrown items, and a later call replaces the earlier one. The pointer is stored without
  // taking ownership. A null target is accepted and still sets target_valid, along with the hit
  // point and normal.
  void set_thrown_target(entity* target, const vector3d& hit, const vector3d& normal) override
  {
    thrown_item::target_ent = target;
    thrown_item::target_hit = hit;
    thrown_item::target_norm = normal;
    thrown_item::target_valid = true;
  }

  // Serves two unrelated layouts, since gun and thrown_item are reached through different casts to
  // their damage fields. Whatever is not a gun is treated as a thrown_item, so the entity must be
  // one of the two.
  void set_damage(entity& e, int damage) override
  {
    if (e.is_a_gun())
      static_cast<gun&>(e).damage = damage;
    else
      as_thrown(e).damage = damage;
  }

  // The three gun queries have no is_a_gun test of their own, unlike set_damage, so the entity
  // must already be known to be a gun.
  bool is_blaster(const entity& e) const override { return as_gun(e).is_blaster(); }
  entity* get_blaster_beam(const entity& e) const override { return as_gun(e).get_blaster_beam(); }
  vector3d get_muzzle_pos(const entity& e) const override { return as_gun(e).calculate_fire_pos(); }

  // The same unchecked cast as the helpers make, written in place because this is the one call
  // that needs a scanner.
  void set_scanner_color(entity& e, const color32& c) override { static_cast<scanner&>(e).set_color(c); }

  // Flags go out and in as the beam's own numbers, which the assertions above tie to the script
  // constants.
  std::uint32_t get_beam_flags(const entity& e) const override { return as_beam(e).get_collision_flags(); }
  void set_beam_flag(entity& e, std::uint32_t bit, bool on) override { as_beam(e).set_collision_flag(bit, on); }
  vector3d get_impact_point(const entity& e) const override { return as_beam(e).get_impact_point(); }
  vector3d get_impact_normal(const entity& e) const override { return as_beam(e).get_impact_normal(); }
  void set_thickness(entity& e, float t) override { as_beam(e).set_thickness(t); }
  void set_max_length(entity& e, float l) override { as_beam(e).set_max_length(l); }
  void set_beam_color(entity& e, const color32& c) override { as_beam(e).set_beam_color(c); }
  void set_additive(entity& e, bool on) override { as_beam(e).set_additive(on); }
  void set_point_to_point(entity& e, const vector3d& from, const vector3d& to) override
  {
    as_beam(e).set_point_to_point(from, to);
  }
  void set_scroll(entity& e, float u, float v, bool on) override { as_beam(e).set_scroll(u, v, on); }
  void set_tiles_per_meter(entity& e, float t) override { as_beam(e).set_tiles_per_meter(t); }
  // What scripts call the beam's material is handed to the beam as a texture name.
  void set_beam_material(entity& e, const stringx& name) override { as_beam(e).set_texture(name); }
  // The beam returns an unsigned short id, the type kill_effect takes. That call goes to one beam,
  // so an id has to be kept together with the beam that gave it.
  unsigned short add_color_effect(entity& e, const color32& start, const color32& target, float duration, float delay,
                                  float loop_delay, bool alternate) override
  {
    return as_beam(e).add_color_effect(start, target, duration, delay, loop_delay, alternate);
  }
  unsigned short add_width_effect(entity& e, float start, float target, float duration, float delay, float loop_delay,
                                  bool alternate) override
  {
    return as_beam(e).add_width_effect(start, target, duration, delay, loop_delay, alternate);
  }
  unsigned short add_alpha_effect(entity& e, unsigned char start, unsigned char target, float duration, float delay,
                                  float loop_delay, bool alternate) override
  {
    return as_beam(e).add_alpha_effect(start, target, duration, delay, loop_delay, alternate);
  }
  void kill_effect(entity& e, unsigned short id, bool apply_target) override { as_beam(e).kill_effect(id, apply_target); }
  void kill_all_effects(entity& e, bool apply_target) override { as_beam(e).kill_all_effects(apply_target); }
};

// Static storage keeps this object alive until the program exits, so the pointer handed out below
// needs no owner and must not be deleted.
game_item_services services;
} // namespace

// Calling this again is harmless, as it stores the same address.
void hook_up_item_services() { g_item_services = &services; }
