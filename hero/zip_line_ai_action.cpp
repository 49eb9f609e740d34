/*
 * Carries an entity to the hit point of a line in stages: turn toward it, play the launch, shoot
 * the line out, fly, land. setup has to come before going_into_service, which picks the first
 * state; frame_advance then runs the step for the current state until it returns true, and
 * going_out_of_service turns collisions and standing back on. With show_line the entity moves
 * straight along a drawn tube; without it travel_point still moves straight, but the entity
 * follows jump_spline. Entities are held as handles and looked up at each use, so a lookup can
 * come back null midway.
 */
#include "hero/zip_line_ai_action.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/sound_interface.h"
#include "hero/hero_actions.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

namespace
{
// Doubles as the turning speed: pi radians, or half a turn, a second.
constexpr float zip_pi = 3.14159265f;
// In radians, about 5 degrees.
constexpr float zip_facing_tolerance = 0.0873f;
// A cosine: directions within about 5.7 degrees of the up axis count as vertical.
constexpr float zip_straight_up_or_down = 0.995f;
constexpr unsigned int zip_facing_flags = 0x805;
constexpr unsigned int zip_launch_flags = 0xa01;
constexpr unsigned int zip_fly_flags = 0x201;
constexpr unsigned int zip_land_flags = 0x201;
constexpr uint32_t zip_plain_forms_flag = 0x00200000;
constexpr unsigned int zip_flight_query_flags = 0x2003;
constexpr unsigned int zip_spline_query_flags = 3;
constexpr float zip_reset_top_speed = 25.0f;
constexpr float zip_start_tip_speed = 20.0f;
constexpr float zip_aim_off_surface = 0.5f;
constexpr float zip_marker_off_surface = 0.25f;
constexpr float zip_short_line = 0.1f;
constexpr float zip_carried_head_room = 1.5f;
constexpr float zip_jump_height = 0.3f;

const vector3d zip_world_up{0.0f, 1.0f, 0.0f};
const vector3d zip_world_x{1.0f, 0.0f, 0.0f};

ai_action* acquire_zip_line_action(ai_goal* goal, const zip_line_setup& s)
{
  zip_line_ai_action* a = zip_line_ai_action::acquire(goal);
  a->setup(s.line, s.zipper, s.material, s.target, s.zip_speed, s.line_speed, s.show_line);
  return a;
}

vector3d zip_unit_or(const vector3d& v, const vector3d& fallback)
{
  const float l = v.length();
  return l > 1e-6f ? v * (1.0f / l) : fallback;
}

// The facing hint, or the other axis when the hint lies within the tolerance of up.
vector3d zip_facing_hint(const vector3d& hint, const vector3d& other, const vector3d& up, float tolerance)
{
  return std::fabs(dot(zip_unit_or(hint, other), up)) > tolerance ? other : hint;
}

void zip_set_facing_and_up(entity& e, const vector3d& facing, const vector3d& up, const vector3d& pos)
{
  entity_set_abs_po(&e, po(facing, up, pos));
}

// An orientation that keeps the facing exactly, the up hint made perpendicular to it.
quaternion zip_facing_kept(const vector3d& facing, const vector3d& up_hint)
{
  // The hint must not be parallel to the facing, or the cross product is zero; start_flight picks
  // it through zip_facing_hint for that reason. Facing z with up y gives x as the side axis.
  const vector3d f = normalized(facing);
  const vector3d x = normalized(cross(up_hint, f));
  return po(x, cross(f, x), f, ZEROVEC).get_quaternion();
}

quaternion zip_normalised(quaternion q)
{
  const float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (l > 0.0f)
  {
    q.w /= l;
    q.x /= l;
    q.y /= l;
    q.z /= l;
  }
  return q;
}

void zip_set_orientation(entity& e, const quaternion& q)
{
  const po& now = e.get_abs_po();
  entity_set_abs_po(&e, po(now.get_position(), zip_normalised(q), now.get_scale()));
}

void zip_set_physical_flag(entity& e, unsigned int flag, bool on)
{
  if (physical_interface* p = e.physical_ifc())
    p->set_flag(flag, on);
}

// Upside down, on a wall or with the brain's flag the plain form; otherwise the "_GROUND"
// form, the plain one when that does not play.
void zip_play_by_orientation(ai_interface& brain, const entity& z, const char* ground, const char* plain,
                             unsigned int flags)
{
  const float u = z.get_abs_po().get_y_facing().y;
  const bool plain_only = u <= 0.8f || brain.get_flag(zip_plain_forms_flag);
  if (plain_only || !brain.play_animation(ground, zip_line_ai_action::zip_slot, flags, nullptr, false))
    brain.play_animation(plain, zip_line_ai_action::zip_slot, flags, nullptr, true);
}

// Flight time to cover d from rest at 1.5 times the top speed's acceleration, the part past
// 2/3 s at the top speed.
float zip_flight_time_for(float d, float top)
{
  // Top speed is reached after 2/3 s whatever its value. With top 25 and d 20, a is 37.5 and t
  // 1.03 s, past the limit, so 8.33 units are covered speeding up and the other 11.67 take 0.47 s,
  // 1.13 s in total.
  const float a = 1.5f * top;
  if (a <= 0.0f)
    return 0.0f;
  const float t = std::sqrt(2.0f * d / a);
  constexpr float limit = 2.0f / 3.0f;
  return t > limit ? limit + (d - 0.5f * a * limit * limit) / top : t;
}

void zip_play_sound_at(entity& on, const char* group, const vector3d& where)
{
  if (sound_interface* s = on.sound_ifc())
    s->play_3d_sound_grp_pos(pstring(group), where, 1.0f, 1.0f);
}

void zip_recompute_sector(entity& e)
{
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e.compute_sector(*g_world_ptr->get_the_terrain(), false);
}
} // namespace

