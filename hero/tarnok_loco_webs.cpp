// Letting go of web lines, the splats where lines land, and the short-lived lines that are
// only seen: swing-backs springing loose, yank lines pulling and tie lines quivering.

#include "ai/ai_interface.h"
#include "camera/camera.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// How far a tie line without a target looks for something to land on, and its length when it finds
// nothing.
constexpr float tie_reach = 300.0f;
// Each inner point gets a new goal once per period and a speed that covers the distance in that
// time.
constexpr float tie_quiver_period = 0.1f;
constexpr float tie_quiver_size = 0.2f;
// A tie line whose target left the world fades over this long from where it was.
constexpr float lost_target_fade = 1.0f;
constexpr color32 opaque_white{255, 255, 255, 255};

// A vector too short to normalise is returned as it is, so callers must expect a result that is
// not of unit length, possibly zero.
vector3d unit_or_raw(vector3d v) { return v.length2() > min_length2 ? v.normalize() : v; }

// A rand() of 0 to 32767 gives 0 to 1 with both ends included, which the tie lines stretch to -1
// to 1.
float draw() { return static_cast<float>(tarnok::rand()) / 32767.0f; }

color32 tube_color(const polytube* tube)
{
  const entity::render_settings* r = tube->get_render_settings();
  return r ? r->color : opaque_white;
}

// Changes only the alpha and keeps the tube's colour. The clamp comes before the cast because a
// float outside the byte's range has no defined conversion; fractions are dropped, so 127.5 gives
// 127.
void set_alpha(polytube* tube, float alpha)
{
  color32 c = tube_color(tube);
  c.a = static_cast<unsigned char>(std::clamp(alpha, 0.0f, 255.0f));
  tube->set_render_color(c);
}

// The index of the hand end; point 0 is the far end in all these lines. An empty curve gives -1.
int last_index(const polytube* tube) { return static_cast<int>(tube->get_curve().control_pts.size()) - 1; }

const vector3d& control_point(const polytube* tube, int i)
{
  return tube->get_curve().control_pts[static_cast<std::size_t>(i)];
}

// Rebuilds the curve and files the tube in the regions its points lie in.
void reshape(polytube* tube)
{
  // Needed after any change to the control points. Without a world or terrain the curve is still
  // rebuilt and only the region step is skipped.
  tube->get_curve().rebuild();
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    tube->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

// Every line of the ring advanced, its tube given the radius.
template <class Tether>
void advance_ring(Tether (&ring)[ai_locomotion_tarnok::tether_count], float dt, float radius)
{
  // Slots without a tube are passed over, which lets the frame_advance methods use their tube
  // untested.
  for (Tether& t : ring)
    if (t.tube)
    {
      t.frame_advance(dt);
      t.tube->set_tube_radius(radius);
    }
}

// The entity behind the handle while it is in the world.
entity* live_target(uint32_t handle) { return handle ? script_handles::find_as<entity>(handle) : nullptr; }

// A character's chest, or the entity's position.
vector3d target_point(const entity* e)
{
  return e->ai_ifc() ? calculate_chest_pos(e, true) : e->get_abs_position();
}

// Lays the inner points evenly on the straight line from the far end to the hand end.
void lay_straight(polytube* tube)
{
  // Both end points must be set before this call, as they are read from the tube. With last at 4,
  // the inner points land at 1/4, 1/2 and 3/4 of the span.
  const int last = last_index(tube);
  const vector3d far_end = control_point(tube, 0);
  const vector3d span = control_point(tube, last) - far_end;
  for (int i = 1; i < last; ++i)
    tube->set_control_pt(i, far_end + span * (static_cast<float>(i) / static_cast<float>(last)));
}
} // namespace

// --- Letting go ----------------------------------------------------------------------------

