/*
 * Drives three attacks as small state machines: a homing dive, a feather volley and a stationary
 * shield. A goal fills in an action's fields and adds it. Going into service resets the state and
 * starts the first animation, frame_advance then moves the state on by animation ends, signals and
 * timers until it returns true, and going out of service kills the animations and undoes physical
 * changes. Later calls depend on what going into service cleared, because pooled objects carry
 * values from their last use. The dive moves the boss by writing its position directly, so it does
 * its own wall and hit tests.
 */
#include "enemies/bosses/harrake_ai_actions.h"

#include "ai/ai_hooks.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ending an action kills whatever plays in its slot, so two animations that must overlap need
// different slots, as the shield and the wounded animation have.
constexpr int ram_slot = 3;
constexpr int feather_slot = 7;
constexpr int shield_slot = 9;
constexpr int wounded_slot = 10;
constexpr unsigned int play_once = 0xa01;
constexpr unsigned int dive_loop = 0x205;
constexpr unsigned int recover_once = 0x201;
constexpr unsigned int wounded_once = 0x209;
constexpr unsigned int shield_loop = 5;
constexpr unsigned feather_release_signal = 5;
constexpr unsigned shielding_signal = 20;
constexpr unsigned int wall_query = 0x2003;
constexpr int ram_search = 0x50004;
constexpr float ram_reach = 3.0f;
constexpr int ram_hit_damage = 20;
constexpr float homing_extra_time = 1.5f;
constexpr float break_off_dist = 4.0f;
constexpr float feather_interval = 0.15f;
constexpr float shield_floor = 0.55f;
constexpr float shield_break_share = 0.2f;
constexpr float ram_pi = 3.14159265f;
const vector3d no_motion{0.0f, 0.0f, 0.0f};

// Whether it played.
bool play_boss_anim(ai_interface* ai, const char* name, int slot, unsigned int flags)
{
  return ai && ai->play_animation(name, slot, flags, nullptr, true);
}

void start_boss_hook(const char* signature, entity* me) { start_level_hook(stringx(signature), {hook_entity(me)}); }

void play_boss_sound(entity& e, const char* group)
{
  if (sound_interface* s = e.sound_ifc())
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

// A point almost on top of the entity gives no usable direction, so the facing is then left alone.
void face_now(entity& e, const vector3d& point)
{
  if ((point - e.get_abs_position()).length2() > min_length2)
    e.look_at(point);
}

// A yaw toward the point of at most pi, signed so that a positive turn is counter-clockwise
// seen from above.
float yaw_to(const entity& e, const vector3d& point)
{
  const vector3d to = point - e.get_abs_position();
  const vector3d f = e.get_abs_po().get_z_facing();
  const float yaw = std::atan2(to.x, to.z) - std::atan2(f.x, f.z);
  // The difference of two atan2 results can exceed half a turn. A target yaw of 3.0 and a facing
  // of -3.0 differ by 6.0, which the remainder folds to about -0.28, the short way round.
  return std::remainder(yaw, 2.0f * ram_pi);
}

// Rotates the facing in the x-z plane and keeps its y. Facing (0, 0, 1) turned by pi/2 becomes (1,
// 0, 0), which matches the sign that yaw_to returns.
void turn_about_up(entity& e, float angle)
{
  const vector3d f = e.get_abs_po().get_z_facing();
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const vector3d turned{f.x * c + f.z * s, f.y, -f.x * s + f.z * c};
  face_now(e, e.get_abs_position() + turned);
}

// The fraction is cut off before clamping, so 54.9 is stored as 54. Callers that add small amounts
// must keep their own float total.
void clamp_armor(damage_interface& d, float value)
{
  const bounded_points& a = d.get_armor_points();
  d.set_armor_points(std::clamp(static_cast<int32_t>(value), a.minimum, a.maximum));
}
} // namespace

// Air ram

harrake_air_ram_ai_action::harrake_air_ram_ai_action(ai_goal* owner) : pooled_ai_action(owner) { hit_list.reserve(8); }

