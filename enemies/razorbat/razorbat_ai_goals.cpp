/*
 * Runs two goals of a flying enemy: one circles the current threat and swoops in to bite, the
 * other closes in on characters that can be webbed and adds webbing to their traps. In combat,
 * frame_advance first refreshes the threat and camera that its helpers read, then chooses between
 * starting a swoop, continuing one and hovering. A swoop ends in a bite or on a timeout, and both
 * lead back to hovering. The repair goal keeps its target as a handle from the vote through to the
 * frame step, and drops it once the webbing is done or refused.
 */
#include "enemies/razorbat/razorbat_ai_goals.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/swing_attack_face.h"
#include "core/script_handle.h"
#include "core/transform.h"
#include "enemies/enemy_random.h"
#include "enemies/reactions/web_trap_ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"
#include "entity/world_hooks.h"

#include <cmath>

namespace
{
constexpr tuning_key<razorbat_combat_ai_goal> razorbat_combat_keys[] = {
    real_key<razorbat_combat_ai_goal>("comfort_threshhold", "COMFORT_THRESHHOLD",
                                      &razorbat_combat_ai_goal::comfort_threshhold),
    real_key<razorbat_combat_ai_goal>("attack_speed", "ATTACK_SPEED", &razorbat_combat_ai_goal::attack_speed),
    real_key<razorbat_combat_ai_goal>("attack_time", "ATTACK_TIME", &razorbat_combat_ai_goal::attack_time),
    real_key<razorbat_combat_ai_goal>("attack_time_var", "ATTACK_TIME_VAR", &razorbat_combat_ai_goal::attack_time_var),
    real_key<razorbat_combat_ai_goal>("damage_amount", "DAMAGE_AMOUNT", &razorbat_combat_ai_goal::damage_amount),
    priority_mod_key<razorbat_combat_ai_goal>(),
};
constexpr tuning_key<razorbat_repair_ai_goal> razorbat_repair_keys[] = {priority_mod_key<razorbat_repair_ai_goal>()};

constexpr float razorbat_combat_bid = 1.0f;
// Just above the combat bid, so webbing a character comes before fighting when both goals have
// something to do.
constexpr float razorbat_repair_bid = 1.01f;
constexpr float razorbat_voice_priority = 1.3f;
constexpr float razorbat_quarter_turn = 1.5708f;
constexpr float razorbat_dodge_angle = 0.349066f;
constexpr float razorbat_bite_reach2 = 2.5f;
constexpr float razorbat_hover_radius = 1.0f;
constexpr float razorbat_swoop_radius = 1.5f;
constexpr unsigned int razorbat_clearance_query = 0x2003;
constexpr float razorbat_repair_reach2 = 400.0f;
constexpr float razorbat_repair_radius = 2.0f;
constexpr float razorbat_repair_chase2 = 6.25f;
constexpr float razorbat_webbing_reach2 = 10.5625f;
// The hero locomotion's modes in which he is hard to catch.
constexpr int razorbat_hero_swinging = 3;
constexpr int razorbat_hero_zipping = 4;

entity* razorbat_threat(const ai_interface& ai) { return ai.get_current_threat().get_entity(); }

// A trap that filled and holds its character takes no more webbing.
bool razorbat_trap_closed(const web_trap_ai_goal& trap) { return trap.full_anim_played && !trap.breaking_out; }

web_trap_ai_goal* razorbat_trap_of(const entity* e)
{
  static const pstring tie_up_goal("web_trap");
  const ai_interface* ai = e ? e->ai_ifc() : nullptr;
  // Gives null for a null entity, one without a brain, or a brain without this goal, so callers
  // need a single check.
  return ai ? dynamic_cast<web_trap_ai_goal*>(ai->get_goal(tie_up_goal)) : nullptr;
}

bool razorbat_can_web(const entity& e, const web_trap_ai_goal& trap)
{
  // A trap that filled but is being broken out of counts as open again and can take more webbing.
  return e.is_visible() && e.allow_targeting() && !razorbat_trap_closed(trap);
}

float razorbat_distance2(const entity& a, const entity& b)
{
  return (a.get_abs_position() - b.get_abs_position()).length2();
}
} // namespace