void install_zip_line_hook() { g_ai_service_hooks.acquire_zip_line = acquire_zip_line_action; }

// The tube is kept between runs, as going_out_of_service just hides it, so this is where it is
// given back.
zip_line_ai_action::~zip_line_ai_action()
{
  polytube* tube = get_web_line();
  give_back_tube(tube);
}

void zip_line_ai_action::setup(const line_info& line_in, entity* zipper_in, mat_fac* material, entity* marker_in,
                               float top_speed_in, float tip_acceleration_in, bool show)
{
  line = line_in;
  entity* z = zipper_in ? zipper_in : (get_owner() ? get_owner()->get_my_entity() : nullptr);
  zipper = script_handles::of(z);
  web_material = material;
  marker = script_handles::of(marker_in);
  top_speed = top_speed_in;
  tip_acceleration = tip_acceleration_in;
  show_line = show;
}

entity* zip_line_ai_action::get_zipper() const { return zipper ? script_handles::find_as<entity>(zipper) : nullptr; }

entity* zip_line_ai_action::get_marker() const { return marker ? script_handles::find_as<entity>(marker) : nullptr; }

polytube* zip_line_ai_action::get_web_line() const
{
  return web_line ? script_handles::find_as<polytube>(web_line) : nullptr;
}

void zip_line_ai_action::play_launch(ai_interface* brain, entity& z)
{
  // step_launching fires the line on event 0, so one left over from an earlier animation would
  // fire it too soon.
  z.set_anim_event(0, false);
  if (brain)
    zip_play_by_orientation(*brain, z, "ZIP_LAUNCH_GROUND", "ZIP_LAUNCH", zip_launch_flags);
}

