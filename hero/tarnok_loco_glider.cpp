// Riding: the mount test and the pull toward a vehicle below a falling hero, the mount hooks,
// the ride by the ridden brain's kind (the playable glider, clinging to a glider rider, a
// winged flyer, anything else), the glider's steering within the level bounds, its turbo and
// weapons against the heat budget, and the ways off: jumping, falling, being thrown off.

#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion_helicopter.h"
#include "ai/grenade_ai_actions.h"
#include "camera/camera.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/manip_obj.h"
#include "entity/anim/entity_anim.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/manip_actions.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/gun.h"
#include "items/thrown_item.h"
#include "entity/visual_item.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The hero's slot that a ride's attach pose plays in; while it plays a broken ride ends standing.
constexpr int ride_attach_slot = 12;
// The mount reach: horizontally (squared) and how far below the hero.
constexpr float vehicle_mount_reach2 = 4.0f;
// Together with the squared reach of 4.0 this gives a zone within 2 units sideways and 2 units
// below the hero.
constexpr float vehicle_mount_drop = 2.0f;
// Stick travel the glider ignores.
constexpr float glider_stick_dead_zone = 0.25f;
// Chance per shot, about one in forty.
constexpr float glider_voice_chance = 0.025f;

// The glider's smoothed pitch input and the rides' wander timers; there is one hero.
float glider_pitch_input = 0.0f;
simple_timer clinging_wander;
simple_timer winged_wander;
simple_timer other_wander;
// Where the camera watches a winged ride from: above the mount point.
vector3d winged_camera_point{0.0f, 0.0f, 0.0f};

// Returns -1 for a missing brain or locomotion, so callers can compare kinds without null checks.
int ridden_loco_kind(const ai_interface* v)
{
  const ai_locomotion* l = v ? v->get_locomotion() : nullptr;
  return l ? l->get_type() : -1;
}

// r uniform in [-1, 1).
float ride_random() { return tarnok::random(2.0f) - 1.0f; }
// Callers compare the result with a probability: below 0.1 is about one time in ten.
float ride_chance() { return static_cast<float>(tarnok::rand()) / 32767.0f; }

// The exhaust members of the glider, on or off in the order of exhaust_names.
const char* const exhaust_names[] = {"EXHGLOWL", "EXHGLOWR", "EXHFLASH", "EXHFIRE", "EXHSMOKE", "EXHSPARK"};
using exhaust_state = bool[6];
constexpr exhaust_state exhaust_idle = {true, true, false, false, false, false};
// The columns follow exhaust_names, so driving shows both glows, the fire and the smoke, but
// neither flash nor sparks.
constexpr exhaust_state exhaust_driving = {true, true, false, true, true, false};
constexpr exhaust_state exhaust_turbo = {true, true, true, true, true, true};
constexpr exhaust_state exhaust_off = {false, false, false, false, false, false};

// The cast is made only after the entity has said that it is a conglomerate. Null, a plain entity
// and a missing member are all handled by the callers' null tests.
entity* glider_member(entity* e, const char* name)
{
  return e && e->is_a_conglomerate() ? static_cast<conglomerate*>(e)->get_member(stringx(name)) : nullptr;
}

// The count of 6 must match exhaust_names and exhaust_state when a member is added. Members the
// model lacks are skipped.
void set_exhaust(entity* glider, const exhaust_state& state)
{
  for (int i = 0; i < 6; ++i)
    if (entity* m = glider_member(glider, exhaust_names[i]))
      m->set_visible(state[i]);
}

void set_member_visible(entity* glider, const char* name, bool on)
{
  if (entity* m = glider_member(glider, name))
    m->set_visible(on);
}

// An item with the right id but another type also gives null, so callers need a single test.
template <class T>
T* glider_item(entity* e, const char* id)
{
  return e ? dynamic_cast<T*>(e->find_item_by_id(stringx(id))) : nullptr;
}

// A gun may shoot: single shot once reloaded, continuous fire when not yet running.
bool glider_gun_ready(const gun& g) { return g.is_continuous_fire() ? !g.is_activated() : g.is_reloaded(); }

// Continuous fire that is running stops through the gun's own use.
void stop_glider_guns(entity* glider)
{
  // Using a continuous gun toggles it. The activation test is what keeps this from starting a gun
  // that is silent.
  for (const char* id : {"l_ac", "r_ac"})
    if (gun* g = glider_item<gun>(glider, id))
      if (g->is_continuous_fire() && g->is_activated())
        g->apply_effects(glider);
}

// Turns the entity to face along the direction, where it is.
void turn_to_face(entity* e, const vector3d& dir)
{
  // A direction of almost no length cannot be normalized, so the entity keeps its orientation.
  if (!e || dir.length2() <= min_length2)
    return;
  const vector3d f = normalized(dir);
  // When the direction is nearly vertical YVEC would be parallel to it and the basis would
  // collapse; the z axis serves as up instead.
  const vector3d up = std::fabs(f.y) > 0.99f ? vector3d{0.0f, 0.0f, 1.0f} : YVEC;
  entity_set_abs_po(e, po(f, up, e->get_abs_position()));
}

// Takes the first free charge (one is free), restarted, onto the end of the running list.
void use_weapon_charge(std::vector<weapon_timer*>& free, std::vector<weapon_timer*>& running)
{
  // The free list must not be empty, which both callers test first. The timer only changes lists;
  // nothing is created or destroyed.
  weapon_timer* t = free.front();
  free.erase(free.begin());
  t->reset();
  running.push_back(t);
}