razorbat_combat_ai_goal::razorbat_combat_ai_goal(ai_interface* owner_in)
    : ai_goal(owner_in), threat_info(get_my_entity()), camera_info(get_my_entity())
{
  type_name = pstring("RAZORBAT_COMBAT");
}

std::span<const tuning_key<razorbat_combat_ai_goal>> razorbat_combat_ai_goal::tuning() { return razorbat_combat_keys; }

ai_goal* razorbat_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new razorbat_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void razorbat_combat_ai_goal::copy_data(const razorbat_combat_ai_goal& from)
{
  comfort_threshhold = from.comfort_threshhold;
  attack_speed = from.attack_speed;
  attack_time = from.attack_time;
  attack_time_var = from.attack_time_var;
}

void razorbat_combat_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool razorbat_combat_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool razorbat_combat_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

float razorbat_combat_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  priority = razorbat_threat(*owner) ? razorbat_combat_bid : 0.0f;
  return priority;
}

float razorbat_combat_ai_goal::swoop_interval() const { return enemy_random::spread(attack_time, attack_time_var); }

void razorbat_combat_ai_goal::going_into_service()
{
  in_service = true;
  // A fresh interval keeps him from swooping the moment he enters service, while the zeroed
  // destination timer sends him to a hover point on the first frame with a threat.
  attack_timer = swoop_interval();
  destination_timer = 0.0f;
  owner->set_flag(ai_interface::flag_threat_locked, razorbat_threat(*owner) != nullptr);
}

void razorbat_combat_ai_goal::going_out_of_service()
{
  // Releases the lock taken on entering service, so the brain is not left holding this threat
  // after the goal ends.
  owner->set_flag(ai_interface::flag_threat_locked, false);
  ai_goal::going_out_of_service();
}

bool razorbat_combat_ai_goal::check_for_swing_attack() const { return hero_swing_attack_running(threat_info.target); }

// Sets this character's speed from what the threat is doing. An evasive hero brings 4 times the
// speed even during a swoop; otherwise a swoop gets 1.5. A threat without hero locomotion leaves
// both the modifier and threat_evasive as they were.
void razorbat_combat_ai_goal::check_for_speed_mod()
{
  ai_locomotion* mine = owner->get_locomotion();
  if (!threat_info.target)
  {
    if (mine)
      mine->set_speed_modifier(1.0f);
    return;
  }
  const ai_interface* their_ai = threat_info.target->ai_ifc();
  const ai_locomotion* theirs = their_ai ? their_ai->get_locomotion() : nullptr;
  if (!theirs || theirs->get_type() != ai_locomotion::HERO)
    return;
  const int mode = theirs->current_mode();
  threat_evasive = mode == razorbat_hero_swinging || mode == razorbat_hero_zipping;
  const float modifier = threat_evasive ? 4.0f : attacking ? 1.5f : 1.0f;
  if (mine)
    mine->set_speed_modifier(modifier);
}

// Picks a point around the threat and starts its time limit. It reads threat_info.target without a
// check, so a threat must be set before this, hover or end_swoop is called.
void razorbat_combat_ai_goal::generate_destination(vector3d& out)
{
  destination_pending = true;
  const float r1 = enemy_random::unit();
  const float r2 = enemy_random::unit();
  // Averaging two draws favours the middle of the quarter turn: 0.5 and 0.5 give 45 degrees. Half
  // the time a quarter turn is taken off, making that -45, so points gather to either side of the
  // facing and seldom lie straight along it.
  float a = 0.5f * (razorbat_quarter_turn * r1 + razorbat_quarter_turn * r2);
  if (!enemy_random::chance(0.5f))
    a -= razorbat_quarter_turn;
  po turn;
  turn.set_rotate_y(a);
  entity& threat = *threat_info.target;
  const entity* cam = camera_info.target;
  // Without a view camera the hero is circled as any other threat.
  if (threat.is_hero() && cam)
  {
    const vector3d view =
        check_for_swing_attack() ? -threat.get_abs_po().get_z_facing() : cam->get_abs_po().get_z_facing();
    // Scaling by the camera's distance puts the point beyond the hero, in view: with the camera 10
    // units away it lies 25 units out from the camera, or 45 when the hero is evasive.
    const float k = std::sqrt(razorbat_distance2(*cam, threat)) * (threat_evasive ? 4.5f : 2.5f);
    out = cam->get_abs_position() + turn.non_affine_slow_xform(view) * k;
  }
  else
  {
    const vector3d d = turn.non_affine_slow_xform(threat.get_abs_po().get_z_facing());
    out = threat.get_abs_position() + d * (3.0f + enemy_random::signed_unit());
  }
  const float h = 3.0f * enemy_random::unit();
  const vector3d eye = calculate_eye_pos(&threat, false);
  // Six times in ten he hovers above eye level, otherwise below it by half as much: an h of 2
  // gives 2 above or 1 below.
  out.y = enemy_random::unit() > 0.4f ? eye.y + h : eye.y - 0.5f * h;
  entity* me = get_my_entity();
  vector3d hit;
  vector3d normal;
  if (region_node* region = me->get_primary_region();
      region &&
      find_intersection(me->get_abs_position(), out, region, razorbat_clearance_query, &hit, &normal, nullptr, nullptr))
    out += normal * 0.5f;
  destination_timer = destination_time;
}

