// The hero goal's lock-on: the right stick's flicks lock on and off, its sideways pushes
// switch targets, and the lock is suspended while the hero cannot keep it; the lock marker
// ringing the target, and the look-around zip query with its reticle.

#include "ai/ai_interface.h"
#include "ai/ai_sense.h"
#include "camera/camera.h"
#include "visual/geometry_manager.h"
#include "camera/tarnok_camera.h"
#include "core/developer_options.h"
#include "core/script_handle.h"
#include "core/transform.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_camera_calls.h"
#include "hero/hero_icons.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/input/input_mgr.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;
namespace camera_mode = hero_camera_mode_id;

// Time, counted down by dt, that must pass before a stick kept to the side switches targets again.
constexpr float lock_hold = 0.75f;
constexpr float lock_distance = 4.0f;
constexpr float lock_angle_limit = 6.2831855f;
constexpr float lock_blend = 0.2f;
// A flick: the right stick pulled down this far while nearly centred sideways; the stick must
// come back above the release line before the next flick counts.
constexpr float flick_release = -0.35f;
constexpr float flick_down = -0.75f;
constexpr float flick_side = 0.25f;
// The opposite push to the flick: past this value the camera is recentred, provided there is no
// lock and no desired threat.
constexpr float recentre_up = 0.8f;
constexpr float switch_push = 0.35f;
// The lock marker shows within 75 degrees of the view.
constexpr float marker_cos = 0.25881904f;
constexpr float zip_too_close = 2.0f;
const color reticle_green{0.0f, 1.0f, 0.0f, 1.0f};
const color reticle_red{1.0f, 0.0f, 0.0f, 1.0f};

// Without an input manager the sticks read as centred, so no flick, switch or recentring follows.
float input_state(int control) { return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f; }

// Values past the limit are passed on whole, not rescaled: 0.35 gives 0 and 0.36 gives 0.36.
float outside_dead_zone(float v) { return std::fabs(v) > switch_push ? v : 0.0f; }

// The world point in the interface's 640 x 480 units, with its projected depth; false for a
// point behind the view.
bool project_to_interface(const vector3d& p, float& x, float& y, float& depth)
{
  const geometry_manager* gm = geometry_manager::instance;
  if (!gm)
    return false;
  const vector4d view = xform4d(gm->get_xform(geometry_manager::xform_world_to_view), {p.x, p.y, p.z, 1.0f});
  // The outputs are not written on this path, so a caller must test the result before using them.
  if (view.z <= 0.0f)
    return false;
  const vector4d projected = xform4d(gm->get_xform(geometry_manager::xform_view_to_projection), view);
  depth = projected.w != 0.0f ? projected.z / projected.w : projected.z;
  float in[4] = {p.x, p.y, p.z, 1.0f};
  float screen[3];
  vrxProjectPoint(screen, in);
  // Pixels are scaled to interface units: on a screen 1280 wide, pixel 320 becomes 160.
  x = 640.0f * screen[0] / static_cast<float>(vrxGetScreenWidth());
  y = 480.0f * screen[1] / static_cast<float>(vrxGetScreenHeight());
  return true;
}

// The comparison is exact on purpose of its use: the smallest shift by the zip corrector counts as
// a move.
bool unmoved(const vector3d& a, const vector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Nearer points get larger icons. A depth of 1 gives 0.25, 0.998 gives 0.55, and 0.99 would give
// 1.75 but is cut to the caller's limit.
float icon_scale(float depth, float most) { return std::clamp(0.25f + 150.0f * (1.0f - depth), 0.25f, most); }

// Where the zip aims: a hero camera's own look, which its view trails while looking around,
// or another camera's forward axis.
vector3d zip_aim(const entity& view)
{
  return view.get_flavor() == TARNOK_CAMERA ? static_cast<const tarnok_camera&>(view).look_direction
                                            : view.get_abs_po().get_facing();
}
} // namespace

tarnok_camera* tarnokX_ai_goal::hero_camera() const { return locomotion ? locomotion->get_camera() : nullptr; }

entity* tarnokX_ai_goal::view_camera() const
{
  return g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(player_index) : nullptr;
}

float tarnokX_ai_goal::right_stick_ud() const { return input_state(player_r_ud_ctrl[player_index]); }
float tarnokX_ai_goal::right_stick_lr() const { return input_state(player_r_lr_ctrl[player_index]); }

// --- Locking ----------------------------------------------------------------------------------

void tarnokX_ai_goal::lock_camera_on(entity* target) const
{
  hero_camera_lock_on(hero_camera(), target, lock_distance, lock_angle_limit, lock_blend, false);
}

