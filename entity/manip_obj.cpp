/*
 * Runs a throwable prop through lying, being carried, flying and smashing. The enabled flag of its
 * physics tells flight from rest, and a parent bone that belongs to an entity tells that it is
 * carried. Each frame first updates the facing, then advances the base entity, then looks for a
 * bounce or a touched entity and passes it to smash. There the prop is hidden, its effect spawned
 * and its damage dealt, with the thrower deciding who counts as hostile and where the damage is
 * said to come from.
 */
#include "entity/manip_obj.h"

#include "entity/brain_hooks.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/chunk_section.h"
#include "entity/damage_interface.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "core/script_handle.h"
#include "entity/entity_factory.h"
#include "entity/entity_pool.h"
#include "geometry/terrain.h"
#include "entity/running_world.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
// Half a turn in radians.
constexpr float half_turn = 3.14159265358979f;
constexpr unsigned int style_smash_radius = 50;
constexpr unsigned int style_smash_direct = 51;

// The heading of a facing about the world's up axis.
float heading(const vector3d& v)
{
  // With almost no z part the angle is a quarter turn either way: a facing of (1, 0, 0) gives
  // -half_turn / 2. A facing straight up or down has no heading and yields 0.
  if (std::fabs(v.z) < 0.001f)
  {
    if (std::fabs(v.x) < 0.001f)
      return 0.0f;
    return -v.x > 0.0f ? half_turn / 2 : -half_turn / 2;
  }
  return std::atan2(-v.x, v.z);
}

bool alive_with_damage(const entity* e) { return e && e->damage_ifc() && e->get_hit_points() > 0.0f; }

entity* carrier_of(const manip_obj& m)
{
  // A parent bone that is not an entity counts as no carrier; otherwise the owner of the whole
  // conglomerate is returned, not the hand itself.
  bone* p = m.link_ifc() ? m.link_ifc()->get_parent() : nullptr;
  return p && p->is_an_entity() ? static_cast<entity*>(p)->get_conglom_owner() : nullptr;
}
} // namespace

manip_obj::manip_obj(const entity_id& id, unsigned int flags) : entity(id, MANIP, flags) { init(); }

manip_obj::manip_obj(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  init();
}

manip_obj::~manip_obj() = default;

void manip_obj::init()
{
  // Reuses the physics the base constructor may have made from the file, so init works for both
  // constructors.
  physical_interface* p = physical_ifc() ? physical_ifc() : create_physical_ifc();
  p->set_gravity(true);
  p->set_flag(physical_interface::BOUNCY, true);
  p->set_mass(1.0f);
  p->set_volume(1.0f);
  p->set_ifc_num(pstring("BOUNCE_FACTOR"), 0.75f);
  p->set_ifc_num(pstring("SLIDE_FACTOR"), 0.75f);
  // Off until something enables it: frame_advance takes enabled physics to mean that the prop is
  // in flight.
  p->set_flag(physical_interface::ENABLED, false);
  set_stationary(true);
  set_ext_flag(EXFLAG_SPECIAL_TARGET, true);
  set_visible(true);
  facing = get_abs_po().get_z_facing();
}

entity* manip_obj::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  auto* copy = new manip_obj(new_id, new_flags);
  copy->copy_instance_data(*this);
  return copy;
}

void manip_obj::copy_instance_data(const manip_obj& from)
{
  // Only settings are copied. The facings, the thrower and the throw origin belong to one object's
  // current state, so a copy starts with its own.
  entity::copy_instance_data(from);
  keep_facing = from.keep_facing;
  throw_spin = from.throw_spin;
  light = from.light;
  stackable = from.stackable;
  offset = from.offset;
  rotation = from.rotation;
  damage = from.damage;
  damage_radius = from.damage_radius;
  smash_effect.copy_from(from.smash_effect);
}