void say_now_and_then(ai_interface* brain, const char* line)
{
  if (ride_chance() < glider_voice_chance)
    brain->get_voice_box().say(pstring(line), 0.001f, 1.0f);
}
} // namespace

// --- Mounting ------------------------------------------------------------------------------

bool ai_locomotion_tarnok::can_mount_vehicle(ai_interface* v, bool range_test)
{
  // Shared by the mount test, with the range check, and by the pull toward distant vehicles,
  // without it.
  if (!v || v == owner || !v->can_be_mounted())
    return false;
  stringx name = v->get_vehicle_name();
  // A vehicle that itself rides something is looked up under both names, joined by an underscore.
  // A and B give A_B, which needs an offset of its own.
  if (const ai_interface* w = v->get_vehicle_slave())
    name = name + "_" + w->get_vehicle_name();
  entity* ve = v->get_my_entity();
  if (!ve || v->get_grapple_slave() || !ve->is_alive() || !ve->is_visible() || v->is_prone())
    return false;
  const int kind = ridden_loco_kind(v);
  const physical_interface* vp = ve->physical_ifc();
  // Walkers and crawlers must be on their feet to be ridden, unless they ride something themselves
  // and so have no ground contact of their own.
  if ((kind == WALK || kind == CRAWL) && !(vp && vp->is_effectively_standing()) && !v->get_vehicle_slave())
    return false;
  // The hero is placed by this offset, so a vehicle without a defined one cannot be mounted.
  if (!owner->create_vehicle_ifc()->get_vehicle_offset(name).defined)
    return false;
  // The hero may not ride what he holds.
  if (hero_goal && hero_goal->get_held_object() && static_cast<const entity*>(hero_goal->get_held_object()) == ve)
    return false;
  if (!range_test)
    return true;
  const vector3d d = ve->get_abs_position() - get_my_entity()->get_abs_position();
  // The vehicle must be below the hero, by less than 2. One that is 1.5 lower and offset by (1, 1)
  // passes, as 2 is under 4; one that is 2.5 lower fails at the same offset.
  return d.x * d.x + d.z * d.z < vehicle_mount_reach2 && d.y > -vehicle_mount_drop && d.y < 0.0f;
}

// Returns a purely horizontal velocity toward the nearest mountable vehicle below. It works only
// while he falls with the button held, carries nothing and has not just left a ride.
vector3d ai_locomotion_tarnok::process_vehicle_suckin(float)
{
  entity* e = get_my_entity();
  const physical_interface* phys = e->physical_ifc();
  if (vehicle_suckin_vel <= 0.0f || vehicle_suckin_radius <= 0.0f || vehicle_jump_off || !button_a.down || !phys ||
      phys->get_velocity().y >= 0.0f || hero_carries())
    return ZEROVEC;
  const vector3d p = e->get_abs_position();
  // Compared as squares. The extra 0.01 lets a vehicle exactly at the radius still count: a radius
  // of 10 gives 100.2001.
  float best = (vehicle_suckin_radius + 0.01f) * (vehicle_suckin_radius + 0.01f);
  vector3d offset = ZEROVEC;
  bool found = false;
  for (ai_interface* v : ai_interface::get_all())
  {
    if (!can_mount_vehicle(v, false))
      continue;
    vector3d d = v->get_my_entity()->get_abs_position() - p;
    if (d.y >= 0.0f)
      continue;
    // The height is dropped only after the test for being below, so that the distance and the pull
    // are horizontal.
    d.y = 0.0f;
    if (d.length2() < best)
    {
      best = d.length2();
      offset = d;
      found = true;
    }
  }
  // Inside the mount reach the pull ends. This also keeps an offset of nearly zero length from
  // being normalized.
  if (!found || best <= vehicle_mount_reach2)
    return ZEROVEC;
  return offset.normalize() * vehicle_suckin_vel;
}

// Takes the first vehicle in the list that passes, not the nearest. One failed mount ends the
// search for this call.
bool ai_locomotion_tarnok::vehicle_mount_taken()
{
  const physical_interface* phys = get_my_entity()->physical_ifc();
  if (vehicle_jump_off || !button_a.down || !phys || phys->get_velocity().y >= 0.0f || hero_carries())
    return false;
  for (ai_interface* v : ai_interface::get_all())
  {
    if (!can_mount_vehicle(v, true))
      continue;
    kill_air_animations();
    if (!owner->mount_vehicle(v))
      return false;
    prev_mode = mode;
    mode = LOCO_MODE_VEHICLE;
    v->get_voice_box().say(VOICE_ON_HEAD, 1.0f, 1.0f, -1.0f);
    // Spreads the next remark over one second either way around on_head_interval.
    on_head_timer = on_head_interval + ride_random();
    return true;
  }
  return false;
}

// Marks the first movement step of a ride. The ride methods set up their timers while it is true,
// and process_movement_vehicle clears it at its end.
void ai_locomotion_tarnok::loco_mount_vehicle() { vehicle_mounted = true; }