// Two states describe a lock. lockon_engaged says that one is wanted, while the owner's
// threat_locked flag says that it is in force now; the second can drop while the first stays. A
// null target, as when the search finds nobody, clears both.
void tarnokX_ai_goal::take_lock(entity* target)
{
  owner->set_desired_threat(target);
  if (!target)
  {
    owner->set_flag(ai_interface::flag_threat_locked, false);
    lockon_engaged = false;
    return;
  }
  hero_camera_end_look_around(hero_camera(), look_around_blend);
  lock_camera_on(target);
  owner->set_flag(ai_interface::flag_threat_locked, true);
  // The wait keeps a stick that is still off centre from moving the new lock to another target
  // straight away.
  lock_hold_time = lock_hold;
  lockon_engaged = true;
}

void tarnokX_ai_goal::drop_lock()
{
  // Only a camera still in its locked mode is sent back to normal, so another mode such as
  // look-around is not cut short.
  if (hero_camera_mode(hero_camera()) == camera_mode::target_locked)
    hero_camera_normal(hero_camera(), lock_blend, false);
  owner->set_flag(ai_interface::flag_threat_locked, false);
  owner->set_desired_threat(nullptr);
  lockon_engaged = false;
}

void tarnokX_ai_goal::enable_lockon(bool allow)
{
  // Allowing the lock only permits later ones and takes none itself. Forbidding it also ends a
  // lock in force.
  lockon_enabled = allow;
  if (allow)
    return;
  lockon_engaged = false;
  if (!owner->threat_locked())
    return;
  owner->set_flag(ai_interface::flag_threat_locked, false);
  if (hero_camera_mode(hero_camera()) == camera_mode::target_locked)
    hero_camera_normal(hero_camera(), lock_blend, false);
  owner->set_desired_threat(nullptr);
}

void tarnokX_ai_goal::engage_lockon(bool engage, entity* target)
{
  if (!engage)
  {
    drop_lock();
    return;
  }
  // A lock already engaged is kept, so asking again with a different target does not move it.
  if (!lockon_enabled || lockon_engaged)
    return;
  // A target without an AI interface is replaced by the best one found, which may be null;
  // take_lock handles that.
  take_lock(target && target->ai_ifc() ? target : calc_best_target(action_lockon, true));
}

// The target must not be null. Both callers test it first.
bool tarnokX_ai_goal::lock_must_wait(const entity* target) const
{
  const entity* hero = get_my_entity();
  if (!hero)
    return true;
  const bool crawls = locomotion && locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  const bool zips = locomotion && locomotion->mode == loco::LOCO_MODE_ZIPPING;
  const bool out_of_bounds = locomotion && !locomotion->point_within_cam_bounds(hero->get_abs_position());
  const ai_interface* ridden = owner->get_vehicle_slave();
  const ai_interface* carried = owner->get_grapple_slave();
  const bool own_slave = (ridden && ridden->get_my_entity() == target) || (carried && carried->get_my_entity() == target);
  const float range = owner->get_eyes().get_max_dist();
  // Squares are compared to avoid a root: with a range of 20, a target 21 away gives 441 against
  // 400 and the lock waits.
  const bool too_far = (target->get_abs_position() - hero->get_abs_position()).length2() > range * range;
  return crawls || zips || out_of_bounds || own_slave || owner->get_grapple_owner() || too_far;
}

// A true result implies that the locomotion exists, since no locomotion gives a mode that matches
// none of the cases. custom_threat_assessment relies on this when it calls the locomotion
// unchecked.
bool tarnokX_ai_goal::may_recentre(int camera) const
{
  const loco::eLocoMode m = locomotion ? locomotion->mode : loco::LOCO_MODE_NONE;
  if (m == loco::LOCO_MODE_CROUCHED_AND_CRAWLING || m == loco::LOCO_MODE_STANDING_AND_RUNNING ||
      m == loco::LOCO_MODE_FALLING || m == loco::LOCO_MODE_JUMPING)
    return camera != camera_mode::look_around;
  // A villain riding a hovering craft that is not driving may recentre from its look-around.
  const ai_interface* ridden = owner->get_vehicle_slave();
  return m == loco::LOCO_MODE_VEHICLE && !is_player_tarnok() && ridden && ridden->get_locomotion() &&
         ridden->get_locomotion()->get_type() == ai_locomotion::HELICOPTER && !ridden->is_driving();
}

