/*
 * Runs a hero's pickup and throw of an object as actions advanced frame by frame. Going into
 * service starts the animation and holds the movement controls; frame_advance then waits for an
 * event flag or the animation's end and moves the object into or out of the hand. Clearing the
 * object handle marks that step as done. Going out of service smashes whatever the handle still
 * finds and frees the controls, so an action broken off midway leaves no object half held.
 */
#include "hero/manip_actions.h"

#include "ai/ai_interface.h"
#include "ai/ai_voice_box.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity_placement.h"
#include "entity/manip_obj.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
// Playing, testing for the end and stopping must all use the same slot, or an action would wait on
// another animation.
constexpr int handling_slot = 12;
constexpr unsigned int handling_play_flags = 0x209;
constexpr float throw_speed = 10.0f;
constexpr float pi = 3.14159265f;

// From the brain's animation table; a hero without the animation plays none, and the
// action then acts on its first frame.
void play_handling_anim(entity& hero, const char* name)
{
  // Without a brain the slot is emptied, so the action doesn't wait on whatever was playing there
  // before.
  if (ai_interface* brain = hero.ai_ifc())
    brain->play_animation(name, handling_slot, handling_play_flags, nullptr, true);
  else
    hero.kill_anim(handling_slot);
}

// The hero's line through his brain's voice box; nothing without a brain.
void say_line(entity& hero, const char* line)
{
  if (ai_interface* brain = hero.ai_ifc())
    brain->get_voice_box().say(pstring(line), 0.01f, 1.0f);
}

// Movement input is ignored while an object is handled.
void hold_controls(const ai_action& a, bool hold)
{
  if (ai_locomotion_tarnok* l = hero_locomotion_of(a))
    l->set_action_holds_controls(hold);
}

void recompute_sector(entity& e)
{
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e.compute_sector(*g_world_ptr->get_the_terrain(), false);
}

void set_physics_on(manip_obj& m, bool on)
{
  if (physical_interface* p = m.physical_ifc())
    p->set_flag(physical_interface::ENABLED, on);
}

// Into the hand: off the ground, out of the collisions and its forced regions.
void take_in_hand(entity& hero, manip_obj& m)
{
  // The parent changes first and the sector is worked out last, when the object already hangs from
  // the hand.
  entity_set_abs_parent(&m, manip_hand_of(&hero));
  set_physics_on(m, false);
  m.set_collisions_active(false, true);
  m.unforce_regions();
  recompute_sector(m);
}

} // namespace

// A null hero comes back as null; a hero that is no conglomerate, or has no such member, serves as
// its own hand.
entity* manip_hand_of(entity* hero)
{
  if (hero && hero->is_a_conglomerate())
    if (entity* hand = static_cast<conglomerate*>(hero)->get_member(stringx("BIP01 R HAND")))
      return hand;
  return hero;
}

vector3d manip_throw_velocity(const vector3d& from, const vector3d& aim) { return lob_velocity(aim - from, throw_speed); }

void manip_pickup_ai_action::setup(manip_obj* object_in) { object = script_handles::of(object_in); }

manip_obj* manip_pickup_ai_action::get_object() const { return script_handles::find_as<manip_obj>(object); }

void manip_pickup_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* h = get_my_entity();
  if (!h)
    return;
  if (manip_obj* m = get_object())
  {
    play_handling_anim(*h, m->is_light() ? "MANIP_PICKUP_LIGHT" : "MANIP_PICKUP_HEAVY");
    m->raise_signal(entity::PICKED_UP);
    m->set_ext_flag(EXFLAG_INVULNERABLE, true);
    say_line(*h, m->is_light() ? "PICKUP_LIGHT" : "PICKUP_HEAVY");
  }
  // A flag left over from an earlier animation would put the object in the hand on the first
  // frame. This part runs even if the object is already gone.
  h->set_anim_event(0, false);
  h->raise_signal(entity::PICKED_UP);
  hold_controls(*this, true);
}

bool manip_pickup_ai_action::frame_advance(float dt)
{
  entity* h = get_my_entity();
  if (!h)
    return true;
  manip_obj* m = get_object();
  if (m && (h->get_anim_event(0) || h->anim_finished(handling_slot)))
  {
    h->set_anim_event(0, false);
    physical_interface* p = h->physical_ifc();
    // A hero whose physics follows this object is freed from it first; otherwise each would depend
    // on the other once the object hangs from his hand.
    if (p && p->get_control_parent() == m)
      p->set_control_parent(nullptr);
    take_in_hand(*h, *m);
    m->orient(dt);
    // Later frames now skip this block, and going out of service no longer finds the object to
    // smash it.
    object = 0;
  }
  return h->anim_finished(handling_slot);
}

void manip_pickup_ai_action::going_out_of_service()
{
  if (entity* h = get_my_entity())
    end_action_animation(*h, handling_slot);
  // Finds an object only when the pickup ended before it reached the hand.
  if (manip_obj* m = get_object())
    m->smash(nullptr, true, true);
  object = 0;
  hold_controls(*this, false);
  ai_action::going_out_of_service();
}