// Needs the link to the vehicle to be intact, to shut it down. Without one the ride flags are
// still reset, so that the next ride starts fresh.
void ai_locomotion_tarnok::loco_dismount_vehicle()
{
  ai_interface* v = owner->get_vehicle_slave();
  if (hero_goal && v && ridden_loco_kind(v) == HELICOPTER)
  {
    entity* ve = v->get_my_entity();
    // The empty glider stops moving and turning at once.
    v->get_locomotion()->kill_velocity();
    ve->kill_anim(one_shot_slot);
    if (entity_anim_tree* t = ve->get_anim_tree(loop_slot); t && !t->is_finished())
      t->frame_advance(0.5f, false);
    switch_glider_off(ve);
    if (hero_goal->is_player_grimbo())
      v->push_disable();
  }
  // A vehicle still in drive mode would go on steering by the rider's last direction.
  if (v && v->is_driving())
    v->end_drive();
  glider_turbo_on = glider_guns_firing = false;
  if (vehicle_force_break)
    get_my_entity()->kill_anim(vehicle_break_slot);
  vehicle_force_break = vehicle_mounted = returning_to_bounds = false;
}

// The guns are stopped under both control schemes; the exhaust is switched here only under the
// advanced one.
void ai_locomotion_tarnok::switch_glider_off(entity* glider)
{
  stop_glider_guns(glider);
  if (adv_glider_controls)
    set_exhaust(glider, exhaust_off);
}

// --- The mode update -----------------------------------------------------------------------

void ai_locomotion_tarnok::update_mode_vehicle(float dt)
{
  // Gathers the reasons to end the ride, then leaves, jumps off, turns to swinging or stays. off
  // marks a ride that lets go of him, broke one that ended through the vehicle itself.
  entity* e = get_my_entity();
  ai_interface* v = owner->get_vehicle_slave();
  entity* ve = v ? v->get_my_entity() : nullptr;
  // Taken before a dismount below can cut the link, because leave_vehicle builds the name of the
  // break animation from it.
  const stringx name = owner->get_vehicle_name();
  bool off = false;
  bool broke = false;
  // A vehicle that left the world is forgotten: the rider's side is restored and he falls.
  const bool lost = !ve;
  if (lost)
  {
    owner->dismount_vehicle();
    off = true;
  }
  else if (physical_interface* vp = ve->physical_ifc())
  {
    const ai_interface* w = v->get_vehicle_slave();
    const physical_interface* wp = w && w->get_my_entity() ? w->get_my_entity()->physical_ifc() : nullptr;
    // If the vehicle rides something itself, the gravity of that lower body decides, since it is
    // the one that carries both.
    const bool gravity = w ? wp && wp->is_flagged(physical_interface::GRAVITY) : vp->is_flagged(physical_interface::GRAVITY);
    // Counts time off the ground for walking vehicles alone, and starts again from zero on
    // contact. At 0.5 seconds the ride ends.
    if (gravity && !vp->is_effectively_standing() && ridden_loco_kind(v) == WALK)
      vehicle_airborne_time += dt;
    else
      vehicle_airborne_time = 0.0f;
    const vector3d n = vp->get_last_collision_normal();
    // A dot product of -0.5 or less means the surface was met within 60 degrees of head-on. Facing
    // (0, 0, 1) into a normal of (0, 0, -1) gives -1 and ends the ride.
    if (ridden_loco_kind(v) == WALK && vp->is_flagged(contact_bits) && dot(n, ve->get_abs_po().get_z_facing()) <= -0.5f)
    {
      owner->dismount_vehicle();
      if (damage_interface* d = ve->damage_ifc())
      {
        if (sound_interface* s = ve->sound_ifc())
          s->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
        // The blast's origin is set 2 units beyond the surface, so the damage comes from the
        // obstacle's side.
        d->apply_damage(ve, 10, DAMAGE_BLAST, ve->get_abs_position() - n * 2.0f, n, 0, pstring(), ZEROVEC);
      }
      broke = true;
    }
  }
  if (!lost)
  {
    if (!ve->is_alive() || vehicle_airborne_time >= 0.5f)
    {
      if (vehicle_airborne_time < 0.5f)
        owner->dismount_vehicle();
      off = vehicle_airborne_time >= 0.5f;
      broke = true;
    }
    const ai_goal* g = v->get_goal(pstring("VEHICLE"));
    // The vehicle's own goal has to agree to being ridden; when it is gone or has no priority
    // left, the hero is released.
    if (!g || g->priority <= 0.0f)
    {
      owner->dismount_vehicle();
      off = true;
    }
  }
  // A forced break is held back until its animation slot has finished. The other reasons take
  // effect at once.
  if (!owner->get_vehicle_slave() || off || (vehicle_force_break && slot_finished(vehicle_break_slot)))
  {
    // Falling is the default and stays for a forced break or a lost vehicle. Otherwise a release
    // becomes a jump, and a broken ride, or one whose attach pose still plays, ends standing.
    eLocoMode to = LOCO_MODE_FALLING;
    if (!vehicle_force_break && !lost)
    {
      if (off)
        to = LOCO_MODE_JUMPING;
      else if ((broke && vehicle_airborne_time < 0.5f) || !slot_finished(ride_attach_slot))
        to = LOCO_MODE_STANDING_AND_RUNNING;
    }
    leave_vehicle(to, broke, off, name);
    return;
  }
  const bool flying = ridden_loco_kind(v) == HELICOPTER;
  // Under the advanced controls the jump button is also the turbo while the glider's accelerator
  // is held, so it must not throw him off then. It is ignored during the flight back into bounds
  // too.
  if (button_a.pressed && !(flying && adv_glider_controls && glider_button_a.down) &&
      !(adv_glider_controls && returning_to_bounds))
  {
    prev_mode = mode;
    mode = LOCO_MODE_JUMPING;
    running_jump = false;
    // Blocks both the mount test and the pull, which would otherwise draw him straight back while
    // the button is still held.
    vehicle_jump_off = true;
    stop_slots({loop_slot});
    // Without this he could collide with the vehicle he is just leaving.
    e->set_character_collisions_active(false);
    if (hero_goal && hero_goal->is_player_grimbo() && flying && ride_chance() < 0.1f)
      owner->get_voice_box().say(pstring("GLIDER_DEACTIVATE"), 0.001f, 1.0f);
    return;
  }
  if (check_swing_turnaround())
    return;
  prev_mode = mode;
  mode = LOCO_MODE_VEHICLE;
}

