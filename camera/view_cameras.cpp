/*
 * Moves game cameras frame by frame. The mouselook camera and the AI camera's chase view share
 * orbit_view(), which turns steered angles and a remembered distance into a placement about a
 * pivot near the target. The AI camera first settles its selection and view mode, then tries the
 * matching view and falls back to the chase when that view cannot be had. The sniper camera hands
 * its zoom to PROJ_ZOOM before the base advance, and the interpolating cameras step toward
 * target_po. The optional hooks in g_camera_world_hooks are tested before they are called.
 */
#include "camera/view_cameras.h"

#include "camera/camera_world.h"
#include "visual/geometry_manager.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "core/stringx.h"
#include "entity/entity_placement.h"
#include "platform/input/input_mgr.h"

#include <algorithm>
#include <cmath>

// ai_camera::chase() uses these signs as well as the mouselook camera, so flipping one reverses
// that axis in both.
int g_mouselook_y_axis_dir = 1;
int g_mouselook_x_axis_dir = -1;
// One value shared by all AI cameras: constructing one, or resetting its orbit, puts the distance
// back for the others too.
float g_ai_camera_view_distance = -1.6f;

namespace
{
constexpr float pi = 3.14159265f;
constexpr float orbit_turn_rate = 4.0f;
// Distances lie along local z and are negative behind the target, so the farthest is the lower
// bound when clamping.
constexpr float nearest_ai_distance = -1.6f;
constexpr float farthest_ai_distance = -9.6f;

enum : int
{
  control_look_pitch = 8,
  control_look_yaw = 9,
  control_ai_pitch_up = 101,
  control_ai_pitch_down = 102,
  control_ai_yaw_left = 103,
  control_ai_yaw_right = 104,
  control_ai_farther = 109,
  control_ai_nearer = 110,
  control_next_ai = 264,
  control_prev_ai = 265,
  control_ai_view_mode = 266
};

// Without an input manager a control reads 0, so the cameras still run but are not steered.
float control_state(int control) { return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f; }
// Serves the one-step actions, such as choosing the next AI; held() serves steering that continues
// from frame to frame.
bool pressed(int control) { return input_mgr::instance && input_mgr::instance->get_control_delta(control) == 1.0f; }
bool held(int control) { return control_state(control) != 0.0f; }

void post(const stringx& text)
{
  if (g_camera_world_hooks.post_message)
    g_camera_world_hooks.post_message(text, 2.0f);
}

// A vector no longer than about 0.00001 comes back as it is, which avoids dividing by almost zero;
// callers cannot count on unit length then.
vector3d normalized_if_long(vector3d v) { return v.length2() > 1e-10f ? v / v.length() : v; }

// The point the orbit turns about: 1.2 above the target, or the terrain over it; then 0.3 lower.
vector3d orbit_pivot(const entity& t)
{
  const vector3d at = t.get_abs_position();
  vector3d pivot = at + vector3d{0.0f, 1.2f, 0.0f};
  vector3d hit, normal;
  // In the open the pivot ends 0.9 above the target's position. With terrain met 0.8 above it, the
  // pivot ends at 0.5, under the obstruction.
  if (camera_terrain_intersection(at, pivot, hit, normal))
    pivot = hit;
  pivot.y -= 0.3f;
  return pivot;
}

// The members refer to the calling camera's own fields, so the clamped pitch, wrapped yaw and
// reached distance carry over to its next frame.
struct orbit
{
  float& pitch;
  float& yaw;
  float& distance;
};

// Places the camera on the orbit about the pivot after the angles were steered: held before
// what blocks the sight line, backing away from it at no more than 10 per second.
void orbit_view(game_camera& cam, const entity& t, const vector3d& pivot, orbit o, float z, float dt)
{
  o.pitch = std::clamp(o.pitch, -1.3f, 1.0f);
  // One turn is added or taken off at most, which is enough while a frame's yaw step stays below a
  // full turn.
  if (o.yaw > pi)
    o.yaw -= 2.0f * pi;
  if (o.yaw < -pi)
    o.yaw += 2.0f * pi;
  po rx, ry;
  rx.set_rotate_x(o.pitch);
  ry.set_rotate_y(o.yaw);
  // Pitch and yaw are applied ahead of the target's own placement, so the orbit turns with the
  // target. The position is then replaced by the pivot.
  po frame = rx * ry * t.get_abs_po();
  frame.set_position(pivot);
  // Pitching either way raises both the camera and the point it looks at. The camera's local
  // height goes from -0.3 when level to 0.3 at a pitch of 1.
  const float tilt = std::fabs(o.pitch);
  vector3d desired = frame.slow_xform({0.0f, 0.6f * tilt - 0.3f, z});
  // The added offset measures the look point from the target's position instead of from the pivot.
  const vector3d look = frame.slow_xform({0.0f, 1.2f * tilt, 1.0f}) + (t.get_abs_position() - pivot);

  const vector3d v = desired - pivot;
  const float l = v.length();
  vector3d hit, normal;
  // The probe runs 0.3 past the wanted place so that a wall just behind the camera counts too.
  // With a reach of 1.6 it is 1.9 long, and a hit at 1.0 puts the camera at 0.7. A hit on the
  // pivot itself gives no direction, so the camera's present position is used.
  if (l > 1e-5f &&
      camera_find_intersection(pivot, pivot + v * ((l + 0.3f) / l), t.get_primary_region(), camera_query_flags, hit, normal))
  {
    const vector3d h = hit - pivot;
    desired = h.length() > 1e-5f ? pivot + h * ((h.length() - 0.3f) / h.length()) : cam.get_abs_position();
  }
  vector3d start = desired;
  const float reach = (desired - pivot).length();
  // Only the way out is slowed. From a distance of 0.7 toward a reach of 1.6, a frame of 0.02
  // allows a step of 0.2 and so gives 0.9. When the reach is shorter than the old distance, start
  // stays at desired and the camera comes in at once. A camera not yet started also takes its full
  // reach.
  if (cam.is_started() && reach > 1e-5f && o.distance < reach)
  {
    start = pivot + (desired - pivot) * (o.distance / reach);
    vector3d step = desired - start;
    if (step.length() > 10.0f * dt)
      step = step * (10.0f * dt / step.length());
    desired = start + step;
  }
  const vector3d at = collide_with_world(&cam, start, 0.3f, desired - start, cam.get_primary_region());
  // Stores the distance really reached after the collision, so the next frame backs away from
  // there and not from the wanted place.
  o.distance = (at - pivot).length();
  cam.set_started(true);

  po placed = cam.get_rel_po();
  // The result is a world position but the camera stores one relative to its parent. The dot
  // products project the offset onto the parent's axes, which gives local coordinates as long as
  // those axes are unit length and perpendicular.
  if (cam.has_parent())
  {
    const po& parent = cam.link_ifc()->get_parent()->get_abs_po();
    const vector3d d = at - parent.get_position();
    placed.set_position({dot(d, parent.get_x_facing()), dot(d, parent.get_y_facing()), dot(d, parent.get_z_facing())});
  }
  else
    placed.set_position(at);
  cam.set_rel_po(placed);
  cam.dirty_family(false);
  cam.po_changed();
  cam.look_at(look);
}
} // namespace

