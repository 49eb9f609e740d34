/*
 * Runs the special moves of the duskel boss: a machete spin, a three-blow combo, two leaps,
 * drinking a potion, breaking a rifle and a grapple throw. A move takes its settings while being
 * acquired, starts its animation and flags on going into service, and is ticked by frame_advance
 * until that returns true. Animations talk back through signal bits on the entity, which
 * take_signal reads and clears, so stale bits are cleared at the start. Head, flinch and knockdown
 * flags changed at the start are put back in going_out_of_service, which also covers a move that
 * is cut short. The free functions at the end serve the goals.
 */
#include "enemies/bosses/duskel_ai_actions.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_links.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "enemies/boss_moves.h"
#include "enemies/enemy_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/entity_id.h"
#include "items/gun.h"
#include "entity/item.h"
#include "entity/visual_item.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int duskel_move_slot = 9;
constexpr int carried_slot = 11;
constexpr int thrower_slot = 12;
constexpr unsigned action_mark_signal = 5;
constexpr unsigned combo_begin_signal = 6;
constexpr unsigned combo_end_signal = 7;
constexpr unsigned blow_signal = 8;
constexpr unsigned int duskel_play_once = 0xa01;
constexpr unsigned int fly_loop = 0x201;
constexpr unsigned int carried_flags = 517;
constexpr unsigned int carrier_flags = 513;
constexpr int spin_search = 0x50004;
constexpr float spin_radius = 2.0f;
constexpr float strike_reach = 1.0f;
// Just under a quarter turn to either side, so a blow covers the front half circle.
constexpr float strike_half_angle = 1.570795f;
constexpr int combo_blow = 15;
constexpr int combo_last_blow = 30;
constexpr int lunge_blow = 50;
constexpr float lunge_gravity = 1.25f;
constexpr float leap_across_speed = 15.0f;
constexpr float landing_probe = 1.5f;
constexpr unsigned int lunge_land_query = 3;
constexpr unsigned int jump_land_query = 0x2003;
constexpr float throw_gravity = 2.0f;
constexpr float throw_across_speed = 10.0f;
constexpr float fallback_throw_speed = 5.0f;
constexpr float turn_rate = 3.14159265f;
constexpr float turn_lookahead = 5.0f;
// Compared with squared lengths: 1e-10 stands for a length of 0.00001, below which a vector is not
// normalised.
constexpr float tiny_length2 = 1e-10f;

const vector3d no_vector{0.0f, 0.0f, 0.0f};
const vector3d upward{0.0f, 1.0f, 0.0f};

void play_move(ai_interface* ai, const char* name, int slot, unsigned int flags)
{
  if (ai)
    ai->play_animation(name, slot, flags, nullptr, true);
}

void brain_flag(ai_interface* ai, uint32_t flag, bool on)
{
  if (ai)
    ai->set_flag(flag, on);
}

// Head looking off, no flinching and no knockdowns while a special move runs, or back on.
void hold_still(ai_interface* ai, bool hold)
{
  brain_flag(ai, ai_interface::flag_head_forced_off, hold);
  brain_flag(ai, ai_interface::flag_hit_reactions, !hold);
  brain_flag(ai, ai_interface::flag_knockdowns, !hold);
}

// Reads and clears a raised signal bit.
bool take_signal(entity* e, unsigned id)
{
  // A raised bit is handed out once. Without the clearing, one animation event would be acted on
  // again each frame.
  if (!e || !e->signal_raised(id))
    return false;
  e->clear_signal_raised(id);
  return true;
}

