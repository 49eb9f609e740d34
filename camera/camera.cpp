/*
 * Places and turns the view cameras and the microphone each one carries, asking the level about
 * walls and the hero through g_camera_world_hooks. A follow camera's frame runs from
 * frame_advance, which picks a place behind the target, under the ceiling and off the walls, to
 * blend, which swings toward that place or jumps to it. Both pass their result through
 * collide_with_world. The started flag links the frames: while it is false, the next blend jumps.
 * blend also reads focus and chest, so frame_advance sets them before calling it.
 */
#include "camera/camera.h"

#include "camera/camera_world.h"
#include "visual/geometry_manager.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity_id.h"
#include "entity/time_interface.h"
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
  // A zero vector gives no direction to hear along, so the exact zero is replaced before it
  // reaches the sound library.
  if (facing.x == 0.0f && facing.y == 0.0f && facing.z == 0.0f)
    facing = {0.0f, 0.0f, 1.0f};
  const float forward[3] = {facing.x, facing.y, facing.z};
  const float up_axis[3] = {up.x, up.y, up.z};
  soxSetListenerOrientation(forward, up_axis);
}

camera_world_hooks g_camera_world_hooks;

bool camera_find_intersection(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags,
                              vector3d& hit, vector3d& normal)
{
  // With no hook set this is false and leaves hit and normal unwritten, so callers read them only
  // after a true result.
  return g_camera_world_hooks.find_intersection &&
         g_camera_world_hooks.find_intersection(from, to, start, flags, hit, normal);
}

bool camera_in_world(const vector3d& centre, float radius, const vector3d& move, region_node* region,
                     vector3d& nearest, bool test_camera_entities)
{
  // True means free space. With no hook set it is true too, nearest stays unwritten, and
  // collide_with_world accepts its first place.
  return !g_camera_world_hooks.in_world ||
         g_camera_world_hooks.in_world(centre, radius, move, region, nearest, test_camera_entities);
}

bool camera_terrain_intersection(const vector3d& from, const vector3d& to, vector3d& hit, vector3d& normal)
{
  return g_camera_world_hooks.terrain_intersection &&
         g_camera_world_hooks.terrain_intersection(from, to, hit, normal);
}

entity* camera_world_hero() { return g_camera_world_hooks.hero ? g_camera_world_hooks.hero() : nullptr; }

// The entity base is complete before the listener is made, so the microphone can link itself to
// this camera from the initialiser list.
camera::camera(entity* parent, const entity_id& id, entity_flavor_t flavor)
    : entity(id, flavor, 0), listener(std::make_unique<mic>(this, entity_id::make_unique_id(), MIC))
{
  if (parent && link_ifc())
    link_ifc()->set_parent(parent);
  set_flag(EFLAG_EXTERNALLY_CONTROLLED, false);
  time_interface* time = time_ifc() ? time_ifc() : create_time_ifc();
  time->set_time_mode(time_interface::OWN_ONLY);
  time->set_time_dilation(1.0f);
}

// The listener is a member, so it is destroyed before the entity base it is linked to.
camera::~camera() = default;

void camera::sync(camera& other)
{
  if (get_externally_controlled())
    return;
  if (has_parent())
  {
    po rel;
    // The parent's inverse cancels the parent's placement: the relative placement times the
    // parent's gives back the other camera's absolute one.
    fast_po_mul(rel, other.get_abs_po(), link_ifc()->get_parent()->get_abs_po().inverse());
    set_rel_po(rel);
  }
  else
    set_rel_po(other.get_abs_po());
  dirty_family(false);
  po_changed();
}

void camera::adjust_geometry_pipe(bool scene_analyzer)
{
  geometry_manager* manager = geometry_manager::instance;
  if (!manager)
    return;
  const po at = get_abs_po();
  const vector3d ahead = at.get_position() + at.get_z_facing();
  if (!scene_analyzer)
  {
    manager->set_view(at.get_position(), ahead, at.get_y_facing());
    return;
  }
  const entity* user =
      entity_manager::instance ? entity_manager::instance->find_entity(entity_id("USER_CAM"), IGNORE_FLAVOR, true) : nullptr;
  if (user)
  {
    set_rel_po(user->get_abs_po());
    dirty_family(false);
    po_changed();
  }
  manager->set_scene_analyzer(get_abs_position(), ahead, at.get_y_facing());
}