// Sets the new mode and picks the animation for the way the ride ended. It expects the vehicle's
// name from before the dismount.
void ai_locomotion_tarnok::leave_vehicle(eLocoMode to, bool broke, bool off, const stringx& vehicle_name)
{
  entity* e = get_my_entity();
  prev_mode = mode;
  mode = to;
  stop_slots({loop_slot, one_shot_slot, traversal_slot});
  stand_upright();
  // Both airborne ways off count as jumping off, so he does not mount again at once.
  vehicle_jump_off = to == LOCO_MODE_FALLING || to == LOCO_MODE_JUMPING;
  if (vehicle_force_break)
  {
    owner->dismount_vehicle();
    vehicle_force_break = false;
    play("FALLING", loop_slot, 0xa01);
  }
  else if (broke)
  {
    if (!off)
    {
      if (to == LOCO_MODE_STANDING_AND_RUNNING)
        in_transition = true;
      // The animation is found by name: a vehicle called A plays A_GRAPPLE_BREAK.
      play((vehicle_name + "_GRAPPLE_BREAK").c_str(), traversal_slot, 0x209);
      play("FALLING", loop_slot, 0xa01);
    }
  }
  else if (slot_finished(ride_attach_slot))
    play("FALLING", loop_slot, 0xa01);
  mode_changed = true;
  if (vehicle_jump_off)
    e->set_character_collisions_active(false);
}

// --- The movement step ---------------------------------------------------------------------

void ai_locomotion_tarnok::process_movement_vehicle(float dt)
{
  ai_interface* v = owner->get_vehicle_slave();
  if (vehicle_mounted)
    vehicle_airborne_time = 0.0f;
  // Clamping makes the timer reach exactly 0.0f, which the equality test below relies on.
  on_head_timer = std::max(0.0f, on_head_timer - dt);
  if (on_head_timer == 0.0f && v)
  {
    v->get_voice_box().say(VOICE_ON_HEAD, 1.0f, 1.0f, -1.0f);
    on_head_timer = on_head_interval + ride_random();
  }
  // The ride carries him; his own gravity would work against the attachment.
  if (physical_interface* phys = get_my_entity()->physical_ifc())
    phys->set_gravity(false);
  if (v && v->get_my_entity())
  {
    ai_interface* w = v->get_vehicle_slave();
    // The ridden character is itself on a glider, so the hero hangs on to a rider and does not
    // fly.
    const bool clinging = w && w->get_my_entity() && ridden_loco_kind(w) == HELICOPTER;
    const int kind = ridden_loco_kind(v);
    if (vehicle_mounted)
      ai_event_line("hero rides %s %s", v->get_my_entity()->get_name().c_str(),
                    kind == HELICOPTER ? "flying it"
                    : clinging         ? "clinging to it on its glider"
                    : kind == WINGED   ? "on its wings"
                                       : "as it wanders");
    if (kind == HELICOPTER)
      ride_glider(*v, dt);
    else if (clinging)
      cling_to_rider(*v, *w, dt);
    else if (kind == WINGED)
      ride_winged(*v, dt);
    else
      ride_other(dt);
  }
  // Cleared after the ride methods have run, so that each ride sees the flag in its first step and
  // not again.
  vehicle_mounted = false;
}

// The time is spread evenly around its middle: 10 with a variation of 2 gives 8 to 12. A time of
// zero or less means a ride without limit; the timer is then parked at 1 and count_ride_timer
// leaves it there.
void ai_locomotion_tarnok::start_ride_timer(float time, float variation)
{
  ride_timer = time > 0.0f ? time + variation * ride_random() : 1.0f;
}

void ai_locomotion_tarnok::count_ride_timer(float time, float dt)
{
  if (time > 0.0f)
    ride_timer -= dt;
}

void ai_locomotion_tarnok::ride_other(float dt)
{
  if (vehicle_mounted)
  {
    // A timer at zero is due at once, so a first direction is chosen in the mounting step.
    other_wander = 0.0f;
    start_ride_timer(ride_time, ride_time_var);
  }
  count_ride_timer(ride_time, dt);
  const po& at = get_my_entity()->get_abs_po();
  if (other_wander.frame_advance(dt))
  {
    // Drawn one by one: the operands of + run in no set order.
    const float ahead = ride_random();
    const float aside = ride_random();
    vector3d dir = at.get_z_facing() * ahead + at.get_x_facing() * aside;
    // Two draws close to zero leave no usable direction to normalize, so he goes sideways instead.
    if (dir.length2() < 0.001f)
      dir = at.get_x_facing();
    owner->goto_position(at.get_position() + dir.normalize() * 10.0f, 2.0f, true, true, false);
    // The next change of direction comes after 0.5 to 1.5 seconds.
    other_wander = 1.0f + 0.5f * ride_random();
  }
  if (!hero_camera)
    return;
  send_xz(floor_camera_xz.value, 0.0f);
  send_y(floor_camera_y.value, 0.0f);
  hero_camera->set_y_euler_angle(get_heading(), 0.25f);
}