// Reuses the tube of an earlier run when its handle still finds one, and otherwise makes one and
// adds it to the world. The look is set again each time, since setup can bring another material.
void zip_line_ai_action::prepare_web_line()
{
  polytube* tube = get_web_line();
  if (!tube && g_world_ptr)
  {
    tube = new polytube(entity_id::make_unique_id(), 0);
    g_world_ptr->add_dynamic_instanced_entity(tube);
    tube->set_created_entity_default_active_status();
    tube->build(10, spline::B_SPLINE);
    tube->set_visible(false);
    web_line = script_handles::of(tube);
  }
  if (!tube)
    return;
  tube->set_render_color(color32{255, 255, 255, 255});
  tube->set_tube_radius(0.01f);
  tube->set_sides(2);
  tube->set_tiles_per_meter(15.0f);
  tube->set_material(web_material);
  tube->kill_anim(-1, false);
  // The later updates write points by index from 0 to line_points - 1, so the full count has to
  // exist first. The points sit at the origin until then, and the tube stays hidden until
  // reshape_line shows it.
  tube->get_curve().control_pts.assign(static_cast<std::size_t>(line_points), vector3d{0.0f, 0.0f, 0.0f});
  tube->get_curve().dirty = true;
}

void zip_line_ai_action::going_into_service()
{
  ai_action::going_into_service();
  line.update();
  if (show_line)
    prepare_web_line();
  entity* z = get_zipper();
  state = ZIP_ENDED;
  if (!z)
    return;
  ai_interface* brain = get_ai_interface();
  const vector3d up = normalized(z->get_abs_po().get_y_facing());
  const vector3d d = zip_unit_or(line.hit_point - z->get_abs_position(), up);
  // Turning about the up axis cannot bring the entity to face a point straight above or below, so
  // that case skips the turn.
  const bool vertical = std::fabs(dot(d, up)) > zip_straight_up_or_down;
  const bool facing = !brain || std::fabs(brain->get_xz_rotation_to_point(line.hit_point)) <= zip_facing_tolerance;
  // Turning is chosen when there is a line to show, the target is not vertical, and a brain
  // reports an angle over the tolerance. The else branch below can therefore use brain without a
  // test.
  state = !show_line || vertical || facing ? ZIP_LAUNCHING : ZIP_TURNING;
  if (state == ZIP_LAUNCHING)
    play_launch(brain, *z);
  else
    brain->play_animation("FACING", zip_slot, zip_facing_flags, nullptr, true);
  line_fired = false;
  launch_progress = tip_distance = 0.0f;
  turn_in_time = turn_in_length = turn_out_time = turn_out_length = 0.0f;
  speed = 0.0f;
  flight_time = 0.0f;
  top_speed = zip_reset_top_speed;
  tip_speed = zip_start_tip_speed;
  // Stays off during the flight; land turns it back on, and going_out_of_service does so for runs
  // that end early.
  zip_set_physical_flag(*z, physical_interface::ALLOW_MANAGE_STANDING, false);
  if (entity* m = get_marker())
    m->set_visible(false);
  travel_point = flight_start = z->get_abs_position();
}

bool zip_line_ai_action::frame_advance(float dt)
{
  entity* z = get_zipper();
  if (!z)
    return true;
  if (entity* c = get_my_entity())
    c->set_character_collisions_active(false);
  line.update();
  ai_interface* brain = get_ai_interface();
  switch (state)
  {
  case ZIP_TURNING:
    step_turning(brain, dt);
    break;
  case ZIP_LAUNCHING:
    step_launching(brain, *z, dt);
    break;
  case ZIP_FLYING:
    step_flying(brain, *z, dt);
    if (state == ZIP_ENDED)
      hide_line_and_marker();
    break;
  default:
    break;
  }
  return state == ZIP_ENDED || (state == ZIP_LANDING && z->anim_finished(zip_slot));
}

void zip_line_ai_action::step_turning(ai_interface* brain, float dt)
{
  entity* z = get_zipper();
  if (!brain || !z)
  {
    state = ZIP_LAUNCHING;
    return;
  }
  const vector3d up = normalized(z->get_abs_po().get_y_facing());
  const vector3d d = zip_unit_or(line.hit_point - z->get_abs_position(), up);
  const float a = std::fabs(dot(d, up)) > zip_straight_up_or_down ? 0.0f : brain->get_xz_rotation_to_point(line.hit_point);
  // At a dt of 1/60 the step is 0.052 radians. An angle of 0.2 goes to 0.148, 0.095 and 0.043, and
  // that last rest is turned in one go. An angle between the step and the tolerance is accepted as
  // it is.
  const float step = zip_pi * dt;
  if (std::fabs(a) >= zip_facing_tolerance && std::fabs(a) >= step)
  {
    brain->apply_rotation(a > 0.0f ? step : -step, false);
    return;
  }
  if (std::fabs(a) < step)
    brain->apply_rotation(a, false);
  state = ZIP_LAUNCHING;
  play_launch(brain, *z);
}