void camera::get_look_and_up(vector3d* look, vector3d* up) const
{
  const po& at = get_abs_po();
  if (look)
    *look = at.get_z_facing();
  if (up)
    *up = at.get_y_facing();
}

void station_camera::frame_advance(float dt)
{
  // Without a hero the camera keeps the direction it last had.
  if (const entity* hero = camera_world_hero())
    look_at(hero->get_abs_position());
  entity::frame_advance(dt);
  get_listener()->frame_advance(dt);
}

namespace
{
// Inside the world's bounds, which also rules out what is not a number.
bool within_world_bounds(const vector3d& p)
{
  // A NaN fails both comparisons, so it is refused without a separate test.
  const auto ok = [](float v) { return v > -1e30f && v < 1e30f; };
  return ok(p.x) && ok(p.y) && ok(p.z);
}

float horizontal_distance(const vector3d& a, const vector3d& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The heading of the place about the centre (0 along +z).
float heading_about(const vector3d& centre, const vector3d& p) { return safe_atan2(-(p.x - centre.x), p.z - centre.z); }

// Brings an angle into -pi to pi so that a swing takes the short way round. From heading 3.0 to
// -3.0 the difference is -6.0, which becomes about 0.28. The loops expect a finite angle.
float wrapped(float a)
{
  constexpr float pi = 3.14159265f;
  while (a > pi)
    a -= 2.0f * pi;
  while (a < -pi)
    a += 2.0f * pi;
  return a;
}
} // namespace

game_camera::game_camera(const entity_id& id, entity* target_entity, entity_flavor_t flavor)
    : camera(nullptr, id, flavor), target(script_handles::of(target_entity))
{
}

entity* game_camera::get_target() const { return script_handles::find_as<entity>(target); }

void game_camera::set_target(entity* e) { target = script_handles::of(e); }

void game_camera::sync(camera& other)
{
  if (get_externally_controlled())
    return;
  camera::sync(other);
  started = false;
}

void game_camera::frame_advance(float dt)
{
  if (get_externally_controlled())
  {
    // Cleared on each controlled frame, so the first blend after control is given back jumps
    // instead of swinging from wherever the camera was left.
    started = false;
    return;
  }
  const entity* t = get_target();
  if (!t)
    return;
  focus = t->get_abs_position();
  const vector3d f = t->get_abs_po().get_z_facing();
  focus_height = focus.y;
  if (!within_world_bounds(focus))
  {
    warning("camera target went out of the world!!");
    focus = t->get_abs_position();
  }
  region_node* region = t->get_primary_region();
  vector3d look_at_point = focus + f;
  // With the focus at (0, 1, 0) and the target facing +z, this is (0, 1.7, -2). A target in no
  // region gives the camera its own position instead, and the wall and ceiling queries are
  // skipped.
  vector3d desired = region ? vector3d{focus.x, focus_height + 0.7f, focus.z} - 2.0f * f : get_abs_position();
  vector3d ceiling = focus + vector3d{0.0f, 3.0f, 0.0f};
  vector3d hit, normal;
  if (region)
  {
    // The cap is 3 units above the focus, or 0.3 below whatever the upward line meets: a ceiling 2
    // units up gives a cap of 1.7. The look point and the desired place are both held under it.
    if (camera_find_intersection(focus, ceiling, region, camera_query_flags, hit, normal))
      ceiling = hit - vector3d{0.0f, 0.3f, 0.0f};
    look_at_point.y = std::min(look_at_point.y, ceiling.y);
    desired.y = std::min(desired.y, ceiling.y);
  }
  chest = {focus.x, std::min(focus.y + 0.7f, ceiling.y), focus.z};
  // The line starts at the focus, so a wall between target and camera brings the camera to the
  // target's side, 0.3 out along the wall's normal. The normal.y test leaves out faces that point
  // mostly downward. The rise is 3 less the distance to the look point: at 2 units it is 1, and
  // near the usual distance of about 3 it fades away.
  if (region && camera_find_intersection(focus, desired, region, camera_query_flags, hit, normal))
  {
    desired = hit + 0.3f * normal;
    // Off a wall the camera rises, the nearer the look point the higher.
    if (normal.y > -0.5f && (desired - look_at_point).length2() > 0.0001f)
      desired.y += 3.0f - (desired - look_at_point).length();
  }
  // Capped a second time because the rise off a wall can lift the place above the ceiling again.
  desired.y = std::min(desired.y, ceiling.y);
  // With no move there is no sweep; the sphere is only pushed out of surfaces at the desired
  // place.
  if (region)
    desired = collide_with_world(this, desired, 0.3f, ZEROVEC, get_primary_region());
  blend(desired, look_at_point, dt);
}

void game_camera::blend(vector3d desired, vector3d look_at_point, float dt)
{
  const vector3d c = get_abs_position();
  vector3d next = desired;
  bool swinging = started;
  if (started)
  {
    // Swing about the focus rather than cut across it.
    const float hc = horizontal_distance(c, focus), hp = horizontal_distance(desired, focus);
    const float ac = heading_about(focus, c);
    const float da = wrapped(heading_about(focus, desired) - ac), dd = hp - hc;
    // Each step is a share of the remaining gap. At 1/60 second the distance closes by a tenth,
    // the heading by a twentieth and the height by a thirtieth. Gaps below the small thresholds
    // give no step.
    const float distance_step = std::fabs(dd) > 0.001f * dt ? 6.0f * dd * dt : 0.0f;
    const float heading_step = std::fabs(da * hc) > 0.001f * dt ? 3.0f * da * dt : 0.0f;
    const float a = ac + heading_step;
    const bool ahead = std::fabs(a) < 0.0001f;
    const float s = ahead ? 0.0f : std::sin(a), co = ahead ? 1.0f : std::cos(a);
    // The inverse of heading_about: minus sine on x and cosine on z, so heading 0 lies along +z
    // from the focus.
    next = {focus.x - s * (hc + distance_step), c.y + 2.0f * (desired.y - c.y) * dt, focus.z + co * (hc + distance_step)};
    const vector3d move = next - c;
    // At most 10 units a second, which is about 0.17 in a frame of 1/60 second.
    const float limit = 10.0f * dt;
    if (move.length() > limit)
      next = c + move * (limit / move.length());
    const entity* t = get_target();
    vector3d hit, normal;
    // When something blocks the line from the chest to the next place, the swing is dropped for a
    // jump to the desired place. Only a hit more than 1.25 units from the chest counts (1.5625 is
    // its square); a nearer one lets the swing go on.
    if (camera_find_intersection(chest, next, t ? t->get_primary_region() : nullptr, camera_query_flags, hit, normal) &&
        (hit - chest).length2() > 1.5625f)
    {
      next = desired;
      swinging = false;
    }
  }
  // A swing is swept from where the camera is; a jump is only kept out of the surfaces at
  // the place it lands on.
  next = swinging ? collide_with_world(this, c, 0.3f, next - c, get_primary_region())
                  : collide_with_world(this, next, 0.3f, ZEROVEC, get_primary_region());
  // Also catches a NaN from the steps above before it is stored, since the next swing would start
  // from it. The target's position is used, or the old place without a target.
  if (!within_world_bounds(next))
  {
    warning("camera went out of the world!!");
    const entity* t = get_target();
    next = t ? t->get_abs_position() : c;
  }
  // The constructor links no parent, so the world position is stored as the relative one. The old
  // rotation stays until look_at turns the camera from its new place, and last_po is read after
  // that turn.
  po placed = get_rel_po();
  placed.set_position(next);
  set_rel_po(placed);
  dirty_family(false);
  po_changed();
  look_at(look_at_point);
  started = true;
  last_po = get_abs_po();
}

vector3d collide_with_world(camera*, const vector3d& pos, float radius, const vector3d& move, region_node* region)
{
  vector3d d = move;
  vector3d hit, normal;
  // The centre's line is cut 0.01 before the hit: a move of 5 that meets a wall at 2 becomes 1.99.
  // The clamp to zero stops a very near hit from reversing the move.
  if (move.length2() > 1e-5f && camera_find_intersection(pos, pos + move, region, camera_query_flags, hit, normal))
    d = move * (std::max((hit - pos).length() - 0.01f, 0.0f) / move.length());
  for (int tries = 0; tries < 5; ++tries)
  {
    const vector3d at = pos + d;
    vector3d nearest;
    if (camera_in_world(at, radius, move, region, nearest, true))
      return at;
    const vector3d e = at - nearest;
    const float l = e.length();
    // With the centre exactly on the surface there is no direction to push along, so the result
    // falls back to pos.
    if (l <= 0.0f)
      break;
    // Pushes away from the nearest point until it is just over a radius off. With radius 0.3 and l
    // 0.2 the push is 0.1001; the extra 0.0001 keeps the sphere from resting exactly at touching
    // distance.
    d += e * ((radius + 0.0001f - l) / l);
  }
  return pos;
}
