/*
 * Implements three special attacks of a boss as actions: a tail blast, a ground punch and a grab.
 * Each stops the boss and starts an animation on entering service, then moves on when that
 * animation's slot finishes or a signal is raised; frame_advance returns true once the attack is
 * over. What an attack takes, such as brain flags, a looping sound, invulnerability or the
 * victim's control, is given back in going_out_of_service, which covers an attack cut short as
 * well.
 */
#include "enemies/bosses/quillane_ai_actions.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_voice_box.h"
#include "ai/radius_blast.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "core/stringx.h"
#include "enemies/boss_moves.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"

#include <cmath>
#include <optional>

namespace
{
// The loop has a slot of its own, so the blast can keep looping there while launch and landing
// moves use the other and end by themselves.
constexpr int quillane_loop_slot = 9;
constexpr int quillane_move_slot = 10;
constexpr unsigned quillane_action_signal = 5;
constexpr unsigned quillane_hit_signal = 8;
constexpr unsigned int quillane_once = 0x209;
constexpr unsigned int quillane_loop = 0x205;
constexpr unsigned int grab_leap_flags = 0xa09;
constexpr float qa_tail_tick = 0.1f;
constexpr float qa_punch_force = 9.0f;
constexpr float qa_grab_reach = 2.0f;
constexpr float qa_hold_distance = 1.2f;
constexpr int qa_grab_end_damage = 20;
constexpr float qa_grab_face_speed = 2.0f;
// The cosine of about 8 degrees: a facing closer than that to the vertical gives no usable
// heading.
constexpr float qa_upright_limit = 0.99f;
constexpr float qa_tiny_direction2 = 1e-10f;
// Cleared as one group before a single prone flag is set, so that no earlier posture remains
// beside it.
constexpr uint32_t qa_posture_flags = ai_interface::flag_laid_while_prone | ai_interface::flag_prone_front |
                                   ai_interface::flag_prone_back | ai_interface::flag_knocked_down;

const vector3d qa_zero_vector{0.0f, 0.0f, 0.0f};
const vector3d qa_world_up{0.0f, 1.0f, 0.0f};

void play_quillane(ai_interface* ai, const char* name, int slot, unsigned int flags)
{
  if (ai)
    ai->play_animation(name, slot, flags, nullptr, true);
}

bool qa_slot_done(const entity* e, int slot) { return !e || e->anim_finished(slot); }

// Reading the signal also clears it, so one raise produces one effect and not one on every later
// frame.
bool qa_take_raised(entity* e, unsigned id)
{
  if (!e || !e->signal_raised(id))
    return false;
  e->clear_signal_raised(id);
  return true;
}

void qa_set_brain_bit(ai_interface* ai, uint32_t flag, bool on)
{
  if (ai)
    ai->set_flag(flag, on);
}

// Head looking off and no flinching or knockdowns while a special attack runs, or back.
void qa_brace(ai_interface* ai, bool on)
{
  qa_set_brain_bit(ai, ai_interface::flag_head_forced_off, on);
  qa_set_brain_bit(ai, ai_interface::flag_hit_reactions, !on);
  qa_set_brain_bit(ai, ai_interface::flag_knockdowns, !on);
}

void quillane_sound(entity* e, const char* group)
{
  if (sound_interface* s = e ? e->sound_ifc() : nullptr)
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

void qa_hook_with_point(const char* signature, entity* me, const vector3d& at)
{
  start_level_hook(stringx(signature), {hook_entity(me), hook_vector(at)});
}

void qa_hook_boss(const char* signature, entity* me) { start_level_hook(stringx(signature), {hook_entity(me)}); }

// A shock wave at the ground below the boss; none without ground. Whether it was applied.
bool qa_ground_wave(entity& me, float damage, float radius, float force)
{
  const std::optional<ground_hit> g = ground_below(me);
  if (!g)
    return false;
  // The damage loses its fraction in the cast: 12.9 is applied as 12.
  apply_radius_blast_force(&me, static_cast<int>(damage), g->point, radius, force);
  return true;
}

// Reports that the threat was hit this frame, without telling by what; the tail blast asks right
// after its own wave.
bool qa_threat_hurt_this_frame(const ai_interface* ai)
{
  const entity* threat = ai ? ai->get_current_threat().get_entity() : nullptr;
  const damage_interface* d = threat ? threat->damage_ifc() : nullptr;
  return d && d->is_flagged(damage_interface::HIT_THIS_FRAME);
}

void qa_face_at_once(ai_interface& brain, const vector3d& point)
{
  brain.apply_rotation(brain.get_xz_rotation_to_point(point), false);
}

// Plays the move and poses it at once; whether it started.
bool qa_play_posed(ai_interface* ai, entity& e, const char* name)
{
  if (!ai || !ai->play_animation(name, quillane_move_slot, quillane_once, nullptr, true))
    return false;
  // A step of zero time applies the new move's pose now without advancing it.
  if (entity_anim_tree* tree = e.get_anim_tree(quillane_move_slot))
    tree->frame_advance(0.0f, false);
  return true;
}

// Stands the body upright keeping its heading, its physics managing its standing again.
void qa_stand_upright(entity& e, physical_interface& phys)
{
  const po& p = e.get_abs_po();
  vector3d dir = p.get_z_facing();
  if (dir.length2() > qa_tiny_direction2)
    dir = dir / dir.length();
  // For a body flat on its back the z axis points straight up, a dot product of 1, so the y axis,
  // by then horizontal, supplies the heading instead.
  if (std::fabs(dot(dir, qa_world_up)) > qa_upright_limit)
    dir = p.get_y_facing();
  entity_set_abs_po(&e, po(dir, qa_world_up, e.get_abs_position()));
  phys.set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
  phys.set_flag(physical_interface::ADV_STANDING, false);
  phys.manage_standing(true);
}
} // namespace

// Tail blast

void quillane_tail_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  if (ai)
    ai->stop_movement(true);
  loop_sound = 0;
  // The count starts with the launch, not with the blast: a duration of 3 seconds and a launch of
  // 1 leave 2 seconds of waves.
  blast_timer = duration;
  // Zero makes the first wave go out on the first blasting frame.
  tick_timer = 0.0f;
  blasting = false;
  launching = true;
  qa_brace(ai, true);
  if (ai)
    ai->stop_movement(true);
  play_quillane(ai, "TAIL_BLAST_LAUNCH", quillane_move_slot, quillane_once);
}