void tarnokX_ai_goal::read_flick(int camera)
{
  const float ud = right_stick_ud();
  const float lr = right_stick_lr();
  if (ud > flick_release)
    lockon_flick_latch = false;
  const bool looking = camera == camera_mode::look_around;
  // Outside classic controls the look button takes over the stick, so a pull down while it is held
  // is no flick.
  const bool look_free = classic_controls_enabled() || !buttons[tarnok_button::look].down;
  const bool flick = ud <= flick_down && std::fabs(lr) < flick_side && !looking && look_free;
  const bool crawls = locomotion && locomotion->crawling();
  // Without the latch a stick held down would lock in one frame and unlock in the next, because
  // the second branch applies as soon as a lock is engaged. After a pull to -0.8, a return to -0.5
  // is not enough; the stick must rise above -0.35.
  if (lockon_flick_latch || !flick)
    return;
  if (!lockon_engaged && !owner->get_desired_threat() && !crawls)
  {
    lockon_flick_latch = true;
    if (lockon_enabled)
      take_lock(calc_best_target(action_lockon, true));
  }
  else if (lockon_engaged && (owner->threat_locked() || owner->get_desired_threat()))
  {
    lockon_flick_latch = true;
    drop_lock();
  }
}

void tarnokX_ai_goal::keep_lock()
{
  entity* t = owner->get_desired_threat();
  if (!t || !t->is_alive() || !t->allow_targeting())
  {
    if (entity* next = calc_best_target(action_lockon, true))
    {
      // Only the threat changes here. If the lock is in force, custom_threat_assessment notices
      // the new target at its end and turns the camera to it.
      owner->set_desired_threat(next);
      lock_hold_time = lock_hold;
    }
    else
      drop_lock();
    return;
  }
  if (!lock_must_wait(t))
    return;
  // This suspends the lock rather than ending it: the desired threat and lockon_engaged stay, so
  // custom_threat_assessment can restore it once the reason to wait, a zip for instance, has
  // passed.
  owner->set_flag(ai_interface::flag_threat_locked, false);
  if (hero_camera_mode(hero_camera()) == camera_mode::target_locked)
    hero_camera_normal(hero_camera(), lock_blend, false);
}

entity* tarnokX_ai_goal::next_lock_target(const entity* current, bool forward) const
{
  const std::vector<ai_interface::ai_threat>& list = owner->get_threats();
  const int n = static_cast<int>(list.size());
  if (n == 0)
    return nullptr;
  // This start serves a current target that is not in the list: the first step then lands on entry
  // 0 going forward, or on the last entry going back.
  int at = forward ? n - 1 : 0;
  for (int i = 0; i < n; ++i)
    if (list[i].get_entity() == current)
      at = i;
  // The bound ends the search when no entry qualifies. Adding n - 1 steps back without a negative
  // index: with 4 entries, index 0 goes to 3.
  for (int step = 0; step < 2 * n; ++step)
  {
    at = (at + (forward ? 1 : n - 1)) % n;
    entity* e = list[at].get_entity();
    if (!e || e == current || !e->damage_ifc() || !e->allow_targeting())
      continue;
    const ai_interface* brain = e->ai_ifc();
    // Whoever the hero himself carries or rides is no candidate.
    if (brain && (brain->get_grapple_owner() == owner || brain->get_vehicle_driver() == owner))
      continue;
    return e;
  }
  return nullptr;
}

void tarnokX_ai_goal::switch_lock_target(float dt)
{
  entity* t = owner->get_desired_threat();
  if (!t || !lockon_engaged)
    return;
  const float lr = outside_dead_zone(right_stick_lr());
  const float ud = outside_dead_zone(right_stick_ud());
  lock_hold_time = std::max(lock_hold_time - dt, 0.0f);
  // A stick held to the side switches once, then again each time the hold runs out, so it steps
  // through the targets instead of racing past them.
  if (lock_hold_time <= 0.0f && lr != 0.0f)
  {
    // The list is rebuilt just before it is searched, so the step uses the present threats and not
    // those of an earlier frame.
    owner->calc_all_threats(dt, nullptr, false, lock_use_los);
    if (entity* next = next_lock_target(t, lr > 0.0f))
      owner->set_desired_threat(next);
    // The hold restarts even if no other target was found, so the search is not repeated every
    // frame while the stick is held.
    lock_hold_time = lock_hold;
  }
  // A centred stick lets the next push switch at once.
  if (lr == 0.0f && ud == 0.0f)
    lock_hold_time = 0.0f;
}

