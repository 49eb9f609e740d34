/*
 * Turns thrown items into timed launches. A setup call stores the item and its aim,
 * going_into_service starts the animation, and frame_advance waits for an action mark in it,
 * taking the animation's end as a substitute when nothing has left yet. At that moment the item's
 * launch vector and the static target fields of thrown_item are filled in, apply_effects runs, and
 * saved_launch puts the item's own vector and speed back. Setup has to come before service;
 * without an item or an entity the action is over at its first frame.
 */
#include "ai/grenade_ai_actions.h"

#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "core/script_handle.h"
#include "core/transform.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/guidance_system.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "world/intersection_queries.h"

namespace
{
constexpr unsigned launch_play_flags = 0xa01;
// How far ahead of a character a rocket fired without a world aim homes.
constexpr float guidance_reach = 1000.0f;

// The item's own launch vector, put back once the action's throw is done.
struct saved_launch
{
  explicit saved_launch(thrown_item& item) : item(item), dir(item.launch_vec), speed(item.launch_force) {}
  // Runs when the scope is left, so launches with an early return also restore the item.
  ~saved_launch()
  {
    item.launch_vec = dir;
    item.launch_force = speed;
  }
  saved_launch(const saved_launch&) = delete;
  saved_launch& operator=(const saved_launch&) = delete;

  // A reference, not a copy: the item has to outlive this object.
  thrown_item& item;
  vector3d dir;
  float speed;
};

// The direction is normalised, so the speed travels in launch_force alone: (0, 0, 2) at speed 30
// without a world aim becomes (0, 0, 1) and 30.
void set_item_launch(thrown_item& item, const vector3d& dir, float speed, bool world_aim)
{
  item.launch_vec = normalized(world_aim ? item.invert_launch_vec(dir) : dir);
  item.launch_force = speed;
}

// The fields are static and thus shared by all thrown items. They have to be written before each
// apply_effects, or a target from an earlier launch would still stand there.
void hand_over(entity* target, const vector3d& point)
{
  thrown_item::target_ent = target;
  thrown_item::target_hit = point;
  thrown_item::target_norm = vector3d{0.0f, 0.0f, 0.0f};
  thrown_item::target_valid = true;
}

// Candidates: prefix + word + "_" + item name + hand suffix, without the suffix, then
// prefix + word with and without it.
void play_launch_anim(entity& e, const stringx& prefix, const char* word, const thrown_item* item)
{
  // With an empty prefix, the word THROW, an item named X and the suffix _R, the names tried are
  // THROW_X_R, THROW_X, THROW_R and THROW.
  const stringx base = prefix + stringx(word);
  play_first_found(e, hand_anim_names(base + stringx("_"), base, item), weapon_anim_slot, launch_play_flags);
  // A mark still raised from an earlier animation would otherwise launch in the first frame.
  e.clear_signal_raised(weapon_action_mark);
}

vector3d position_of(const entity* e) { return e ? e->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f}; }

// Straight ahead of the character, or short of the first thing in the way.
vector3d point_ahead(const entity& e)
{
  const vector3d from = e.get_abs_position();
  // With nothing in the way this is the result: from the origin facing (0, 0, 1) it is (0, 0,
  // 1000).
  const vector3d to = from + e.get_abs_po().get_z_facing() * guidance_reach;
  vector3d hit{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
  if (find_intersection(from, to, e.get_primary_region(), QUERY_TERRAIN | QUERY_BEAMABLE, &hit, &normal, nullptr,
                        nullptr))
    return hit - normal;
  return to;
}

void stop_launch_anim(ai_action& a)
{
  if (entity* e = a.get_my_entity())
    e->kill_anim(weapon_anim_slot);
}
} // namespace