void quillane_tail_attack_ai_action::start_blast(entity& me)
{
  qa_hook_with_point("quillane_tail_attack(entity,vector3d)", &me, ground_point_or_position(me));
  sound_interface* s = me.sound_ifc();
  sg_entry* entry = s ? s->play_looping_3d_sound_grp(pstring("FLAMING_ASS"), 1.0f, 1.0f) : nullptr;
  // The sound's handle is kept because going_out_of_service needs it to stop the loop; 0 stands
  // for no sound.
  loop_sound = entry ? entry->last_sound : 0;
  play_quillane(get_ai_interface(), "TAIL_BLAST_LOOP", quillane_loop_slot, quillane_loop);
  launching = false;
  blasting = true;
}

// Sends a wave at most every 0.1 seconds. A wave that finds the threat hurt zeroes blast_timer,
// and the check below then ends the blast in the same frame rather than after the full duration.
void quillane_tail_attack_ai_action::blast_tick(entity& me)
{
  if (tick_timer <= 0.0f)
  {
    tick_timer = qa_tail_tick;
    if (qa_ground_wave(me, damage, radius, force) && qa_threat_hurt_this_frame(get_ai_interface()))
      blast_timer = 0.0f;
  }
  if (blast_timer <= 0.0f)
  {
    // The landing move fills the move slot at once, so the slot test in frame_advance keeps the
    // action alive until the landing has played.
    play_quillane(get_ai_interface(), "TAIL_BLAST_LAND", quillane_move_slot, quillane_once);
    end_blast(me);
  }
}

void quillane_tail_attack_ai_action::end_blast(entity& me)
{
  blasting = false;
  me.kill_anim(quillane_loop_slot);
  qa_hook_boss("kill_quillane_tail_attack(entity)", &me);
}

bool quillane_tail_attack_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  count_down(blast_timer, dt);
  count_down(tick_timer, dt);
  // The launch is over when its slot finishes; the first blast_tick follows in the same frame.
  if (launching && qa_slot_done(me, quillane_move_slot))
    start_blast(*me);
  if (blasting)
    blast_tick(*me);
  return !blasting && qa_slot_done(me, quillane_move_slot);
}

void quillane_tail_attack_ai_action::going_out_of_service()
{
  if (loop_sound)
    sound_interface::stop_sound(loop_sound);
  loop_sound = 0;
  qa_brace(get_ai_interface(), false);
  if (entity* me = get_my_entity())
  {
    me->kill_anim(quillane_move_slot);
    // A blast that ended normally has already run end_blast, so the test keeps its closing hook
    // from starting twice.
    if (blasting)
      end_blast(*me);
  }
  blasting = false;
  launching = false;
  ai_action::going_out_of_service();
}