void play_group(entity* e, const char* group)
{
  if (sound_interface* s = e ? e->sound_ifc() : nullptr)
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

entity* machete_visual(entity* me)
{
  handheld_item* machete = duskel_machete(me);
  return machete ? machete->get_visual_item() : nullptr;
}

void machete_hook(const char* signature, entity* me)
{
  start_level_hook(stringx(signature), {hook_entity(me), hook_entity(machete_visual(me))});
}

// The angle in radians, from 0 to pi. A vector of zero length gives 0, which callers read as
// straight ahead. The clamp is needed because rounding can push the quotient just past 1, where
// acos returns NaN.
float angle_apart(const vector3d& a, const vector3d& b)
{
  const float la = a.length();
  const float lb = b.length();
  if (la == 0.0f || lb == 0.0f)
    return 0.0f;
  return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// A blow at the brain's attack target when it is strictly within reach and not behind.
void strike_attack_target(entity& me, ai_interface& ai, int amount, eDamageType type)
{
  entity* target = ai.get_attack_target();
  if (!target)
    return;
  const vector3d forward = me.get_abs_po().get_facing();
  const vector3d d = target->get_abs_position() - me.get_abs_position();
  const float distance = d.length();
  // A target standing on the same spot has no direction, so it counts as dead ahead and the blow
  // still lands.
  const vector3d dir = distance < 1e-6f ? forward : d / distance;
  // Reach is measured between surfaces: with radii of 0.5 each, the centres must be less than 1 +
  // 0.5 + 0.5 = 2 apart. Being exactly 2 apart is a miss.
  if (!(distance < strike_reach + target->get_radius() + me.get_radius()) || angle_apart(forward, dir) > strike_half_angle)
    return;
  if (damage_interface* hurt = target->damage_ifc())
    hurt->apply_damage(&me, amount, type, me.get_abs_position(), dir, 0, pstring(), no_vector);
  play_group(target, "IMPACT");
}

bool ground_within_probe(const entity& me, unsigned int query)
{
  // Without a region there is nothing to search, so the answer is no ground. The has_landed
  // methods deal with a missing region themselves when the body is not falling.
  region_node* region = me.get_primary_region();
  if (!region)
    return false;
  const vector3d from = me.get_abs_position();
  vector3d hit;
  vector3d normal;
  return find_intersection(from, from - upward * landing_probe, region, query, &hit, &normal, nullptr, nullptr);
}

void setup_slot9_anim(anim_ai_action& a, const char* name)
{
  a.setup(stringx(name), duskel_move_slot, stringx(), false, false, false, true, false, 1.0f);
}
} // namespace

handheld_item* duskel_machete(const entity* me)
{
  return dynamic_cast<handheld_item*>(me ? me->find_item_by_id(stringx("r_machette")) : nullptr);
}

// 360 machete

void duskel_360machette_ai_action::going_into_service()
{
  ai_action::going_into_service();
  spare_timer = 0.0f;
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  play_move(ai, "360MACHETTE", duskel_move_slot, duskel_play_once);
  hold_still(ai, true);
  machete_hook("duskel_360machette_begin(entity,entity)", me);
  play_group(me, "MACHETTE_WHOOSH");
}

bool duskel_360machette_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  // The search leaves its results in the shared entity::found_entities. Once hit_done is set the
  // search is skipped, so nobody is struck twice by one spin.
  if (!hit_done && me->find_entities(spin_search, me->get_abs_position(), spin_radius, me->get_primary_region(), true) > 0 &&
      entity::found_entities)
  {
    // Copied: the hits may search again.
    const std::vector<entity*> found = *entity::found_entities;
    for (entity* e : found)
    {
      damage_interface* hurt = e && e != me ? e->damage_ifc() : nullptr;
      if (!hurt)
        continue;
      vector3d dir = e->get_abs_position() - me->get_abs_position();
      if (dir.length2() > tiny_length2)
        dir = dir / dir.length();
      hurt->apply_damage(me, damage, DAMAGE_BLAST, me->get_abs_position(), dir, 0, pstring(), no_vector);
      // Set only for something that takes damage. A frame that finds just the boss or scenery
      // leaves it false, and the next frame searches again.
      hit_done = true;
    }
    if (hit_done)
      play_group(me, "MACHETTE_HIT");
  }
  // A hit does not end the spin; the action holds on until the animation in its slot is over.
  return me->anim_finished(duskel_move_slot);
}

void duskel_360machette_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (me)
    me->kill_anim(duskel_move_slot);
  hold_still(ai, false);
  machete_hook("duskel_360machette_end(entity,entity)", me);
  // Cleared so that the same object can strike again if it is put back into service.
  hit_done = false;
  ai_action::going_out_of_service();
}

