/*
 * Carries out four of grimbo's melee moves, each with a setup, a step per frame and a clean-up: a
 * charged wave with blasts, a counter blow, a leaping grab and a fast dash. Animations set the
 * pace of the first three: their steps wait for a signal raised on grimbo or for an animation slot
 * to finish, and a signal is lowered when used so that it counts once. Reaction flags, collision
 * ignorance and the push lock on a target's brain are changed on the way in and given back in
 * going_out_of_service, so a started action has to be ended through it.
 */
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
constexpr int reaction_slot = 12;
constexpr unsigned int leap_flags = 0xa09;
constexpr int break_free_presses = 12;
constexpr int choke_damage = 20;
constexpr float grab_reach = 2.0f;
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
const vector3d up_axis{0.0f, 1.0f, 0.0f};

// A vector that is almost zero comes back as it is, so two entities at the same spot give a zero
// direction and not a division by zero.
vector3d unit_if_long(const vector3d& v) { return v.length2() > least_length2 ? v / v.length() : v; }

bool raised(const entity* e, unsigned signal) { return e && e->signal_raised(signal); }

// Besides lowering a signal that has been used, callers do this around the start of an animation,
// so that an old signal isn't taken for one of the new animation's.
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

// Plays through the brain's animation table; false when it has no such animation.
bool play(entity* e, const char* name, int slot, unsigned int flags)
{
  ai_interface* ai = e ? e->ai_ifc() : nullptr;
  return ai && ai->play_animation(name, slot, flags, nullptr, true);
}

// Plays and, when it played, starts it this frame; false when it has no such animation.
bool play_now(entity* e, const char* name, int slot, unsigned int flags)
{
  if (!play(e, name, slot, flags))
    return false;
  if (entity_anim_tree* tree = e->get_anim_tree(slot))
    tree->frame_advance(0.0f, false);
  return true;
}

// A missing entity counts as finished, so a wait on its animation ends instead of hanging.
bool slot_finished(const entity* e, int slot) { return !e || e->anim_finished(slot); }

void zero_motion_vectors(entity* e)
{
  physical_interface* p = e ? e->physical_ifc() : nullptr;
  if (!p)
    return;
  // Stopping the velocity alone would leave accelerations that could set the entity moving again,
  // so those are zeroed too.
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

// An entity without a brain keeps its facing, while the other still turns.
void face_each_other(entity& me, entity& other)
{
  if (ai_interface* ai = me.ai_ifc())
    ai->apply_rotation(ai->get_xz_rotation_to_point(other.get_abs_position()), false);
  if (ai_interface* ai = other.ai_ifc())
    ai->apply_rotation(ai->get_xz_rotation_to_point(me.get_abs_position()), false);
}

// The message board shows nothing: a posted line goes out as an event line.
// On the message board, and as an event line since the board shows nothing.
void post(const char* text, float seconds)
{
  ai_event_line("%s", text);
  ai_post_message(seconds, "%s", text);
}

void play_sound_group(entity& e, const char* group)
{
  if (sound_interface* s = e.sound_ifc())
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

// A hit from grimbo at his position, along the line from him to the target.
void strike(entity& me, entity& target, int amount)
{
  // A target that can't take damage makes no pain sound either.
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

// Sent at the start of each charge, so the script hears the remaining blasts fall from one charge
// to the next.
void start_ground_zero_hook(entity* me, float wave_time, int32_t blasts_left)
{
  start_level_hook(stringx("grimbo_ground_zero_start(entity,vector3d,num,num)"),
                   {hook_entity(me), hook_vector(ground_point(me)), hook_num(wave_time),
                    hook_num(static_cast<float>(blasts_left))});
}

// The prone flags a finisher leaves on its target; the two knocked-down flags cleared.
void lay_flags(entity& e, bool front, bool back)
{
  if (ai_interface* ai = e.ai_ifc())
  {
    // Clearing the whole group first leaves just the flags asked for; with front and back both
    // false, the target ends with none of them.
    ai->set_flag(prone_and_down, false);
    ai->set_flag(ai_interface::flag_prone_front, front);
    ai->set_flag(ai_interface::flag_prone_back, back);
  }
}

// Stood upright on its own forward axis, or its second axis when that one points up or down.
void set_upright(entity& e)
{
  const po& at = e.get_abs_po();
  vector3d forward = unit_if_long(at.get_z_facing());
  const float along_up = dot(forward, up_axis);
  // Above 0.99 the forward axis lies within about 8 degrees of the vertical, too close to build an
  // upright frame from.
  if ((along_up < 0.0f ? -along_up : along_up) > 0.99f)
    forward = at.get_y_facing();
  entity_set_abs_po(&e, po(forward, up_axis, at.get_position()));
  if (physical_interface* p = e.physical_ifc())
  {
    p->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
    p->set_flag(physical_interface::ADV_STANDING, false);
    // Called last, so that it runs with the two flags just set.
    p->manage_standing(true);
  }
}

// Grimbo's push lock on the target's brain, given back once.
void give_back_push_lock(entity* target, bool& released)
{
  if (released)
    return;
  // Set even when the target or its brain has gone. Both the frame steps and the clean-up come
  // through here, and a second pop would take away a lock that isn't grimbo's.
  released = true;
  if (ai_interface* ai = target ? target->ai_ifc() : nullptr)
    ai->pop_disable();
}
} // namespace moves
} // namespace

// The raw pointer is stored beside the handle, but get goes by the handle, so an entity that has
// left the world isn't handed out.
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
  // These flags are the phases: launching, waiting_for_loop, looping, blasting. While blasts
  // remain, launch() leads from blasting back to waiting_for_loop.
  blasting = waiting_for_loop = looping = end_now = false;
  launching = true;
  animless = false;
  ai_interface* ai = get_ai_interface();
  moves::set_ai_flags(ai, ai_interface::flag_head_forced_off, true);
  moves::set_ai_flags(ai, moves::reactions, false);
  if (me)
  {
    // Invulnerable and immovable for the whole action, through charges and blasts alike;
    // going_out_of_service takes both off again.
    me->set_ext_flag(EXFLAG_INVULNERABLE, true);
    if (physical_interface* p = me->physical_ifc())
      p->set_flag(physical_interface::IMMOVABLE, true);
  }
  animless = !moves::play_now(me, "GROUND_ZERO_LAUNCH", moves::action_slot, moves::play_once);
  moves::start_ground_zero_hook(me, wave_time, blasts_left);
}

