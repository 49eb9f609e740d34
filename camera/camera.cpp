#include "camera/camera.h"

#include "camera/geometry_manager.h"
#include "core/path_graph.h"
#include "platform/sound/sox_emitter.h"

#include <algorithm>
#include <cmath>

mic::mic(entity* parent, const entity_id& id, entity_flavor_t flavor) : entity(id, flavor, 0)
{
  if (parent && link_ifc())
    link_ifc()->set_parent(parent);
}

void mic::frame_advance(float dt)
{
  last_position = get_abs_position();
  entity::frame_advance(dt);
}

void mic::adjust_listener() const
{
  const vector3d& p = get_abs_position();
  const float position[3] = {p.x, p.y, p.z};
  soxSetListenerPosition(position);
  const vector3d up = get_abs_po().non_affine_slow_xform({0.0f, 1.0f, 0.0f});
  vector3d facing;
  get_direction(&facing);
  if (facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f)
    facing = {0.0f, 0.0f, 1.0f};
  const float forward[3] = {facing.x, facing.y, facing.z};
  const float up_axis[3] = {up.x, up.y, up.z};
  soxSetListenerOrientation(forward, up_axis);
}

void camera::adjust_geometry_pipe(bool) const
{
  geometry_manager* manager = geometry_manager::instance;
  if (!manager)
    return;
  const po& at = get_abs_po();
  manager->set_view(at.get_position(), at.get_z_facing());
  const po view = at.inverse();
  manager->set_xform(geometry_manager::WORLD_TO_VIEW, view);
  manager->rebuild_view_frame();
}

void camera::sync(const camera& other) { set_rel_po(other.get_abs_po()); }

namespace
{
// The heading of a level direction (0 faces +z).
float level_heading(const vector3d& v) { return std::atan2(v.x, v.z); }
} // namespace

tarnok_camera::tarnok_camera(const entity_id& id, entity* hero) : camera(nullptr, id, TARNOK_CAMERA), hero(hero)
{
  if (hero)
    heading = heading_target = level_heading(hero->get_abs_po().get_z_facing());
  if (!jolted)
    jolted = this;
}

tarnok_camera::~tarnok_camera()
{
  if (jolted == this)
    jolted = nullptr;
}

void tarnok_camera::start_jolt(float amount, int count, float decay)
{
  jolt_decay = decay;
  jolt_period = 0.15f;
  jolt_up_until = 0.8f * 0.15f;
  jolt_down_until = 0.3f * 0.15f;
  jolt_timer = 0.0f;
  jolt_count = count;
  jolt_up_speed = 5.5f * amount;
  jolt_down_speed = 4.0f * amount;
}

void tarnok_camera::jolt_this_position_up(float dt, vector3d& p)
{
  if (jolt_count < 0)
    return;
  if (jolt_timer <= 0.0f)
  {
    jolt_timer = jolt_period * jolt_decay;
    jolt_offset = vector3d{0.0f, 0.0f, 0.0f};
    jolt_up_speed *= jolt_decay;
    jolt_down_speed *= jolt_decay;
    --jolt_count;
    return;
  }
  if (jolt_timer > jolt_up_until)
    jolt_offset.y += jolt_up_speed * dt;
  else if (jolt_timer > jolt_down_until)
    jolt_offset.y -= jolt_down_speed * dt;
  else
    jolt_offset *= 18.0f * dt;
  jolt_timer = std::max(0.0f, jolt_timer - dt);
  p += jolt_offset;
}

void jolt_camera(float amount, int count, float decay)
{
  if (tarnok_camera* c = tarnok_camera::get_jolted())
    c->start_jolt(amount, count, decay);
}

po tarnok_camera::normal_po() const
{
  if (!hero)
    return get_rel_po();
  const po& h = hero->get_abs_po();
  const vector3d back{std::sin(heading), 0.0f, std::cos(heading)};
  const vector3d up{0.0f, 1.0f, 0.0f};
  const vector3d eye = h.get_position() - back * xz_distance.value + up * (look_height + y_distance.value);
  const vector3d target = h.get_position() + up * look_height;
  return po(target - eye, up, eye);
}

void tarnok_camera::set_y_euler_angle(float target, float time)
{
  constexpr float turn = 6.28318531f;
  float d = std::remainder(target - heading, turn);
  heading_target = heading + d;
  heading_time = std::max(time, 0.0f);
  if (heading_time <= 0.0f)
    heading = heading_target;
}

void tarnok_camera::set_camera_hint(camera_hint_t hint)
{
  if (hint < surface_hints_end)
    hints &= ~(surface_hints_end - 1);
  hints |= hint;
}

void tarnok_camera::frame_advance(float dt)
{
  xz_distance.frame_advance(dt);
  y_distance.frame_advance(dt);
  if (heading_time > dt)
  {
    heading += (heading_target - heading) * (dt / heading_time);
    heading_time -= dt;
  }
  else
  {
    heading = heading_target;
    heading_time = 0.0f;
  }
  po goal = normal_po();
  if (jolting())
  {
    vector3d eye = goal.get_position();
    jolt_this_position_up(dt, eye);
    goal.set_position(eye);
  }
  if (!get_blend_from_previous() || blend_left <= dt)
  {
    set_rel_po(goal);
    blend_left = 0.0f;
    set_blend_from_previous(true);
  }
  else
  {
    // The rest of the way shrinks in proportion to the time left.
    const float k = dt / blend_left;
    const vector3d from = get_rel_po().get_position();
    const vector3d eye = from + (goal.get_position() - from) * k;
    const vector3d target = hero ? hero->get_abs_position() + vector3d{0.0f, look_height, 0.0f} : eye + goal.get_z_facing();
    set_rel_po(po(target - eye, {0.0f, 1.0f, 0.0f}, eye));
    blend_left -= dt;
  }
  hints = 0;
  camera::frame_advance(dt);
}

void tarnok_camera::set_normal_mode(float time, bool)
{
  mode = normal_mode;
  track = nullptr;
  forced_track = false;
  blend_left = std::max(time, 0.0f);
}

void tarnok_camera::set_tracked_mode(float time, path_graph* path, bool forced)
{
  mode = tracked_mode;
  track = path;
  forced_track = forced;
  blend_left = std::max(time, 0.0f);
}

bool tarnok_camera::try_to_attach_to_camera_path(const path_graph* path) const
{
  const camera_track_params* params = path ? path->get_camera_track() : nullptr;
  if (!params || !hero)
    return false;
  const vector3d at = hero->get_abs_position();
  const float reach2 = params->attach_distance * params->attach_distance;
  for (const auto& node : path->get_nodes())
    if ((node->position - at).length2() <= reach2)
      return true;
  return false;
}

void tarnok_camera::set_start_position()
{
  if (hero)
    heading = heading_target = level_heading(hero->get_abs_po().get_z_facing());
  heading_time = 0.0f;
  set_rel_po(normal_po());
  blend_left = 0.0f;
}
