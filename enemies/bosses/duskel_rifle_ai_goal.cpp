/*
 * Runs a sniping phase as a cycle of aiming, one shot and a change of place. Each frame,
 * frame_advance first asks whether the rifle must be broken, then serves a requested roll, then a
 * pending jump, and only if none applies does it aim and shoot. The damage callback and the
 * grenade scan merely set roll_request, which a later frame_advance turns into a roll. relocate
 * leaves jump_pending and stored_jump_point behind to carry a landing point across the walk to its
 * take-off point. end_of_frame closes every frame, whichever branch ran, and settles beam, facing
 * and walking.
 */
#include "enemies/bosses/duskel_rifle_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "ai/gun_ai_actions.h"
#include "core/error.h"
#include "enemies/boss_moves.h"
#include "enemies/bosses/duskel_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "entity/visual_item.h"

#include <algorithm>
#include <cmath>

namespace
{
using rifle_goal = duskel_rifle_ai_goal;

constexpr tuning_key<rifle_goal> duskel_rifle_keys[] = {
    real_key<rifle_goal>("reload_time", "RELOAD_TIME", &rifle_goal::reload_time),
    real_key<rifle_goal>("reload_time_var", "RELOAD_TIME_VAR", &rifle_goal::reload_time_var),
    real_key<rifle_goal>("aim_speed_mod", "AIM_SPEED_MOD", &rifle_goal::aim_speed_mod),
    real_key<rifle_goal>("accuracy", "ACCURACY", &rifle_goal::accuracy),
    real_key<rifle_goal>("rifle_multiplicative", "RIFLE_MULTIPLICATIVE", &rifle_goal::rifle_multiplicative),
    priority_mod_key<rifle_goal>(),
};

constexpr float rifle_vote = 1.5f;
constexpr unsigned int rifle_idle_flags = 0xa05;
constexpr unsigned int rifle_aim_flags = 0xa24;
constexpr int rifle_aim_slot = 4;
constexpr int rifle_roll_slot = 9;
constexpr float rifle_facing = 1.570796f;
// About 30 degrees to either side; he fires only with the threat inside this window.
constexpr float rifle_shot_window = 0.5235988f;
constexpr float rifle_busy_pause = 0.7f;
constexpr float relocate_distance = 5.0f;
// Compared with a squared length, so 9 means that a landing point nearer than 3 m is walked to,
// not jumped to.
constexpr float jump_reach2 = 9.0f;
constexpr float jump_sight_range = 60.0f;
constexpr float jump_height = 1.5f;
constexpr float rifle_take_off_reach2 = 1.0f;
constexpr float retreat_length = 10.0f;
constexpr int rifle_jump_kind = 2;
constexpr unsigned farthest_marker = 2;
constexpr float rifle_grenade_margin = 4.0f;
constexpr float tiny_rifle_length2 = 1e-10f;
} // namespace

duskel_rifle_ai_goal::duskel_rifle_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("DUSKEL_RIFLE");
  damage_link.add(get_my_entity(), duskel_rifle_damage_callback, this);
}

duskel_rifle_ai_goal::~duskel_rifle_ai_goal() = default;

std::span<const tuning_key<duskel_rifle_ai_goal>> duskel_rifle_ai_goal::tuning() { return duskel_rifle_keys; }

ai_goal* duskel_rifle_ai_goal::make_copy(ai_interface* to) const { return new duskel_rifle_ai_goal(to); }

void duskel_rifle_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool duskel_rifle_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

// DMG_TAKEN and NUM_ROUNDS are worked out on each query and have no entry in the tuning table, so
// they are answered before it is searched. Without a rifle the round count reads 0.
bool duskel_rifle_ai_goal::get_num(const pstring& name, float& value) const
{
  if (name == pstring("DMG_TAKEN"))
  {
    value = damage_taken_percent(get_my_entity());
    return true;
  }
  if (name == pstring("NUM_ROUNDS"))
  {
    value = rifle ? static_cast<float>(rifle->ammo_in_clip) : 0.0f;
    return true;
  }
  return get_tuning(tuning(), *this, name, value);
}

// A dead threat counts as none, so callers need only test for null.
entity* duskel_rifle_ai_goal::threat() const
{
  entity* t = owner->get_current_threat().get_entity();
  return t && t->is_alive() ? t : nullptr;
}

