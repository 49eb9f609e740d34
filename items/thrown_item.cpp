// Thrown items: construction, instancing, the live-grenade lists and the frame.

#include "items/thrown_item.h"

#include "entity/entity.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

// init_defaults hands the first five names to the five effects, one each.
const pstring thrown_item::explode_sound("EXPLODE");
const pstring thrown_item::throw_sound("THROW");
const pstring thrown_item::bounce_sound("BOUNCE");
const pstring thrown_item::arm_sound("ARM");
const pstring thrown_item::intercept_sound("INTERCEPT");
const pstring thrown_item::grenade_loop_sound("GRENADE_LOOP");
const pstring thrown_item::arm_loop_sound("ARM_LOOP");

namespace
{
} // namespace

thrown_item::thrown_item(const entity_id& id, unsigned int flags) : handheld_item(id, ITEM, flags)
{
  // A virtual call from a constructor stops at this class anyway; the qualified name makes that
  // plain.
  thrown_item::init_defaults();
}

thrown_item::thrown_item(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : handheld_item(f, id, flavor, flags)
{
  // Runs after the base has read the entity body, so the weapon's tuning starts from these
  // defaults whatever the body held.
  thrown_item::init_defaults();
}

// The pool's grenades belong to the world; the last sharer only lets go of the list.
thrown_item::~thrown_item() = default;

void thrown_item::init_defaults()
{
  handheld_item::init_defaults();
  damage = 50;
  direct_hit_modifier = 1.0f;
  radius = 5.0f;
  timer = 3.0f;
  timer_var = 0.0f;
  arm_timer = 0.0f;
  bounce_factor = 0.5f;
  slide_factor = 0.65f;
  explode_effect.sound_name = explode_sound;
  bounce_effect.sound_name = bounce_sound;
  throw_effect.sound_name = throw_sound;
  arm_effect.sound_name = arm_sound;
  intercept_effect.sound_name = intercept_sound;
  radio_detonator_name = radio_item_name = stringx();
  launch_vec = vector3d{0.0f, 0.70710677f, 0.70710677f};
  launch_force = 5.0f;
  motion_trail.reset();
  // Only the pointer is dropped; the mirv item itself is not destroyed here.
  mirv_item = nullptr;
  visual_entity = nullptr;
  last_grenade_spawned = last_grenade_detonated = nullptr;
  live_grenades.clear();
  guided_percent = guided_accuracy = 1.0f;
  turn_factor = 0.35f;
  accel_factor = 0.0f;
  wobble_timer = 2.0f;
  guidance_delay = accel_delay = wobble_timer_var = guidance_delay_var = accel_delay_var = 0.0f;
  thrust_duration = -1.0f;
  sticky_offset = 0.025f;
  trigger_radius = 3.0f;
  num_mirvs = 5;
  side_weight = forward_weight = 1.0f;
  sticky_lifetime = -1.0f;
  launch_spread = 0.0f;
  fly_script = stringx();
  // AFFECT_SWITCHES is not part of default_flags, so it needs a call of its own to be cleared.
  set_handheld_flag(default_flags, true);
  set_handheld_flag(AFFECT_SWITCHES, false);
  // A copy gets its source's pool at the end of copy_instance_data. Until then its pool is null,
  // so nothing before that may use it.
  if (making_instance == 0)
    grenade_pool = std::make_shared<grenade_pool_record>();
}

entity* thrown_item::make_instance(const entity_id& new_id, unsigned int new_flags) const
{
  // A counter rather than a switch, because copying a weapon with a mirv item comes back here for
  // the mirv: the depth goes 1, 2, 1, 0, and the inner return does not end the outer copy early.
  // It must be raised before the constructor runs, since init_defaults reads it.
  ++making_instance;
  auto* copy = new thrown_item(new_id, new_flags);
  copy->copy_instance_data(*this);
  --making_instance;
  return copy;
}

void thrown_item::copy_instance_data(const thrown_item& source)
{
  handheld_item::copy_instance_data(source);
  damage = source.damage;
  direct_hit_modifier = source.direct_hit_modifier;
  radius = source.radius;
  timer = source.timer;
  timer_var = source.timer_var;
  explode_effect.copy_from(source.explode_effect);
  bounce_effect.copy_from(source.bounce_effect);
  throw_effect.copy_from(source.throw_effect);
  arm_effect.copy_from(source.arm_effect);
  intercept_effect.copy_from(source.intercept_effect);
  radio_detonator_name = source.radio_detonator_name;
  radio_item_name = source.radio_item_name;
  bounce_factor = source.bounce_factor;
  slide_factor = source.slide_factor;
  launch_vec = source.launch_vec;
  launch_force = source.launch_force;
  launch_spread = source.launch_spread;
  visual_entity = source.visual_entity;
  guided_percent = source.guided_percent;
  guided_accuracy = source.guided_accuracy;
  turn_factor = source.turn_factor;
  accel_factor = source.accel_factor;
  wobble_timer = source.wobble_timer;
  guidance_delay = source.guidance_delay;
  accel_delay = source.accel_delay;
  wobble_timer_var = source.wobble_timer_var;
  guidance_delay_var = source.guidance_delay_var;
  accel_delay_var = source.accel_delay_var;
  fly_script = source.fly_script;
  // The trail has a single owner, so the copy allocates its own record and then takes over the
  // settings. Without a trail in the source, the copy's stays as it was.
  if (source.motion_trail)
  {
    motion_trail = std::make_unique<motion_trail_info>(source.motion_trail->capacity);
    *motion_trail = *source.motion_trail;
  }
  sticky_offset = source.sticky_offset;
  arm_timer = source.arm_timer;
  trigger_radius = source.trigger_radius;
  if (source.mirv_item)
  {
    // Making the mirv copies its own mirv in turn, so the whole chain is duplicated and must not
    // loop back on itself. Two instances of a weapon therefore never share a mirv item, though
    // each mirv shares the pool of the one it was made from.
    auto* mirv = static_cast<thrown_item*>(source.mirv_item->make_instance(entity_id::make_unique_id(), 0));
    // With no world the mirv is still made and attached, just not registered.
    if (g_world_ptr)
    {
      g_world_ptr->add_item(mirv);
      g_world_ptr->guarantee_active(mirv);
    }
    mirv_item = mirv;
    add_item(mirv);
  }
  num_mirvs = source.num_mirvs;
  side_weight = source.side_weight;
  forward_weight = source.forward_weight;
  thrust_duration = source.thrust_duration;
  sticky_lifetime = source.sticky_lifetime;
  // Sharing adds a user to the record, which lives until its last weapon lets go. The live list
  // and the launch, arm and detonation counts are not copied, so they remain the instance's own.
  grenade_pool = source.grenade_pool;
}

void thrown_item::set_owner(entity* e)
{
  handheld_item::set_owner(e);
  // Each mirv passes the owner on to its own mirv item, so the whole chain follows.
  if (mirv_item)
    mirv_item->set_owner(e);
}

void thrown_item::frame_advance(float t)
{
  entity* owner = get_owner();
  // Applies to a hero's detonator only; one held by another character stays out at a count of
  // zero.
  if (is_a_radio_detonator() && get_count() == 0 && owner && owner->is_hero())
  {
    holster(true);
    hide();
  }
  for (cached_special_effect* fx : {&explode_effect, &bounce_effect, &throw_effect, &arm_effect, &intercept_effect})
    fx->frame_advance(t);
  item::frame_advance(t);
}

int thrown_item::get_num_live_grenades(bool with_mirvs) const
{
  const int own = static_cast<int>(live_grenades.size());
  // Recurses down the chain: 2 grenades of its own and 5 of the mirv's give 7, or 2 when mirvs are
  // left out.
  return with_mirvs && mirv_item ? own + mirv_item->get_num_live_grenades(true) : own;
}

void thrown_item::clear_all()
{
  // Takes the front afresh each time, because clearing a grenade removes it from this list and
  // would invalidate an iterator.
  while (!all_grenades.empty())
  {
    grenade* g = all_grenades.front();
    g->clear(false);
    // A grenade that does not take itself out would hold the loop for ever.
    if (!all_grenades.empty() && all_grenades.front() == g)
      thrown_item_remove_live_grenade(g);
  }
}

void thrown_item::forget_all_grenades()
{
  // The weapons are reached through their grenades, so their lists are emptied before the global
  // one. The grenades must still exist at this point, since each is asked for its weapon; several
  // sharing one weapon just clear its list again.
  for (grenade* g : all_grenades)
    if (thrown_item* w = g->get_weapon())
      w->live_grenades.clear();
  all_grenades.clear();
}