// Also resets anim_prefix and throw_mark, so a caller that wants other values sets them
// afterwards. The item's own vector needs no conversion, hence world_aim is false.
void throw_grenade_ai_action::setup(thrown_item* item)
{
  weapon = item;
  launch_dir = item ? item->launch_vec : vector3d{0.0f, 0.0f, 1.0f};
  launch_speed = item ? item->launch_force : 0.0f;
  world_aim = false;
  anim_prefix = stringx();
  throw_mark = 0;
}

// A zero velocity has no direction to divide out: the item's own launch vector is thrown.
void throw_grenade_ai_action::setup(thrown_item* item, const vector3d& target_point)
{
  // Comes first so that the early returns below leave a complete setup along the item's own
  // vector.
  setup(item);
  if (!item)
    return;
  const vector3d velocity = item->calculate_target_vector(target_point, position_of(get_my_entity()));
  const float speed = velocity.length();
  if (velocity.length2() <= min_length2)
    return;
  launch_speed = speed;
  // A velocity of (3, 0, 4) gives speed 5 and direction (0.6, 0, 0.8).
  launch_dir = velocity / speed;
  world_aim = true;
}

void throw_grenade_ai_action::going_into_service()
{
  ai_action::going_into_service();
  if (entity* e = get_my_entity())
    play_launch_anim(*e, anim_prefix, "THROW", weapon);
  thrown = false;
  marks_seen = 0;
}

void throw_grenade_ai_action::throw_grenade(entity& e)
{
  {
    // The inner scope ends before holster, which therefore finds the item with its own launch
    // vector again.
    const saved_launch own(*weapon);
    set_item_launch(*weapon, launch_dir, launch_speed, world_aim);
    // Replaces whatever entity an earlier launch left in the shared target fields.
    hand_over(nullptr, vector3d{0.0f, 0.0f, 0.0f});
    weapon->apply_effects(&e);
  }
  weapon->holster(true);
  thrown = true;
}

bool throw_grenade_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e || !weapon)
    return true;
  const bool finished = e->anim_finished(weapon_anim_slot);
  if (e->signal_raised(weapon_action_mark) || (finished && !thrown))
  {
    // Cleared at once, or the same mark would be counted again in the next frame.
    e->clear_signal_raised(weapon_action_mark);
    // With throw_mark 0 the first mark throws; with 1 the first only raises the count to 1 and the
    // second throws.
    if (++marks_seen > throw_mark)
      throw_grenade(*e);
  }
  return finished;
}

void throw_grenade_ai_action::going_out_of_service()
{
  stop_launch_anim(*this);
  ai_action::going_out_of_service();
}

void fire_rocket_ai_action::setup(thrown_item* item, entity* aimed_at, bool keep_launch)
{
  // The point setup zeroes target, so the handle can only be stored after it.
  setup(item, calculate_chest_pos(aimed_at, true), keep_launch);
  target = script_handles::of(aimed_at);
}

void fire_rocket_ai_action::setup(thrown_item* item, const vector3d& point, bool keep_launch)
{
  weapon = item;
  launch_speed = item ? item->launch_force : 0.0f;
  target = 0;
  aim_point = point;
  world_aim = true;
  keep_direction = false;
  keep_item_launch = keep_launch;
  anim_prefix = stringx();
  fire_mark = 0;
}

// An entity that has left the world is let go of; the aim stays where it was last seen.
entity* fire_rocket_ai_action::get_target()
{
  entity* e = script_handles::find_as<entity>(target);
  if (!e)
    target = 0;
  return e;
}

void fire_rocket_ai_action::going_into_service()
{
  ai_action::going_into_service();
  if (entity* e = get_my_entity())
    play_launch_anim(*e, anim_prefix, "LAUNCH", weapon);
  fired = false;
  marks_seen = 0;
}

// Consumes the mark but leaves marks_seen to the caller. The animation's end counts as a mark only
// while fired is false.
bool fire_rocket_ai_action::mark_reached(entity& e)
{
  if (!e.signal_raised(weapon_action_mark) && !(e.anim_finished(weapon_anim_slot) && !fired))
    return false;
  e.clear_signal_raised(weapon_action_mark);
  return true;
}