// Attack combo

void duskel_attack_combo_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  if (entity* me = get_my_entity())
  {
    me->raise_signal(combo_begin_signal);
    // A blow signal left over from an earlier move would otherwise count as the first blow before
    // the animation reaches it.
    me->clear_signal_raised(blow_signal);
  }
}

bool duskel_attack_combo_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (take_signal(me, blow_signal) && ai)
  {
    // Blows are counted whether or not they connect, so the third is the heavy one even after two
    // misses. Then the count returns to 0 and a further event starts again at 15.
    ++hit_count;
    const bool last = hit_count >= 3;
    strike_attack_target(*me, *ai, last ? combo_last_blow : combo_blow, last ? DAMAGE_BLAST : DAMAGE_MELEE);
    if (last)
      hit_count = 0;
  }
  return anim_ai_action::frame_advance(dt);
}

void duskel_attack_combo_ai_action::going_out_of_service()
{
  if (entity* me = get_my_entity())
    me->raise_signal(combo_end_signal);
  anim_ai_action::going_out_of_service();
}

// Leaps

void duskel_leap_ai_action::aim_at_destination()
{
  ai_interface* ai = get_ai_interface();
  // The caller must have set the leap's gravity beforehand, so that the arc is worked out for the
  // gravity the body will fly under.
  const vector3d v = ai ? ai->calculate_jump_vector_xzvel(destination, leap_across_speed) : no_vector;
  launch_speed = v.length();
  // Splits the velocity into speed and unit direction, reusing destination for the direction. For
  // v = (15, 20, 0) the speed is 25 and destination becomes (0.6, 0.8, 0). A second call would
  // take that direction for a point in the world, so this runs once per leap.
  destination = launch_speed > 0.0f ? v / launch_speed : v;
}

void duskel_leap_ai_action::begin(const leap_anims& chosen)
{
  anims = chosen;
  state = 0;
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  play_move(ai, anims.launch, duskel_move_slot, duskel_play_once);
  // A mark still raised from an earlier move would trigger the take-off on the first frame.
  if (me)
    me->clear_signal_raised(action_mark_signal);
  brain_flag(ai, ai_interface::flag_head_forced_off, true);
  // Remembers what end_leap must hand back when the leap leaves service.
  saved_flinch_allowed = ai && hold_flinch(*ai);
}

void duskel_leap_ai_action::take_off(entity& me) { launch_leap(me, destination * launch_speed); }

// Steps through the leap, at most one state a frame: 0 winds up, 1 is off the ground while the
// launch animation plays out, 2 loops the flight, 3 plays the landing and 4 is done. Landing is
// tested only in state 2, so the ground underfoot at take-off is not taken for the end of the
// leap.
bool duskel_leap_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  if (state == 0)
  {
    // The end of the animation is the fallback: a launch animation that raises no mark still takes
    // off instead of waiting for ever.
    if (take_signal(me, action_mark_signal) || me->anim_finished(duskel_move_slot))
    {
      take_off(*me);
      state = 1;
    }
  }
  else if (state == 1)
  {
    if (me->anim_finished(duskel_move_slot))
    {
      play_move(get_ai_interface(), anims.fly, duskel_move_slot, fly_loop);
      state = 2;
    }
  }
  else if (state == 2)
  {
    if (has_landed(*me))
    {
      land(*me);
      play_move(get_ai_interface(), anims.land, duskel_move_slot, duskel_play_once);
      state = 3;
    }
  }
  else if (state == 3 && me->anim_finished(duskel_move_slot))
    state = 4;
  return state >= 4;
}

void duskel_leap_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (me)
    me->kill_anim(duskel_move_slot);
  brain_flag(ai, ai_interface::flag_head_forced_off, false);
  if (me && ai)
    end_leap(*me, *ai, saved_gravity_factor, saved_flinch_allowed);
  ai_action::going_out_of_service();
}