// Spins and sinks the flyer until the ride timer runs out or the ground is near, then asks for a
// forced break.
void ai_locomotion_tarnok::ride_winged(ai_interface& v, float dt)
{
  entity* ve = v.get_my_entity();
  const vector3d hero_at = get_my_entity()->get_abs_position();
  if (vehicle_mounted)
  {
    if (hero_camera && hero_camera->get_mode() == tarnok_camera::LOOKAROUND_MODE)
      hero_camera->clear_lookaround_mode(0.25f);
    winged_camera_point = hero_at;
    winged_wander = 0.0f;
    start_ride_timer(winged_ride_time, winged_ride_time_var);
  }
  // The camera stays over the point of mounting and follows only the hero's height.
  winged_camera_point.y = hero_at.y + 5.0f;
  if (hero_camera)
  {
    hero_camera->set_fixed_pos_mode(winged_camera_point, 0.1f);
    vehicle_camera_engaged = true;
  }
  const bool wander_out = winged_wander.frame_advance(dt);
  count_ride_timer(winged_ride_time, dt);
  if (vehicle_force_break)
  {
    // Once the break is requested the flyer just stops; the mode update ends the ride.
    v.stop_movement(true);
    return;
  }
  // Half a turn per second, which is 6 degrees in a step of 1/30 second.
  owner->apply_rotation(std::numbers::pi_v<float> * dt, false);
  const vector3d p = ve->get_abs_position();
  line_info down;
  down.start = p;
  // Sinks at 6 units per second, 0.2 in a step of 1/30. If something is in the way this step's
  // descent is left out.
  down.end = p - YVEC * (6.0f * dt);
  if (!down.check_collision(0x2003, false))
  {
    entity_set_abs_position(ve, down.end);
    ve->set_frame_delta_trans(down.end - p, dt);
  }
  line_info ground;
  ground.start = ve->get_abs_position();
  ground.end = ground.start - YVEC * 4.0f;
  // Ground within 4 units below ends the ride early, even when the ride time is unlimited.
  if (ground.check_collision(0x2003, false))
    ride_timer = 0.0f;
  if (wander_out)
  {
    const po& at = get_my_entity()->get_abs_po();
    owner->goto_position(at.get_position() + normalized(at.get_x_facing() - YVEC) * 10.0f, 2.0f, true, true, false);
    winged_wander = 1.0f + 0.5f * ride_random();
  }
  if (ride_timer.remaining <= 0.0f)
  {
    vehicle_force_break = true;
    // This ride has no break animation, so the slot is cleared; the mode update waits for it to be
    // finished before letting go.
    get_my_entity()->kill_anim(vehicle_break_slot);
  }
}

void ai_locomotion_tarnok::cling_to_rider(ai_interface& v, ai_interface& w, float dt)
{
  entity* e = get_my_entity();
  // A requested throw is not taken in the mounting step, where the timer is about to be started
  // and would overwrite it.
  if (!vehicle_mounted && grimbo_force_throw)
  {
    ride_timer = 0.0f;
    grimbo_force_throw = false;
  }
  if (vehicle_mounted)
  {
    // The timer is advanced by dt in this same step, so adding dt leaves a full 0.1 seconds before
    // the first goal.
    clinging_wander = 0.1f + dt;
    start_ride_timer(grimbo_glider_ride_time, grimbo_glider_ride_time_var);
  }
  count_ride_timer(grimbo_glider_ride_time, dt);
  const po& at = e->get_abs_po();
  if (clinging_wander.frame_advance(dt))
  {
    const vector3d p = at.get_position();
    const path_graph_node* node = nullptr;
    const path_graph* level_graph =
        g_world_ptr && !g_world_ptr->get_path_graphs().empty() ? g_world_ptr->get_path_graphs().front().get() : nullptr;
    // A graph is used only if it has more than two nodes. The level's first graph is preferred,
    // then the one of the ridden character, then the one of his glider.
    if (level_graph && level_graph->get_num_nodes() > 2)
      node = level_graph->get_random_node(p, false, 5.0f, -1.0f);
    else
      for (const ai_interface* b : {static_cast<const ai_interface*>(&v), static_cast<const ai_interface*>(&w)})
        if (const path_graph* g = b->get_current_path_graph(); !node && g && g->get_num_nodes() > 2)
          node = g->get_random_node(p, false, 5.0f, -1.0f);
    vector3d target;
    if (node)
      target = node->position;
    else
    {
      const float ahead = ride_random();
      // The vertical part gets twice the weight, so goals without a graph tend more to climbs and
      // dives.
      const float up = 2.0f * ride_random();
      const float aside = ride_random();
      vector3d dir = at.get_z_facing() * ahead + at.get_y_facing() * up + at.get_x_facing() * aside;
      if (dir.length2() < 0.001f)
        dir = at.get_x_facing() + at.get_y_facing();
      target = p + dir.normalize() * 100.0f;
    }
    owner->goto_position(target, 2.0f, true, true, false);
    clinging_wander = 1.5f + 0.5f * ride_random();
  }
  const stringx vn = v.get_vehicle_name();
  const stringx wn = w.get_vehicle_name();
  // The flag keeps the break from being started twice. The three bodies play matching animations,
  // each named after the others: the hero's by both names, the rider's by the glider and the
  // glider's by the rider.
  if (ride_timer.remaining <= 0.0f && !vehicle_force_break)
  {
    vehicle_force_break = true;
    play((vn + "_" + wn + "_VEHICLE_FORCE_BREAK").c_str(), vehicle_break_slot, 0x208);
    v.play_animation(pstring(wn + "_VEHICLE_FORCE_BREAK"), vehicle_break_slot, 0x208, nullptr, false);
    w.play_animation(pstring(vn + "_VEHICLE_FORCE_BREAK"), vehicle_break_slot, 0x208, nullptr, false);
    // Drops a signal left over from an earlier animation, which would sound the break before its
    // moment.
    e->clear_signal_raised(anim_action_signal);
  }
  if (vehicle_force_break && e->signal_raised(anim_action_signal))
  {
    // Clearing the signal makes the sound play once for each time the animation raises it.
    e->clear_signal_raised(anim_action_signal);
    if (v.get_vehicle_slave() == &w)
      if (sound_interface* s = e->sound_ifc())
        s->play_3d_sound_grp(pstring(vn + "_" + wn + "_BREAK"), 1.0f, 1.0f);
  }
  if (!hero_camera)
    return;
  // Behind and a little above, closing in as the hero tips toward the vertical.
  const vector3d f = normalized(at.get_z_facing());
  const vector3d u = normalized(at.get_y_facing());
  const float a2 = f.y * f.y;
  // a2 is the squared vertical part of his facing. Level, it is 0 and the camera sits 2 behind and
  // 0.25 above; pointing straight up or down, it is 1 and these shrink to 1.25 and 0.2.
  const vector3d c = f * (0.75f * a2 - 2.0f) + u * (0.25f - 0.05f * a2);
  send_xz(std::sqrt(c.x * c.x + c.z * c.z), 0.0f);
  send_y(c.y, 0.0f);
  hero_camera->set_y_euler_angle(get_heading(), 0.05f);
}

