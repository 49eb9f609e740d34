/*
 * Carries out a boss's attacks as actions that step through numbered stages: an arm shot, a
 * volley, a ground ring, a spin that drags the hero in, and a blasting leap. Going into service
 * starts the first animation and sets brain flags or gravity; frame_advance then moves the stage
 * on by timers, finished animations or a signal raised by the animation, and returns true at the
 * last stage. Going out of service undoes those changes, also when the action is cut short. All
 * but the arm shot play in the same animation slot, so they can't overlap.
 */
#include "enemies/bosses/zelbore_ai_actions.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/radius_blast.h"
#include "core/pstring.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "items/gun.h"
#include "entity/item.h"

#include <cmath>

namespace
{
constexpr int right_aim_slot = 4;
constexpr int left_aim_slot = 5;
constexpr int boss_move_slot = 9;
constexpr unsigned anim_action_signal = 5;
constexpr unsigned int loop_once = 0xa01;
constexpr unsigned int loop_forever = 0xa05;
constexpr unsigned int swing_once = 0x201;
constexpr unsigned int spin_loop = 0x205;
constexpr float gauntlet_raise_time = 0.75f;
constexpr float gauntlet_follow_time = 0.5f;
constexpr float ring_charge_wait = 3.0f;
constexpr float ring_charge_give_up = 0.5f;
constexpr float ring_lift = 0.1f;
constexpr int pulse_damage = 20;
constexpr float pulse_radius = 4.0f;
constexpr float pulse_force = 9.0f;
constexpr int pull_line_query = 0x2003;
constexpr uint32_t immovable = physical_interface::IMMOVABLE;
constexpr float leap_gravity = 1.25f;
constexpr float across_speed = 10.0f;
constexpr float ballistic_height = 2.0f;
constexpr float land_probe = 3.0f;
constexpr unsigned int land_query = 3;
constexpr const char* right_gauntlet = "ZELBORE_GAUNTLETR";
constexpr const char* left_gauntlet = "ZELBORE_GAUNTLETL";

const vector3d no_point{0.0f, 0.0f, 0.0f};
const vector3d up_axis{0.0f, 1.0f, 0.0f};
// A squared length, so vectors shorter than 0.00001 are not normalised, which avoids dividing by
// almost zero.
constexpr float least_length2 = 1e-10f;

// The loop's volume as the spin starts; the fade in the last second is scaled from it.
class_wide_value<float> spin_starting_volume(1.0f);

void play(ai_interface* ai, const char* name, int slot, unsigned int flags)
{
  if (ai)
    ai->play_animation(name, slot, flags, nullptr, true);
}

// A missing entity counts as finished, so a stage that waits on an animation can't hang.
bool slot_finished(const entity* e, int slot) { return !e || e->anim_finished(slot); }

bool anim_trigger(const entity* e) { return e && e->signal_raised(anim_action_signal); }

// Called before waiting for a new signal and after acting on one; a signal left raised would set
// off the next step at once.
void clear_anim_trigger(entity* e)
{
  if (e)
    e->clear_signal_raised(anim_action_signal);
}

void set_brain_flag(ai_interface* ai, uint32_t flag, bool on)
{
  if (ai)
    ai->set_flag(flag, on);
}

void blast(entity* me, int damage, const vector3d& at, float radius, float force)
{
  apply_radius_blast_force(me, damage, at, radius, force);
}

void hook(const char* signature, entity* me) { start_level_hook(stringx(signature), {hook_entity(me)}); }

void hook_at(const char* signature, entity* me, const vector3d& at)
{
  start_level_hook(stringx(signature), {hook_entity(me), hook_vector(at)});
}

vector3d position_of(const entity* e) { return e ? e->get_abs_position() : no_point; }

// The shot the brain works out toward the aim point becomes the gun's target.
entity* aim_gun_at(ai_interface& ai, gun& g, const vector3d& aim)
{
  entity* hit_entity = nullptr;
  vector3d point = aim;
  vector3d normal = up_axis;
  ai.compute_combat_target(aim, &hit_entity, &point, &normal, &g, 1.0f);
  g.set_target(hit_entity, point, normal);
  return hit_entity;
}

gun* find_gauntlet(const entity& me, const char* name)
{
  // The cast gives null both when no such item is carried and when the item is not a gun; callers
  // test for that.
  return dynamic_cast<gun*>(me.find_item_by_name(stringx(name)));
}

ai_auto_aim* arm_aimer(ai_interface* ai, const char* id) { return ai ? ai->get_aimer(pstring(id)) : nullptr; }

void aim_arm(ai_interface* ai, const char* id, const vector3d& target)
{
  if (ai_auto_aim* aimer = arm_aimer(ai, id))
  {
    aimer->set_active(true);
    aimer->set_target(target);
  }
}

void lower_arm(ai_interface* ai, const char* id)
{
  if (ai_auto_aim* aimer = arm_aimer(ai, id))
    aimer->set_active(false);
}

entity* current_target(ai_interface* ai) { return ai ? ai->get_current_threat().get_entity() : nullptr; }
} // namespace