// Lets the wave move only a hero with hero locomotion, no vehicle slave and a clear line from the
// centre. That line is the one run_wave has just set, so this must not be called before it.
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
  // While hold_timer is set the charge doesn't run down, and the wave goes on until end_now.
  if (!hold_timer)
    time_left -= dt;
  sight_line.start = center;
  sight_line.end = threat.get_abs_position();
  if (time_left > 0.0f && !end_now)
  {
    // Both sides are squared to save a root. Height counts toward the range, although the push
    // itself is flat.
    if (d.length2() <= radius * radius && may_push(threat))
    {
      // Pushes straight away from the centre: with d of (3, 2, 4), a push_speed of 10 and a dt of
      // 0.1, the threat moves by (0.6, 0, 0.8).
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
  // Anything the loop raised is dropped before the blast animation starts, or blast() could hit
  // too early.
  moves::lower(me, moves::anim_action_signal);
  if (!moves::play_now(me, "GROUND_ZERO_BLAST", moves::action_slot, moves::play_once))
    animless = true;
}

void grimbo_ground_zero_ai_action::blast(entity& threat, const vector3d& d)
{
  entity* me = get_my_entity();
  moves::post("Wave hits now!!!", 2.0f);
  moves::lower(me, moves::anim_action_signal);
  if (d.length2() <= radius * radius)
  {
    moves::play_sound_group(threat, "PAIN");
    if (damage_interface* di = threat.damage_ifc())
      di->apply_damage(me, static_cast<int>(damage), DAMAGE_BLAST, center, moves::unit_if_long(d), 0,
                       pstring(), moves::zero_vector);
  }
  // Counted whether or not the threat was in range, so a miss uses up a blast too and the action
  // still comes to an end.
  --blasts_left;
}

void grimbo_ground_zero_ai_action::launch()
{
  entity* me = get_my_entity();
  if (!moves::play_now(me, "GROUND_ZERO_LAUNCH", moves::action_slot, moves::play_once))
    animless = true;
  moves::start_ground_zero_hook(me, wave_time, blasts_left);
  // Later charges skip the launching phase, so one signal starts the loop here where the first
  // charge needs two.
  waiting_for_loop = true;
  blasting = looping = false;
  time_left = wave_time;
}

bool grimbo_ground_zero_ai_action::frame_advance(float dt)
{
  ai_interface* ai = get_ai_interface();
  entity* threat = ai ? ai->get_current_threat().get_entity() : nullptr;
  entity* me = get_my_entity();
  // Without the launch or blast animation no signal would ever come to go on.
  if (!threat || !me || animless)
    return true;
  const vector3d d = threat->get_abs_position() - center;
  // Lowering the signal keeps the next test from using it in the same frame: a second signal has
  // to come before the loop starts.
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
  // run_wave may have just set both blasting and animless, so animless is looked at again; the
  // action then ends on the next call at the latest.
  if (blasting && !animless)
  {
    if (moves::raised(me, moves::anim_action_signal))
      blast(*threat, d);
    // The damage falls on the signal, but the next charge waits until the blast animation has
    // played out.
    if (blasts_left > 0 && moves::slot_finished(me, moves::action_slot))
      launch();
  }
  // Starting with 2 blasts, the first leaves 1 and leads to launch(), and the second leaves 0. By
  // then time_left has run out or end_now is set, so the action ends in that same step.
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
    // run_wave stops the loop before a blast; this covers an action that is cut short while still
    // charging.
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
  // Locks the target's brain until its reaction has finished or the action ends, whichever comes
  // first.
  if (ai_interface* tai = t->ai_ifc())
    tai->push_disable();
  physical_interface* tp = t->physical_ifc();
  if (tp)
    tp->set_control_parent(nullptr);
  // Needed on both sides, because the target is put as close as 0.8 units in front of grimbo.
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
      // Flattened, so the target lands at grimbo's own height: with him at the origin facing (0,
      // 0, 1), a kick puts it at (0, 0, 2) and a punch at (0, 0, 0.8).
      entity_set_abs_position(t, me->get_abs_position() + moves::unit_if_long(vector3d(f.x, 0.0f, f.z)) * reach);
      moves::play_now(me, move == COUNTER_KICK ? "COUNTER_KICK" : "COUNTER_PUNCH", moves::action_slot, moves::play_once);
      moves::play_now(t, move == COUNTER_KICK ? "RCT_GRIMBO_COUNTER_KICK" : "RCT_GRIMBO_COUNTER_PUNCH", moves::action_slot,
               moves::play_once);
    }
    moves::zero_motion_vectors(t);
    moves::lay_flags(*t, false, true);
    tp->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
    tp->manage_standing(true);
    // Only an attack signal raised after this point lands the blow in frame_advance.
    moves::lower(me, moves::attack_signal);
  }
  // The target has been set down at a new place, so movement worked out for this frame no longer
  // holds.
  t->invalidate_frame_delta();
}

