#include "enemies/grimbo/grimbo_melee_ai_actions.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/script_handle.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"

namespace
{
namespace moves
{
constexpr unsigned anim_action_signal = 5;
constexpr unsigned attack_signal = 8;
constexpr int action_slot = 10;
constexpr int ground_zero_loop_slot = 9;
constexpr unsigned int play_once = 0x209;
constexpr unsigned int play_looping = 0x205;
constexpr unsigned int ground_query = 0x2001;
constexpr int sight_query = 0x2003;
constexpr float ground_probe = 1000.0f;
constexpr float least_length2 = 1e-10f;
constexpr uint32_t reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;
constexpr uint32_t prone_and_down = ai_interface::flag_prone_front | ai_interface::flag_prone_back |
                                    ai_interface::flag_laid_while_prone | ai_interface::flag_knocked_down;
const vector3d zero_vector{0.0f, 0.0f, 0.0f};

vector3d unit_if_long(const vector3d& v) { return v.length2() > least_length2 ? v / v.length() : v; }

bool raised(const entity* e, unsigned signal) { return e && e->signal_raised(signal); }

void lower(entity* e, unsigned signal)
{
  if (e)
    e->clear_signal_raised(signal);
}

void set_ai_flags(ai_interface* ai, uint32_t mask, bool on)
{
  if (ai)
    ai->set_flag(mask, on);
}

// Plays through the brain's animation table and, when it played, starts it this frame.
void play_now(entity* e, const char* name, int slot, unsigned int flags)
{
  ai_interface* ai = e ? e->ai_ifc() : nullptr;
  if (ai && ai->play_animation(name, slot, flags, nullptr, true))
    if (entity_anim_tree* tree = e->get_anim_tree(slot))
      tree->frame_advance(0.0f, false);
}

bool slot_finished(const entity* e, int slot) { return !e || e->anim_finished(slot); }

void zero_motion_vectors(entity* e)
{
  physical_interface* p = e ? e->physical_ifc() : nullptr;
  if (!p)
    return;
  p->set_velocity(zero_vector);
  p->set_acceleration_factor(zero_vector);
  p->set_acceleration_correction_factor(zero_vector, 0);
  p->set_last_acceleration_correction_factor(zero_vector);
}

void stop_moving(entity* e)
{
  if (ai_interface* ai = e ? e->ai_ifc() : nullptr)
    ai->stop_movement(true);
}

void face_each_other(entity& me, entity& other)
{
  if (ai_interface* ai = me.ai_ifc())
    ai->apply_rotation(ai->get_xz_rotation_to_point(other.get_abs_position()), false);
  if (ai_interface* ai = other.ai_ifc())
    ai->apply_rotation(ai->get_xz_rotation_to_point(me.get_abs_position()), false);
}

// The message board shows nothing: a posted line goes out as an event line.
void post(const char* text) { ai_event_line("%s", text); }

void play_sound_group(entity& e, const char* group)
{
  if (sound_interface* s = e.sound_ifc())
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

// A hit from grimbo at his position, along the line from him to the target.
void strike(entity& me, entity& target, int amount)
{
  damage_interface* d = target.damage_ifc();
  if (!d)
    return;
  play_sound_group(target, "PAIN");
  const vector3d from = me.get_abs_position();
  d->apply_damage(&me, amount, DAMAGE_PLAIN, from, unit_if_long(target.get_abs_position() - from), 0, pstring(),
                  zero_vector);
}

// The surface straight below grimbo; his own position when nothing is below or he is in no
// region, so the level script always gets a point on the ground or at him.
vector3d ground_point(const entity* me)
{
  if (!me)
    return zero_vector;
  const vector3d from = me->get_abs_position();
  vector3d hit;
  vector3d normal;
  if (me->get_primary_region() && find_intersection(from, from - vector3d(0.0f, ground_probe, 0.0f),
                                                    me->get_primary_region(), ground_query, &hit, &normal, nullptr,
                                                    nullptr))
    return hit;
  return from;
}

void start_ground_zero_hook(entity* me, float wave_time, int32_t blasts_left)
{
  start_level_hook(stringx("grimbo_ground_zero_start(entity,vector3d,num,num)"),
                   {hook_entity(me), hook_vector(ground_point(me)), hook_num(wave_time),
                    hook_num(static_cast<float>(blasts_left))});
}

// Grimbo's push lock on the target's brain, given back once.
void give_back_push_lock(entity* target, bool& released)
{
  if (released)
    return;
  released = true;
  if (ai_interface* ai = target ? target->ai_ifc() : nullptr)
    ai->pop_disable();
}
} // namespace moves
} // namespace

void kept_entity::set(entity* e)
{
  handle = script_handles::of(e);
  last = e;
}

entity* kept_entity::get() const { return handle ? script_handles::find_as<entity>(handle) : nullptr; }

// Ground zero

void grimbo_ground_zero_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  time_left = wave_time;
  blasting = waiting_for_loop = looping = end_now = false;
  launching = true;
  ai_interface* ai = get_ai_interface();
  moves::set_ai_flags(ai, ai_interface::flag_head_forced_off, true);
  moves::set_ai_flags(ai, moves::reactions, false);
  if (me)
  {
    me->set_ext_flag(EXFLAG_INVULNERABLE, true);
    if (physical_interface* p = me->physical_ifc())
      p->set_flag(physical_interface::IMMOVABLE, true);
  }
  moves::play_now(me, "GROUND_ZERO_LAUNCH", moves::action_slot, moves::play_once);
  moves::start_ground_zero_hook(me, wave_time, blasts_left);
}