void tarnokX_ai_goal::custom_threat_assessment(float dt)
{
  // This must be read before anything below can change the threat, because the changed flag and
  // the camera update compare against it.
  entity* const at_entry = owner->get_desired_threat();
  const int camera = hero_camera_mode(hero_camera());
  read_flick(camera);
  if (right_stick_ud() >= recentre_up && may_recentre(camera) && !owner->threat_locked() &&
      !owner->get_desired_threat() && (classic_controls_enabled() || !buttons[tarnok_button::look].down))
    locomotion->auto_correct_camera(0.05f, true);
  if (lockon_engaged)
    keep_lock();
  entity* t = owner->get_desired_threat();
  // This brings back a suspended lock, with flag, camera and hold, once the target no longer has
  // to wait. It follows keep_lock, which may just have replaced the target.
  if (lockon_engaged && !owner->threat_locked() && t && !lock_must_wait(t))
  {
    owner->set_flag(ai_interface::flag_threat_locked, true);
    lock_camera_on(t);
    lock_hold_time = lock_hold;
  }
  // Without an engaged lock the best threat is looked up again on each call, and a search that
  // finds none clears it.
  if (constant_targetting && !lockon_engaged)
    owner->set_desired_threat(calc_best_target(action_threat, true));
  switch_lock_target(dt);
  t = owner->get_desired_threat();
  owner->set_flag(ai_interface::flag_threat_changed, t != at_entry);
  // keep_lock and switch_lock_target set only the threat, so this is where the camera follows a
  // replacement or a switch.
  if (t != at_entry && owner->threat_locked())
    lock_camera_on(t);
  // This comes last, as the steps above may leave a lock on a target that is missing or has no AI
  // interface.
  if (owner->threat_locked() && (!t || !t->ai_ifc()))
    drop_lock();
}

// --- Icons ------------------------------------------------------------------------------------

void tarnokX_ai_goal::update_targetting_icons(float)
{
  lock_marker_flags[2] = false;
  // The result is worked out afresh on each call, so it stays false unless a threat with an AI
  // interface passes the tests below.
  laser_lock = false;
  const entity* view = view_camera();
  entity* t = owner->get_desired_threat();
  const entity* hero = get_my_entity();
  if (view && hero && t && t->ai_ifc())
  {
    const vector3d forward = view->get_abs_po().get_facing();
    vector3d look = t->get_abs_position() - view->get_abs_position();
    // A vector too short to normalise is left as it is. Its dot product is then close to 0, below
    // the limit, so the marker is not set.
    if (look.length2() > 1e-10f)
      look.normalize();
    const float c = dot(look, forward);
    if (c > 0.0f && c >= marker_cos)
    {
      set_icon_target(t);
      const vector3d to = t->get_abs_position() - hero->get_abs_position();
      const float d = to.length();
      // This drives both start_web_laser's lock and the green colour of the rings.
      laser_lock = d <= web_laser_lockon_dist &&
                   (d <= 0.0f || dot(hero->get_abs_po().get_facing(), to) >= web_laser_lockon_cos * d);
    }
  }
  lock_marker_flags[2] = laser_lock;
}

bool tarnokX_ai_goal::look_around_for_zip()
{
  entity* hero = get_my_entity();
  const entity* view = view_camera();
  const entity* look_from = view ? view : hero_camera();
  if (!locomotion || !hero || !look_from || hero_camera_mode(hero_camera()) != camera_mode::look_around ||
      owner->get_disable_count() > 0 || locomotion->lock_controls)
    return false;
  zip_query.clear();
  zip_query.hit_point = ZEROVEC;
  zip_query.hit_normal = ZVEC;
  zip_query.start = calculate_eye_pos(hero, false);
  zip_query.end = zip_query.start + zip_aim(*look_from) * locomotion->zip_length;
  const bool collisions = hero->are_collisions_active();
  // The line starts at the hero's own eye, so his collisions are switched off for the check to
  // keep it from hitting him, and then put back as they were.
  hero->set_collisions_active(false, false);
  zip_query.check_collision(0x2603, false);
  hero->set_collisions_active(collisions, false);
  bool green = false;
  // Whatever the case, hit ends up true exactly when the reticle is green. The point is kept even
  // when refused, so the red reticle still has a place: the end of the line after a miss, or the
  // surface struck.
  if (!zip_query.hit)
    zip_query.hit_point = zip_query.end;
  else if ((zip_query.kind & LINE_NONCRAWL) || (zip_query.hit_point - hero->get_abs_position()).length() < zip_too_close)
    zip_query.hit = false;
  else
  {
    // A point the corrector refuses, or moves, is none to zip to.
    const vector3d aimed = zip_query.hit_point;
    green = locomotion->correct_zip_target_pos(&zip_query) && unmoved(zip_query.hit_point, aimed) &&
            affordable(web_zip_cost);
    if (!green)
      zip_query.hit = false;
  }
  // A handle is kept beside the raw entity pointer so that place_lookaround_icon can tell later
  // whether the entity still exists.
  zip_query_target = script_handles::of(zip_query.hit ? zip_query.hit_entity : nullptr);
  if (zip_reticle)
    zip_reticle->set_color(green ? reticle_green : reticle_red);
  // The locomotion gets a pointer to this goal's own member, for a red result as well as a green
  // one. update_lookaround_icon takes it back when looking around ends.
  locomotion->supplied_zip_line = &zip_query;
  return true;
}