// Gauntlet shot

void zelbore_gauntlet_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  if (right)
  {
    play(ai, "R_ARM_BLAST", right_aim_slot, loop_forever);
    aim_arm(ai, "R_ARM", right_target);
  }
  if (left)
  {
    // A lone left arm plays in the right arm's slot; the second slot is used only when both arms
    // fire.
    play(ai, "L_ARM_BLAST", right ? left_aim_slot : right_aim_slot, loop_forever);
    aim_arm(ai, "L_ARM", left_target);
  }
  stage = 0;
  timer = gauntlet_raise_time;
  // The hook gets the arms as a number: 1 for left, 2 for right, 3 for both, 0 for neither.
  const float arms = (left && right) ? 3.0f : left ? 1.0f : right ? 2.0f : 0.0f;
  start_level_hook(stringx("zelbore_gauntlet(entity,num)"), {hook_entity(get_my_entity()), hook_num(arms)});
}

// Lets the gun pick its own target first. Only when that yields no entity does the shot go to the
// point the arm's aimer holds, or to the origin if there is no aimer.
void zelbore_gauntlet_ai_action::fire_arm(bool right_arm)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!me || !ai)
    return;
  const ai_auto_aim* aimer = arm_aimer(ai, right_arm ? "R_ARM" : "L_ARM");
  const vector3d aim = aimer ? aimer->get_target() : no_point;
  gun* g = find_gauntlet(*me, right_arm ? right_gauntlet : left_gauntlet);
  if (!g)
    return;
  g->calculate_target(0.0f, true, no_point);
  if (!g->get_target_entity())
    aim_gun_at(*ai, *g, aim);
  me->use_item(g);
}

bool zelbore_gauntlet_ai_action::frame_advance(float dt)
{
  if (stage == 0)
  {
    timer -= dt;
    if (timer <= 0.0f)
      stage = 1;
  }
  else if (stage == 1)
  {
    if (right)
      fire_arm(true);
    if (left)
      fire_arm(false);
    timer = gauntlet_follow_time;
    stage = 2;
  }
  // A separate test, not an else, so the frame that fires also counts toward the follow time: with
  // dt 0.1 the timer goes from 0.5 to 0.4 in that same frame.
  if (stage == 2)
  {
    timer -= dt;
    if (timer <= 0.0f)
      stage = 3;
  }
  return stage >= 3;
}

void zelbore_gauntlet_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  // Matches the slot choice made on going into service: the first slot is in use whichever arm
  // fires, the second only for both.
  if (me && (left || right))
    me->kill_anim(right_aim_slot);
  if (me && left && right)
    me->kill_anim(left_aim_slot);
  lower_arm(ai, "R_ARM");
  lower_arm(ai, "L_ARM");
  ai_action::going_out_of_service();
}

// Blast volley

void zelbore_blast_ai_action::going_into_service()
{
  ai_action::going_into_service();
  stage = 0;
  play(get_ai_interface(), weak ? "WEAK_BLAST_CHARGE" : "BLAST_CHARGE", boss_move_slot, loop_once);
  set_brain_flag(get_ai_interface(), ai_interface::flag_head_forced_off, true);
}

// Fires one gauntlet and reports whether the computed shot meets the brain's current threat. The
// answer comes from the aim calculation, not from damage done.
bool zelbore_blast_ai_action::fire_gauntlet(const char* item_name, const vector3d& aim)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  gun* g = me ? find_gauntlet(*me, item_name) : nullptr;
  if (!g || !ai)
    return false;
  entity* hit = aim_gun_at(*ai, *g, aim);
  me->use_item(g);
  return hit && hit == current_target(ai);
}