bool grimbo_ground_zero_ai_action::may_push(entity& threat)
{
  if (!threat.is_hero())
    return false;
  const ai_interface* brain = threat.ai_ifc();
  if (!brain || brain->get_vehicle_slave())
    return false;
  const ai_locomotion* loco = brain->get_locomotion();
  if (!loco || loco->get_type() != ai_locomotion::HERO)
    return false;
  const int mode = loco->current_mode();
  if (mode == 2 || mode == 3 || mode == 4)
    return false;
  return !sight_line.check_collision(moves::sight_query, false);
}

void grimbo_ground_zero_ai_action::run_wave(entity& threat, const vector3d& d, float dt)
{
  if (!hold_timer)
    time_left -= dt;
  sight_line.start = center;
  sight_line.end = threat.get_abs_position();
  if (time_left > 0.0f && !end_now)
  {
    if (d.length2() <= radius * radius && may_push(threat))
    {
      const vector3d p = moves::unit_if_long(vector3d(d.x, 0.0f, d.z)) * (push_speed * dt);
      entity_set_abs_position(&threat, threat.get_abs_position() + p);
      threat.set_frame_delta_trans(p, dt);
    }
    return;
  }
  looping = false;
  blasting = true;
  entity* me = get_my_entity();
  if (me)
    me->kill_anim(moves::ground_zero_loop_slot);
  moves::lower(me, moves::anim_action_signal);
  moves::play_now(me, "GROUND_ZERO_BLAST", moves::action_slot, moves::play_once);
}

void grimbo_ground_zero_ai_action::blast(entity& threat, const vector3d& d)
{
  entity* me = get_my_entity();
  moves::post("Wave hits now!!!");
  moves::lower(me, moves::anim_action_signal);
  if (d.length2() <= radius * radius)
  {
    moves::play_sound_group(threat, "PAIN");
    if (damage_interface* di = threat.damage_ifc())
      di->apply_damage(me, static_cast<int>(damage), DAMAGE_BLAST, center, moves::unit_if_long(d), 0,
                       pstring(), moves::zero_vector);
  }
  --blasts_left;
}

void grimbo_ground_zero_ai_action::launch()
{
  entity* me = get_my_entity();
  moves::play_now(me, "GROUND_ZERO_LAUNCH", moves::action_slot, moves::play_once);
  moves::start_ground_zero_hook(me, wave_time, blasts_left);
  waiting_for_loop = true;
  blasting = looping = false;
  time_left = wave_time;
}