void mouselook_camera::sync(camera& other)
{
  if (get_externally_controlled())
    return;
  game_camera::sync(other);
  // orbit_distance is kept, so the next frame still limits backing away from the last distance.
  orbit_pitch = orbit_yaw = 0.0f;
}

void mouselook_camera::frame_advance(float dt)
{
  // The listener comes before the early return, so it advances even with no target or under
  // external control.
  get_listener()->frame_advance(dt);
  const entity* t = get_target();
  if (get_externally_controlled() || !t)
    return;
  const vector3d pivot = orbit_pivot(*t);
  orbit_pitch += orbit_turn_rate * dt * control_state(control_look_pitch) * static_cast<float>(g_mouselook_y_axis_dir);
  orbit_yaw += orbit_turn_rate * dt * control_state(control_look_yaw) * static_cast<float>(g_mouselook_x_axis_dir);
  orbit_view(*this, *t, pivot, {orbit_pitch, orbit_yaw, orbit_distance}, -1.6f, dt);
}

ai_camera::ai_camera(const entity_id& id, entity* target_entity, entity_flavor_t flavor)
    : game_camera(id, target_entity, flavor)
{
  g_ai_camera_view_distance = nearest_ai_distance;
}

entity* ai_camera::get_current_ai() const { return script_handles::find_as<entity>(current_ai); }

void ai_camera::reset_orbit()
{
  orbit_pitch = orbit_yaw = 0.0f;
  g_ai_camera_view_distance = nearest_ai_distance;
}

// Choosing by direction also resets the orbit and posts the current name, even when the list is
// empty or the selection stays the same.
void ai_camera::step_ai(int direction)
{
  const std::vector<entity*> all = g_camera_world_hooks.ai_entities ? g_camera_world_hooks.ai_entities() : std::vector<entity*>{};
  if (!all.empty())
  {
    const int n = static_cast<int>(all.size());
    entity* now = get_current_ai();
    const auto at = std::find(all.begin(), all.end(), now);
    // If the handle finds no entity, stepping forward starts at the first entry and stepping back
    // at the last. A selected entity that is absent from the list stays selected. Adding n keeps
    // the remainder from going negative: from index 0 of 3, a step of -1 gives (0 - 1 + 3) % 3 =
    // 2.
    if (!now)
      current_ai = script_handles::of(direction > 0 ? all.front() : all.back());
    else if (at != all.end())
      current_ai = script_handles::of(all[static_cast<std::size_t>(((at - all.begin()) + direction + n) % n)]);
  }
  if (entity* selected = get_current_ai())
    post(stringx("Tracking '") + selected->get_name() + stringx("'"));
  reset_orbit();
}