ai_auto_aim* duskel_rifle_ai_goal::chest() const { return owner->get_aimer(pstring("CHEST")); }

// A null point switches the aimer without touching its target.
void duskel_rifle_ai_goal::aim_chest(bool on, const vector3d* at) const
{
  ai_auto_aim* a = chest();
  if (!a)
    return;
  a->set_active(on);
  if (at)
    a->set_target(*at);
}

// Does nothing when the beam is already in the wanted state, which lets end_of_frame call it every
// frame.
void duskel_rifle_ai_goal::beam(bool on) const
{
  if (!rifle || rifle->is_targeting() == on)
    return;
  if (on)
    rifle->activate_targeting();
  else
    rifle->deactivate_targeting();
}

void duskel_rifle_ai_goal::find_rifle()
{
  if (!rifle)
    rifle = dynamic_cast<gun*>(get_my_entity()->find_item_by_id(stringx("r_rifle")));
}

float duskel_rifle_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  if (!threat())
    return priority;
  find_rifle();
  if (!rifle)
    return priority;
  // A broken rifle keeps the vote up while actions remain, so the breaking can play to its end.
  // Only then is the rifle hidden and the vote left at 0.
  if (rifle_broken && !has_actions())
  {
    rifle->hide();
    return priority;
  }
  return priority = rifle_vote;
}

void duskel_rifle_ai_goal::going_into_service()
{
  in_service = true;
  // Markers are kept once found; while the landing list is empty, each entry into service looks
  // again.
  if (jump_points_a.empty())
  {
    jump_points_a = numbered_markers("DUSKEL_JUMP_A");
    jump_points_b = numbered_markers("DUSKEL_JUMP_B");
    if (jump_points_a.size() != jump_points_b.size())
      error("Mismatch in jump point array sizes (a(%d) vs. b(%d)", static_cast<int>(jump_points_a.size()),
            static_cast<int>(jump_points_b.size()));
  }
  find_rifle();
  owner->play_animation("AIM_HUNTRIFLE_R", rifle_aim_slot, rifle_aim_flags, nullptr, true);
  if (!owner->play_animation("COMBAT_IDLE", 0, rifle_idle_flags, nullptr, true))
    owner->play_animation("IDLE", 0, rifle_idle_flags, nullptr, true);
  // Only the first entry speaks and sets the timer to 0.75; later entries carry on with whatever
  // time was left.
  if (!sighted_line_said)
  {
    owner->get_voice_box().say(pstring("IN_SIGHTS"), 1.5f, 1.0f);
    sighted_line_said = true;
    attack_timer = 0.75f;
  }
  // Needs find_rifle to have run, since the aim nodes come from the rifle's visual item.
  // going_out_of_service restores the nodes and the rotation speed.
  if (ai_auto_aim* a = chest(); a && rifle)
  {
    a->set_aim_nodes(rifle->get_visual_item(), nullptr);
    a->set_rot_speed_mod(aim_speed_mod);
  }
  owner->set_flag(ai_interface::flag_head_forced_off, true);
  jump_pending = false;
  owner->set_flag(ai_interface::flag_threat_locked, owner->get_current_threat().get_entity() != nullptr);
}

void duskel_rifle_ai_goal::going_out_of_service()
{
  if (ai_auto_aim* a = chest())
  {
    a->set_active(false);
    a->restore_aim_nodes();
    a->set_rot_speed_mod(1.0f);
  }
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  beam(false);
  entity* me = get_my_entity();
  me->kill_anim(rifle_aim_slot);
  me->kill_anim(0);
  ai_goal::going_out_of_service();
  dump_actions();
}

bool duskel_rifle_ai_goal::is_listening() const { return (in_service && !has_actions()) || in_hit_reaction(*owner); }