void harrake_air_ram_ai_action::going_into_service()
{
  ai_action::going_into_service();
  state = 0;
  // The list holds entities struck during the last use of this pooled object; left in place, they
  // could not be hit again.
  hit_list.clear();
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (me && me->sound_ifc() && ai)
    ai->get_voice_box().say(pstring("RAM_SCREAM"), 0.9f, 1.0f);
  if (ai)
    ai->stop_movement(true);
  start_boss_hook("harrake_begin_dive_bomb(entity)", me);
}

// While the handle yields an entity, the point tracks it. Once it yields none, the last known
// point remains and the dive carries on toward that.
void harrake_air_ram_ai_action::follow_target()
{
  if (entity* t = target_entity)
    target_point = t->get_abs_position();
}

bool harrake_air_ram_ai_action::calculate_ram_target(float, float)
{
  follow_target();
  const vector3d to = target_point - get_my_entity()->get_abs_position();
  // At speed 25 a target 50 units away gives 50 / 25 = 2 s, or 3.5 s when homing on an entity. A
  // speed of zero or less skips the division and leaves only the homing time.
  time_left = (speed > 0.0f ? to.length() / speed : 0.0f) + (target_entity ? homing_extra_time : 0.0f);
  dive_dir = normalized(to);
  return true;
}

// States: 0 samples the target, 1 starts the wind-up, 2 turns during it, 3 dives, 4 starts the
// recovery, 5 waits for it and 6 is finished. A tick runs one state, so a change made here or in
// dive takes effect on the next tick.
bool harrake_air_ram_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  switch (state)
  {
  case 0:
    follow_target();
    state = 1;
    break;
  case 1:
    if (play_boss_anim(get_ai_interface(), "BEGIN_AIR_RAM", ram_slot, play_once))
      calculate_ram_target(0.0f, dt);
    state = 2;
    break;
  case 2:
    if (!me->anim_finished(ram_slot))
    {
      follow_target();
      // The turn is the remaining yaw times dt, so it eases in: 1 radian off at dt 0.1 turns 0.1
      // radian, and the next turn is smaller.
      turn_about_up(*me, std::clamp(yaw_to(*me, target_point), -ram_pi, ram_pi) * dt);
      break;
    }
    play_boss_anim(get_ai_interface(), "AIR_RAM", ram_slot, dive_loop);
    state = 3;
    // Only the body snaps to the target here. dive_dir still dates from the start of the wind-up,
    // and the dive steers it round from there.
    face_now(*me, target_point);
    break;
  case 3:
    dive(dt);
    break;
  case 4:
    play_boss_anim(get_ai_interface(), "END_AIR_RAM", ram_slot, recover_once);
    stop_physics();
    state = 5;
    break;
  case 5:
    if (me->anim_finished(ram_slot))
      state = 6;
    break;
  default:
    break;
  }
  return state >= 6;
}

// One step of the dive: time limit, steering, break-off test, wall test, move, then strike. The
// strike covers the place just reached, so it has to follow the move.
void harrake_air_ram_ai_action::dive(float dt)
{
  count_down(time_left, dt);
  if (time_left <= 0.0f)
  {
    state = 4;
    return;
  }
  entity* me = get_my_entity();
  follow_target();
  vector3d to = target_point - me->get_abs_position();
  const float dist = to.length();
  if (dist > 0.0001f)
    to = to * (1.0f / dist);
  const float cosine = dot(to, dive_dir);
  // Near 1 or -1 the two directions are almost parallel and the sideways part is too short to give
  // a direction. Within about 8 degrees of the target the dive therefore flies straight on.
  if (cosine > -0.99f && cosine < 0.99f)
  {
    // Turned in the plane of both, toward the target.
    const float angle = std::min(std::acos(cosine), turn_rate * dt);
    const vector3d across = normalized(to - dive_dir * cosine);
    dive_dir = normalized(dive_dir * std::cos(angle) + across * std::sin(angle));
  }
  // Passing the target ends the dive only when it is more than 4 units away. Closer than that, the
  // strike test or the time limit decides.
  if (dist > break_off_dist && dot(to, dive_dir) < 0.0f)
  {
    state = 4;
    return;
  }
  const vector3d from = me->get_abs_position();
  const vector3d step = dive_dir * (speed * dt);
  const vector3d next = from + step;
  // An invulnerable boss skips the wall test altogether. The goal relies on this for the dive that
  // follows takeoff.
  if (!me->get_ext_flag(EXFLAG_INVULNERABLE) && hit_wall(from, next))
    return;
  move_to(next, step, dt);
  strike_near(from, next);
}