// --- Flying the glider ---------------------------------------------------------------------

void ai_locomotion_tarnok::turbo_off(ai_interface& v)
{
  // The flag makes the slowing sound play once, though this is called in each step without turbo.
  // The cast requires the glider's helicopter locomotion.
  if (glider_turbo_on)
    static_cast<ai_locomotion_helicopter*>(v.get_locomotion())->play_turbo_decel_sfx();
  glider_turbo_on = false;
}

// While it returns true the glider flies itself back and ride_glider skips steering and weapons.
// Arrival is tested first, so a glider that has arrived but is still outside is sent back again.
bool ai_locomotion_tarnok::glider_bounds_taken(ai_interface& v)
{
  entity* ve = v.get_my_entity();
  if (returning_to_bounds && v.reached_dest())
  {
    returning_to_bounds = false;
    if (adv_glider_controls)
      set_exhaust(ve, exhaust_idle);
  }
  if (!returning_to_bounds && leaving_bounds())
  {
    // Without this the nose would take up the old pitch again once control returns.
    glider_pitch_input = 0.0f;
    returning_to_bounds = true;
    if (adv_glider_controls)
      set_exhaust(ve, exhaust_driving);
    // Ends a turbo or climbing speed before the automatic flight. The rider's steering is also
    // stopped first, so that it does not compete with the goal.
    v.get_locomotion()->set_speed_modifier(1.0f);
    v.stop_jockey();
    if (v.is_driving())
      v.end_drive();
    v.set_loco_num(pstring("PITCH_BASE_FORWARD"), 0.0f);
    // Without a camera to fly back to, the nearest point inside the bounds serves.
    const vector3d p = get_my_entity()->get_abs_position();
    const vector3d back = hero_camera ? hero_camera->get_abs_position()
                                      : vector3d{std::clamp(p.x, min_x, max_x), p.y, std::clamp(p.z, min_z, max_z)};
    // The fallback clamps x and z and keeps the height: at x = 120 with max_x = 100 the goal lies
    // at x = 100.
    v.goto_position(back, 2.0f, true, true, true);
    turbo_off(v);
  }
  return returning_to_bounds;
}