void razorbat_combat_ai_goal::hover()
{
  vector3d p;
  generate_destination(p);
  owner->goto_position(p, razorbat_hover_radius, true, true, false);
}

bool razorbat_combat_ai_goal::do_attack()
{
  // A refusal leaves attack_timer run out, so the swoop is tried again on the next frame; the
  // caller hovers meanwhile.
  if (check_for_swing_attack())
    return false;
  owner->goto_position(threat_info.target->get_abs_position(), razorbat_swoop_radius, true, true, false);
  attacking = true;
  start_level_hook(stringx("razorbat_attack_start(entity)"), {hook_entity(get_my_entity())});
  return true;
}

// Closes a swoop after a bite or a timeout. Clearing zip_said lets the next swoop sound again, and
// hovering at once moves him away from the threat.
void razorbat_combat_ai_goal::end_swoop()
{
  attack_timer = swoop_interval();
  attacking = zip_said = false;
  hover();
}

void razorbat_combat_ai_goal::bite(entity& threat)
{
  entity* me = get_my_entity();
  start_level_hook(stringx("razorbat_attack_bite(entity)"), {hook_entity(me)});
  // A threat without a damage interface takes no harm, but the bite still sounds and ends the
  // swoop.
  if (damage_interface* d = threat.damage_ifc())
  {
    const vector3d from = me->get_abs_position();
    d->apply_damage(me, script_whole(damage_amount), DAMAGE_DIRECTED, from, threat.get_abs_position() - from, 0,
                    pstring(), ZEROVEC);
  }
  static const pstring bite_sound("BITE");
  owner->get_voice_box().say(bite_sound, razorbat_voice_priority, 1.0f);
  end_swoop();
}

void razorbat_combat_ai_goal::swoop(entity& threat)
{
  // Ordered again every frame, since the threat moves while he closes in.
  owner->goto_position(threat.get_abs_position(), 1.0f, true, true, false);
  if (!zip_said)
  {
    static const pstring zip_sound("ZIP");
    owner->get_voice_box().say(zip_sound, razorbat_voice_priority, 1.0f);
    zip_said = true;
  }
  // The bite may take the threat's life; nothing below reads it after.
  if (razorbat_distance2(*get_my_entity(), threat) <= razorbat_bite_reach2)
    bite(threat);
  else if (destination_timer <= 0.0f)
    end_swoop();
}