void ai_camera::next_ai() { step_ai(1); }

void ai_camera::prev_ai() { step_ai(-1); }

bool ai_camera::eye(int32_t mode)
{
  entity* ai = get_current_ai();
  entity* node = ai && g_camera_world_hooks.ai_eye_node ? g_camera_world_hooks.ai_eye_node(ai) : nullptr;
  if (!node)
    return false;
  // Comes after the failure return, because frame_advance() then chases and must keep the steered
  // orbit. On success the angles are zeroed, so a later chase starts straight behind.
  reset_orbit();
  po m;
  if (mode == eye_view)
  {
    vector3d d = node->get_abs_po().get_z_facing();
    // A node whose z axis points against the body's is turned round, so the view faces the same
    // half-space as the AI.
    if (dot(d, ai->get_abs_po().get_z_facing()) < 0.0f)
      d = -d;
    m.set_facing(normalized_if_long(d));
  }
  else
    m = ai->get_abs_po();
  m.set_position(node->get_abs_position());
  set_rel_po(m);
  return true;
}

bool ai_camera::past_to_threat()
{
  entity* ai = get_current_ai();
  entity* threat = ai && g_camera_world_hooks.ai_threat ? g_camera_world_hooks.ai_threat(ai) : nullptr;
  if (!threat || !g_camera_world_hooks.eye_position)
    return false;
  reset_orbit();
  const vector3d a = g_camera_world_hooks.eye_position(ai), b = g_camera_world_hooks.eye_position(threat);
  const vector3d d = normalized_if_long(b - a);
  // The camera sits 3.5 behind the AI's eyes on the line from the threat: with eyes at x = 0 and x
  // = 10 it stands at x = -3.5. If something blocks that stretch, it moves to 0.1 off the surface
  // hit.
  vector3d c = a - 3.5f * d;
  vector3d hit, normal;
  if (camera_find_intersection(a, c, nullptr, camera_query_flags, hit, normal))
    c = hit + 0.1f * normal;
  po m;
  m.set_facing(d);
  m.set_position(c);
  set_rel_po(m);
  return true;
}

void ai_camera::chase(float dt)
{
  const entity* t = get_target();
  if (!t)
    return;
  const vector3d pivot = orbit_pivot(*t);
  const float turn = orbit_turn_rate * dt;
  // With both controls of a pair held, the first one tested wins; they do not cancel out.
  if (held(control_ai_pitch_up))
    orbit_pitch += turn * static_cast<float>(g_mouselook_y_axis_dir);
  else if (held(control_ai_pitch_down))
    orbit_pitch -= turn * static_cast<float>(g_mouselook_y_axis_dir);
  if (held(control_ai_yaw_left))
    orbit_yaw -= turn * static_cast<float>(g_mouselook_x_axis_dir);
  else if (held(control_ai_yaw_right))
    orbit_yaw += turn * static_cast<float>(g_mouselook_x_axis_dir);
  if (held(control_ai_farther))
    g_ai_camera_view_distance += dt;
  else if (held(control_ai_nearer))
    g_ai_camera_view_distance -= dt;
  g_ai_camera_view_distance = std::clamp(g_ai_camera_view_distance, farthest_ai_distance, nearest_ai_distance);
  orbit_view(*this, *t, pivot, {orbit_pitch, orbit_yaw, orbit_distance}, g_ai_camera_view_distance, dt);
}

void ai_camera::frame_advance(float dt)
{
  get_listener()->frame_advance(dt);
  if (pressed(control_next_ai))
    next_ai();
  else if (pressed(control_prev_ai))
    prev_ai();
  if (pressed(control_ai_view_mode))
  {
    static const char* const names[] = {"Chase mode", "Eye mode", "Eye mode 2", "Threat mode"};
    // The mode indexes names, so the strings must keep the order of view_mode_t. After 3 the mode
    // wraps to 0, the chase.
    view_mode = (view_mode + 1) % 4;
    post(names[view_mode]);
  }
  // Runs after the key handling and repeats on later frames until an AI is found, so a vanished
  // selection is replaced without a key press.
  if (!get_current_ai())
    next_ai();
  entity* ai = get_current_ai();
  if (!ai)
    return;
  // Must precede chase(), which takes its subject from get_target().
  set_target(ai);
  if ((view_mode == eye_view || view_mode == body_eye_view) && eye(view_mode))
    return;
  if (view_mode == threat_view && past_to_threat())
    return;
  chase(dt);
}