// Two states under the advanced controls. With the accelerator up the glider hovers and the stick
// moves it up or down; with it held, or while locked controls have not arrived, it drives forward.
void ai_locomotion_tarnok::hover_or_drive_glider(ai_interface& v)
{
  entity* ve = v.get_my_entity();
  ai_locomotion* vl = v.get_locomotion();
  auto* heli = static_cast<ai_locomotion_helicopter*>(vl);
  set_member_visible(ve, "EXHGLOWL", true);
  set_member_visible(ve, "EXHGLOWR", true);
  set_member_visible(ve, "EXHFLASH", false);
  const float s = stick_forward;
  const float h = get_my_entity()->get_abs_position().y;
  const bool arrived = v.reached_dest();
  const pstring pitch_base("PITCH_BASE_FORWARD");
  // Locked controls keep the glider driving until it has arrived, even with the accelerator
  // released.
  if (!glider_button_a.down && (!lock_controls || arrived))
  {
    if (v.is_driving())
    {
      vl->set_speed_modifier(1.0f);
      v.end_drive();
    }
    else if (!arrived)
      v.stop_movement(true);
    turbo_off(v);
    set_exhaust(ve, exhaust_idle);
    // Pulling the stick back climbs, pushing it forward dives. Each needs a unit of space before
    // the height limit, so he cannot drift past it.
    const bool climb = s < -glider_stick_dead_zone && h + 1.0f <= max_height;
    const bool dive = s > glider_stick_dead_zone && h - 1.0f >= min_height;
    if (climb || dive)
    {
      // The square makes small stick travel gentle: half travel gives 0.5, full travel gives 2.0.
      vl->set_speed_modifier(2.0f * s * s);
      v.set_loco_num(pitch_base, 1.0f);
      v.jockey_dir_time(climb ? YVEC : -YVEC, 0.15f);
    }
    else
    {
      vl->set_speed_modifier(1.0f);
      v.stop_jockey();
    }
    return;
  }
  // The change from hovering to driving. The climb or dive is ended and the pitch starts from
  // level, and begin_drive is not repeated while the drive is running.
  if ((!v.is_driving() && !lock_controls) || (lock_controls && !arrived))
  {
    glider_pitch_input = 0.0f;
    vl->set_speed_modifier(1.0f);
    v.stop_jockey();
    if (!lock_controls)
      v.begin_drive(true);
    v.set_loco_num(pitch_base, 0.0f);
  }
  set_exhaust(ve, exhaust_driving);
  // Turbo needs both buttons, and overheating cuts it off. The start sound plays only on the
  // change from off to on.
  if (glider_button_a.down && button_a.down && !glider_overheated && !lock_controls)
  {
    set_exhaust(ve, exhaust_turbo);
    vl->set_speed_modifier(2.5f);
    if (!glider_turbo_on)
      heli->play_turbo_accel_sfx();
    glider_turbo_on = true;
  }
  else
  {
    set_member_visible(ve, "EXHFLASH", false);
    set_member_visible(ve, "EXHSPARK", false);
    vl->set_speed_modifier(1.0f);
    turbo_off(v);
  }
}

void ai_locomotion_tarnok::steer_glider(ai_interface& v, float dt)
{
  entity* e = get_my_entity();
  if (v.is_driving())
  {
    // Starts from the level part of his facing; the smoothed pitch is added to it.
    vector3d d = flat_unit(e->get_abs_po().get_z_facing());
    const bool inverted = adv_glider_controls && hero_setting("INVERT_GLIDER_CONTROLS", 0.0f) != 0.0f;
    // By default a forward stick points the nose down. The hero setting can reverse this, but only
    // under the advanced controls.
    const float p = std::clamp(inverted ? stick_forward : -stick_forward, -1.0f, 1.0f);
    const float step = 2.0f * dt;
    // The pitch follows the stick by at most 2 per second, so going from level to full takes half
    // a second; a dt of 0.05 allows 0.1.
    glider_pitch_input += std::clamp(p - glider_pitch_input, -step, step);
    // A full pitch of 1 added to a level unit vector gives a climb of 45 degrees, the steepest
    // that can be reached.
    d = normalized(d + YVEC * glider_pitch_input);
    const float h = e->get_abs_position().y;
    // Within a unit of a height limit the vertical part is removed and the glider flies on level.
    // The other direction stays open, so he can steer away from the limit.
    if ((d.y > 0.0f && h + 1.0f > max_height) || (d.y < 0.0f && h - 1.0f < min_height))
    {
      d.y = 0.0f;
      d.normalize();
    }
    v.set_drive_dir(d);
  }
  if (!adv_glider_controls && hero_camera)
  {
    send_xz(floor_camera_xz.value, 0.0f);
    send_y(get_drive_dir().y * -hero_camera->get_xz_distance(), 0.35f);
    hero_camera->set_y_euler_angle(get_heading(), 0.25f);
  }
  const float t = std::clamp(stick_side, -1.0f, 1.0f);
  auto* heli = static_cast<ai_locomotion_helicopter*>(v.get_locomotion());
  heli->set_bank_mod(1.0f);
  // Turning is quicker under the advanced controls, most of all while hovering. A stick at 0.8
  // then gives a rate of 2.0 * 0.75 * 0.8 = 1.2.
  const float k = !adv_glider_controls ? 1.0f : (v.is_driving() ? 1.3f : 2.0f);
  const po& at = v.get_my_entity()->get_abs_po();
  // Inside the dead zone the glider is told to hold its present facing, which ends a turn that is
  // still running.
  if (std::fabs(t) >= glider_stick_dead_zone)
  {
    v.face_dir(t > 0.0f ? at.get_x_facing() : -at.get_x_facing(), k * 0.75f * std::fabs(t));
    heli->set_bank_mod(std::fabs(t));
  }
  else
    v.face_dir(at.get_z_facing(), 2.0f);
}

void ai_locomotion_tarnok::ride_glider(ai_interface& v, float dt)
{
  if (glider_bounds_taken(v))
    return;
  // Under the simple controls the glider always drives and the ride is timed; under the advanced
  // ones the rider decides between hovering and driving.
  if (!adv_glider_controls)
  {
    if (vehicle_mounted)
    {
      glider_pitch_input = 0.0f;
      start_ride_timer(glider_ride_time, glider_ride_time_var);
    }
    count_ride_timer(glider_ride_time, dt);
    if (!v.is_driving())
      v.begin_drive(true);
  }
  else
    hover_or_drive_glider(v);
  steer_glider(v, dt);
  // The weapon methods read buttons and targets through hero_goal without testing it again.
  if (!hero_goal)
    return;
  fire_glider_guns(v, dt);
  fire_glider_blades(v);
  fire_glider_napalm(v);
}

// --- The glider's weapons ------------------------------------------------------------------