void manip_obj::read_section(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    if (label == "rotation" || label == "rotation_deg")
    {
      serial_in(f, &rotation);
      // Degrees are turned into radians, so 90 becomes about 1.571. Giving a rotation in either
      // unit also stops the prop from keeping its world facing.
      if (label == "rotation_deg")
        rotation = rotation * 0.017453292f;
      keep_facing = false;
    }
    else if (label == "offset")
      serial_in(f, &offset);
    else if (label == "damage")
      serial_in(f, &damage);
    else if (label == "light_obj")
      light = true;
    else if (label == "heavy_obj")
      light = false;
    else if (label == "damage_radius")
      serial_in(f, &damage_radius);
    else if (label == "non_throw_rotate")
      throw_spin = false;
    else if (label == "smash_effect")
      serial_in(f, &smash_effect.effect_name);
    else if (label == "smash_script")
    {
      serial_in(f, &smash_effect.script_name);
      // Appends the parameter list to the bare name: "boom" becomes
      // "boom(entity,vector3d,vector3d)".
      smash_effect.script_name += "(entity,vector3d,vector3d)";
    }
    else if (label == "smash_cache")
      serial_in(f, &smash_effect.cache_size);
    else if (label == "smash_lifetime")
      serial_in(f, &smash_effect.lifetime);
    else if (label == "stackable")
      stackable = true;
    else if (label == "non_stackable")
      stackable = false;
  }
}

bool manip_obj::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "manip_obj:")
    return entity::handle_enx_chunk(f, label);
  read_section(f);
  // The smash effect is loaded now rather than at the first smash, but only while a world is
  // running and the entity factory is set.
  if (smash_effect.effect_name.length() && running_world::exists() && g_entity_maker)
  {
    running_world::create_preloaded_entity_or_subclass(smash_effect.effect_name);
    if (entity* fx = g_entity_maker->acquire_entity(smash_effect.effect_name, 0x81))
    {
      const entity_pool* pool = fx->get_owning_pool();
      if (pool && pool->get_entities().size() > 1)
        g_entity_maker->release_entity(fx);
      else
        running_world::remove_entity_from_world_processing(fx);
      fx->set_visible(false);
    }
  }
  // Has to follow read_section, which supplies the effect name and the cache size.
  smash_effect.fill_cache();
  return true;
}

void manip_obj::set_thrower(entity* e) { thrower = script_handles::of(e); }

entity* manip_obj::get_thrower() const { return static_cast<entity*>(script_handles::find(thrower)); }

void manip_obj::orient(float)
{
  entity* carrier = carrier_of(*this);
  if (!carrier)
  {
    // A prop at rest takes its facing from its own pose, while one in flight keeps the facing it
    // had.
    if (physical_ifc() && !physical_ifc()->is_enabled())
      facing = get_abs_po().get_z_facing();
    return;
  }
  po placed = po_identity_matrix;
  if (keep_facing)
    placed.set_facing(facing);
  const po& c = carrier->get_abs_po();
  const vector3d x = c.get_x_facing(), y = c.get_y_facing(), z = c.get_z_facing();
  const vector3d s = carrier->get_render_scale();
  const vector3d d = link_ifc()->get_parent()->get_abs_position() - c.get_position();
  // The hand's offset from the carrier is split along the carrier's axes and each part is scaled
  // as the carrier is drawn. A hand 1.5 up on a carrier with a y scale of 2 lands 3 up, where the
  // drawn hand is.
  vector3d p = c.get_position() + x * (dot(d, x) * s.x) + y * (dot(d, y) * s.y) + z * (dot(d, z) * s.z);
  // The prop's own offset goes through the same axes and scale, so it stays fixed relative to the
  // drawn hand.
  p += x * (offset.x * s.x) + y * (offset.y * s.y) + z * (offset.z * s.z);
  placed.set_position(p);
  entity_set_abs_po(this, placed);
}