void ai_locomotion_tarnok::break_web(bool with_momentum)
{
  entity* e = get_my_entity();
  const auto into_jump = [this] {
    // The previous mode is overwritten as well, so after the break neither field still names the
    // swing, zip or hang.
    prev_mode = mode = LOCO_MODE_JUMPING;
    stop_slots({loop_slot, one_shot_slot, traversal_slot});
  };
  if (mode == LOCO_MODE_SWINGING)
  {
    // Comes before anything else because the swing-back copies the shape of the swing line as it
    // hangs now.
    hide_swing_web_springing_back();
    stand_upright();
    into_jump();
    if (!with_momentum)
      play("JUMP_FLY", one_shot_slot, 0xa01);
    else
    {
      say_launch_line();
      play("SWING_BREAK_FLY", one_shot_slot, 0xa01);
      swing_break_jump = true;
      double_jumped = dodging = jump_windup = false;
      // Old movement is cleared before the impulse below, which is an increment and so adds to
      // whatever is left.
      e->cancel_animated_movement(vector3d{0.0f, 0.0f, 0.0f}, 0.0f);
      zero_motion();
      // The forward push grows with the length of the swing, from 0.5 at a modifier of 1 to 1.5 at
      // the maximum. With a maximum of 1.5 and a modifier of 1.25 it is 0.25 / 0.5 + 0.5 = 1. A
      // maximum of 1.1 or less gives a plain 0.5, which also keeps the divisor away from zero.
      const float m = (max_swing_length_mod <= 1.1f ? 0.0f
                                                     : (swing_length_mod - 1.0f) / (max_swing_length_mod - 1.0f)) +
                      0.5f;
      const vector3d v = YVEC * swing_break_force + e->get_abs_po().get_z_facing() * (swing_break_momentum_force * m);
      // Remembered even when the entity has no physical interface to receive the impulse.
      swing_break_velocity = v;
      if (physical_interface* phys = e->physical_ifc())
        phys->apply_force_increment(v, physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
      last_vertical_speed = -1.0f;
    }
    mode_changed = true;
  }
  else if ((mode == LOCO_MODE_ZIPPING && zip_phase != 3) || mode == LOCO_MODE_HANGING)
  {
    // A zip in phase 3 never gets here and is left running. Hanging turns hit reactions on again,
    // while a zip ends its attack instead.
    if (mode == LOCO_MODE_HANGING)
      owner->set_flag(ai_interface::flag_hit_reactions, true);
    else
      kill_zip_attack(false);
    into_jump();
    zip_to_ledge_top = false;
    if (web_line)
      web_line->set_visible(false);
    stand_upright();
    play("JUMP_FLY", one_shot_slot, 0xa01);
    mode_changed = true;
  }
  // Runs in every mode, including those where no line was broken.
  stop_hanging_sound();
}

void ai_locomotion_tarnok::hide_swing_web_springing_back()
{
  if (!swing_web_line)
    return;
  // Visibility must be tested before the line is hidden below. A line already hidden leaves no
  // swing-back, so a second call does not start another.
  if (swing_web_line->is_visible())
    start_swing_back(swing_web_line, 0.5f);
  swing_web_line->set_visible(false);
}

void ai_locomotion_tarnok::add_web_splat(const line_info& line)
{
  add_web_splat(line.hit_point, line.hit_normal, line.hit_entity);
}

void ai_locomotion_tarnok::add_web_splat(const vector3d& point, const vector3d& normal, entity* on)
{
  // The splat is lifted slightly along the normal so that it does not lie in the surface itself.
  web_splat_cache.spawn(false, point + normal * 0.05f, normal, nullptr, get_my_entity(), on,
                        vector3d{0.0f, 0.0f, 0.0f}, false, true);
}

// --- The rings ------------------------------------------------------------------------------

void ai_locomotion_tarnok::start_swing_back(const polytube* source, float duration)
{
  // Slots are taken in turn without asking whether they are finished: once tether_count lines have
  // been started, the next one takes over the oldest, even if it still shows. The index moves on
  // even when the slot has no tube or there is no source.
  TarnokLocoSwingBack& t = swing_backs[next_swing_back];
  next_swing_back = (next_swing_back + 1) % tether_count;
  if (t.tube && source)
    t.init(source, duration);
}

void ai_locomotion_tarnok::start_yank_web(entity* target, const vector3d& point, const vector3d& pull,
                                          eTarnokLocoDir dir, bool follow_target, float duration)
{
  TarnokLocoYankWeb& t = yank_webs[next_yank_web];
  next_yank_web = (next_yank_web + 1) % tether_count;
  if (t.tube)
    t.init(target, point, pull, dir, follow_target, duration);
}

void ai_locomotion_tarnok::start_tie_web(entity* target, bool use_right_hand)
{
  TarnokLocoTieWeb& t = tie_webs[next_tie_web];
  next_tie_web = (next_tie_web + 1) % tether_count;
  if (t.tube)
    t.init(target, use_right_hand);
}

// The thickness follows the body's height scale every frame: a scale of 2 gives a radius of 0.1.
void ai_locomotion_tarnok::update_yank_webs(float dt) { advance_ring(yank_webs, dt, 0.05f * body_scale().y); }

void ai_locomotion_tarnok::update_tie_webs(float dt) { advance_ring(tie_webs, dt, 0.05f * body_scale().y); }

// --- Swing-backs ----------------------------------------------------------------------------

void ai_locomotion_tarnok::TarnokLocoSwingBack::init(const polytube* source, float duration)
{
  // The reciprocal makes rate * time_left the share of life remaining, from 1 down to 0. The
  // duration must therefore not be zero.
  rate = 1.0f / duration;
  time_left = duration;
  const color32 c = tube_color(source);
  tube->set_render_color(c);
  tube->kill_anim(-1, false);
  // The points are copied, so the source line can be hidden or reshaped afterwards without
  // affecting this one.
  tube->get_curve().control_pts = source->get_curve().control_pts;
  tube->set_sides(source->get_sides());
  tube->set_tiles_per_meter(source->get_tiles_per_meter());
  tube->set_max_length(-1.0f);
  start_alpha = c.a;
  bend_speeds.clear();
  bend_axes.clear();
  const int last = last_index(tube);
  // Runs from the hand towards the far end, so entry k of both lists belongs to control point last
  // - k. frame_advance relies on that order.
  for (int i = last; i >= 1; --i)
  {
    const vector3d s = unit_or_raw(control_point(tube, i - 1) - control_point(tube, i));
    // The bend at a point is the angle between the segment arriving from the hand side and the one
    // leaving it. The hand has no arriving segment, so straight down stands in for it.
    const vector3d p = i == last ? -YVEC : unit_or_raw(control_point(tube, i) - control_point(tube, i + 1));
    const float c_sp = dot(s, p);
    // Rounding can push the dot product just past 1 or -1, where acos would return NaN.
    const float a = c_sp <= -1.0f ? std::numbers::pi_v<float> : (c_sp >= 1.0f ? 0.0f : std::acos(c_sp));
    // The speed spreads the whole bend over the line's life: a bend of 1 radian in a line lasting
    // 0.5 seconds turns at 2 radians per second.
    bend_speeds.push_back(a * rate);
    // Nearly parallel directions have a cross product close to zero, which is no axis to turn
    // about, so a fixed one is used; the speed is then close to zero as well.
    bend_axes.push_back(std::fabs(a) > 0.01f ? cross(p, s) : YVEC);
  }
  reshape(tube);
  tube->set_visible(true);
}

void ai_locomotion_tarnok::TarnokLocoSwingBack::frame_advance(float dt)
{
  if (time_left <= 0.0f)
    return;
  time_left = std::max(0.0f, time_left - dt);
  if (time_left <= 0.0f)
  {
    tube->set_visible(false);
    return;
  }
  // Fades from the source's own alpha: 200 at the start, with 0.25 of 0.5 seconds left, gives 200
  // * 2 * 0.25 = 100.
  set_alpha(tube, start_alpha * rate * time_left);
  const int n = last_index(tube) + 1;
  for (std::size_t k = 0; k < bend_speeds.size(); ++k)
  {
    po turn;
    turn.set_rot(bend_axes[k], bend_speeds[k] * dt);
    // The first pivot is the hand, which stays where it is. Each turn carries all points on the
    // far side of its pivot, so later pivots are read after earlier turns have moved them.
    const int pivot_index = n - 1 - static_cast<int>(k);
    const vector3d pivot = control_point(tube, pivot_index);
    for (int i = 0; i < pivot_index; ++i)
      tube->set_control_pt(i, pivot + turn.non_affine_slow_xform(control_point(tube, i) - pivot));
  }
  reshape(tube);
}

// --- Yank lines ------------------------------------------------------------------------------

void ai_locomotion_tarnok::TarnokLocoYankWeb::init(entity* target_in, const vector3d& point, const vector3d& pull_in,
                                                   eTarnokLocoDir dir_in, bool follow, float duration_in)
{
  // Kept as a handle, not a pointer, so each frame can find out whether the target is still in the
  // world.
  target = script_handles::of(target_in);
  pull = pull_in;
  dir = dir_in;
  follow_target = follow;
  duration = time_left = duration_in;
  rate = 1.0f / duration_in;
  tube->set_render_color(opaque_white);
  tube->set_max_length(-1.0f);
  end_point = follow && target_in ? target_point(target_in) : point;
  const int last = last_index(tube);
  const vector3d hand = owner->scaled_member_position("BIP01 L HAND");
  tube->set_control_pt(0, end_point);
  tube->set_control_pt(last, hand);
  length = (hand - end_point).length();
  const vector3d toward = unit_or_raw(hand - end_point);
  // Neighbouring points lie point_step of the length apart, so the spacing is even up to the hand
  // only if point_step is 1 / last.
  for (int i = 1; i < last; ++i)
    tube->set_control_pt(i, end_point + toward * (static_cast<float>(i) * point_step * length));
  reshape(tube);
  tube->set_visible(true);
  running = true;
  held = false;
}

void ai_locomotion_tarnok::TarnokLocoYankWeb::frame_advance(float dt)
{
  if (time_left <= 0.0f)
  {
    tube->set_visible(false);
    return;
  }
  // While running is false the clock stands still, and with it the fade.
  if (running)
  {
    time_left = std::max(0.0f, time_left - dt);
    if (time_left <= 0.0f)
    {
      tube->set_visible(false);
      return;
    }
  }
  const int last = last_index(tube);
  const vector3d hand = owner->scaled_member_position("BIP01 L HAND");
  const entity* followed = follow_target ? live_target(target) : nullptr;
  // A held line shows at full alpha and skips the fade, shortening and sagging below. It is pulled
  // straight only while a followed target lives; otherwise just the hand end moves.
  if (held)
  {
    set_alpha(tube, 255.0f);
    tube->set_control_pt(last, hand);
    if (followed)
    {
      end_point = target_point(followed);
      tube->set_control_pt(0, end_point);
      lay_straight(tube);
    }
    reshape(tube);
    return;
  }
  set_alpha(tube, std::floor(255.0f * rate * time_left));
  // From the halfway point the length cap shrinks: 0.5 + 0.5 allows the full length at that
  // moment, and the cap nears half of it as time runs out.
  const bool second_half = time_left <= 0.5f * duration;
  if (second_half)
    tube->set_max_length(length * (rate * time_left + 0.5f));
  if (!follow_target || !followed)
  {
    // A line whose target has gone keeps its last far end, as one that never followed.
    tube->set_control_pt(last, hand);
    if (second_half)
    {
      tube->set_control_pt(0, end_point);
      // The line sags, and more so towards the hand: with a point_step of 0.25, point 2 sinks at
      // 0.5 * 1.25 = 0.625 units per second. The hand point sinks too, but it is put back on the
      // hand every frame.
      for (int i = last; i >= 1; --i)
      {
        const float w = (static_cast<float>(i) * point_step) * (1.0f + point_step);
        tube->set_control_pt(i, control_point(tube, i) - YVEC * (w * dt));
      }
    }
  }
  else
  {
    const vector3d moved = target_point(followed) - end_point;
    end_point += moved;
    tube->set_control_pt(0, end_point);
    tube->set_control_pt(last, hand);
    // The inner points take a share of the target's movement that falls towards the hand. With
    // last at 4 and a point_step of 0.25, point 1 takes 0.75 * 1.25 = 0.9375 of it and point 3
    // takes 0.3125.
    for (int i = 1; i < last; ++i)
    {
      const float w = (static_cast<float>(last - i) * point_step) * (1.0f + point_step);
      tube->set_control_pt(i, control_point(tube, i) + moved * w);
    }
  }
  reshape(tube);
}

// --- Tie lines -------------------------------------------------------------------------------

void ai_locomotion_tarnok::TarnokLocoTieWeb::init(entity* target_in, bool right_hand)
{
  target = script_handles::of(target_in);
  use_right_hand = right_hand;
  attached = true;
  tube->set_render_color(opaque_white);
  tube->set_max_length(-1.0f);
  tube->set_texture_start(0.0f);
  tube->set_texture_speed(5.0f);
  tube->region_update_poss_active();
  const vector3d hand = owner->scaled_member_position(right_hand ? "BIP01 R HAND" : "BIP01 L HAND");
  vector3d far_end;
  if (target_in)
    far_end = target_point(target_in);
  else
  {
    entity* hero = owner->get_my_entity();
    tarnokX_ai_goal* goal = owner->hero_goal;
    tarnok_camera* cam = owner->hero_camera;
    line_info shot;
    vector3d hit;
    vector3d normal{0.0f, 1.0f, 0.0f};
    entity* hit_entity = nullptr;
    bool struck = false;
    // The look-around ray counts only while the hero camera is in mode 7 and is also the one being
    // viewed through. Otherwise the search runs from the hand along the hero's facing.
    if (goal && cam && cam->get_mode() == 7 && owner->view_camera() == cam)
    {
      shot.start = goal->look_around_from;
      shot.end = shot.start + unit_or_raw(goal->look_around_to - goal->look_around_from) * tie_reach;
      struck = shot.check_collision(0x2605, false);
      hit = shot.hit_point;
      normal = shot.hit_normal;
      hit_entity = shot.hit_entity;
      far_end = struck ? hit : shot.end;
    }
    else
    {
      const vector3d reach_end = hand + hero->get_abs_po().get_z_facing() * tie_reach;
      region_node* hit_region = nullptr;
      struck = find_intersection(hand, reach_end, hero->get_primary_region(), 0x2005, &hit, &normal, &hit_region,
                                 &hit_entity);
      // A miss is no failure: the line then ends in open space at full reach and leaves no splat.
      far_end = struck ? hit : reach_end;
    }
    if (struck)
      owner->add_web_splat(hit + normal * 0.05f, normal, hit_entity);
  }
  const int last = last_index(tube);
  tube->set_control_pt(0, far_end);
  tube->set_control_pt(last, hand);
  end_point = far_end;
  length = (hand - far_end).length();
  // A line without length has no direction to lay points along. The zero fade makes the next
  // frame_advance hide the tube if it is still visible.
  if (length <= 0.0001f)
  {
    kill(0.0f);
    return;
  }
  lay_straight(tube);
  rest_points.clear();
  quiver_dirs.clear();
  quiver_speeds.clear();
  // Entry k of the three lists belongs to control point k + 1. The directions stored here are only
  // placeholders: the zero timer below makes the first frame_advance on an attached line replace
  // them before they are used.
  for (int i = 1; i < last; ++i)
  {
    rest_points.push_back(control_point(tube, i));
    quiver_dirs.push_back(control_point(tube, i));
    quiver_speeds.push_back(0.0f);
  }
  reshape(tube);
  tube->set_visible(true);
  quiver_timer = 0.0f;
}

void ai_locomotion_tarnok::TarnokLocoTieWeb::kill(float fade_time)
{
  time_left = duration = fade_time;
  if (fade_time > 0.0001f)
    rate = 1.0f / fade_time;
  // Hands the line over to the fading branch of frame_advance. The tube is not hidden here, so
  // with a zero fade it stays up until that call.
  attached = false;
  tube->set_texture_speed(0.0f);
  tube->region_update_poss_active();
}

void ai_locomotion_tarnok::TarnokLocoTieWeb::frame_advance(float dt)
{
  if (!attached)
  {
    if (!tube->is_visible())
      return;
    time_left = std::max(0.0f, time_left - dt);
    if (time_left > 0.0f)
    {
      // Alpha and length shrink together: halfway through the fade the alpha is 127 and the line
      // may be half its length.
      set_alpha(tube, 255.0f * rate * time_left);
      tube->set_max_length(rate * length * time_left);
    }
    else
      tube->set_visible(false);
    return;
  }
  const entity* tied = live_target(target);
  // A handle whose entity is gone means the target left the world. A line started without a target
  // must not be taken for one, hence the test of the handle itself.
  if (target && !tied)
  {
    kill(lost_target_fade);
    return;
  }
  const int last = last_index(tube);
  quiver_timer = std::max(0.0f, quiver_timer - dt);
  if (quiver_timer <= 0.0f)
  {
    quiver_timer = tie_quiver_period;
    const po& hero = owner->get_my_entity()->get_abs_po();
    for (int i = 1; i < last; ++i)
    {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      const float r1 = tie_quiver_size * (2.0f * draw() - 1.0f);
      const float r2 = tie_quiver_size * (2.0f * draw() - 1.0f);
      // The goal is measured from the rest point, not from where the point is now, so the random
      // steps do not add up and carry it away.
      const vector3d goal = rest_points[k] + hero.get_y_facing() * r1 + hero.get_x_facing() * r2;
      const vector3d to_goal = goal - control_point(tube, i);
      const float d = to_goal.length();
      quiver_dirs[k] = unit_or_raw(to_goal);
      // A point 0.02 from its goal moves at 0.02 / 0.1 = 0.2 units per second and arrives as the
      // next goal is drawn. One closer than 0.001 stays put for the period.
      quiver_speeds[k] = d > 0.001f ? d / tie_quiver_period : 0.0f;
    }
  }
  if (tied)
  {
    end_point = target_point(tied);
    tube->set_control_pt(0, end_point);
    tube->set_control_pt(last, owner->scaled_member_position(use_right_hand ? "BIP01 R HAND" : "BIP01 L HAND"));
    for (int i = 1; i < last; ++i)
    {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      tube->set_control_pt(i, control_point(tube, i) + quiver_dirs[k] * (quiver_speeds[k] * dt));
    }
  }
  reshape(tube);
}