// Each swing uses up one shot when it starts. With shots at 3, three swings follow, leaving 2, 1
// and 0, and then the release plays. The first swing is not conditional, so even a count of 0
// gives one.
void zelbore_blast_ai_action::next_swing()
{
  play(get_ai_interface(), weak ? "WEAK_BLAST" : "BLAST", boss_move_slot, swing_once);
  clear_anim_trigger(get_my_entity());
  --shots;
}

bool zelbore_blast_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  if (stage == 0)
  {
    if (slot_finished(me, boss_move_slot))
    {
      next_swing();
      stage = 1;
    }
  }
  else if (stage == 1)
  {
    if (anim_trigger(me))
    {
      const vector3d aim = position_of(current_target(get_ai_interface()));
      clear_anim_trigger(me);
      make_shake(shake, position_of(me));
      bool hit = fire_gauntlet(right_gauntlet, aim);
      // The left gauntlet's call stands before the ||, so it fires even if the right one already
      // hit. The weak form uses the right gauntlet only.
      if (!weak)
        hit = fire_gauntlet(left_gauntlet, aim) || hit;
      // A hit ends the volley early: the current swing plays out, then the release follows instead
      // of another swing.
      if (hit)
        shots = 0;
    }
    if (slot_finished(me, boss_move_slot))
    {
      if (shots > 0)
        next_swing();
      else
      {
        play(get_ai_interface(), weak ? "WEAK_BLAST_RELEASE" : "BLAST_RELEASE", boss_move_slot, swing_once);
        stage = 2;
      }
    }
  }
  else if (stage == 2 && slot_finished(me, boss_move_slot))
    stage = 3;
  return stage >= 3;
}

void zelbore_blast_ai_action::going_out_of_service()
{
  if (entity* me = get_my_entity())
    me->kill_anim(boss_move_slot);
  set_brain_flag(get_ai_interface(), ai_interface::flag_head_forced_off, false);
  ai_action::going_out_of_service();
}

// Blast ring

void zelbore_blast_ring_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  const vector3d g = me ? ground_point_or_position(*me) : no_point;
  stage = 0;
  play(get_ai_interface(), weak ? "WEAK_BLAST_RING" : "BLAST_RING", boss_move_slot, loop_once);
  clear_anim_trigger(me);
  started = false;
  charge_timer = 0.0f;
  set_brain_flag(get_ai_interface(), ai_interface::flag_head_forced_off, true);
  hook_at(weak ? "zelbore_weak_ring_charge(entity,vector3d)" : "zelbore_ring_charge(entity,vector3d)", me, g);
}

// The first call that finds ground gives the main blast with the action's own damage, radius and
// force. Later calls give the smaller fixed pulse, in the strong form only. With no ground below
// nothing happens and started stays false, so the next call tries the main blast again.
void zelbore_blast_ring_ai_action::start_blast()
{
  entity* me = get_my_entity();
  const std::optional<ground_hit> g = me ? ground_below(*me) : std::nullopt;
  if (!g)
    return;
  // Lifted slightly along the ground's normal, so the blast's centre is not in the surface itself;
  // the hook still gets the ground point.
  const vector3d c = g->point + g->normal * ring_lift;
  if (!started)
  {
    hook_at(weak ? "zelbore_weak_ring_blast(entity,vector3d)" : "zelbore_ring_blast_start(entity,vector3d)", me,
            g->point);
    blast(me, damage, c, radius, force);
    started = true;
  }
  else if (!weak)
    blast(me, pulse_damage, c, pulse_radius, pulse_force);
}

// Clearing started makes this harmless to repeat. It runs at the second signal and again on going
// out of service, yet the end hook is sent once, also for a ring that was interrupted.
void zelbore_blast_ring_ai_action::end_blast()
{
  if (!started)
    return;
  if (!weak)
  {
    entity* me = get_my_entity();
    hook_at("zelbore_ring_blast_end(entity,vector3d)", me, me ? ground_point_or_position(*me) : no_point);
  }
  started = false;
}