// The order matters: gravity first, because the aim depends on it, then the aim, because begin
// starts the animation whose mark uses the launch velocity.
void duskel_lunging_machette_ai_action::going_into_service()
{
  ai_action::going_into_service();
  if (entity* me = get_my_entity())
    saved_gravity_factor = begin_leap_gravity(*me, lunge_gravity);
  aim_at_destination();
  begin({"LUNGING_MACHETTE_LAUNCH", "LUNGING_MACHETTE_FLY", "LUNGING_MACHETTE_LAUNCH_LAND"});
}

// While the body is level or rising, the probe would find the ground just left behind, so only a
// full stop or a missing region counts as landed. Once it falls, ground within 1.5 m below is
// enough. A body without physics goes straight to the probe.
bool duskel_lunging_machette_ai_action::has_landed(entity& me) const
{
  const physical_interface* phys = me.physical_ifc();
  if (phys && phys->get_velocity().y >= 0.0f)
    return !me.get_primary_region() || phys->get_velocity().length2() == 0.0f;
  return ground_within_probe(me, lunge_land_query);
}

void duskel_lunging_machette_ai_action::land(entity& me)
{
  // The leap is ended before the blow, and the blow measures its reach from where the body is now,
  // so a target that has moved away is missed.
  land_leap(me);
  if (ai_interface* ai = get_ai_interface())
    strike_attack_target(me, *ai, lunge_blow, DAMAGE_BLAST);
}

void duskel_long_jump_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  if (me)
    saved_gravity_factor = begin_leap_gravity(*me, lunge_gravity);
  // Kind 0 replaces destination with a direction and leaves launch_speed alone. A facing of (0, 0,
  // 1) gives (0, 0.707, 0.707), which at the default speed of 10 is about 7.07 forward and 7.07
  // up. Kind 2 overwrites both values from the target point. Any other kind must arrive with
  // destination already holding a direction.
  if (jump_kind == 0 && me)
  {
    destination = flat_direction(me->get_abs_po().get_facing()) + upward;
    if (destination.length2() > tiny_length2)
      destination = destination / destination.length();
  }
  else if (jump_kind == 2)
    aim_at_destination();
  begin({"LONG_JUMP_LAUNCH", "LONG_JUMP_FLY", "LONG_JUMP_LAND"});
}

void duskel_long_jump_ai_action::take_off(entity& me)
{
  // A still body leaves at exactly the launch velocity, whatever it was doing before.
  if (physical_interface* phys = me.physical_ifc())
  {
    // The spin is read first and set again afterwards, so that clearing the motion does not cost
    // the body its rotation.
    const vector3d spin = phys->get_angular_velocity();
    phys->clear_motion();
    phys->set_angular_velocity(spin);
  }
  duskel_leap_ai_action::take_off(me);
}

// Unlike the lunge, a body with no vertical speed already goes to the probe, so a flat leap can
// land at its highest point. One still moving upward lands when the physics calls it standing or
// it has no region.
bool duskel_long_jump_ai_action::has_landed(entity& me) const
{
  const physical_interface* phys = me.physical_ifc();
  if (phys && phys->get_velocity().y > 0.0f)
    return !me.get_primary_region() || phys->is_effectively_standing();
  return ground_within_probe(me, jump_land_query);
}

// The landing starts up to 1.5 m over the ground, often at the top of a flat leap: the
// horizontal velocity is kept until the physics stops it on touching down, or the leap would
// drop straight down half way.
void duskel_long_jump_ai_action::land(entity& me) { land_leap(me); }

// Potion

void duskel_potion_ai_action::going_into_service()
{
  // Name and slot go in before the base class enters service, so that it finds the animation to
  // play already chosen.
  setup_slot9_anim(*this, "DRINK_POTION");
  anim_ai_action::going_into_service();
  hold_still(get_ai_interface(), true);
  if (entity* me = get_my_entity())
    me->clear_signal_raised(action_mark_signal);
  event_count = 0;
}