void zip_line_ai_action::fire(entity& z)
{
  line_fired = true;
  play_hero_sound(&z, "ZIP_FIRE");
  if (!show_line)
    reticulate_jump_spline(z.get_abs_position(), line.hit_point, z.get_abs_po(), &jump_spline, zip_jump_height);
  travel_point = flight_start = z.get_abs_position();
}

void zip_line_ai_action::step_launching(ai_interface* brain, entity& z, float dt)
{
  if (!line_fired)
  {
    // The animation's event fires the line; a clip that ends without one fires it too, so the
    // launch does not hang.
    if (!z.get_anim_event(0) && !z.anim_finished(zip_slot))
      return;
    fire(z);
  }
  if (show_line)
    update_launch_line(dt);
  // Flight waits for the drawn tip to arrive; with no line shown it starts in the frame of firing.
  if (show_line && launch_progress < 1.0f)
    return;
  zip_play_sound_at(z, "ZIP_HIT", line.hit_point);
  state = ZIP_FLYING;
  if (brain)
    brain->play_animation("ZIP_FLY", zip_slot, zip_fly_flags, nullptr, true);
  start_flight(z);
}

void zip_line_ai_action::start_flight(entity& z)
{
  const po& now = z.get_abs_po();
  const vector3d aim = line.hit_point + line.hit_normal * zip_aim_off_surface;
  const vector3d up = normalized(now.get_y_facing());
  const vector3d dir = zip_unit_or(aim - now.get_position(), now.get_facing());
  const vector3d normal = zip_unit_or(line.hit_normal, zip_world_up);
  start_orientation = now.get_quaternion();
  launch_orientation = zip_facing_kept(dir, zip_facing_hint(up, now.get_facing(), dir, 0.99f));
  end_orientation = po(zip_facing_hint(dir, up, normal, 0.99f), normal, ZEROVEC).get_quaternion();
  flight_time = zip_flight_time_for((aim - now.get_position()).length(), top_speed);
  // Each turn takes a quarter of the flight, and the negative start times are delays. In a flight
  // of 2 s the first turn runs from 0.1 to 0.6 s and the second from 1.4 to 1.9 s.
  turn_in_length = turn_out_length = 0.25f * flight_time;
  turn_in_time = -0.05f * flight_time;
  turn_out_time = -(flight_time - 1.2f * turn_out_length);
  speed = 0.0f;
  entity_anim_tree* fly = z.get_anim_tree(zip_slot);
  if (fly && fly->get_tree_a() && flight_time > 0.0f)
    fly->set_timescale_factor(fly->get_tree_a()->get_duration() / (0.75f * flight_time));
}

void zip_line_ai_action::step_flying(ai_interface* brain, entity& z, float dt)
{
  const vector3d aim = line.hit_point + line.hit_normal * zip_aim_off_surface;
  speed = std::min(speed + 2.5f * top_speed * dt, top_speed);
  const float step = speed * dt;
  const float left_before = (aim - travel_point).length();
  const bool arriving = left_before < step || left_before <= 0.0001f;
  travel_point = arriving ? aim : travel_point + (aim - travel_point) * (step / left_before);
  vector3d p;
  // Checked before the entity is moved, so a blocked flight ends where the zipper already was.
  if (!carried_point(z, left_before, arriving, p))
  {
    state = ZIP_ENDED;
    return;
  }
  // Has to be taken before the position changes, or the frame delta would be zero.
  const vector3d moved = p - z.get_abs_position();
  entity_set_abs_position(&z, p);
  z.set_frame_delta_trans(moved, dt);
  blend_orientation(z, dt);
  if (arriving)
    land(brain, z);
  else if (show_line)
    update_fly_line(dt);
}