void manip_obj::frame_advance(float dt)
{
  smash_effect.frame_advance(dt);
  physical_interface* phys = physical_ifc();
  const bool flying = phys && phys->is_enabled();
  entity* carrier = carrier_of(*this);
  if (!flying && is_visible() && keep_facing)
  {
    if (carrier)
    {
      const vector3d z = carrier->get_abs_po().get_z_facing();
      // A zero vector means that no carrier facing has been stored yet; the first carried frame
      // only records one and turns nothing.
      if (dot(last_carrier_facing, last_carrier_facing) != 0.0f)
      {
        float turn = heading(z) - heading(last_carrier_facing);
        // Brings the difference into half a turn either way. Going from 170 to -170 degrees gives
        // -340, which becomes the real turn of 20.
        while (turn > half_turn)
          turn -= 2 * half_turn;
        while (turn < -half_turn)
          turn += 2 * half_turn;
        po r = po_identity_matrix;
        r.set_rotate_y(turn);
        facing = r.non_affine_slow_xform(facing);
      }
      last_carrier_facing = z;
    }
    else
    {
      facing = get_abs_po().get_z_facing();
      // Clears the stored facing, so the next carrier is not compared with where the last one was
      // looking.
      last_carrier_facing = {0.0f, 0.0f, 0.0f};
    }
  }
  // With a zero step the facing above is still updated, but the base entity does not advance and
  // no hit is looked for.
  if (dt > 0.0f)
  {
    if (flying)
    {
      set_stationary(false);
      // Holds for the flight only; the first later step with the physics off clears it again.
      set_ext_flag(EXFLAG_INVULNERABLE, true);
      phys->set_flag(physical_interface::NO_INTEGRATE, false);
    }
    else
      set_ext_flag(EXFLAG_INVULNERABLE, false);
    entity::frame_advance(dt);
    if (flying)
    {
      const bool bounced = phys->is_flagged(physical_interface::HAS_BOUNCED);
      if (bounced)
      {
        // Cleared once taken, so one bounce is not handled twice.
        phys->set_flag(physical_interface::HAS_BOUNCED, false);
        facing = phys->get_bounce_norm();
      }
      entity* hit = find_flight_hit();
      // A touched entity overrides the bounce normal. The facing must be set before smash, which
      // uses it to orient the prop and its effect.
      if (hit)
        facing = normalized(hit->get_abs_position() - get_abs_position());
      if (hit || bounced)
        smash(hit, true, true);
    }
  }
  if (is_visible() && (carrier || flying) && running_world::get_the_terrain())
    compute_sector(*running_world::get_the_terrain(), false);
}

entity* manip_obj::find_flight_hit()
{
  const entity* by = get_thrower();
  for (region_node* node : get_regions())
  {
    const region* r = node ? *node->get_data() : nullptr;
    if (!r)
      continue;
    for (entity* e : r->get_entities())
    {
      if (!e || e == this || e == by || !e->is_visible() || !alive_with_damage(e))
        continue;
      // Both entities are treated as spheres: radii 1 and 0.5 touch when the squared distance is
      // at most 2.25. The first match in region order is returned, not the nearest.
      const float reach = get_radius() + e->get_radius();
      if ((e->get_abs_position() - get_abs_position()).length2() <= reach * reach)
        return e;
    }
  }
  return nullptr;
}

bool manip_obj::hostile_to_thrower(entity* candidate) const
{
  const entity* by = get_thrower();
  // Without a thrower, or when either side has no AI, there is nothing to compare and the
  // candidate counts as hostile. This lets a blast reach plain props too.
  if (!by || !by->ai_ifc() || !candidate->ai_ifc())
    return true;
  return g_brain_hooks.is_enemy(by->ai_ifc(), candidate->ai_ifc());
}

int manip_obj::hurt(entity* e, int amount, int type)
{
  // The origin is the place of the throw when both a thrower and an origin are known, otherwise
  // the prop's position. The direction runs from the prop to the victim in both cases.
  const vector3d origin = get_thrower() && has_origin ? throw_origin : get_abs_position();
  const vector3d dir = normalized(e->get_abs_position() - get_abs_position());
  const vector3d zero{0.0f, 0.0f, 0.0f};
  return e->damage_ifc()->apply_damage(this, amount, static_cast<eDamageType>(type), origin, dir, 0, empty_pstring,
                                       zero);
}