void tarnokX_ai_goal::update_lookaround_icon(float dt)
{
  if (look_around_for_zip())
  {
    if (zip_reticle)
      zip_reticle->show();
  }
  else
  {
    // Only this goal's own line is withdrawn; one supplied from elsewhere stays.
    if (locomotion && locomotion->supplied_zip_line == &zip_query)
      locomotion->supplied_zip_line = nullptr;
    if (zip_reticle)
      zip_reticle->hide();
  }
  if (!zip_reticle)
    return;
  // The option hides the reticle alone. The zip query has already been supplied and goes on
  // working, so this test must follow the show call.
  if (!developer_flag(os_developer_options::LOOKAROUND_RETICLE))
    zip_reticle->hide();
  zip_reticle->frame_advance(dt);
}

// The ring fades in over the first 0.05, stays full up to 35% of the span and then fades out to
// the top. From 0 to 1, a level of 0.025 gives 0.5, 0.2 gives 1, and 0.675 gives 0.5. The level
// must lie within the cycle, and the top above the bottom.
float tarnokX_ai_goal::lock_ring_opacity(float level) const
{
  const float bottom = lock_marker_cycle[0];
  const float top = lock_marker_cycle[1];
  const float full_from = bottom + 0.05f;
  const float full_to = bottom + 0.35f * (top - bottom);
  if (level < full_from)
    return (level - bottom) / 0.05f;
  if (level < full_to)
    return 1.0f;
  return (top - level) / (top - full_to);
}

void tarnokX_ai_goal::place_lookaround_icon()
{
  tarnok_camera* cam = hero_camera();
  if (!locomotion || !cam)
    return;
  float x = 0.0f;
  float y = 0.0f;
  float depth = 0.0f;
  if (hero_camera_mode(cam) == camera_mode::look_around && zip_reticle)
  {
    // A hit entity that has left the world leaves the hit where it was last seen.
    if (!script_handles::find(zip_query_target))
      zip_query.hit_entity = nullptr;
    zip_query.update();
    // A point behind the view leaves the reticle at its previous place and size.
    if (project_to_interface(zip_query.hit_point, x, y, depth))
    {
      zip_reticle->scale_to(icon_scale(depth, 1.05f));
      zip_reticle->move_to(std::trunc(x), std::trunc(y));
    }
  }
  const entity* t = owner->get_desired_threat();
  // The rings need only a desired threat in front of the view, not an engaged lock.
  const bool placed = t && project_to_interface(t->get_abs_position(), x, y, depth);
  for (int i = 0; i < lock_ring_count; ++i)
  {
    hero_icon* ring = lock_rings[i].get();
    if (!ring)
      continue;
    if (!placed)
    {
      ring->hide();
      continue;
    }
    const float opacity = lock_ring_opacity(lock_marker_levels[i]);
    ring->move_to(x, y);
    // The level that sets the opacity also sets the size: level 0.5 at depth 0.998 gives 0.5 times
    // 0.55, or 0.275.
    ring->scale_to(lock_marker_levels[i] * icon_scale(depth, 1.25f));
    ring->set_color(lock_marker_flags[2] ? color(0.0f, 0.6f, 0.0f, opacity) : color(0.6f, 0.0f, 0.0f, opacity));
    ring->show();
  }
}

void update_kivora_interface()
{
  // Only the first hero's icons are placed. A missing world, hero, AI interface or matching goal
  // ends the call quietly.
  entity* hero = g_world_ptr && g_world_ptr->get_num_heroes() > 0 ? g_world_ptr->get_hero_ptr(0) : nullptr;
  const ai_interface* brain = hero ? hero->ai_ifc() : nullptr;
  if (!brain)
    return;
  // The villains' stand-in goals carry the hero goal's name too.
  if (auto* goal = dynamic_cast<tarnokX_ai_goal*>(brain->get_goal(pstring("TARNOKX"))))
    goal->place_lookaround_icon();
}