void fire_rocket_ai_action::fire_one(entity& e)
{
  hand_over(get_target(), aim_point);
  weapon->apply_effects(&e);
  if (!weapon->has(thrown_item::GUIDED) && !weapon->has(thrown_item::POINT_GUIDED))
    return;
  // Read after apply_effects, which is what spawns the rocket. A missing rocket, flight interface
  // or guidance system just leaves the launch unguided here.
  const grenade* rocket = weapon->last_grenade_spawned;
  physical_interface* flight = rocket ? rocket->physical_ifc() : nullptr;
  guidance_system* guidance = flight ? flight->get_guidance_sys() : nullptr;
  // The type check is what makes the static_cast below valid.
  if (!guidance || guidance->get_type() != guidance_system::GUIDANCE_ROCKET)
    return;
  if (!world_aim)
    aim_point = point_ahead(e);
  static_cast<rocket_guidance_sys*>(guidance)->target_point = aim_point;
}

void fire_rocket_ai_action::launch(entity& e)
{
  const saved_launch own(*weapon);
  // Follows a moving target up to the launch; once it is gone, the last aim_point is used.
  if (entity* t = get_target())
    aim_point = calculate_chest_pos(t, true);
  if (!keep_direction)
  {
    // Measured from the item's visual when it has one, otherwise from the character's position.
    const entity* launcher = weapon->get_visual_item() ? weapon->get_visual_item() : &e;
    launch_dir = normalized(aim_point - launcher->get_abs_position());
  }
  // When the item's launch is kept, aim_point still reaches the target fields and the guidance.
  if (!keep_item_launch)
    set_item_launch(*weapon, launch_dir, launch_speed, world_aim);
  fire_one(e);
}

bool fire_rocket_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e || !weapon)
    return true;
  if (mark_reached(*e) && ++marks_seen > fire_mark)
  {
    launch(*e);
    fired = true;
  }
  return e->anim_finished(weapon_anim_slot);
}

void fire_rocket_ai_action::going_out_of_service()
{
  stop_launch_anim(*this);
  ai_action::going_out_of_service();
}

void fire_rocket_spread_ai_action::setup(thrown_item* item, const vector3d& point, int count, const vector3d& axis,
                                         float angle)
{
  fire_rocket_ai_action::setup(item, point, false);
  rocket_count = count;
  spread_axis = normalized(axis);
  // A single rocket gets no angle, since the half-angle turn in fire_fan would push it off the
  // aim.
  spread_angle = count < 2 ? 0.0f : angle;
}

void fire_rocket_spread_ai_action::fire_fan(entity& e)
{
  // One guard spans the whole fan, because each rocket overwrites the launch vector.
  const saved_launch own(*weapon);
  if (!keep_direction)
    launch_dir = normalized(aim_point - e.get_abs_position());
  vector3d d = world_aim ? launch_dir : weapon->transform_launch_vec(launch_dir);
  // Three rockets over an angle of 0.6 are 0.3 apart: the first turn is -0.3, and the rockets
  // leave at -0.3, 0 and 0.3.
  const float step_angle = rocket_count > 1 ? spread_angle / static_cast<float>(rocket_count - 1) : spread_angle;
  po turn;
  turn.set_rot(spread_axis, -0.5f * spread_angle);
  d = turn.non_affine_slow_xform(d);
  turn.set_rot(spread_axis, step_angle);
  for (int i = 0; i < rocket_count; ++i)
  {
    set_item_launch(*weapon, d, launch_speed, world_aim);
    fire_one(e);
    d = turn.non_affine_slow_xform(d);
  }
}

// The first mark fires the fan; fire_mark is not consulted.
bool fire_rocket_spread_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e || !weapon)
    return true;
  if (mark_reached(*e))
  {
    fire_fan(*e);
    // Keeps the animation's end from firing a second fan.
    fired = true;
  }
  return e->anim_finished(weapon_anim_slot);
}