void quillane_set_invulnerable(entity& me, bool on)
{
  // An unchanged state returns early, so the event line is written only on a real switch.
  if (me.get_ext_flag(EXFLAG_INVULNERABLE) == on)
    return;
  me.set_ext_flag(EXFLAG_INVULNERABLE, on);
  ai_event_line("quillane %s %s", me.get_name().c_str(), on ? "invulnerable" : "vulnerable again");
}

// Ground punch

void quillane_punch_ground_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* me = get_my_entity();
  if (ai)
    ai->stop_movement(true);
  qa_brace(ai, true);
  if (!me)
    return;
  quillane_set_invulnerable(*me, true);
  play_quillane(ai, "PUNCH_GROUND", quillane_move_slot, quillane_once);
  // A signal left over from an earlier move would otherwise set off the wave on the first frame,
  // before the fist comes down.
  me->clear_signal_raised(quillane_action_signal);
  qa_hook_with_point("quillane_ground_punch(entity,vector3d)", me, ground_point_or_position(*me));
  quillane_sound(me, "GROUND_PUNCH");
}

bool quillane_punch_ground_attack_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  // The hook and the sound start with the move, but the damage waits for the action signal.
  if (qa_take_raised(me, quillane_action_signal))
    qa_ground_wave(*me, damage, radius, qa_punch_force);
  return qa_slot_done(me, quillane_move_slot);
}

void quillane_punch_ground_attack_ai_action::going_out_of_service()
{
  qa_brace(get_ai_interface(), false);
  if (entity* me = get_my_entity())
    quillane_set_invulnerable(*me, false);
  ai_action::going_out_of_service();
}

// Grab

void quillane_grab_attack_ai_action::setup(int kind, entity* victim)
{
  variant = kind;
  set_target(victim);
  taunt_chance = 1.0f;
  released = false;
  first_impact_done = false;
}

// The target is stored as a handle and looked up at every use, so callers test the result for
// null.
void quillane_grab_attack_ai_action::set_target(entity* e) { target = script_handles::of(e); }

entity* quillane_grab_attack_ai_action::get_target() const { return script_handles::find_as<entity>(target); }

void quillane_grab_attack_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* me = get_my_entity();
  if (ai)
    ai->stop_movement(true);
  play_quillane(ai, "GRAB_LEAP_MISS", quillane_move_slot, grab_leap_flags);
  holding = false;
  leaping = true;
  entity* victim = get_target();
  if (me)
  {
    me->clear_signal_raised(quillane_action_signal);
    // Each body is told to ignore the other, so that they can come close without colliding; both
    // entries are removed when the action leaves service.
    if (victim)
      me->add_collision_ignorance(victim);
  }
  if (victim)
  {
    if (ai_interface* brain = victim->ai_ifc())
      brain->stop_movement(true);
    if (me)
      victim->add_collision_ignorance(me);
    if (ai_interface* brain = victim->ai_ifc())
      brain->dismount_vehicle();
  }
  qa_set_brain_bit(ai, ai_interface::flag_hit_reactions, false);
  qa_set_brain_bit(ai, ai_interface::flag_head_forced_off, true);
}

// Needs a victim with a brain, which frame_advance checks before calling. The disable pushed here
// is matched by the pop in let_go.
void quillane_grab_attack_ai_action::seize(entity& me, entity& victim)
{
  ai_interface* ai = get_ai_interface();
  ai_interface* brain = victim.ai_ifc();
  brain->push_disable();
  holding = true;
  ai_event_line("quillane %s seizes %s to %s it, its brain disabled %d", me.get_name().c_str(),
                victim.get_name().c_str(), variant != throw_variant ? "sting" : "throw",
                static_cast<int>(brain->get_disable_count()));
  // The boss must turn before the victim is placed, since the place is taken from its facing: a
  // boss at the origin facing (0, 0, 1) puts the victim at (0, 0, 1.2).
  if (ai)
    qa_face_at_once(*ai, victim.get_abs_position());
  qa_face_at_once(*brain, me.get_abs_position());
  entity_set_abs_position(&victim, me.get_abs_position() + me.get_abs_po().get_z_facing() * qa_hold_distance);
  const bool stinging = variant != throw_variant;
  qa_play_posed(ai, me, stinging ? "GRAB_STING" : "GRAB_THROW");
  qa_play_posed(brain, victim, stinging ? "RCT_QUILLANE_GRAB_STING" : "RCT_QUILLANE_GRAB_THROW");
  brain->set_flag(qa_posture_flags, false);
  brain->set_flag(stinging ? ai_interface::flag_prone_front : ai_interface::flag_prone_back, true);
  if (physical_interface* phys = victim.physical_ifc())
  {
    qa_stand_upright(victim, *phys);
    if (physical_interface* mine = me.physical_ifc())
      mine->clear_motion();
  }
  victim.invalidate_frame_delta();
  // A reaction that did not start holds the target no longer.
  if (victim.anim_finished(quillane_move_slot))
    let_go();
}