// Tests the whole step as a segment, so a fast step cannot jump over a thin wall. On a hit the
// dive goes to recovery and the boss damages itself by 20.
bool harrake_air_ram_ai_action::hit_wall(const vector3d& from, const vector3d& to)
{
  entity* me = get_my_entity();
  vector3d hit = no_motion;
  vector3d normal = no_motion;
  if (!find_intersection(from, to, me->get_primary_region(), wall_query, &hit, &normal, nullptr, nullptr))
    return false;
  state = 4;
  if (damage_interface* d = me->damage_ifc())
  {
    d->apply_damage(me, ram_hit_damage, DAMAGE_BLAST, hit, normalized(normal), 0, pstring(""), no_motion);
    get_ai_interface()->flags2 |= ai_interface::flags2_keep_damage;
  }
  play_boss_sound(*me, "RAM_HIT");
  return true;
}

// Places the boss directly instead of through physics. The derived state must then be refreshed by
// hand: the family is marked dirty, the change is announced and the frame's movement is recorded.
void harrake_air_ram_ai_action::move_to(const vector3d& to, const vector3d& step, float dt)
{
  entity* me = get_my_entity();
  face_now(*me, to);
  po placed = me->get_abs_po();
  placed.set_position(to);
  me->set_rel_po(placed);
  me->dirty_family(false);
  me->po_changed();
  me->set_frame_delta_trans(step, dt);
  // The wall and entity searches start from the primary region, so the sector has to follow the
  // new position.
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    me->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

void harrake_air_ram_ai_action::strike_near(const vector3d& from, const vector3d& at)
{
  entity* me = get_my_entity();
  const int found = me->find_entities(ram_search, at, ram_reach, me->get_primary_region(), true);
  if (found <= 0)
    return;
  // The result list is shared by all searches. Copying it keeps this loop valid if dealing damage
  // starts another search.
  const std::vector<entity*> near = *entity::found_entities;
  entity* target = target_entity;
  bool struck_target = false;
  for (entity* e : near)
  {
    if (e == me || std::find(hit_list.begin(), hit_list.end(), e) != hit_list.end())
      continue;
    // Recorded before the damage, and even for entities without a damage interface, so an entity
    // overlapped for several ticks counts once.
    hit_list.push_back(e);
    if (damage_interface* d = e->damage_ifc())
      d->apply_damage(me, ram_hit_damage, DAMAGE_BLAST, from, normalized(e->get_abs_position() - from), 0, pstring(""),
                      no_motion);
    play_boss_sound(*me, "RAM_HIT");
    if (e->ai_ifc())
      say_taunt(*get_ai_interface(), 1.2f, 0.3f);
    struck_target = struck_target || e == target;
  }
  stop_physics();
  // Striking anything else does not stop the dive. Without a target entity this never triggers,
  // and a wall, the break-off test or the clock ends it.
  if (struck_target)
    state = 4;
}

void harrake_air_ram_ai_action::stop_physics() const
{
  physical_interface* p = get_my_entity()->physical_ifc();
  if (!p)
    return;
  p->set_velocity(no_motion);
  p->set_acceleration_factor(no_motion);
  p->set_acceleration_correction_factor(no_motion, 0);
  p->set_last_acceleration_correction_factor(no_motion);
}

// Also has to serve a dive cut short in any state, so it stops the animation and the motion
// whatever the state is.
void harrake_air_ram_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  if (me)
  {
    me->kill_anim(ram_slot);
    me->cancel_animated_movement(no_motion, 0.0f);
    stop_physics();
  }
  start_boss_hook("harrake_end_dive_bomb(entity)", me);
  ai_action::going_out_of_service();
}

// Feather volley

void face_for_volley(ai_interface& ai, const vector3d& point)
{
  const entity* me = ai.get_my_entity();
  const vector3d to = point - me->get_abs_position();
  // When the point lies behind, it is mirrored through the boss. From the origin facing +z, a
  // point at (0, 0, -10) makes the boss face (0, 0, 10), with its back square to the target.
  if (dot(normalized(to), me->get_abs_po().get_z_facing()) >= 0.0f)
    ai.face_point(point, 1.0f);
  else
    ai.face_point(me->get_abs_position() - to, 1.0f);
}