bool grimbo_counter_attack_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  entity* t = target.get();
  if (!me || !t)
    return true;
  // Repeated on each step for both, so the animations play without either of them drifting off.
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
  // The reaction plays in action_slot here, unlike in the grab. When it finishes the target may
  // act again, even if grimbo's own animation, which decides the length of the action, is still
  // running.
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
  // By now t may be null, so grimbo's ignorance is lifted through the stored key and doesn't stay
  // behind for a target that has gone.
  if (me)
    me->remove_collision_ignorance(target.key());
  if (t && me)
    t->remove_collision_ignorance(me);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_head_forced_off, false);
  ai_action::going_out_of_service();
}

// Grab attack

const pstring grimbo_grab_attack_ai_action::grimbo_choking_taunt_pstring("CHOKING");

// Worked out afresh on each update, so a press doesn't carry over to the next frame.
void mash_button::update() { pressed = ai_control_delta(control) >= 0.5f; }

void grimbo_grab_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  moves::stop_moving(me);
  moves::play(me, "GRAB_LEAP", moves::action_slot, moves::leap_flags);
  // A signal left from an earlier animation would count as the landing or as the blow, so both are
  // lowered as the leap starts.
  moves::lower(me, moves::anim_action_signal);
  moves::lower(me, moves::attack_signal);
  mash_window = 0.0f;
  mashing = grabbed = hold_pending = false;
  leaping = true;
  press_count = 0;
  hero_goal = nullptr;
  entity* t = target.get();
  if (me)
    me->add_collision_ignorance(t);
  if (t)
  {
    moves::stop_moving(t);
    t->add_collision_ignorance(me);
    // The leap already takes the target off its vehicle and stops its reactions, but its brain is
    // locked only in land(), once the grab has caught it.
    if (ai_interface* tai = t->ai_ifc())
    {
      tai->dismount_vehicle();
      tai->set_flag(moves::reactions, false);
      tai->set_flag(ai_interface::flag_head_forced_off, true);
    }
  }
  moves::set_ai_flags(get_ai_interface(), moves::reactions, false);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_head_forced_off, true);
}