float razorbat_combat_ai_goal::frame_advance(float dt)
{
  // These must be refreshed before check_for_speed_mod and the hover helpers, which read the
  // targets from here and not from the brain.
  threat_info.target = razorbat_threat(*owner);
  threat_info.valid = 0;
  camera_info.target = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  camera_info.valid = 0;
  count_down(attack_timer, dt);
  count_down(destination_timer, dt);
  check_for_speed_mod();
  // A threat lost since the vote leaves nothing to move around this frame.
  if (entity* threat = threat_info.target)
  {
    if (destination_pending && owner->reached_dest())
      destination_pending = false;
    // Once he has arrived, a swing attack may make him dodge: emptying the timer makes the hover
    // branch below choose a new point in this same frame. The chance is drawn anew each frame.
    if (!destination_pending && check_for_swing_attack() && enemy_random::chance_at_most(0.5f) &&
        threat_info.xz_rotation_to_self(false) < razorbat_dodge_angle)
      destination_timer = 0.0f;
    // A due attack is handled first. While a swoop runs attack_timer stays run out, so the
    // attacking flag is what keeps it from being started again.
    if (attack_timer <= 0.0f && !attacking)
    {
      if (!do_attack())
        hover();
    }
    else if (attacking)
      swoop(*threat);
    else
    {
      if (owner->reached_dest())
        owner->face_point(threat->get_abs_position(), 1.0f);
      // More than a quarter turn from the camera's facing puts him behind it, so he takes a new
      // point without waiting for the timer. Without a camera this test is skipped.
      const bool off_view =
          camera_info.target && std::abs(camera_info.xz_rotation_to_self(false)) > razorbat_quarter_turn;
      if (destination_timer <= 0.0f || off_view)
        hover();
    }
  }
  ai_goal::frame_advance(dt);
  // The base class's step is run for its work alone; the bid from the vote is what is returned.
  return priority;
}

razorbat_repair_ai_goal::razorbat_repair_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("RAZORBAT_REPAIR");
}

std::span<const tuning_key<razorbat_repair_ai_goal>> razorbat_repair_ai_goal::tuning() { return razorbat_repair_keys; }

ai_goal* razorbat_repair_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new razorbat_repair_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Leaves out the target, so a copy looks for its own from where its character stands.
void razorbat_repair_ai_goal::copy_data(const razorbat_repair_ai_goal&) {}

void razorbat_repair_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool razorbat_repair_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool razorbat_repair_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value);
}

// Looked up from the handle on every call, since the target may be gone between frames; callers
// must expect null.
entity* razorbat_repair_ai_goal::repair_target() const { return script_handles::find_as<entity>(target_handle); }

web_trap_ai_goal* razorbat_repair_ai_goal::repair_trap() const { return razorbat_trap_of(repair_target()); }

// Takes the first fitting character in the brain list, not the nearest: alive, within 20 units,
// visible, targetable and with an open trap. If none fits, target_handle is left alone.
void razorbat_repair_ai_goal::choose_target()
{
  const entity* me = get_my_entity();
  // Walked afresh each time: brains come and go between frames.
  for (const ai_interface* ai : ai_interface::get_all())
  {
    entity* e = ai ? ai->get_my_entity() : nullptr;
    const web_trap_ai_goal* trap = razorbat_trap_of(e);
    if (trap && e->is_alive() && razorbat_can_web(*e, *trap) && razorbat_distance2(*me, *e) <= razorbat_repair_reach2)
    {
      target_handle = script_handles::of(e);
      return;
    }
  }
}

void razorbat_repair_ai_goal::critical_processing(float)
{
  // Searches only when there is no target, so one already chosen is kept even if it moves beyond
  // the search range.
  if (!repair_target())
    choose_target();
}

float razorbat_repair_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  priority = repair_target() ? razorbat_repair_bid : 0.0f;
  return priority;
}

void razorbat_repair_ai_goal::going_into_service()
{
  in_service = true;
  if (const entity* target = repair_target())
    owner->goto_position(target->get_abs_position(), razorbat_repair_radius, true, true, false);
}

float razorbat_repair_ai_goal::frame_advance(float dt)
{
  entity* target = repair_target();
  web_trap_ai_goal* trap = repair_trap();
  // The target or its trap may have gone since the vote. Dropping it lets the next vote search
  // again.
  if (!target || !trap)
  {
    drop_target();
    return priority;
  }
  const float d2 = razorbat_distance2(*get_my_entity(), *target);
  // He stops within 2 units but follows only from 2.5, so small movements of the target do not
  // bring a new order each frame.
  if (owner->reached_dest() && d2 >= razorbat_repair_chase2)
    owner->goto_position(target->get_abs_position(), razorbat_repair_radius, true, true, false);
  // Webbing reaches 3.25 units, further than the chase limit, so at 3 units he can web and close
  // in at once. add_webbing is called only while the trap can still take more, and its refusal
  // ends the job.
  if (d2 <= razorbat_webbing_reach2 && (!razorbat_can_web(*target, *trap) || !trap->add_webbing(dt, nullptr)))
    drop_target();
  return priority;
}