bool zip_line_ai_action::carried_point(entity& z, float left_before, bool arriving, vector3d& p)
{
  p = travel_point;
  if (!show_line)
  {
    const vector3d aim = line.hit_point + line.hit_normal * zip_aim_off_surface;
    const float whole = (aim - flight_start).length();
    // The share of the straight path done gives the place on the arc: 4 left of 10 is 60 percent.
    // left_before dates from before this frame's step, so the arc runs one step behind
    // travel_point.
    p = jump_spline.calc_point_at_percent(whole > 0.0f ? 1.0f - left_before / whole : 1.0f);
    line_info clear;
    // Looks from the straight path to head room above the arc point; a surface in between puts the
    // point 1.5 out from it along its normal.
    clear.start = travel_point;
    clear.end = p + zip_world_up * zip_carried_head_room;
    if (clear.check_collision(static_cast<int>(zip_flight_query_flags), false))
      p = clear.hit_point + clear.hit_normal * zip_carried_head_room;
  }
  // The last step is not tested against obstacles, so the surface being landed on cannot end the
  // flight as a block.
  if (arriving)
    return true;
  vector3d hit;
  vector3d normal;
  return !find_intersection(z.get_abs_position(), p, z.get_primary_region(), zip_flight_query_flags, &hit, &normal, nullptr,
                            nullptr);
}

// The first window turns toward the flight, the second toward the landing surface; once
// the second has begun the first counts as done.
void zip_line_ai_action::blend_orientation(entity& z, float dt)
{
  if (turn_in_length > 0.0f && turn_in_time < turn_in_length)
  {
    turn_in_time = std::min(turn_in_time + dt, turn_in_length);
    if (turn_in_time > 0.0f)
      zip_set_orientation(z, slerp(start_orientation, launch_orientation, turn_in_time / turn_in_length));
  }
  if (turn_out_length > 0.0f && turn_out_time < turn_out_length)
  {
    turn_out_time = std::min(turn_out_time + dt, turn_out_length);
    if (turn_out_time > 0.0f)
    {
      turn_in_time = turn_in_length;
      zip_set_orientation(z, slerp(launch_orientation, end_orientation, turn_out_time / turn_out_length));
    }
  }
}

void zip_line_ai_action::land(ai_interface* brain, entity& z)
{
  physical_interface* phys = z.physical_ifc();
  hide_line_and_marker();
  // Without this flag there is no landing pose: the run ends here and going_out_of_service sets
  // the entity upright.
  if (!phys || !phys->is_flagged(physical_interface::ADV_STANDING))
  {
    state = ZIP_ENDED;
    return;
  }
  play_hero_sound(&z, "ZIP_LAND");
  state = ZIP_LANDING;
  const vector3d normal = zip_unit_or(line.hit_normal, zip_world_up);
  const po& now = z.get_abs_po();
  zip_set_facing_and_up(z, zip_facing_hint(now.get_facing(), now.get_y_facing(), normal, 0.95f), normal, now.get_position());
  if (brain)
  {
    zip_play_by_orientation(*brain, z, "ZIP_LAND_GROUND", "ZIP_LAND", zip_land_flags);
    if (entity_anim_tree* t = z.get_anim_tree(zip_slot))
      t->frame_advance(0.0f, false);
  }
  // Standing was off since going_into_service and comes back after the entity has been lined up
  // with the surface. If no footing is found, the run ends without the second settling.
  phys->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
  phys->manage_standing(true);
  if (!phys->is_effectively_standing())
  {
    state = ZIP_ENDED;
    return;
  }
  // The ground found may slope differently from the line's hit normal, so the entity is lined up
  // with it and settled a second time.
  const vector3d ground = zip_unit_or(phys->get_ground_normal(), normal);
  const po& settled = z.get_abs_po();
  zip_set_facing_and_up(z, zip_facing_hint(settled.get_facing(), settled.get_y_facing(), ground, 0.99f), ground,
                    settled.get_position());
  phys->set_flag(physical_interface::ALLOW_MANAGE_STANDING, true);
  phys->manage_standing(true);
  // step_flying has just recorded this frame's move as a delta; clearing it and the motion keeps
  // the flight's speed from carrying on after the landing.
  z.invalidate_frame_delta();
  zero_motion(&z);
}