vector3d duskel_rifle_ai_goal::calc_jump_pt(const vector3d& threat_at, vector3d* take_off) const
{
  // A landing point pairs only with the take-off point of its own number.
  const std::size_t pairs = std::min(jump_points_a.size(), jump_points_b.size());
  // Cut to the shorter list so that the index found is valid in both: with 5 landing points and 3
  // take-off points, only the first 3 landing points are candidates.
  const std::vector<entity*> landings(jump_points_a.begin(), jump_points_a.begin() + static_cast<long>(pairs));
  int index = -1;
  if (const entity* landing = ai_interface::find_marker(threat_at, landings, farthest_marker, &index); landing && index >= 0)
  {
    *take_off = jump_points_b[static_cast<std::size_t>(index)]->get_abs_position();
    return landing->get_abs_position();
  }
  // Without a marker the take-off point is his own position, so relocate can jump at once. With
  // him at the origin and the threat at (4, 0, 0), the direction is (1, 0, 0) and the landing
  // point (-10, 0, 0). The length test avoids dividing by zero when both stand on the same spot.
  const vector3d p = get_my_entity()->get_abs_position();
  vector3d d = threat_at - p;
  if (d.length2() > tiny_rifle_length2)
    d = d / d.length();
  *take_off = p;
  return p - d * retreat_length;
}

void duskel_rifle_ai_goal::fire_rifle()
{
  owner->set_attack_target(owner->get_current_threat().get_entity());
  fire_gun_ai_action* shot = fire_gun_ai_action::acquire(this);
  shot->weapon = rifle;
  shot->fire_time = 0.0f;
  shot->shot_count = 1;
  shot->cocking = false;
  shot->aimer = nullptr;
  add_action(shot);
}

// Breaks on an empty clip or on low hit points: with a multiplier of 0.85 and a maximum of 200, at
// 170 or less.
bool duskel_rifle_ai_goal::break_rifle()
{
  const damage_interface* d = get_my_entity()->damage_ifc();
  const bool hurt = d && static_cast<float>(d->get_hit_points().current) <=
                             rifle_multiplicative * static_cast<float>(d->get_hit_points().maximum);
  if (!rifle || !(rifle->is_clip_empty() || hurt))
    return false;
  beam(false);
  aim_chest(false, nullptr);
  // The breaking waits for a running action to finish, and rifle_broken keeps it from being queued
  // twice.
  if (!rifle_broken && !has_actions())
  {
    rifle_broken = true;
    owner->get_voice_box().say(pstring("NO_GUNS"), 1.75f, 1.0f);
    add_action(acquire_break_rifle(this, rifle));
  }
  // Returned for as long as the condition holds, not just on the frame the breaking starts, so
  // frame_advance skips rolls, jumps and shots throughout.
  return true;
}

void duskel_rifle_ai_goal::roll()
{
  beam(false);
  // Cleared before the test for running actions, so a request that meets a busy goal is dropped,
  // not postponed.
  roll_request = false;
  if (has_actions())
    return;
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(stringx(enemy_random::choice(2) == 0 ? "ROLL_L" : "ROLL_R"), rifle_roll_slot, stringx(), false, false, false,
           true, false, 1.0f);
  a->stay_in_world = true;
  add_action(a);
}

void duskel_rifle_ai_goal::jump_to(const vector3d& landing)
{
  add_action(acquire_long_jump(this, landing, rifle_jump_kind));
  // Must be cleared here, or frame_advance would launch the same jump again.
  jump_pending = false;
  aim_chest(false, nullptr);
}

float duskel_rifle_ai_goal::frame_advance(float dt)
{
  const entity* t = threat();
  const vector3d at = t ? t->get_abs_position() : vector3d(0.0f, 0.0f, 0.0f);
  count_down(attack_timer, dt);
  // Holds the timer at 0.7 or more while he is busy or the threat is over a quarter turn off his
  // facing, so he can't fire the instant he is free. A timer at 0.2 rises to 0.7; one at 1.5 is
  // left alone.
  if (has_actions() || (t && !owner->xz_facing_point(at, rifle_facing)))
    attack_timer = std::max(attack_timer, rifle_busy_pause);
  if (!break_rifle())
  {
    if (roll_request)
      roll();
    else if (jump_pending)
    {
      if (owner->reached_dest())
        jump_to(stored_jump_point);
    }
    else if (!has_actions() && t)
      aim_and_shoot(dt, at);
  }
  end_of_frame(dt, t ? &at : nullptr);
  return priority;
}