void manip_obj::maybe_slow_motion(float chance, float duration)
{
  // The random draw comes first, so a chance of 0.35 passes about 35 times in 100 before the other
  // conditions are looked at.
  if (tarnok::rand_fraction() >= chance || !g_matrix_emulator.cheat_enabled() || !running_world::exists() ||
      !g_world_hooks.current_view_camera)
    return;
  const entity* camera = g_world_hooks.current_view_camera(0);
  // A dot product above 0.75 means the prop lies within about 41 degrees of the camera's line of
  // sight.
  if (camera &&
      dot(normalized(get_abs_position() - camera->get_abs_position()), camera->get_abs_po().get_z_facing()) > 0.75f)
    g_matrix_emulator.enter_the_matrix(duration, 0.075f);
}

void manip_obj::smash(entity* target, bool deal_damage, bool spawn_effect)
{
  if (!is_visible())
  {
    thrower = 0;
    return;
  }
  // Hidden before any effect or damage, so another call to smash made meanwhile stops at the check
  // above.
  set_visible(false);
  set_collisions_active(false, true);
  if (physical_interface* phys = physical_ifc())
  {
    phys->set_flag(physical_interface::ENABLED, false);
    phys->set_velocity({0.0f, 0.0f, 0.0f});
  }
  const vector3d at = get_abs_position();
  po placed = po_identity_matrix;
  placed.set_facing(facing);
  placed.set_position(at);
  entity_set_abs_po(this, placed);

  if (spawn_effect)
  {
    smash_effect.spawn(false, at, get_abs_po().get_z_facing(), nullptr, this, nullptr, {0.0f, 0.0f, 0.0f}, true, true);
    if (sound_ifc())
      sound_ifc()->play_3d_sound_grp(pstring("manip_smash"), 1.0f, 1.0f);
  }
  if (deal_damage)
  {
    // Fetched before the damage is dealt, and the handle is cleared only at the end, because hurt
    // and hostile_to_thrower look the thrower up themselves.
    entity* by = get_thrower();
    if (damage_radius > 0.0f)
    {
      int total = 0;
      // The entity that was struck is hit first, and the loop below skips it so that it does not
      // take the damage twice.
      if (alive_with_damage(target) && target != this && hostile_to_thrower(target))
        total = hurt(target, damage, DAMAGE_BLAST);
      find_entities(0x40004, at, damage_radius, get_primary_region(), true);
      // A copy, so the loop is not disturbed if the list behind found_entities changes while
      // damage is dealt.
      const std::vector<entity*> found = *found_entities;
      for (entity* e : found)
      {
        if (e == this || e == target || !e->damage_ifc() || !hostile_to_thrower(e))
          continue;
        // The thrower takes a quarter, rounded to the nearest whole: 30 gives 7.5 + 0.5, so 8.
        // That hit stays out of the total, so it earns no style.
        if (e == by)
          hurt(e, static_cast<int>(0.25f * static_cast<float>(damage) + 0.5f), DAMAGE_DIRECTED);
        else
          total += hurt(e, damage, DAMAGE_BLAST);
      }
      if (total > 0 && by && by->is_hero())
      {
        if (g_world_hooks.style_add_move)
          g_world_hooks.style_add_move(style_smash_radius, total);
        maybe_slow_motion(0.35f, 1.25f);
      }
    }
    else if (alive_with_damage(target) && target != this)
    {
      // With no radius only the struck entity is hurt, and hostility is not asked about.
      hurt(target, damage, DAMAGE_MELEE);
      if (!target->is_hero())
      {
        if (g_world_hooks.style_add_move)
          g_world_hooks.style_add_move(style_smash_direct, damage);
        maybe_slow_motion(0.15f, 0.75f);
      }
    }
  }
  raise_signal(0);
  thrower = 0;
}