void grimbo_grab_attack_ai_action::finish_grab(entity& me, entity& t)
{
  struct finisher
  {
    // Whether the target is first placed one step along grimbo's facing and both are turned to
    // each other; the punch hits it where it was caught.
    bool hold_out;
    const char* mine;
    const char* theirs;
  };
  // Indexed by grab_move, so the rows must stay in the order of the enum, which the range check
  // below also relies on.
  static constexpr finisher finishers[] = {
      {true, "GRAB_SLAM", "RCT_GRIMBO_GRAB_SLAM"},
      {false, "GRAB_PUNCH", "RCT_GRIMBO_GRAB_PUNCH"},
      {true, "GRAB_PICK_UP_THROW", "RCT_GRIMBO_PICK_UP_THROW"},
      {true, "GRAB_PICK_UP_GLIDER", "RCT_GRIMBO_PICK_UP_GLIDER"},
  };
  if (grab_move < GRAB_SLAM || grab_move > GRAB_PICK_UP_GLIDER)
    return;
  const finisher& f = finishers[grab_move];
  if (f.hold_out)
  {
    entity_set_abs_position(&t, me.get_abs_position() + me.get_abs_po().get_z_facing());
    moves::face_each_other(me, t);
  }
  moves::play_now(&me, f.mine, moves::action_slot, moves::play_once);
  moves::play_now(&t, f.theirs, moves::reaction_slot, moves::play_once);
  if (grab_move == GRAB_SLAM)
    moves::lay_flags(t, false, true);
  else if (grab_move == GRAB_PICK_UP_THROW)
    moves::lay_flags(t, true, false);
  else if (grab_move == GRAB_PICK_UP_GLIDER)
  {
    moves::lay_flags(t, false, false);
    // This grab doesn't end with its animation: frame_advance goes on to start_hold when the
    // pick-up has played out.
    hold_pending = true;
  }
}

void grimbo_grab_attack_ai_action::land(entity& me, entity* t)
{
  leaping = false;
  moves::lower(&me, moves::anim_action_signal);
  // Height counts in the distance, and exactly 2 is already out of reach. On a miss grabbed stays
  // false, and the action lasts until the leap animation is over.
  if (!t || !t->ai_ifc() || (t->get_abs_position() - me.get_abs_position()).length() >= moves::grab_reach)
    return;
  t->ai_ifc()->push_disable();
  grabbed = true;
  moves::face_each_other(me, *t);
  finish_grab(me, *t);
  // Comes after finish_grab, which may move and turn the target, because set_upright builds on the
  // position and forward axis it finds.
  if (t->physical_ifc())
  {
    moves::set_upright(*t);
    moves::zero_motion_vectors(&me);
  }
  t->invalidate_frame_delta();
}

void grimbo_grab_attack_ai_action::taunt(const pstring* line, float priority, float volume)
{
  ai_interface* ai = get_ai_interface();
  // The chance is drawn before the other tests, so the random sequence moves on in the same way
  // whether or not he is able to speak.
  if (!enemy_random::chance(taunt_chance) || !ai || ai->get_voice_box().is_speaking())
    return;
  if (line)
    ai->get_voice_box().say(*line, priority, volume);
  else
    ai->get_voice_box().say(VOICE_TAUNT, priority, volume, 0.0f);
}