// Waits for the animation's signal, then sets off the main blast. The wait is bounded: the timer
// starts at 3 and the action ends at 0.5, so about 2.5 seconds pass without a signal before it
// gives up. The limit lies above zero because exactly 0 means the timer has not been started.
void zelbore_blast_ring_ai_action::charge(float)
{
  entity* me = get_my_entity();
  if (anim_trigger(me))
  {
    start_blast();
    pad_rumble(0.8f, true);
    make_shake(shake, position_of(me));
    clear_anim_trigger(me);
    // The weak ring has no pulses and goes straight to waiting for its animation to end; the
    // strong one pulses until a second signal.
    stage = weak ? 2 : 1;
    sound_interface* s = me ? me->sound_ifc() : nullptr;
    sg_entry* entry = s ? s->play_3d_sound_grp(pstring(weak ? "WEAK_RING" : "STRONG_RING"), 1.0f, 1.0f) : nullptr;
    sound = entry ? entry->last_sound : 0;
  }
  else if (charge_timer == 0.0f)
    charge_timer = ring_charge_wait;
  else if (charge_timer <= ring_charge_give_up)
  {
    stage = 3;
    charge_timer = 0.0f;
  }
}

bool zelbore_blast_ring_ai_action::frame_advance(float dt)
{
  count_down(pulse_timer, dt);
  count_down(charge_timer, dt);
  entity* me = get_my_entity();
  if (stage == 0)
    charge(dt);
  else if (stage == 1)
  {
    if (anim_trigger(me))
    {
      end_blast();
      pad_rumble_envelope(0.8f, 0.5f, 0.0f, 0.25f, 1, 0.3f);
      clear_anim_trigger(me);
      stage = 2;
    }
    else if (pulse_timer <= 0.0f)
    {
      pulse_timer = pulse_interval;
      start_blast();
    }
  }
  else if (stage == 2 && slot_finished(me, boss_move_slot))
    stage = 3;
  return stage == 3;
}

void zelbore_blast_ring_ai_action::going_out_of_service()
{
  if (entity* me = get_my_entity())
    me->kill_anim(boss_move_slot);
  end_blast();
  set_brain_flag(get_ai_interface(), ai_interface::flag_head_forced_off, false);
  stop_pad_rumble();
  ai_action::going_out_of_service();
}

// Spinner

float& zelbore_spinner_ai_action::starting_volume() { return spin_starting_volume.get(); }

void zelbore_spinner_ai_action::set_falling_priority(float value) const
{
  ai_interface* ai = get_ai_interface();
  if (ai_goal* falling = ai ? ai->get_goal(pstring("FALLING")) : nullptr)
    falling->priority_mod = value;
}

void zelbore_spinner_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* me = get_my_entity();
  const ai_goal* falling = ai ? ai->get_goal(pstring("FALLING")) : nullptr;
  // Kept for going out of service. Only a value above 0 is zeroed and later put back, so -1,
  // meaning no such goal, and a modifier already at 0 are both left alone.
  saved_falling_priority = falling ? falling->priority_mod : -1.0f;
  if (saved_falling_priority > 0.0f)
    set_falling_priority(0.0f);
  const vector3d g = me ? ground_point_or_position(*me) : no_point;
  stage = 0;
  started = false;
  // At 0 the first pulse falls on the first frame of the spin stage.
  pulse_timer = 0.0f;
  play(ai, "SPIN_BLAST_CHARGE", boss_move_slot, loop_once);
  set_brain_flag(ai, ai_interface::flag_head_forced_off, true);
  set_brain_flag(ai, ai_interface::flag_knockdowns, false);
  set_brain_flag(ai, ai_interface::flag_hit_reactions, false);
  hook_at("zelbore_spinner_launch(entity,vector3d)", me, g);
}

// Blasts around the character on every call, but sends the start hook only on the first one of a
// spin.
void zelbore_spinner_ai_action::start_blast()
{
  entity* me = get_my_entity();
  if (!started)
  {
    started = true;
    hook("zelbore_spinner_start(entity)", me);
  }
  blast(me, damage, position_of(me), radius, force);
}

void zelbore_spinner_ai_action::end_blast()
{
  if (!started)
    return;
  started = false;
  hook("zelbore_spinner_end(entity)", get_my_entity());
}