void zip_line_ai_action::hide_line_and_marker()
{
  if (polytube* tube = get_web_line(); tube && show_line)
    tube->set_visible(false);
  if (entity* m = get_marker())
    m->set_visible(false);
}

void zip_line_ai_action::place_marker(const vector3d& at, const vector3d& facing)
{
  entity* m = get_marker();
  if (!m)
    return;
  zip_set_facing_and_up(*m, facing, zip_facing_hint(zip_world_up, zip_world_x, facing, 0.99f), at);
  zip_recompute_sector(*m);
  if (!m->is_visible())
    m->set_visible(true);
}

void zip_line_ai_action::reshape_line()
{
  polytube* tube = get_web_line();
  if (!tube)
    return;
  tube->get_curve().dirty = true;
  tube->get_curve().rebuild();
  zip_recompute_sector(*tube);
  tube->set_visible(true);
}

// Point 0 is the tip and the last point is the zipper. The loop counts j from the zipper's end, so
// it writes to index n - 1 - j.
void zip_line_ai_action::update_launch_line(float dt)
{
  entity* z = get_zipper();
  polytube* tube = get_web_line();
  if (!z || !tube || line_points < 2)
  {
    // Reports a finished line when there is nothing to draw, or step_launching would keep waiting
    // for the tip.
    launch_progress = 1.0f;
    return;
  }
  const int n = line_points;
  const vector3d from = z->get_abs_position();
  const vector3d d = line.hit_point - from;
  const float l = d.length();
  if (l <= zip_short_line)
  {
    for (int i = 0; i <= n - 2; ++i)
      tube->set_control_pt(i, line.hit_point);
    place_marker(line.hit_point + line.hit_normal * zip_marker_off_surface, line.hit_normal);
    launch_progress = 1.0f;
  }
  else
  {
    const vector3d u = d * (1.0f / l);
    const float usable = get_marker() ? std::max(l - zip_marker_off_surface, 0.0f) : l;
    tip_speed += tip_acceleration * dt;
    tip_distance += tip_speed * dt;
    if (tip_distance > usable)
    {
      tip_distance = usable;
      launch_progress = 1.0f;
    }
    else
      launch_progress = tip_distance / l;
    const vector3d tip = from + u * (launch_progress * usable);
    place_marker(tip, -u);
    tube->set_control_pt(0, tip);
    // The side axis comes from a cross product, which vanishes when the line is parallel to the up
    // axis.
    const vector3d up = std::fabs(u.y) > 0.99f ? zip_world_x : zip_world_up;
    const vector3d side = normalized(cross(u, up));
    const vector3d across = cross(side, u);
    const float spacing = usable * launch_progress / static_cast<float>(n - 1);
    // Zero at the start and on arrival and one halfway, so the line swings widest in mid-shot and
    // is straight when it hits. A progress of 0.25 gives 0.5.
    const float amplitude = 1.0f - 2.0f * std::fabs(launch_progress - 0.5f);
    const float h = static_cast<float>(n - 1) / 2.0f;
    float sign = 1.0f;
    for (int j = n - 2; j >= 1; --j)
    {
      // Fades the swing to nothing at both ends: with 5 points h is 2 and the inner weights are
      // 0.5, 1 and 0.5.
      const float w = 1.0f - std::fabs(static_cast<float>(j) - h) / h;
      const vector3d& axis = (j % 2) ? side : across;
      tube->set_control_pt(n - 1 - j, from + u * (static_cast<float>(j) * spacing) + axis * (sign * amplitude * w));
      // Flipping after the odd points makes the offsets go round: 5 points give +side, -across,
      // -side, a corkscrew rather than a flat zigzag.
      if (j % 2)
        sign = -sign;
    }
  }
  tube->set_control_pt(n - 1, from);
  reshape_line();
}