unsigned int add_feather_volley(ai_goal& goal, entity* target, const vector3d& point, float spread, int count)
{
  const entity* me = goal.get_my_entity();
  auto* volley = harrake_feather_ai_action::acquire(&goal);
  volley->target_entity = target;
  volley->accuracy = spread;
  volley->target_point = point;
  volley->count = count;
  // Same sign test as face_for_volley, so the animation matches the way the boss was told to face.
  // It must be set before the action goes into service, which picks the animation by it.
  volley->front = dot(point - me->get_abs_position(), me->get_abs_po().get_z_facing()) >= 0.0f;
  return goal.add_action(volley);
}

void harrake_feather_ai_action::going_into_service()
{
  ai_action::going_into_service();
  state = 0;
  fire_timer = 0.0f;
  play_boss_anim(get_ai_interface(), front ? "FEATHER_FIRE_F" : "FEATHER_FIRE_B", feather_slot, play_once);
  // A release signal left over from an earlier volley would start the throwing before the new
  // animation reaches its release moment.
  if (entity* me = get_my_entity())
    me->clear_signal_raised(feather_release_signal);
}

// State 0 waits for the release signal, state 1 throws and state 2 is finished. If the animation
// ends without a signal, state 1 lasts one tick and throws nothing. Once count is used up, the
// action still waits for the animation.
bool harrake_feather_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  if (state == 0 && (me->anim_finished(feather_slot) || me->signal_raised(feather_release_signal)))
  {
    me->clear_signal_raised(feather_release_signal);
    state = 1;
  }
  else if (state == 1)
  {
    if (me->anim_finished(feather_slot))
      state = 2;
    else if (count > 0)
    {
      count_down(fire_timer, dt);
      // The timer starts at zero, so the first step comes at once. A count of 5 gives right and
      // left at 0 s, again at about 0.15 s, and a last right at about 0.3 s.
      if (fire_timer <= 0.0f)
      {
        fire_timer = feather_interval;
        fire_volley_step();
      }
    }
  }
  return state >= 2;
}

void harrake_feather_ai_action::fire_volley_step()
{
  if (entity* t = target_entity)
    target_point = t->get_abs_position();
  throw_feather("BIP01 R FINGER21", "BIP01 R HAND");
  // The right hand may just have used the last feather.
  if (count > 0)
    throw_feather("BIP01 L FINGER21", "BIP01 L HAND");
}

void harrake_feather_ai_action::throw_feather(const char* finger, const char* hand)
{
  entity* me = get_my_entity();
  auto* missile = dynamic_cast<thrown_item*>(me->find_item_by_name(stringx("HARRAKE_FEATHER_MISSILE")));
  if (!missile)
    return;
  missile->drawn_limb = stringx(finger);
  missile->draw(true);
  const auto* body = dynamic_cast<const conglomerate*>(me);
  const entity* hand_member = body ? body->get_member(stringx(hand)) : nullptr;
  const vector3d start = hand_member ? hand_member->get_abs_position() : me->get_abs_position();
  const po& frame = me->get_abs_po();
  // The scatter is a distance at the target, not an angle: an offset of 3 units is about 17
  // degrees at 10 units but under 6 degrees at 30. An accuracy of 0 throws straight at the point.
  const float up = accuracy * enemy_random::signed_unit();
  const float side = accuracy * enemy_random::signed_unit();
  const vector3d aim = target_point + frame.get_y_facing() * up + frame.get_x_facing() * side;
  // These are static fields shared by all thrown items, so they are filled in again before each
  // spawn. target_hit is the point without the scatter.
  thrown_item::target_ent = get_ai_interface()->get_current_threat().get_entity();
  thrown_item::target_hit = target_point;
  thrown_item::target_norm = no_motion;
  thrown_item::target_valid = true;
  missile->spawn_grenade(normalized(aim - start), missile->launch_force, false, no_motion);
  // Reached only after a real throw; a missing missile item leaves the count unchanged.
  --count;
}