void grimbo_grab_attack_ai_action::start_hold(entity& me, entity& t)
{
  moves::lower(&me, moves::anim_action_signal);
  moves::face_each_other(me, t);
  moves::play_now(&me, "GRAB_HOLD", moves::action_slot, moves::play_looping);
  moves::play_now(&t, "RCT_GRIMBO_GRAB_HOLD", moves::reaction_slot, moves::play_looping);
  moves::post("Press some buttons repeatedly to break hold", 5.0f);
  // With this cleared, the next steps take the holding branch of frame_advance and no longer come
  // back here.
  hold_pending = false;
  hold_time = enemy_random::spread(6.0f, 2.0f);
  taunt(&grimbo_choking_taunt_pstring, 1.2f, 1.0f);
}

void grimbo_grab_attack_ai_action::check_for_button_presses()
{
  // Read before this frame's press is added, so mashing turns true one call after the first press.
  // The loop stops at the first pressed button: two pressed in the same frame count as one.
  mashing = press_count != 0;
  for (const mash_button& b : buttons)
    if (b.pressed)
    {
      ++press_count;
      return;
    }
}

bool grimbo_grab_attack_ai_action::hold(entity& me, entity& t, float dt)
{
  for (mash_button& b : buttons)
    b.update();
  count_down(hurt_timer, dt);
  count_down(hold_time, dt);
  // The presses that set mashing merely open a window, for the count then goes back to 0. Twelve
  // frames with a press must follow before that window runs out, or the count starts over.
  if (mashing && mash_window <= 0.0f)
  {
    mash_window = enemy_random::spread(3.0f, 1.0f);
    press_count = 0;
  }
  check_for_button_presses();
  // Running out of hold time frees the target in the same way as enough presses, so a hold ends
  // even if nothing is pressed.
  if (press_count >= moves::break_free_presses || hold_time <= 0.0f)
  {
    t.kill_anim(moves::reaction_slot);
    moves::play(&t, "JUMP_LAUNCH", moves::action_slot, moves::play_once);
    return true;
  }
  // Damage comes at drawn intervals. A target that has just broken free has returned above and
  // isn't hurt again.
  if (hurt_timer <= 0.0f)
  {
    hurt_timer = enemy_random::spread(1.0f, 0.5f);
    moves::strike(me, t, moves::choke_damage);
  }
  return false;
}

bool grimbo_grab_attack_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  entity* t = target.get();
  // Tells a target that has gone from one that was never given: the first ends the action at once,
  // the second lets the leap play out.
  if (!me || (target.was_set() && !t))
    return true;
  bool broke_free = false;
  moves::stop_moving(me);
  count_down(mash_window, dt);
  ai_interface* tai = t ? t->ai_ifc() : nullptr;
  // Looked up again on each step. While it is null, the glider grab keeps the target in place but
  // hold() doesn't run, so there is neither choking nor breaking free.
  hero_goal = t && t->is_hero() && tai ? tai->get_goal(pstring("TARNOKX")) : nullptr;
  if (leaping && t && get_ai_interface())
    get_ai_interface()->face_point(t->get_abs_position(), 2.0f);
  // One branch is taken per step, so a hold can't begin in the same step as the landing.
  if (leaping && moves::raised(me, moves::anim_action_signal))
    land(*me, t);
  else if (hold_pending && t && moves::slot_finished(me, moves::action_slot))
    start_hold(*me, *t);
  else if (grabbed && !hold_pending && t)
  {
    const vector3d gap = t->get_abs_position() - me->get_abs_position();
    const float h2 = gap.x * gap.x + gap.z * gap.z;
    if (grab_move == GRAB_PICK_UP_GLIDER)
    {
      // Set again on each step, so the target follows grimbo and can't slip out of the hold.
      entity_set_abs_position(t, me->get_abs_position() + me->get_abs_po().get_z_facing() * 0.4f);
      if (hero_goal && t->damage_ifc())
        broke_free = hold(*me, *t, dt);
    }
    else if (moves::raised(me, moves::attack_signal))
    {
      moves::lower(me, moves::attack_signal);
      if (t->damage_ifc())
      {
        moves::play_sound_group(*t, "IMPACT");
        moves::strike(*me, *t, damage);
      }
    }
    // Squared distance on the ground, so 0.25 means half a unit. A target held 0.4 in front gives
    // about 0.16 and isn't turned.
    if (h2 > 0.25f && grab_move != GRAB_PICK_UP_THROW)
      moves::face_each_other(*me, *t);
    if (!released && t->anim_finished(moves::reaction_slot))
      moves::give_back_push_lock(t, released);
  }
  const bool finished = moves::slot_finished(me, moves::action_slot);
  // He taunts when his animation has played out, but not at a target that broke free.
  if (finished && !broke_free)
    taunt(nullptr, 1.0f, 1.2f);
  return finished || broke_free;
}