bool duskel_potion_ai_action::frame_advance(float)
{
  // Kept until the end rather than returned at once, so that a mark raised on the animation's last
  // frame is still acted on.
  const bool finished = anim_done();
  entity* me = get_my_entity();
  if (take_signal(me, action_mark_signal))
  {
    // The count is 0 at the first mark, which is merely counted, and 1 at the second, which turns
    // the rage on. A drink cut off between the two leaves the berserk bit unset.
    if (event_count == 1)
    {
      if (ai_interface* ai = get_ai_interface())
        ai->flags2 |= duskel_berserk_flag;
      start_level_hook(stringx("duskel_begin_berserk(entity)"), {hook_entity(me)});
    }
    ++event_count;
  }
  return finished;
}

void duskel_potion_ai_action::going_out_of_service()
{
  hold_still(get_ai_interface(), false);
  anim_ai_action::going_out_of_service();
}

// Break rifle

void duskel_break_rifle_ai_action::set_rifle(gun* g) { rifle = script_handles::of(g); }

gun* duskel_break_rifle_ai_action::get_rifle() const
{
  return dynamic_cast<gun*>(script_handles::find_as<entity>(rifle));
}

namespace
{
void put_away(gun* rifle)
{
  if (!rifle)
    return;
  rifle->holster(true);
  rifle->hide();
}
} // namespace

void duskel_break_rifle_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  hold_still(get_ai_interface(), true);
  if (entity* me = get_my_entity())
    me->clear_signal_raised(action_mark_signal);
}

bool duskel_break_rifle_ai_action::frame_advance(float)
{
  const bool finished = anim_done();
  entity* me = get_my_entity();
  if (take_signal(me, action_mark_signal))
    if (gun* g = get_rifle())
    {
      // The hook is started while the rifle is still in hand and visible, since it is given the
      // rifle's visual item.
      start_level_hook(stringx("duskel_break_rifle(entity,entity)"), {hook_entity(me), hook_entity(g->get_visual_item())});
      put_away(g);
    }
  return finished;
}

void duskel_break_rifle_ai_action::going_out_of_service()
{
  hold_still(get_ai_interface(), false);
  // Also covers a move cut off before its mark, so the rifle does not stay in the hands. After a
  // normal run this repeats the earlier call.
  put_away(get_rifle());
  anim_ai_action::going_out_of_service();
}

// Throw

entity* duskel_throw_ai_action::get_victim() const { return script_handles::find_as<entity>(victim); }

// Works out the throw with the hero's brain and body, whoever the victim is. The hero's gravity
// multiplier is set to 2 only for the calculation and then restored, so the hero's own movement is
// untouched. A result of (10, 7.5, 0) becomes speed 12.5 along (0.8, 0.6, 0).
void duskel_throw_ai_action::setup(entity* who, const vector3d& target)
{
  victim = script_handles::of(who);
  vector3d v = no_vector;
  entity* hero = world_hero();
  if (ai_interface* brain = hero ? hero->ai_ifc() : nullptr)
  {
    physical_interface* phys = hero->physical_ifc();
    const float saved = phys ? phys->get_gravity_multiplier() : 1.0f;
    if (phys)
      phys->set_gravity_multiplier(throw_gravity);
    v = brain->calculate_jump_vector_xzvel(target, throw_across_speed);
    if (phys)
      phys->set_gravity_multiplier(saved);
  }
  const float length = v.length();
  if (length > 0.0f)
  {
    throw_direction = v / length;
    throw_speed = length;
  }
  else
  {
    const entity* me = get_my_entity();
    // Reached when there is no hero, no brain or no usable arc. A level facing plus up leans 45
    // degrees, so a speed of 5 gives about 3.5 forward and 3.5 up.
    throw_direction = (me ? me->get_abs_po().get_facing() : no_vector) + upward;
    if (throw_direction.length2() > tiny_length2)
      throw_direction = throw_direction / throw_direction.length();
    throw_speed = fallback_throw_speed;
  }
  throw_damage = 0;
}