void ai_locomotion_tarnok::fire_glider_guns(ai_interface& v, float dt)
{
  entity* ve = v.get_my_entity();
  const bool blocked = adv_glider_controls && hero_goal->buttons[tarnok_button::web_modifier].down;
  // Releasing the button, the modifier, overheating or carrying something stops guns that are
  // already running, not just new shots.
  if (!hero_goal->buttons[tarnok_button::punch].down || blocked || glider_overheated || hero_carries())
  {
    stop_glider_guns(ve);
    glider_guns_firing = false;
    return;
  }
  entity* target = hero_goal->calc_best_target(tarnokX_ai_goal::action_vehicle_cone, false);
  // A glider may carry one gun alone: the missing one is skipped.
  gun* left = glider_item<gun>(ve, "l_ac");
  gun* right = glider_item<gun>(ve, "r_ac");
  for (gun* g : {left, right})
    if (g)
    {
      g->draw(false);
      // The visible model is turned toward the target, not the gun item itself. Without a target
      // it stays as it is.
      if (entity* model = g->get_visual_item(); target && model)
        turn_to_face(model, target->get_abs_position() - model->get_abs_position());
    }
  // The right gun follows half a reload after the left, so the two alternate. A reload time of 0.4
  // puts the right shot 0.2 seconds later.
  right_gun_delay -= dt;
  if (left && glider_gun_ready(*left))
  {
    left->apply_effects(ve);
    right_gun_delay = 0.5f * left->get_reload_time();
    if (left->is_continuous_fire() && left->is_activated())
      say_now_and_then(owner, "FIRE_GLIDER_AC");
  }
  if (right && glider_gun_ready(*right) && right_gun_delay.remaining <= 0.0f)
    right->apply_effects(ve);
  glider_guns_firing = true;
}

// One press fires both launchers for a single charge and adds the heat once. Both must be present,
// and the vehicle's goal must have no actions left to finish.
void ai_locomotion_tarnok::fire_glider_blades(ai_interface& v)
{
  entity* ve = v.get_my_entity();
  thrown_item* left = glider_item<thrown_item>(ve, "l_blade");
  thrown_item* right = glider_item<thrown_item>(ve, "r_blade");
  ai_goal* g = v.get_current_goal();
  const bool blocked = adv_glider_controls && hero_goal->buttons[tarnok_button::web_modifier].down;
  if (!left || !right || !hero_goal->buttons[tarnok_button::kick].pressed || blocked || glider_overheated ||
      free_blade_timers.empty() || !g || g->has_actions() || hero_carries())
    return;
  use_weapon_charge(free_blade_timers, running_blade_timers);
  entity* target = hero_goal->calc_best_target(tarnokX_ai_goal::action_vehicle_target, false);
  const po& at = get_my_entity()->get_abs_po();
  // With no target the blades are aimed at a point 500 units straight ahead of the hero.
  const vector3d ahead = at.get_position() + at.get_z_facing() * 500.0f;
  for (thrown_item* launcher : {left, right})
  {
    launcher->draw(false);
    if (target)
    {
      const vector3d f = launcher->get_abs_po().get_z_facing();
      const vector3d to = normalized(target->get_abs_position() - launcher->get_abs_position());
      // A target behind a launcher does not turn it. One in front pulls it three quarters of the
      // way, so part of its own direction remains.
      if (dot(f, to) > 0.0f)
        turn_to_face(launcher, f * 0.25f + to * 0.75f);
    }
    // Each launcher needs an action of its own, queued on the glider's goal, which carries out the
    // launch.
    fire_rocket_ai_action* a = fire_rocket_ai_action::acquire(g);
    if (target)
      a->setup(launcher, target, true);
    else
      a->setup(launcher, ahead, true);
    g->add_action(a);
  }
  say_now_and_then(owner, "FIRE_GLIDER_BLADES");
  glider_heat += blade_heat;
}

// Follows the same rules as the blades, with its own charges and heat, but drops from one side per
// press.
void ai_locomotion_tarnok::fire_glider_napalm(ai_interface& v)
{
  entity* ve = v.get_my_entity();
  thrown_item* left = glider_item<thrown_item>(ve, "l_napalm");
  thrown_item* right = glider_item<thrown_item>(ve, "r_napalm");
  ai_goal* g = v.get_current_goal();
  const bool blocked = adv_glider_controls && hero_goal->buttons[tarnok_button::web_modifier].down;
  if (!left || !right || !hero_goal->buttons[tarnok_button::web].pressed || blocked || glider_overheated ||
      free_napalm_timers.empty() || !g || g->has_actions() || hero_carries())
    return;
  use_weapon_charge(free_napalm_timers, running_napalm_timers);
  throw_grenade_ai_action* a = throw_grenade_ai_action::acquire(g);
  // The side flips after each throw: with napalm_side false the left one throws now and the right
  // one next time. Both have to be there even so.
  a->setup(napalm_side ? right : left);
  napalm_side = !napalm_side;
  g->add_action(a);
  say_now_and_then(owner, "FIRE_GLIDER_NAPALM");
  glider_heat += bomb_heat;
}

// --- The glider HUD ------------------------------------------------------------------------

void ai_locomotion_tarnok::load_glider_bg_widget()
{
  // Creates the widget at most once. With no factory installed nothing happens, and a later call
  // can still create it.
  if (glider_widget_ptr || !g_hero_hooks.make_glider_widget)
    return;
  glider_widget_ptr = g_hero_hooks.make_glider_widget(this);
}