void duskel_rifle_ai_goal::aim_and_shoot(float dt, const vector3d& at)
{
  count_down(aim_offset_timer, dt);
  // The error is held for an interval and then redrawn, so the aim point doesn't jitter every
  // frame.
  if (aim_offset_timer <= 0.0f)
  {
    aim_offset = draw_aim_error(accuracy);
    aim_offset_timer = aim_error_interval(accuracy);
  }
  const vector3d p = get_my_entity()->get_abs_position();
  const float dist = (at - p).length();
  const float angle = owner->get_xz_rotation_to_point(at);
  const vector3d aim = at + aim_offset;
  aim_chest(true, &aim);
  // Moving comes before shooting: with the threat closer than 5 m he relocates even if a shot is
  // ready, but not until his current walk has ended.
  if ((dist < relocate_distance || relocate_request) && owner->reached_dest())
    relocate(at);
  else if (attack_timer <= 0.0f && std::fabs(angle) <= rifle_shot_window)
  {
    aim_chest(false, nullptr);
    fire_rifle();
    attack_timer = enemy_random::spread(reload_time, reload_time_var);
    // Makes the next pass that finds no action running and the walk finished relocate instead of
    // aiming for another shot.
    relocate_request = true;
  }
}

void duskel_rifle_ai_goal::relocate(const vector3d& at)
{
  beam(false);
  relocate_request = false;
  vector3d take_off{0.0f, 0.0f, 0.0f};
  const vector3d landing = calc_jump_pt(at, &take_off);
  const vector3d p = get_my_entity()->get_abs_position();
  // A jump needs distance, a clear view of the landing point and at most 1.5 m of height
  // difference, all measured from where he stands now. Otherwise he walks to the landing point.
  const bool jumpable = (landing - p).length2() >= jump_reach2 &&
                        owner->get_eyes().check_pos(landing, jump_sight_range, nullptr) &&
                        std::fabs(p.y - landing.y) <= jump_height;
  if (!jumpable)
  {
    owner->goto_position(landing, 2.0f, true, true, false);
    jump_pending = false;
    return;
  }
  // Height is ignored here: within 1 m on the ground plane he jumps now, otherwise he walks to the
  // take-off point and frame_advance jumps on arrival.
  const float dx = take_off.x - p.x;
  const float dz = take_off.z - p.z;
  if (dx * dx + dz * dz <= rifle_take_off_reach2)
  {
    jump_to(landing);
    return;
  }
  owner->goto_position(take_off, 2.0f, true, true, false);
  jump_pending = true;
  stored_jump_point = landing;
}

void duskel_rifle_ai_goal::end_of_frame(float dt, const vector3d* at)
{
  if (!has_actions())
    check_grenade_evasion();
  const bool reached = owner->reached_dest();
  // The beam shows only while he stands still with an unbroken rifle and a live threat.
  if (at && !rifle_broken && reached)
  {
    beam(true);
    owner->face_point(*at, 1.5f);
  }
  else
    beam(false);
  if (at)
  {
    const bool in_sight = owner->get_flag(ai_interface::flag_threat_in_sight);
    if (!in_sight && reached)
      owner->goto_position(*at, 2.0f, true, true, false);
    else if (in_sight && !jump_pending && !reached)
    {
      // Reached when he sees the threat during a walk that doesn't lead to a jump. A random draw
      // lets him fire on the move if the timer allows it; otherwise he halts. Walks to a take-off
      // point are not interrupted.
      if (enemy_random::chance_at_most(0.5f) && attack_timer <= 0.0f && !rifle_broken && !has_actions())
      {
        const vector3d aim = *at + aim_offset;
        aim_chest(true, &aim);
        fire_rifle();
        aim_chest(false, nullptr);
        attack_timer = enemy_random::spread(reload_time, reload_time_var);
        relocate_request = true;
      }
      else
        owner->stop_movement(false);
    }
  }
  ai_goal::frame_advance(dt);
}

void duskel_rifle_ai_goal::check_grenade_evasion()
{
  // One pending request is enough, and the scan's own condition turns false once a grenade has set
  // it.
  if (roll_request)
    return;
  scan_approaching_grenades(get_my_entity()->get_abs_position(), rifle_grenade_margin, [this] { return !roll_request; },
                            [this](grenade&) { roll_request = true; }, true);
}

// user is the goal pointer registered in the constructor. That link stays in place outside service
// too, so is_listening decides whether a hit may be cancelled.
void duskel_rifle_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<duskel_rifle_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!d || !goal->is_listening() || !me->is_alive())
    return;
  damage_info& hit = d->edit_last_hit();
  if (!may_dodge(hit, *goal->owner))
    return;
  hit.amount = 0;
  goal->roll_request = true;
}