void zelbore_spinner_ai_action::begin_spin()
{
  entity* me = get_my_entity();
  play(get_ai_interface(), "SPIN_BLAST", boss_move_slot, spin_loop);
  sound_interface* s = me ? me->sound_ifc() : nullptr;
  sg_entry* entry = s ? s->play_looping_3d_sound_grp(pstring("SPINNING"), 1.0f, 1.0f) : nullptr;
  sound = entry ? entry->last_sound : 0;
  if (sound)
    starting_volume() = sound_interface::sound_volume(sound);
  make_shake(shake, position_of(me));
  start_blast();
  spin_timer = enemy_random::spread(spin_duration, spin_variance);
  // The rumble is set to outlast the spin by 1.5 seconds, covering the landing; it is stopped when
  // the dizzy stage begins or the action ends.
  pad_rumble_envelope(1.0f, spin_timer + 1.5f, 0.25f, 0.1f, 1, 0.3f);
  stage = 1;
}

// Refuses a hero who is in a vehicle, has something between him and centre, does not use hero
// locomotion or is in one of the listed modes, is immovable, or is exploding. It only reads
// centre, which has to be set before the spin. Tested anew each frame, so the pull can stop and
// resume.
bool zelbore_spinner_ai_action::may_pull(entity& hero)
{
  ai_interface* brain = hero.ai_ifc();
  if (brain && brain->get_vehicle_name().length() > 0)
    return false;
  pull_line.start = centre;
  pull_line.end = hero.get_abs_position();
  if (pull_line.check_collision(pull_line_query, false))
    return false;
  const ai_locomotion* loco = brain ? brain->get_locomotion() : nullptr;
  if (!loco || loco->get_type() != ai_locomotion::HERO)
    return false;
  switch (loco->current_mode())
  {
  case 2:
  case 3:
  case 4:
  case 8:
    return false;
  default:
    break;
  }
  const physical_interface* phys = hero.physical_ifc();
  if (!phys || phys->is_flagged(immovable))
    return false;
  return (brain->flags2 & ai_interface::flags2_exploding) == 0;
}

// Moves the hero directly by changing his placement, horizontally only. The step is pull_speed
// times dt: at a speed of 4 and a dt of 0.05 he slides 0.2 units toward centre.
void zelbore_spinner_ai_action::pull_hero(float dt)
{
  entity* hero = current_target(get_ai_interface());
  if (!hero || !hero->is_hero() || !may_pull(*hero))
    return;
  const vector3d step = flat_direction(centre - hero->get_abs_position()) * (pull_speed * dt);
  vector3d local = hero->get_abs_position() + step;
  // The relative placement is measured from the parent, so for an attached hero the world position
  // must first be turned into the parent's space.
  if (const bone* parent = hero->has_link_ifc() ? hero->link_ifc()->get_parent() : nullptr)
    local = parent->get_abs_po().inverse_xform(local);
  po placed = hero->get_rel_po();
  placed.set_position(local);
  hero->set_rel_po(placed);
  hero->dirty_family(false);
  hero->po_changed();
  // Reports the step as this frame's movement, since the placement was changed by hand.
  hero->set_frame_delta_trans(step, dt);
}

void zelbore_spinner_ai_action::spin(float dt)
{
  count_down(spin_timer, dt);
  count_down(pulse_timer, dt);
  pull_hero(dt);
  if (spin_timer <= 0.0f)
  {
    if (sound)
      sound_interface::stop_sound(sound);
    play(get_ai_interface(), "SPIN_BLAST_LAND", boss_move_slot, loop_once);
    end_blast();
    stage = 2;
    // Knockdowns and hit reactions return at the landing, so the boss can be knocked about while
    // dizzy. Going out of service turns them on again for a spin that never got this far.
    set_brain_flag(get_ai_interface(), ai_interface::flag_knockdowns, true);
    set_brain_flag(get_ai_interface(), ai_interface::flag_hit_reactions, true);
    return;
  }
  // Fades the loop over the last second: from a starting volume of 0.8, with 0.25 seconds left, it
  // is set to 0.2.
  if (spin_timer <= 1.0f && sound)
    sound_interface::set_sound_volume(sound, starting_volume() * spin_timer);
  if (pulse_timer <= 0.0f)
  {
    pulse_timer = pulse_interval;
    start_blast();
    entity* me = get_my_entity();
    blast(me, damage, position_of(me), radius, force);
  }
}