namespace
{
// The disabled zoom requests say so once per run each.
void say_disabled(bool& said, const char* function)
{
  if (!said)
    vrxPrintf("Warning: %s function has been disabled.\n", function);
  said = true;
}
} // namespace

void sniper_camera::sync(camera& other)
{
  if (!get_externally_controlled())
    game_camera::sync(other);
}

void sniper_camera::apply_zoom() const
{
  // Called every frame, so the comparison spares a rebuild while nothing has changed, and restores
  // this camera's value if something else has altered PROJ_ZOOM.
  if (PROJ_ZOOM == zoom)
    return;
  PROJ_ZOOM = zoom;
  if (geometry_manager::instance)
    geometry_manager::instance->rebuild_view_frame();
}

void sniper_camera::set_zoom(float)
{
  static bool said = false;
  say_disabled(said, "sniper_camera::set_zoom");
  zoom_target = 1.0f;
  zoom = zoom_target;
  zoom_time_left = 0.0f;
  apply_zoom();
}

void sniper_camera::zoom_to(float z, float time)
{
  static bool said = false;
  say_disabled(said, "sniper_camera::zoom_to");
  // Catches zero and negative times before the division below and finishes the request at once
  // through set_zoom().
  if (time <= 0.0f)
  {
    set_zoom(z);
    return;
  }
  zoom_target = 1.0f;
  zoom_rate = (zoom_target - zoom) / time;
  zoom_time_left = time;
}

void sniper_camera::zoom_in(float amount, float time) { zoom_to(zoom - amount, time); }

void sniper_camera::zoom_out(float amount, float time) { zoom_to(zoom + amount, time); }

void sniper_camera::frame_advance(float dt)
{
  if (zoom != zoom_target)
  {
    if (zoom_time_left > 0.0f)
    {
      zoom_time_left = std::max(zoom_time_left - dt, 0.0f);
      zoom += zoom_rate * dt;
      // The sign of the rate tells which side lies beyond the target, so a long frame ends exactly
      // on it.
      if ((zoom_rate < 0.0f && zoom <= zoom_target) || (zoom_rate > 0.0f && zoom >= zoom_target))
      {
        zoom = zoom_target;
        zoom_time_left = 0.0f;
      }
    }
    else
      zoom = zoom_target;
  }
  // Precedes the base advance, so that runs with PROJ_ZOOM already up to date.
  apply_zoom();
  game_camera::frame_advance(dt);
}

void interp_camera::interpolate(float dt, bool snap_position, bool snap_orientation)
{
  const po& now = get_abs_po();
  quaternion turn = target_po.get_quaternion();
  // Once the fraction reaches 1 the target orientation is taken whole, which keeps slerp from
  // running past it.
  if (!snap_orientation && rotation_rate * dt < 1.0f)
    turn = slerp(now.get_quaternion(), turn, rotation_rate * dt);
  vector3d at = target_po.get_position();
  if (!snap_position)
  {
    const vector3d from = now.get_position();
    float* const coordinate[3] = {&at.x, &at.y, &at.z};
    const float start[3] = {from.x, from.y, from.z};
    for (int i = 0; i < 3; ++i)
    {
      // k serves both as a fraction of the gap and as a largest step in units. For a gap of 4, k =
      // 0.5 and a weight of 0.5, the steps 2 and 0.5 blend to 1.25. A rate of 0 holds the axis
      // still; k must not be negative, since std::clamp needs its bounds in order.
      const float d = *coordinate[i] - start[i], k = follow_rate[i] * dt;
      const float proportional = k < 1.0f ? d * k : d;
      const float limited = std::clamp(d, -k, k);
      *coordinate[i] = start[i] + (1.0f - clamp_weight) * proportional + clamp_weight * limited;
    }
  }
  entity_set_abs_po(this, po(at, turn, 1.0f));
}

void test_interp_camera::frame_advance(float dt)
{
  if (const entity* t_entity = get_target())
  {
    const po& t = t_entity->get_abs_po();
    const vector3d behind = t.get_position() + t.get_y_facing() * 2.0f - t.get_z_facing() * 3.0f;
    const vector3d chest = g_camera_world_hooks.chest_position ? g_camera_world_hooks.chest_position(t_entity)
                                                                : t_entity->get_abs_position();
    // Aims from where the camera is now, not from the point it is heading for, so the wanted
    // facing changes as it closes in.
    vector3d look = chest - get_abs_position();
    if (look.length2() > 1e-10f)
      look = normalized(look);
    target_po = po_identity_matrix;
    target_po.set_facing(look);
    target_po.set_position(behind);
  }
  interpolate(dt, false, false);
}