void manip_throw_ai_action::setup(entity* target_in, manip_obj* object_in, bool fast_in)
{
  target = script_handles::of(target_in);
  object = script_handles::of(object_in);
  fast = fast_in;
}

manip_obj* manip_throw_ai_action::get_object() const { return script_handles::find_as<manip_obj>(object); }

void manip_throw_ai_action::going_into_service()
{
  ai_action::going_into_service();
  thrown = false;
  time_since_throw = 0.0f;
  entity* h = get_my_entity();
  manip_obj* m = get_object();
  // Without a hero or an object no animation starts and the controls stay free.
  if (!h || !m)
    return;
  // Weight is tested before speed, so a heavy object plays the heavy throw even when fast is set.
  const char* anim = !m->is_light() ? "MANIP_THROW_HEAVY" : fast ? "MANIP_THROW_LIGHT_FAST" : "MANIP_THROW_LIGHT";
  play_handling_anim(*h, anim);
  h->set_anim_event(0, false);
  h->set_anim_event(1, false);
  // A fast throw has no pickup before it, so the object is put in the hand here. Otherwise its
  // parent is left as it is.
  if (fast)
  {
    entity_set_abs_parent(m, manip_hand_of(h));
    m->raise_signal(entity::PICKED_UP);
  }
  m->set_ext_flag(EXFLAG_INVULNERABLE, true);
  hold_controls(*this, true);
  m->set_collisions_active(false, true);
  m->orient(0.0f);
}

bool manip_throw_ai_action::frame_advance(float dt)
{
  entity* h = get_my_entity();
  if (!h)
    return true;
  // The clock starts on the frame after the release, since the release frame takes the first
  // branch. With steps of 0.1 the time reads 0 on release and 0.1 a frame later. An object lost
  // before the release starts no clock.
  if (manip_obj* m = get_object())
  {
    m->orient(dt);
    if (h->get_anim_event(0) || h->get_anim_event(1) || h->anim_finished(handling_slot))
    {
      h->set_anim_event(0, false);
      h->set_anim_event(1, false);
      let_go(h, m);
    }
  }
  else if (thrown)
    time_since_throw += dt;
  return h->anim_finished(handling_slot);
}

void manip_throw_ai_action::let_go(entity* h, manip_obj* m)
{
  // Read now because the line is spoken after the object may have been smashed.
  const bool light = m->is_light();
  thrown = true;
  time_since_throw = 0.0f;
  entity_set_abs_parent(m, nullptr);
  set_physics_on(*m, true);
  m->set_thrower(h);
  m->set_throw_origin(h->get_abs_position());

  // The hero's own body must not stop the line from it to the object in its hand.
  const bool hero_collides = h->are_collisions_active();
  h->set_collisions_active(false, false);
  line_info wall;
  wall.start = h->get_abs_position();
  wall.end = m->get_abs_position();
  wall.check_collision(0x45, false);
  // The earlier state is put back instead of plain true, so a hero who was already out of the
  // collisions stays out.
  h->set_collisions_active(hero_collides, false);
  m->raise_signal(entity::PUT_DOWN);

  if (wall.hit)
  {
    // Moves the object off the surface along its normal before the smash: a wall hit at z 2 facing
    // toward lower z puts it at z 1.85.
    entity_set_abs_position(m, wall.hit_point + wall.hit_normal * 0.15f);
    m->smash(wall.hit_entity, true, true);
  }
  else
  {
    const entity* t = script_handles::find_as<entity>(target);
    // The target may have left the world since setup, so it is looked up only now, and the point
    // ahead of the hero stands in for it.
    const vector3d aim = t ? t->get_abs_position() : h->get_abs_position() + h->get_abs_po().get_z_facing() * 5.0f;
    physical_interface* p = m->physical_ifc();
    if (p)
    {
      p->apply_force_increment(manip_throw_velocity(m->get_abs_position(), aim), physical_interface::IMPULSE_FORCE,
                               vector3d(0, 0, 0), 0);
      if (m->get_throw_spin())
      {
        // Centres the fraction on zero so that each axis can turn either way: 0.5 gives no spin,
        // 0.75 about 1.57 and 0.25 about -1.57.
        const float x = pi * (2.0f * tarnok::rand_fraction() - 1.0f);
        const float y = pi * (2.0f * tarnok::rand_fraction() - 1.0f);
        const float z = pi * (2.0f * tarnok::rand_fraction() - 1.0f);
        p->set_angular_velocity(vector3d(x, y, z));
      }
    }
  }
  say_line(*h, light ? "THROW_LIGHT" : "THROW_HEAVY");
  h->raise_signal(entity::PUT_DOWN);
  // From here frame_advance counts time instead of moving the object, and going out of service
  // leaves it alone.
  object = 0;
}

void manip_throw_ai_action::going_out_of_service()
{
  if (entity* h = get_my_entity())
    end_action_animation(*h, handling_slot);
  if (manip_obj* m = get_object())
    m->smash(nullptr, true, true);
  object = 0;
  hold_controls(*this, false);
  ai_action::going_out_of_service();
}