// Does nothing unless both sides have a brain. The victim leaves any vehicle and the two turn to
// face each other before they are linked, so the grapple offsets apply to bodies that already
// stand the right way round. The thrower's animation is started for the fix and stopped straight
// after it, while the victim's carried animation keeps running.
void duskel_throw_ai_action::grab(entity& me, entity& held)
{
  ai_interface* carrier = get_ai_interface();
  ai_interface* slave = held.ai_ifc();
  if (!carrier || !slave)
    return;
  slave->dismount_vehicle();
  slave->apply_rotation(slave->get_xz_rotation_to_point(me.get_abs_position()), false);
  carrier->apply_rotation(carrier->get_xz_rotation_to_point(held.get_abs_position()), false);
  carrier->set_grapple_slave(slave, false);
  const grapple_offset_info info = grapple_offset_of(*carrier, *slave);
  play_grapple_anim(held, info.slave_carry_anim, carried_slot, carried_flags, true);
  play_grapple_anim(me, info.owner_throw_anim, thrower_slot, carrier_flags, true);
  grapple_fix_to_carrier(me, held, info, false);
  me.kill_anim(thrower_slot);
  me.raise_signal(entity::PICKED_UP);
  held.raise_signal(entity::PICKED_UP);
}

void duskel_throw_ai_action::going_into_service()
{
  ai_interface* ai = get_ai_interface();
  hold_still(ai, true);
  entity* me = get_my_entity();
  entity* held = get_victim();
  // Skipped when somebody is already held. It comes before the base class enters service, so that
  // the throw starts with its victim in hand.
  if (me && held && ai && !ai->get_grapple_slave())
    grab(*me, *held);
  grapple_throw_ai_action::going_into_service();
}

bool duskel_throw_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (me && ai)
  {
    const vector3d aim = me->get_abs_position() + throw_direction * turn_lookahead;
    // Caps the turn at half a circle per second: a frame of 1/30 s allows about 0.105 radians, or
    // 6 degrees, either way.
    const float most = turn_rate * dt;
    ai->apply_rotation(std::clamp(ai->get_xz_rotation_to_point(aim), -most, most), true);
  }
  return grapple_throw_ai_action::frame_advance(dt);
}

void duskel_throw_ai_action::going_out_of_service()
{
  hold_still(get_ai_interface(), false);
  grapple_throw_ai_action::going_out_of_service();
}

duskel_lunging_machette_ai_action* acquire_lunging_machette(ai_goal* owner, const vector3d& destination)
{
  auto* lunge = duskel_lunging_machette_ai_action::acquire(owner);
  // Must be set before the action is added, because going into service turns this point into a
  // launch direction.
  lunge->destination = destination;
  return lunge;
}

duskel_long_jump_ai_action* acquire_long_jump(ai_goal* owner, const vector3d& destination, int jump_kind)
{
  auto* jump = duskel_long_jump_ai_action::acquire(owner);
  jump->destination = destination;
  jump->jump_kind = jump_kind;
  return jump;
}

duskel_break_rifle_ai_action* acquire_break_rifle(ai_goal* owner, gun* rifle)
{
  auto* a = duskel_break_rifle_ai_action::acquire(owner);
  setup_slot9_anim(*a, "BREAK_RIFLE");
  a->set_rifle(rifle);
  return a;
}

entity* find_pit_target()
{
  return entity_manager::instance
             ? entity_manager::instance->find_entity(entity_id("THROW_PIT_TARGET"), IGNORE_FLAVOR, true)
             : nullptr;
}

float damage_taken_percent(const entity* e)
{
  const damage_interface* d = e ? e->damage_ifc() : nullptr;
  if (!d || d->get_hit_points().maximum == 0)
    return 0.0f;
  const bounded_points& hp = d->get_hit_points();
  // With 150 of 200 points left this gives 100 * 50 / 200 = 25.
  return 100.0f * static_cast<float>(hp.maximum - hp.current) / static_cast<float>(hp.maximum);
}

bool may_dodge(const damage_info& hit, const ai_interface& ai)
{
  constexpr int blast_damage = 6;
  constexpr int dodgeable_hit_flags = 0x2001;
  const ai_goal* current = ai.get_current_goal();
  return hit.type == blast_damage || (hit.tag & dodgeable_hit_flags) != 0 ||
         (current && current->get_type() == pstring("PRONE"));
}