void grimbo_grab_attack_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  entity* t = target.get();
  if (me)
    me->kill_anim(moves::action_slot);
  if (t)
    t->kill_anim(moves::reaction_slot);
  // land() takes the lock and sets grabbed together, so after a missed leap there is none to give
  // back.
  if (grabbed)
    moves::give_back_push_lock(t, released);
  if (t)
  {
    t->remove_collision_ignorance(me);
    moves::set_ai_flags(t->ai_ifc(), moves::reactions, true);
    moves::set_ai_flags(t->ai_ifc(), ai_interface::flag_head_forced_off, false);
  }
  hero_goal = nullptr;
  if (me)
    me->remove_collision_ignorance(target.key());
  moves::set_ai_flags(get_ai_interface(), moves::reactions, true);
  moves::set_ai_flags(get_ai_interface(), ai_interface::flag_head_forced_off, false);
  ai_action::going_out_of_service();
}

// Blur attack

void grimbo_blur_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  moves::stop_moving(me);
  moves::post("Doing blur attack", 2.0f);
  start_level_hook(stringx("grimbo_blur_attack_start(entity)"), {hook_entity(me)});
  entity* t = target.get();
  dashing = me && ai && t;
  if (dashing)
  {
    // The angle runs from 45 degrees upward by as much as 135: a draw of 0 gives 45, 0.5 gives
    // 112.5 and 1 would give 180. Measured from the target's own facing, the dash therefore ends
    // beside or behind the target, or diagonally ahead, but not straight in front.
    const float a = 0.785398f + 2.35619f * enemy_random::unit();
    po turn;
    turn.set_rotate_y(a);
    const vector3d direction = turn.non_affine_slow_xform(t->get_abs_po().get_z_facing());
    const vector3d from = me->get_abs_position();
    // 36 is 6 squared. From within 6 units he dashes well past the target, with a length drawn
    // around 8; from farther off it is drawn around 3.
    const bool close = (t->get_abs_position() - from).length2() < 36.0f;
    const float length = close ? enemy_random::spread(8.0f, 2.0f) : enemy_random::spread(3.0f, 2.0f);
    vector3d destination = t->get_abs_position() + direction * length;
    vector3d hit;
    vector3d normal;
    if (find_intersection(from, destination, me->get_primary_region(), moves::sight_query, &hit, &normal, nullptr,
                          nullptr))
      destination = destination + normal * 0.5f;
    ai->set_flag(moves::reactions, false);
    if (ai_locomotion* loco = ai->get_locomotion())
      loco->set_speed_modifier(speed_factor);
    ai->goto_position(destination, 1.0f, true, true, false);
  }
  sound_interface* s = me ? me->sound_ifc() : nullptr;
  sg_entry* flame = s ? s->play_looping_3d_sound_grp(pstring("FLAME"), 1.0f, 1.0f) : nullptr;
  // Just the id is kept, for stopping the sound later; 0 stands for no sound, whether the
  // interface or the sound entry is missing.
  flame_sound = flame ? flame->last_sound : 0;
}

bool grimbo_blur_attack_ai_action::frame_advance(float)
{
  const ai_interface* ai = get_ai_interface();
  // An action that began without a brain or a target ends on its first step; otherwise it lasts
  // until he arrives.
  return !dashing || !ai || ai->reached_dest();
}

void grimbo_blur_attack_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (flame_sound)
    sound_interface::stop_sound(flame_sound);
  // Zeroed after the stop, so the same id can't be stopped a second time.
  flame_sound = 0;
  start_level_hook(stringx("grimbo_blur_attack_finish(entity)"), {hook_entity(me)});
  moves::stop_moving(me);
  moves::set_ai_flags(ai, moves::reactions, true);
  if (ai_locomotion* loco = ai ? ai->get_locomotion() : nullptr)
    loco->set_speed_modifier(1.0f);
  ai_action::going_out_of_service();
}