void harrake_feather_ai_action::going_out_of_service()
{
  if (entity* me = get_my_entity())
    me->kill_anim(feather_slot);
  ai_action::going_out_of_service();
}

// Shield

void harrake_shield_ai_action::going_into_service()
{
  ai_action::going_into_service();
  state = 0;
  entity* me = get_my_entity();
  play_boss_anim(get_ai_interface(), "START_SHIELD", shield_slot, play_once);
  if (physical_interface* p = me->physical_ifc())
  {
    // Remembered so that going out of service restores the earlier setting instead of always
    // clearing it.
    saved_collision_flag = (p->get_flags() & physical_interface::IMMOVABLE) != 0;
    p->set_flag(physical_interface::IMMOVABLE, true);
  }
  if (damage_interface* d = me->damage_ifc())
  {
    const bounded_points& a = d->get_armor_points();
    // A shield with no time left recharges nothing and ends at once.
    regen_rate = duration > 0.0f ? static_cast<float>(a.maximum - a.current) / duration : 0.0f;
    if (static_cast<float>(a.current) < shield_floor * static_cast<float>(a.maximum))
      clamp_armor(*d, shield_floor * static_cast<float>(a.maximum));
    // Read again because the floor may just have raised it. With a maximum of 100, armour 0 and 5
    // s, the rate is 100 / 5 = 20 per second, taken before the floor. Armour then starts at 55 and
    // is full after 2.25 s.
    armor_accum = static_cast<float>(d->get_armor_points().current);
    start_hit_points = static_cast<float>(d->get_hit_points().current);
  }
  start_boss_hook("harrake_begin_shield(entity)", me);
}

// State 0 waits for the opening animation, 1 recharges, 2 waits for the closing animation and 3 is
// finished. The wounded animation has its own slot and does not disturb these waits.
bool harrake_shield_ai_action::frame_advance(float dt)
{
  entity* me = get_my_entity();
  if (!me)
    return true;
  if (get_ai_interface()->get_flag(ai_interface::flag_hit))
    play_boss_anim(get_ai_interface(), "PARTIAL_WOUNDED", wounded_slot, wounded_once);
  if (state == 0 && me->anim_finished(shield_slot))
  {
    play_boss_anim(get_ai_interface(), "SHIELD_LOOP", shield_slot, shield_loop);
    state = 1;
  }
  else if (state == 1)
    recharge(dt);
  else if (state == 2 && me->anim_finished(shield_slot))
    state = 3;
  return state >= 3;
}

void harrake_shield_ai_action::recharge(float dt)
{
  entity* me = get_my_entity();
  damage_interface* d = me->damage_ifc();
  bool broken = false;
  if (d)
  {
    // Kept as a float because armour points are whole numbers: 20 per second at 30 ticks adds
    // about 0.67 a tick, which would be cut to nothing. Writing the total back also overrides
    // armour lost since the last tick.
    armor_accum = std::min(armor_accum + regen_rate * dt, static_cast<float>(d->get_armor_points().maximum));
    clamp_armor(*d, armor_accum);
    const bounded_points& h = d->get_hit_points();
    // Measured from the hit points at the start of the shield, but as a share of the maximum. With
    // a maximum of 200, losing 40 holds and losing 41 breaks it.
    broken = start_hit_points - static_cast<float>(h.current) > shield_break_share * static_cast<float>(h.maximum);
  }
  me->raise_signal(shielding_signal);
  // duration is also the time remaining. The rate was worked out from it beforehand, so counting
  // it down does not change the recharge.
  count_down(duration, dt);
  if (duration <= 0.0f || broken)
  {
    duration = 0.0f;
    play_boss_anim(get_ai_interface(), "END_SHIELD", shield_slot, recover_once);
    state = 2;
  }
}

// Runs for a finished and for an interrupted shield alike; without it the boss could stay
// immovable.
void harrake_shield_ai_action::going_out_of_service()
{
  entity* me = get_my_entity();
  if (me)
  {
    me->kill_anim(shield_slot);
    me->kill_anim(wounded_slot);
    if (physical_interface* p = me->physical_ifc())
      p->set_flag(physical_interface::IMMOVABLE, saved_collision_flag);
  }
  start_boss_hook("harrake_end_shield(entity)", me);
  ai_action::going_out_of_service();
}