bool zelbore_spinner_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  if (stage == 0)
  {
    if (slot_finished(me, boss_move_slot))
      begin_spin();
  }
  else if (stage == 1)
    spin(dt);
  else if (stage == 2)
  {
    if (slot_finished(me, boss_move_slot))
    {
      // This animation loops without end, so the timer alone ends the stage and the animation has
      // to be killed.
      play(get_ai_interface(), "SPIN_BLAST_DIZZY", boss_move_slot, loop_forever);
      stop_pad_rumble();
      dizzy_timer = enemy_random::spread(dizzy_duration, dizzy_variance);
      stage = 3;
      hook("zelbore_dizzy_start(entity)", me);
    }
  }
  else if (stage == 3)
  {
    count_down(dizzy_timer, dt);
    if (dizzy_timer <= 0.0f)
    {
      if (me)
        me->kill_anim(boss_move_slot);
      stage = 4;
    }
  }
  return stage == 4;
}

void zelbore_spinner_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  const vector3d g = me ? ground_point_or_position(*me) : no_point;
  if (me)
    me->kill_anim(boss_move_slot);
  end_blast();
  stop_pad_rumble();
  set_brain_flag(ai, ai_interface::flag_head_forced_off, false);
  set_brain_flag(ai, ai_interface::flag_knockdowns, true);
  set_brain_flag(ai, ai_interface::flag_hit_reactions, true);
  hook_at("zelbore_spinner_land(entity,vector3d)", me, g);
  // The dizzy end hook goes out only if the dizzy start hook did, which happens on entering stage
  // 3.
  if (stage >= 3)
    hook("zelbore_dizzy_end(entity)", me);
  if (sound)
    sound_interface::stop_sound(sound);
  if (saved_falling_priority > 0.0f)
    set_falling_priority(saved_falling_priority);
  ai_action::going_out_of_service();
}

// Blast jump

bool zelbore_blast_jump_ai_action::take_velocity(const vector3d& v, const entity& me)
{
  const float length = v.length();
  if (!(length > 0.0f))
    return false;
  speed = length;
  vector = v / length;
  forward = dot(vector, me.get_abs_po().get_facing()) > 0.0f;
  return true;
}

// Turns vector from a destination into a launch direction for the two point modes, so it must run
// only once per leap. A failed calculation changes mode to the leap back.
void zelbore_blast_jump_ai_action::work_out_launch(entity& me, ai_interface& ai_ref)
{
  ai_interface* ai = &ai_ref;
  if (mode == to_point_ballistic || mode == to_point)
  {
    const vector3d target = vector;
    vector3d v = no_point;
    // A ballistic leap is used only for a height difference of 2 or more. From y 5 to y 8 it is;
    // from y 5 to y 6 the leap uses the fixed speed across instead.
    if (mode == to_point_ballistic && std::fabs(me.get_abs_position().y - target.y) >= ballistic_height)
    {
      float g = leap_gravity;
      v = ai->calculate_jump_vector(target, &g);
      // Applies the gravity g holds after the calculation, so that the flight follows the arc the
      // velocity was worked out for.
      set_leap_gravity(me, g);
    }
    else
      v = ai->calculate_jump_vector_xzvel(target, across_speed);
    // No direction to the point: the leap backward instead.
    if (take_velocity(v, me))
      return;
    mode = leap_back;
  }
  if (mode == leap_back)
  {
    vector3d dir = flat_direction(me.get_abs_po().get_facing());
    if (!forward)
      dir = -dir;
    // Equal parts flat and up give a 45 degree launch: (0, 0, -1) becomes (0, 1, -1), and then
    // about (0, 0.71, -0.71).
    vector = dir + up_axis;
    if (vector.length2() > least_length2)
      vector = vector / vector.length();
  }
  else if (mode == along_vector)
    forward = dot(vector, me.get_abs_po().get_facing()) > 0.0f;
}

void zelbore_blast_jump_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!me || !ai)
    return;
  // The old gravity must be saved before work_out_launch, which may set another one for the arc.
  saved_gravity = begin_leap_gravity(*me, leap_gravity);
  work_out_launch(*me, *ai);
  stage = 0;
  play(ai, forward ? "BLAST_JUMP_LAUNCH_F" : "BLAST_JUMP_LAUNCH_B", boss_move_slot, loop_once);
  clear_anim_trigger(me);
  ai->set_flag(ai_interface::flag_head_forced_off, true);
  saved_flinch = hold_flinch(*ai);
  hook("zelbore_jump_charge(entity)", me);
}