// Reached from seize and again from going_out_of_service; released ensures that one push is
// answered by one pop.
void quillane_grab_attack_ai_action::let_go()
{
  if (released)
    return;
  released = true;
  entity* victim = get_target();
  if (ai_interface* brain = victim ? victim->ai_ifc() : nullptr)
  {
    brain->pop_disable();
    ai_event_line("quillane grab lets %s go, its brain disabled %d", victim->get_name().c_str(),
                  static_cast<int>(brain->get_disable_count()));
  }
}

void quillane_grab_attack_ai_action::hit_frame(entity& me)
{
  entity* victim = get_target();
  sound_interface* hurt = victim ? victim->sound_ifc() : nullptr;
  // A sting takes two hit signals: the first plays only the tail's impact, and later ones the
  // victim's pain. A throw goes to the pain at its first signal. No damage is dealt here.
  if (variant != throw_variant && !first_impact_done)
  {
    quillane_sound(&me, "QLN_TAIL_IMPACT_FLESH");
    first_impact_done = true;
    return;
  }
  if (hurt)
  {
    hurt->play_3d_sound_grp(pstring("PAIN"), 1.0f, 1.0f);
    hurt->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
  }
}

// The grab's end: a taunt by chance, then 20 to the threat, when there is one that can take
// it, whether the grab connected or not.
void quillane_grab_attack_ai_action::finish(entity& me)
{
  ai_interface* ai = get_ai_interface();
  if (!ai)
    return;
  if (enemy_random::chance(taunt_chance) && !ai->get_voice_box().is_speaking())
    ai->get_voice_box().say(VOICE_TAUNT, 1.0f, 1.2f, 0.0f);
  // The damage goes to the current threat, which need not be the entity that was grabbed.
  entity* threat = ai->get_current_threat().get_entity();
  damage_interface* d = threat ? threat->damage_ifc() : nullptr;
  if (!d)
    return;
  const vector3d from = me.get_abs_position();
  vector3d dir = threat->get_abs_position() - from;
  // When both stand on the same point the direction stays near zero instead of being divided by
  // zero.
  if (dir.length2() > qa_tiny_direction2)
    dir = dir / dir.length();
  d->apply_damage(&me, qa_grab_end_damage, DAMAGE_PLAIN, from, dir, 0, pstring(), qa_zero_vector);
}

bool quillane_grab_attack_ai_action::frame_advance(float)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!me || !ai)
    return true;
  ai->stop_movement(true);
  entity* victim = get_target();
  if (leaping && victim)
    ai->face_point(victim->get_abs_position(), qa_grab_face_speed);
  // The signal gives the leap its single chance: leaping ends whether or not the victim is in
  // reach. At 1.9 units it is seized; at 2.0 it is missed, and the leap just plays out.
  if (leaping && qa_take_raised(me, quillane_action_signal))
  {
    leaping = false;
    if (victim && victim->ai_ifc() && (victim->get_abs_position() - me->get_abs_position()).length() < qa_grab_reach)
      seize(*me, *victim);
  }
  if (qa_take_raised(me, quillane_hit_signal))
    hit_frame(*me);
  // After a seizure the same slot holds the sting or throw move, so this one test waits for
  // whichever move is playing.
  if (!qa_slot_done(me, quillane_move_slot))
    return false;
  finish(*me);
  return true;
}

void quillane_grab_attack_ai_action::going_out_of_service()
{
  ai_interface* ai = get_ai_interface();
  entity* me = get_my_entity();
  if (me)
    me->kill_anim(quillane_move_slot);
  if (holding)
    let_go();
  holding = false;
  leaping = false;
  entity* victim = get_target();
  if (me && victim)
  {
    me->remove_collision_ignorance(victim);
    victim->remove_collision_ignorance(me);
  }
  // The grab never switched knockdowns off, so only these two flags are restored rather than the
  // full set in qa_brace.
  qa_set_brain_bit(ai, ai_interface::flag_hit_reactions, true);
  qa_set_brain_bit(ai, ai_interface::flag_head_forced_off, false);
  ai_action::going_out_of_service();
}