// In flight the line is drawn straight, with evenly spaced points that close up as the zipper
// nears the hit point.
void zip_line_ai_action::update_fly_line(float)
{
  entity* z = get_zipper();
  polytube* tube = get_web_line();
  if (!z || !tube || line_points < 2)
    return;
  const int n = line_points;
  const vector3d from = z->get_abs_position();
  const vector3d d = line.hit_point - from;
  const float l = d.length();
  if (l > 0.0001f)
  {
    const entity* m = get_marker();
    tube->set_control_pt(0, m ? m->get_abs_position() : line.hit_point);
    for (int j = n - 2; j >= 1; --j)
      tube->set_control_pt(n - 1 - j, from + d * (static_cast<float>(j) / static_cast<float>(n - 1)));
  }
  else
    for (int i = 0; i <= n - 2; ++i)
      tube->set_control_pt(i, line.hit_point);
  tube->set_control_pt(n - 1, from);
  reshape_line();
}

void zip_line_ai_action::going_out_of_service()
{
  ai_action::going_out_of_service();
  entity* z = get_zipper();
  // A run that ended early or was cut off in flight may leave the entity tilted, so it is set
  // upright with its facing flattened. A landing keeps the orientation of its surface.
  if (z && (state == ZIP_ENDED || state == ZIP_FLYING))
  {
    const po& now = z->get_abs_po();
    const vector3d flat{now.get_facing().x, 0.0f, now.get_facing().z};
    const vector3d other{now.get_y_facing().x, 0.0f, now.get_y_facing().z};
    zip_set_facing_and_up(*z, zip_facing_hint(flat, other, zip_world_up, 0.99f), zip_world_up, now.get_position());
  }
  if (polytube* tube = get_web_line(); tube && show_line)
    tube->set_visible(false);
  if (z)
  {
    zip_set_physical_flag(*z, physical_interface::ALLOW_MANAGE_STANDING, true);
    z->kill_anim(zip_slot);
  }
  if (entity* c = get_my_entity())
    c->set_character_collisions_active(true);
  if (entity* m = get_marker())
    m->set_visible(false);
  // The marker and material have to come from setup again before another run; the tube's handle
  // stays, so the tube can be reused.
  marker = 0;
  web_material = nullptr;
  state = ZIP_ENDED;
}

void reticulate_jump_spline(const vector3d& start, const vector3d& end, const po& frame, spline* out, float height)
{
  if (!out)
    return;
  out->control_pts.clear();
  out->control_pts.reserve(5);
  const vector3d up = zip_unit_or(frame.get_y_facing(), zip_world_up);
  // With start and end 10 apart and a height of 0.3, the middle point lifts by 3 and its
  // neighbours by 1.5.
  const float lift_height = height * (end - start).length();
  out->control_pts.push_back(start);
  const float fractions[3] = {0.25f, 0.5f, 0.75f};
  const float lifts[3] = {0.5f * lift_height, lift_height, 0.5f * lift_height};
  for (int i = 0; i < 3; ++i)
  {
    const vector3d base = start + (end - start) * fractions[i];
    line_info probe;
    probe.start = base;
    probe.end = base + up * (lifts[i] + 1.0f);
    vector3d p = base + up * lifts[i];
    if (probe.check_collision(static_cast<int>(zip_spline_query_flags), false))
    {
      // One unit out from the surface: a flat ceiling 2 above base puts the point 1 above it,
      // while a ceiling at 0.5 would put it below, so base itself is used.
      const vector3d under = probe.hit_point + probe.hit_normal;
      p = dot(under - base, up) > 0.0f ? under : base;
    }
    out->control_pts.push_back(p);
  }
  out->control_pts.push_back(end);
  out->samples_per_piece = 5;
  out->type = spline::B_SPLINE;
  out->dirty = true;
  out->rebuild();
}