// The leap starts whether or not there is ground below; only the blast and its hook depend on
// finding some.
void zelbore_blast_jump_ai_action::launch(entity& me)
{
  clear_anim_trigger(&me);
  make_shake(shake, me.get_abs_position());
  launch_leap(me, vector * speed);
  if (const std::optional<ground_hit> g = ground_below(me))
  {
    const vector3d p = g->point + g->normal * ring_lift;
    hook_at("zelbore_jump_blast(entity,vector3d)", &me, p);
    blast(&me, damage, p, radius, force);
  }
  sound_interface* s = me.sound_ifc();
  sg_entry* entry = s ? s->play_3d_sound_grp(pstring("blast_jump"), 1.0f, 1.0f) : nullptr;
  sound = entry ? entry->last_sound : 0;
  stage = 1;
}

void zelbore_blast_jump_ai_action::fly(entity& me)
{
  // Without a region there is no ground to land on: the flight goes on.
  region_node* region = me.get_primary_region();
  const physical_interface* phys = me.physical_ifc();
  // With a physical interface, the probe waits until that reports the character as standing.
  // Without one, the probe alone decides.
  if (!region || (phys && !phys->is_effectively_standing()))
    return;
  const vector3d from = probe_origin(me);
  // The probe reaches 3 units below the character's position; if it meets nothing, the flight goes
  // on and the test is repeated next frame.
  const vector3d to = me.get_abs_position() - up_axis * land_probe;
  vector3d hit;
  vector3d normal;
  if (!find_intersection(from, to, region, land_query, &hit, &normal, nullptr, nullptr))
    return;
  land_leap(me);
  play(get_ai_interface(), forward ? "BLAST_JUMP_LAND_F" : "BLAST_JUMP_LAND_B", boss_move_slot, loop_once);
  hook_at("zelbore_jump_land(entity,vector3d)", &me, hit);
  stage = 3;
}

bool zelbore_blast_jump_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  if (stage == 0)
  {
    // The end of the animation also launches, so a launch animation that raises no signal can't
    // stall the leap.
    if (anim_trigger(me) || slot_finished(me, boss_move_slot))
      launch(*me);
  }
  else if (stage == 1)
  {
    // The character is already in the air here; landing is not tested until the launch animation
    // has finished and the flying loop has started.
    if (slot_finished(me, boss_move_slot))
    {
      play(get_ai_interface(), forward ? "BLAST_JUMP_FLY_F" : "BLAST_JUMP_FLY_B", boss_move_slot, spin_loop);
      stage = 2;
    }
  }
  else if (stage == 2)
    fly(*me);
  else if (stage == 3 && slot_finished(me, boss_move_slot))
    stage = 4;
  return stage >= 4;
}

void zelbore_blast_jump_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (me)
    me->kill_anim(boss_move_slot);
  if (ai)
    ai->set_flag(ai_interface::flag_head_forced_off, false);
  // Needs both pointers, as going into service does before it saves gravity and flinch, so values
  // that were never saved are not put back.
  if (me && ai)
    end_leap(*me, *ai, saved_gravity, saved_flinch);
  ai_action::going_out_of_service();
}

// Sets the stage, sound and timers back to 0 along with the tuning; charge() and the first pulse
// rely on both timers starting there.
zelbore_blast_ring_ai_action* acquire_ring(ai_goal* owner, bool weak, float pulse_interval, int damage, float radius,
                                           float force)
{
  auto* ring = zelbore_blast_ring_ai_action::acquire(owner);
  ring->weak = weak;
  ring->pulse_interval = pulse_interval;
  ring->damage = damage;
  ring->radius = radius;
  ring->force = force;
  ring->stage = 0;
  ring->sound = 0;
  ring->pulse_timer = 0.0f;
  ring->charge_timer = 0.0f;
  return ring;
}

// What destination means depends on mode: a world point for the point modes, a direction for
// along_vector, and unused for leap_back, which overwrites it. speed is not set here; only the
// point modes work it out, so the other two launch with the value the action already holds.
zelbore_blast_jump_ai_action* acquire_blast_jump(ai_goal* owner, const vector3d& destination, int mode, int damage,
                                                 float radius, float force)
{
  auto* jump = zelbore_blast_jump_ai_action::acquire(owner);
  jump->vector = destination;
  jump->mode = mode;
  jump->damage = damage;
  jump->radius = radius;
  jump->force = force;
  return jump;
}