bool grimbo_ground_zero_ai_action::frame_advance(float dt)
{
  ai_interface* ai = get_ai_interface();
  entity* threat = ai ? ai->get_current_threat().get_entity() : nullptr;
  entity* me = get_my_entity();
  if (!threat || !me)
    return true;
  const vector3d d = threat->get_abs_position() - center;
  if (launching && moves::raised(me, moves::anim_action_signal))
  {
    moves::lower(me, moves::anim_action_signal);
    launching = false;
    waiting_for_loop = true;
  }
  if (waiting_for_loop && moves::raised(me, moves::anim_action_signal))
  {
    moves::lower(me, moves::anim_action_signal);
    moves::play_now(me, "GROUND_ZERO_LOOPING", moves::ground_zero_loop_slot, moves::play_looping);
    waiting_for_loop = false;
    looping = true;
  }
  if (looping)
    run_wave(*threat, d, dt);
  if (blasting)
  {
    if (moves::raised(me, moves::anim_action_signal))
      blast(*threat, d);
    if (blasts_left > 0 && moves::slot_finished(me, moves::action_slot))
      launch();
  }
  if (blasts_left > 0)
    return false;
  return time_left <= 0.0f || end_now;
}

void grimbo_ground_zero_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  moves::set_ai_flags(ai, ai_interface::flag_head_forced_off, false);
  moves::set_ai_flags(ai, moves::reactions, true);
  if (me)
  {
    me->kill_anim(moves::ground_zero_loop_slot);
    me->set_ext_flag(EXFLAG_INVULNERABLE, false);
    if (physical_interface* p = me->physical_ifc())
      p->set_flag(physical_interface::IMMOVABLE, false);
    start_level_hook(stringx("grimbo_ground_zero_finish(entity,vector3d)"),
                     {hook_entity(me), hook_vector(moves::ground_point(me))});
  }
  ai_action::going_out_of_service();
}

// Counter attack

void grimbo_counter_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_head_forced_off, true);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_hit_reactions, false);
  moves::stop_moving(me);
  entity* t = target.get();
  if (!me || !t)
    return;
  if (ai_interface* tai = t->ai_ifc())
    tai->push_disable();
  physical_interface* tp = t->physical_ifc();
  if (tp)
    tp->set_control_parent(nullptr);
  me->add_collision_ignorance(t);
  t->add_collision_ignorance(me);
  moves::stop_moving(t);
  moves::face_each_other(*me, *t);
  if (tp)
  {
    if (move == COUNTER_KICK || move == COUNTER_PUNCH)
    {
      const vector3d f = me->get_abs_po().get_z_facing();
      const float reach = move == COUNTER_KICK ? 2.0f : 0.8f;
      entity_set_abs_position(t, me->get_abs_position() + moves::unit_if_long(vector3d(f.x, 0.0f, f.z)) * reach);
      moves::play_now(me, move == COUNTER_KICK ? "COUNTER_KICK" : "COUNTER_PUNCH", moves::action_slot, moves::play_once);
      moves::play_now(t, move == COUNTER_KICK ? "RCT_GRIMBO_COUNTER_KICK" : "RCT_GRIMBO_COUNTER_PUNCH", moves::action_slot,
               moves::play_once);
    }
    moves::zero_motion_vectors(t);
    if (ai_interface* tai = t->ai_ifc())
    {
      tai->set_flag(moves::prone_and_down, false);
      tai->set_flag(ai_interface::flag_prone_back, true);
    }
    tp->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
    tp->manage_standing(true);
    moves::lower(me, moves::attack_signal);
  }
  t->invalidate_frame_delta();
}

bool grimbo_counter_attack_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  entity* t = target.get();
  if (!me || !t)
    return true;
  moves::zero_motion_vectors(me);
  if (moves::raised(me, moves::attack_signal))
  {
    moves::lower(me, moves::attack_signal);
    if (t->damage_ifc())
    {
      moves::play_sound_group(*t, "IMPACT");
      moves::strike(*me, *t, damage);
    }
  }
  moves::zero_motion_vectors(t);
  if (!released && t->anim_finished(moves::action_slot))
    moves::give_back_push_lock(t, released);
  if (physical_interface* tp = t->physical_ifc())
  {
    tp->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
    tp->manage_standing(true);
  }
  return moves::slot_finished(me, moves::action_slot);
}

void grimbo_counter_attack_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  entity* t = target.get();
  if (me)
    me->kill_anim(moves::action_slot);
  moves::give_back_push_lock(t, released);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_hit_reactions, true);
  if (me)
    me->remove_collision_ignorance(target.key());
  if (t && me)
    t->remove_collision_ignorance(me);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_head_forced_off, false);
  ai_action::going_out_of_service();
}
