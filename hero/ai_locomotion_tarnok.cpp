// The hero locomotion's object: construction, copying, destruction, enable and disable,
// the mode machine with its start modes, and the movement step that runs the modes.

#include "hero/ai_locomotion_tarnok.h"

#include "ai/ai_interface.h"
#include "ai/combo_move_ai_action.h"
#include "camera/camera.h"
#include "core/error.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/polytube.h"
#include "entity/sound_interface.h"
#include "hero/hero_actions.h"
#include "hero/hero_hooks.h"
#include "hero/level_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "visual/material.h"
#include "world/capsule_alter_sys.h"
#include "level/entity_maker.h"
#include "entity/entity_pool.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* web_splat_effect = "fx\\kvorwebsplatter";
constexpr const char* web_material_name = "gct\\kivorawebstring";
constexpr int napalm_timer_count = 6;
constexpr int blade_timer_count = 8;
// Cosine above which two directions count as parallel, about 8 degrees apart or less.
constexpr float world_up_limit = 0.99f;

// Brain flags the movement step reads and writes.
constexpr uint32_t brain_prone = 0x4000 | 0x8000;
constexpr uint32_t brain_recoverable = 0x10000;
constexpr uint32_t brain_crawling = 0x01000000;
constexpr uint32_t brain2_wounded = 0x20;
// run_break_outs compares the masked flags with this whole mask, so both bits must be set.
constexpr uint32_t brain2_exploded = 0x80 | 0x100;
constexpr uint32_t brain2_exploded_late = 0x100;
constexpr uint32_t brain2_break_out = 0x10;
constexpr uint32_t brain2_break_out_all = 0x10 | 0x40 | 0x200;

weapon_timer* new_timer(float duration)
{
  auto* t = new weapon_timer;
  t->duration = duration;
  return t;
}

// The lists own their timers. A timer must sit in either the free or the running list and not in
// both, or the destructor would delete it twice.
void delete_timers(std::vector<weapon_timer*>& list)
{
  for (weapon_timer* t : list)
    delete t;
  list.clear();
}

// Running timers whose time is up go back to the end of the free list.
void advance_timers(std::vector<weapon_timer*>& running, std::vector<weapon_timer*>& free, float dt)
{
  for (auto it = running.begin(); it != running.end();)
  {
    weapon_timer* t = *it;
    // Clamping makes the test below exact: 0.01 left with a step of 0.03 gives 0, and the timer
    // moves to the free list in this same pass. erase returns the next element, so no timer is
    // skipped.
    t->time_left = std::max(0.0f, t->time_left - dt);
    if (t->time_left <= 0.0f)
    {
      free.push_back(t);
      it = running.erase(it);
    }
    else
      ++it;
  }
}
} // namespace

// The index is the mode's value plus one, so -1 gives "disabled", 0 gives "none" and 8 gives
// "hanging"; values outside that range give "unknown". A mode added to the enum needs its name at
// the matching place.
const char* loco_mode_name(ai_locomotion_tarnok::eLocoMode m)
{
  static const char* const names[] = {"disabled", "none",    "standing", "crawling", "swinging",
                                      "zipping",  "falling", "jumping",  "vehicle",  "hanging"};
  const int i = static_cast<int>(m) + 1;
  return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "unknown";
}

namespace
{
// Gives null when the entity has no AI or its locomotion is of another type; hero itself must not
// be null.
chase_camera_locomotion* hero_locomotion_of(const entity* hero)
{
  ai_interface* ai = hero->ai_ifc();
  return ai ? dynamic_cast<ai_locomotion_tarnok*>(ai->get_locomotion()) : nullptr;
}
} // namespace

// Builds the resources that the modes share: the splat cache, the web material, the tubes and the
// timer pools. The material has to be loaded before the first make_tube call, because make_tube
// puts it on the tube only when it exists. Without a world the tubes stay null, so code that uses
// them has to test for that.
ai_locomotion_tarnok::ai_locomotion_tarnok(ai_interface* owner_in) : ai_locomotion(owner_in, HERO)
{
  finished_auto_correct();
  g_grimbo_camera_boxes_enabled = false;
  g_chase_camera_hooks.hero_locomotion = hero_locomotion_of;
  if (g_world_ptr)
  {
    g_world_ptr->create_preloaded_entity_or_subclass(stringx(web_splat_effect), stringx(""));
    if (g_entity_maker)
      if (entity* fx = g_entity_maker->acquire_entity(stringx(web_splat_effect), 0x81))
      {
        // The trial entity goes back to its pool when the pool holds at least two; otherwise it is
        // taken out of the world's processing instead.
        const entity_pool* pool = fx->get_owning_pool();
        if (pool && pool->get_entities().size() >= 2)
          g_entity_maker->release_entity(fx);
        else
          g_world_ptr->remove_entity_from_world_processing(fx);
      }
  }
  web_splat_cache.effect_name = web_splat_effect;
  web_splat_cache.lifetime = 5.0f;
  web_splat_cache.scale_variance = 0.33f;
  web_splat_cache.alpha_percent = 0.25f;
  web_splat_cache.cache_size = 10;
  web_splat_cache.fill_cache();

  web_material = new mat_fac;
  web_material->load_material(stringx(web_material_name));
  web_material->set_blend_mode(0, 0);

  web_line = make_tube(2, false);
  swing_web_line = make_tube(3, false);
  for (TarnokLocoSwingBack& t : swing_backs)
  {
    t.owner = this;
    t.tube = make_tube(3, true);
  }
  for (TarnokLocoYankWeb& t : yank_webs)
  {
    t.owner = this;
    t.tube = make_tube(6, true);
    // Six control points leave five gaps, so the step of 0.2 runs from 0 to 1.
    t.point_step = 1.0f / 5.0f;
  }
  for (TarnokLocoTieWeb& t : tie_webs)
  {
    t.owner = this;
    t.tube = make_tube(6, true);
  }

  if (const entity* e = get_my_entity())
    last_valid_position = e->get_abs_position();
  // Both lists get room for the full set, so moving a timer between them does not reallocate.
  free_napalm_timers.reserve(napalm_timer_count);
  running_napalm_timers.reserve(napalm_timer_count);
  for (int i = 0; i < napalm_timer_count; ++i)
    free_napalm_timers.push_back(new_timer(15.0f));
  free_blade_timers.reserve(blade_timer_count);
  running_blade_timers.reserve(blade_timer_count);
  for (int i = 0; i < blade_timer_count; ++i)
    free_blade_timers.push_back(new_timer(10.0f));
  remap_controls();
}

// Makes a hidden tube with its control points at the origin and registers it with the world, or
// returns null when there is no world. The number of points is fixed here, so it has to suit the
// web that will use the tube. tether changes just the blend mode, and only when the tube has a
// material.
polytube* ai_locomotion_tarnok::make_tube(int points, bool tether)
{
  if (!g_world_ptr)
    return nullptr;
  auto* tube = new polytube(entity_id::make_unique_id(), 0);
  g_world_ptr->add_dynamic_instanced_entity(tube);
  tube->set_created_entity_default_active_status();
  tube->set_render_color(color32{255, 255, 255, 255});
  tube->set_tube_radius(0.05f);
  tube->set_sides(2);
  tube->set_tiles_per_meter(1.5f);
  if (web_material)
  {
    tube->set_material(web_material);
    if (tether && tube->get_material())
      tube->get_material()->set_blend_mode(2, 0);
  }
  spline& curve = tube->get_curve();
  curve.control_pts.assign(static_cast<std::size_t>(points), vector3d{0.0f, 0.0f, 0.0f});
  curve.samples.clear();
  tube->build(10, spline::B_SPLINE);
  tube->set_visible(false);
  return tube;
}

ai_locomotion_tarnok::~ai_locomotion_tarnok()
{
  if (glider_widget_ptr && g_hero_hooks.delete_glider_widget)
    g_hero_hooks.delete_glider_widget(glider_widget_ptr);
  delete_timers(running_blade_timers);
  delete_timers(free_blade_timers);
  delete_timers(running_napalm_timers);
  delete_timers(free_napalm_timers);
  // make_tube registered the tubes with the world, so they go through give_back_tube instead of a
  // plain delete.
  give_back_tube(swing_web_line);
  delete web_material;
  web_material = nullptr;
  give_back_tube(web_line);
  for (TarnokLocoSwingBack& t : swing_backs)
    give_back_tube(t.tube);
  for (TarnokLocoYankWeb& t : yank_webs)
    give_back_tube(t.tube);
  for (TarnokLocoTieWeb& t : tie_webs)
    give_back_tube(t.tube);
}

// The constructor gives the copy its own tubes, material and timers; copy then brings over the
// settings.
ai_locomotion* ai_locomotion_tarnok::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_tarnok(to);
  l->copy(*this);
  return l;
}

// Transfers ride times and control options, then the base class's part. The current mode, running
// timers, glider heat and webs are not taken over here, so a copy does not share pointers with its
// source through this method.
void ai_locomotion_tarnok::copy(const ai_locomotion_tarnok& from)
{
  winged_ride_time = from.winged_ride_time;
  winged_ride_time_var = from.winged_ride_time_var;
  grimbo_glider_ride_time = from.grimbo_glider_ride_time;
  grimbo_glider_ride_time_var = from.grimbo_glider_ride_time_var;
  glider_ride_time = from.glider_ride_time;
  glider_ride_time_var = from.glider_ride_time_var;
  ride_time = from.ride_time;
  ride_time_var = from.ride_time_var;
  adv_glider_controls = from.adv_glider_controls;
  allow_swing_lockon = from.allow_swing_lockon;
  ai_locomotion::copy(from);
}

// Setting NONE makes the next process_movement call choose_start_mode, which picks a mode to suit
// the situation. A locomotion that is already enabled keeps its mode.
void ai_locomotion_tarnok::enable()
{
  if (mode == LOCO_MODE_DISABLED)
    mode = LOCO_MODE_NONE;
}

// Leaves the current mode and undoes what it may have changed on the entity: gravity, standing,
// collisions, capsule, animations and webs. The old mode is kept in prev_mode, because the tests
// below depend on it and choose_start_mode uses it to resume crawling after enable.
void ai_locomotion_tarnok::disable()
{
  prev_mode = mode;
  mode = LOCO_MODE_DISABLED;
  entity* e = get_my_entity();
  physical_interface* phys = e ? e->physical_ifc() : nullptr;
  const bool brain_disabled = owner->get_disable_count() > 0;
  // The villain flying his own glider stays on it; only a frozen brain stops it.
  const bool stays_mounted = prev_mode == LOCO_MODE_VEHICLE && villain_flies_glider();
  if (stays_mounted && brain_disabled)
    owner->get_vehicle_slave()->kill_loco_velocity();
  if (prev_mode == LOCO_MODE_VEHICLE && !stays_mounted)
    owner->dismount_vehicle();
  // Crawling keeps its standing settings and orientation so that it can be resumed; a villain who
  // stays mounted keeps his as well.
  if (e && prev_mode != LOCO_MODE_CROUCHED_AND_CRAWLING && !stays_mounted)
  {
    if (prev_mode == LOCO_MODE_HANGING || prev_mode == LOCO_MODE_VEHICLE)
      stand_upright();
    if (phys)
    {
      // A scene animation that drives the entity must not have gravity working against it.
      phys->set_gravity(!e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN));
      phys->set_adv_standing(false);
      phys->set_always_standing(false);
    }
  }
  // With the brain disabled the hero stops dead; otherwise he keeps his momentum.
  if (phys && brain_disabled)
  {
    const vector3d zero{0.0f, 0.0f, 0.0f};
    phys->set_velocity(zero);
    phys->set_acceleration_factor(zero);
    phys->set_acceleration_correction_factor(zero, 0);
    phys->set_last_acceleration_correction_factor(zero);
  }
  for (polytube* tube : {swing_web_line, web_line})
    if (tube)
      tube->set_visible(false);
  swing_break_jump = double_jumped = dodging = swing_turnaround = false;
  clear_turn_flags();
  in_transition = false;
  wall_push_time = vault_timer = 0.0f;
  if (e)
  {
    // The playable villain on a vehicle keeps his loop and one-shot animations; the traversal slot
    // is cleared in either case.
    if (!(hero_goal && hero_goal->is_player_grimbo() && owner->get_vehicle_slave()))
    {
      e->kill_anim(loop_slot);
      e->kill_anim(one_shot_slot);
    }
    e->kill_anim(traversal_slot);
    // keep_capsule and keep_collisions set these switches by mode and do not run while disabled,
    // so the ordinary values are restored here.
    e->set_terrain_collisions_active(true);
    e->set_moving_terrain_only_collisions_active(false);
    e->set_character_collisions_active(true);
  }
  // Leaving DYNAMIC_AVERAGE also makes keep_capsule set up its nodes again on the next enabled
  // step, even if the mode is the same as before.
  if (capsule_alter_sys* c = owner->get_capsule_alter())
    c->set_mode(capsule_alter_sys::DISABLED);
  // Presses from before the disable must not carry over into the break-out tests, which read
  // button_a and button_b while disabled.
  for (game_button* b : {&button_a, &button_b, &button_c, &button_f, &button_d, &button_e})
    b->clear();
  kill_zip_attack(false);
}

// --- Helpers ---------------------------------------------------------------------------

void ai_locomotion_tarnok::play(const char* anim, int slot, unsigned int flags)
{
  owner->play_animation(pstring(anim), slot, flags, nullptr, false);
}

// A missing entity counts as finished, so code waiting for the slot does not wait forever.
bool ai_locomotion_tarnok::slot_finished(int slot) const
{
  const entity* e = get_my_entity();
  return !e || e->anim_finished(slot);
}

// Gives how far the slot's animation has played as a fraction: time 0.5 of an end of 2 gives 0.25.
// A missing tree or an end of zero or less gives 0, which also avoids the division.
float ai_locomotion_tarnok::slot_phase(int slot) const
{
  const entity* e = get_my_entity();
  const entity_anim_tree* t = e ? e->get_anim_tree(slot) : nullptr;
  if (!t || t->get_control_a().end <= 0.0f)
    return 0.0f;
  return t->get_control_a().time / t->get_control_a().end;
}

void ai_locomotion_tarnok::reset_base_time()
{
  if (entity_anim_tree* t = get_my_entity()->get_anim_tree(base_slot))
    t->set_time(0.0f);
}

// Without a physical interface the answer is false, so the start modes choose falling.
bool ai_locomotion_tarnok::grounded() const
{
  const entity* e = get_my_entity();
  const physical_interface* phys = e ? e->physical_ifc() : nullptr;
  return phys && phys->is_effectively_standing();
}

void ai_locomotion_tarnok::stop_slots(std::initializer_list<int> slots)
{
  entity* e = get_my_entity();
  for (int slot : slots)
    e->kill_anim(slot);
}

// Needs an entity, but tolerates one without a physical interface. Velocity and the acceleration
// terms are cleared together, as disable does for a disabled brain.
void ai_locomotion_tarnok::zero_motion()
{
  if (physical_interface* phys = get_my_entity()->physical_ifc())
  {
    phys->set_velocity(ZEROVEC);
    phys->set_acceleration_factor(ZEROVEC);
    phys->set_acceleration_correction_factor(ZEROVEC, 0);
    phys->set_last_acceleration_correction_factor(ZEROVEC);
  }
}

void ai_locomotion_tarnok::play_sound_group(entity* on, const char* group) const
{
  if (sound_interface* sound = on ? on->sound_ifc() : nullptr)
    sound->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

void ai_locomotion_tarnok::stand_upright() { orient_up(YVEC, world_up_limit); }

// --- Mode machine ----------------------------------------------------------------------

void ai_locomotion_tarnok::set_desired_mode(eLocoMode m, bool force)
{
  // This just records the request. choose_start_mode carries it out during process_movement, once
  // the mode is NONE or a forced request is waiting.
  desired_mode = m;
  // The flag is only ever raised here: a later unforced request replaces the mode but does not
  // cancel the force.
  if (force && !desired_mode_forced)
    desired_mode_forced = true;
  // start_zipping probes along desired_up, so a zip request without directions takes the entity's
  // own axes. Other modes keep the directions of an earlier request.
  if (m == LOCO_MODE_ZIPPING)
    if (const entity* e = get_my_entity())
    {
      desired_facing = e->get_abs_po().get_z_facing();
      desired_up = e->get_abs_po().get_y_facing();
    }
}

void ai_locomotion_tarnok::set_desired_mode(eLocoMode m, const vector3d& facing, const vector3d& up, bool force)
{
  desired_mode = m;
  desired_facing = facing;
  desired_up = up;
  // The limit is on the squared length, so vectors up to 0.00001 long are left as they are instead
  // of being scaled up from noise.
  for (vector3d* v : {&desired_facing, &desired_up})
    if (v->length2() > 1e-10f)
      v->normalize();
  if (force && !desired_mode_forced)
    desired_mode_forced = true;
}

// Runs the deciding half of the current mode, before process_mode_movement runs the moving half.
// The switch reads mode once, so a handler that changes it does not start the new mode's update in
// the same call. NONE and DISABLED do nothing.
void ai_locomotion_tarnok::update_mode(float dt)
{
  switch (mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    update_mode_standing_and_running(dt);
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    update_mode_crouched_and_crawling(dt);
    break;
  case LOCO_MODE_SWINGING:
    update_mode_swinging(dt);
    break;
  case LOCO_MODE_ZIPPING:
    update_mode_zipping(dt);
    break;
  case LOCO_MODE_FALLING:
    update_mode_falling(dt);
    break;
  case LOCO_MODE_JUMPING:
    update_mode_jumping(dt);
    break;
  case LOCO_MODE_HANGING:
    update_mode_hanging(dt);
    break;
  case LOCO_MODE_VEHICLE:
    update_mode_vehicle(dt);
    break;
  default:
    break;
  }
}

// Goes to falling without asking whether there is ground; start_standing_or_falling is the variant
// that asks.
void ai_locomotion_tarnok::enter_falling()
{
  prev_mode = mode;
  mode = LOCO_MODE_FALLING;
  stand_upright();
  play("FALLING", loop_slot, 0xa01);
}

// The common fallback when a requested mode is impossible. It does not touch mode_changed, so a
// caller that needs that flag sets it.
void ai_locomotion_tarnok::start_standing_or_falling()
{
  stand_upright();
  if (grounded())
  {
    prev_mode = mode;
    mode = LOCO_MODE_STANDING_AND_RUNNING;
  }
  else
  {
    prev_mode = mode;
    mode = LOCO_MODE_FALLING;
    play("FALLING", loop_slot, 0xa01);
  }
}

// Enters a mode by way of standing or falling, so prev_mode ends up as the support state instead
// of the mode really left. From CRAWLING on the ground to ZIPPING, prev_mode becomes
// STANDING_AND_RUNNING, not CROUCHED_AND_CRAWLING.
void ai_locomotion_tarnok::switch_via_support(eLocoMode to)
{
  prev_mode = mode;
  mode = grounded() ? LOCO_MODE_STANDING_AND_RUNNING : LOCO_MODE_FALLING;
  prev_mode = mode;
  mode = to;
  entity* e = get_my_entity();
  e->kill_anim(loop_slot);
  e->kill_anim(one_shot_slot);
  e->kill_anim(traversal_slot);
  invert_stick_forward = false;
}

// Looks for a surface up to 4 units away against desired_up and places the entity on it. If
// crawling is disabled, nothing is hit or the surface is marked as non-crawl, the hero stands or
// falls instead.
void ai_locomotion_tarnok::start_crawling()
{
  entity* e = get_my_entity();
  line_info probe;
  probe.start = e->get_abs_position();
  probe.end = probe.start - desired_up * 4.0f;
  if (disable_crawl || !probe.check_collision(0x2603, false) || (probe.kind & LINE_NONCRAWL))
  {
    start_standing_or_falling();
    return;
  }
  prev_mode = mode;
  mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
  const vector3d n = probe.hit_normal;
  vector3d facing = desired_facing;
  // A facing nearly parallel to the surface normal cannot give an orientation on that surface, so
  // desired_up takes its place. On a wall with normal (1, 0, 0), a facing of (1, 0, 0) is replaced
  // by an upward desired_up.
  if (std::fabs(dot(facing, n)) > world_up_limit)
  {
    facing = desired_up;
    if (std::fabs(dot(facing, n)) > world_up_limit)
      error("Can't create po for desired mode CRAWLING");
  }
  // The surface normal becomes the up axis, and the position is half a unit off the surface.
  entity_set_abs_po(e, po(facing, n, probe.hit_point + n * 0.5f));
  if (owner->play_animation(pstring("CROUCH_IDLE"), loop_slot, 0xa05, nullptr, false))
    if (entity_anim_tree* t = e->get_anim_tree(loop_slot))
      t->frame_advance(0.0f, false);
  // Crawling needs adv_standing in place of always_standing; manage_standing then runs at once,
  // after the entity has been placed.
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_always_standing(false);
    phys->set_adv_standing(true);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
  }
  // The entity was placed here and did not travel, so the jump must not be taken for movement in
  // this frame.
  e->invalidate_frame_delta();
}

// The state of the ground chooses the entry animation and swing_entry_from_ground. in_transition
// is set on both paths, and keep_capsule reads it for the collision switches.
void ai_locomotion_tarnok::start_swinging()
{
  entity* e = get_my_entity();
  prev_mode = mode;
  mode = LOCO_MODE_SWINGING;
  if (!grounded())
  {
    play("FALL_TO_SWING", traversal_slot, 0xa01);
    swing_entry_from_ground = false;
  }
  else
  {
    stand_upright();
    say_launch_line();
    play("IDLE_TO_SWING", traversal_slot, 0xa01);
    if (physical_interface* phys = e->physical_ifc())
    {
      // A start from the ground keeps the horizontal speed but drops the vertical part and the
      // accelerations.
      vector3d v = phys->get_velocity();
      v.y = 0.0f;
      phys->set_velocity(v);
      const vector3d zero{0.0f, 0.0f, 0.0f};
      phys->set_acceleration_factor(zero);
      phys->set_acceleration_correction_factor(zero, 0);
      phys->set_last_acceleration_correction_factor(zero);
    }
    swing_entry_from_ground = true;
  }
  mode_changed = true;
  in_transition = true;
  right_hand = false;
  swing_entry_no_gravity = false;
}

// Tests for a target along desired_up, up to one unit farther than zip_length, and falls back to
// standing or falling when there is none.
void ai_locomotion_tarnok::start_zipping()
{
  entity* e = get_my_entity();
  desired_up.normalize();
  line_info probe;
  probe.start = e->get_abs_position();
  probe.end = probe.start + desired_up * (1.0f + zip_length);
  bool possible = false;
  if (probe.check_collision(0x2603, false) && !(probe.kind & LINE_NONCRAWL))
  {
    // supplied_zip_line points at a local variable, so it must be null again before this method
    // returns.
    supplied_zip_line = &probe;
    possible = calc_zip(false);
    supplied_zip_line = nullptr;
  }
  if (possible)
    switch_via_support(LOCO_MODE_ZIPPING);
  else
    start_standing_or_falling();
}

// Probes straight up from 0.3 ahead of the hero. The probe uses the member zip_line, so the
// ceiling found here is still there for the hanging mode.
void ai_locomotion_tarnok::start_hanging()
{
  entity* e = get_my_entity();
  zip_line.clear();
  zip_line.start = e->get_abs_position() + e->get_abs_po().get_z_facing() * 0.3f;
  zip_line.end = zip_line.start + YVEC * (1.0f + zip_length);
  // The order matters: the hit's kind and normal mean something only after a collision, and the
  // target position is corrected last, once the surface is known to suit.
  const bool ceiling = zip_line.check_collision(0x2603, false) && !(zip_line.kind & LINE_NONCRAWL) &&
                       zip_line.hit_normal.y < ceiling_limit && correct_zip_target_pos(&zip_line);
  if (ceiling)
  {
    zip_target = script_handles::of(zip_line.hit_entity);
    switch_via_support(LOCO_MODE_HANGING);
  }
  else
    start_standing_or_falling();
}

// The playable villain left riding his glider in a mode that is not riding is put back on it.
void ai_locomotion_tarnok::remount_villain_glider()
{
  // A villain who is jumping off his vehicle is left alone; otherwise the leap would end with him
  // back on the glider in the same step.
  if (mode == LOCO_MODE_NONE || mode == LOCO_MODE_DISABLED || mode == LOCO_MODE_VEHICLE ||
      (mode == LOCO_MODE_JUMPING && vehicle_jump_off) || !hero_goal || !hero_goal->is_player_grimbo())
    return;
  const ai_interface* v = owner->get_vehicle_slave();
  if (!v || !v->get_locomotion() || v->get_locomotion()->get_type() != HELICOPTER)
    return;
  owner->dismount_vehicle();
  hero_goal->mount_glider();
}

// Returns true when it has put the villain on his glider and set the vehicle mode, in which case
// the caller must not choose another mode. It refuses without adv_glider_controls or for another
// hero.
bool ai_locomotion_tarnok::start_remounted()
{
  if (!adv_glider_controls || !hero_goal || !hero_goal->is_player_grimbo())
    return false;
  owner->dismount_vehicle();
  hero_goal->mount_glider();
  prev_mode = mode;
  mode = LOCO_MODE_VEHICLE;
  return true;
}

// Turns the requested mode into a real one, testing that it is possible and falling back to
// standing or falling when it is not. Several cases first offer the villain his glider. The three
// animation slots are cleared beforehand, so the chosen mode starts its own animations afresh.
void ai_locomotion_tarnok::choose_start_mode(float)
{
  entity* e = get_my_entity();
  e->kill_anim(loop_slot);
  e->kill_anim(one_shot_slot);
  e->kill_anim(traversal_slot);
  const eLocoMode requested = desired_mode;
  switch (requested)
  {
  // Without a request the situation decides, in this order: no ground means falling, then crawling
  // resumes if it was the previous mode, then an attached vehicle gives the vehicle mode, and
  // standing is last.
  case LOCO_MODE_NONE:
    if (!grounded())
    {
      enter_falling();
      mode_changed = true;
    }
    else if (prev_mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
    {
      if (start_remounted())
        break;
      prev_mode = mode;
      mode = LOCO_MODE_CROUCHED_AND_CRAWLING;
      if (physical_interface* phys = e->physical_ifc())
      {
        phys->set_always_standing(false);
        phys->set_adv_standing(true);
      }
    }
    else if (!(owner->get_vehicle_slave() && start_remounted()))
    {
      // Reached when there is no vehicle, or when there is one but start_remounted refused it.
      prev_mode = mode;
      mode = owner->get_vehicle_slave() ? LOCO_MODE_VEHICLE : LOCO_MODE_STANDING_AND_RUNNING;
      stand_upright();
    }
    break;
  case LOCO_MODE_STANDING_AND_RUNNING:
    start_standing_or_falling();
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    if (!start_remounted())
      start_crawling();
    break;
  case LOCO_MODE_SWINGING:
    if (!start_remounted())
      start_swinging();
    break;
  case LOCO_MODE_ZIPPING:
    if (!start_remounted())
      start_zipping();
    break;
  case LOCO_MODE_FALLING:
    enter_falling();
    mode_changed = true;
    break;
  case LOCO_MODE_VEHICLE:
    if (start_remounted())
      break;
    if (owner->get_vehicle_slave())
    {
      prev_mode = mode;
      mode = LOCO_MODE_VEHICLE;
    }
    else
    {
      start_standing_or_falling();
      // Marks the fallback as a change when it ended in falling, and keeps a mark that was already
      // set.
      mode_changed = mode == LOCO_MODE_FALLING || mode_changed;
    }
    break;
  case LOCO_MODE_HANGING:
    if (!start_remounted())
      start_hanging();
    break;
  // A mode without a case of its own, such as JUMPING, starts as standing.
  default:
    prev_mode = mode;
    mode = LOCO_MODE_STANDING_AND_RUNNING;
    stand_upright();
    break;
  }
  // A request is used up once, even if it ended in a fallback, so the next start from NONE goes by
  // the situation.
  if (requested != LOCO_MODE_NONE)
    desired_mode = LOCO_MODE_NONE;
}

// --- Frame advance ---------------------------------------------------------------------

void ai_locomotion_tarnok::fetch_links()
{
  // The goal and the camera may not exist yet when the locomotion is built, so each is looked up
  // again until it is found and is kept from then on.
  if (!hero_goal)
    hero_goal = dynamic_cast<tarnokX_ai_goal*>(owner->get_goal(pstring("tarnokX")));
  if (!hero_camera && g_world_ptr)
    hero_camera = dynamic_cast<tarnok_camera*>(g_world_ptr->get_player_camera(control_block));
}

bool ai_locomotion_tarnok::frame_advance(float dt)
{
  // Classic controls do not apply while playing_grimbo is set, so a change of that flag can cause
  // a remap too.
  const bool classic = hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f && !playing_grimbo;
  if (classic != applied_classic_controls ||
      static_cast<int16_t>(hero_setting("CONTROL_CONFIG", 0.0f)) != applied_control_config ||
      (hero_setting("SWAP_SWING_ZIP", 0.0f) != 0.0f) != applied_swap_swing_zip ||
      (hero_setting("SWAP_DPAD_ANALOG", 0.0f) != 0.0f) != applied_swap_dpad_analog)
    remap_controls();
  for (game_axis* a : {&stick_x_axis, &stick_y_axis, &alt_x_axis, &alt_y_axis})
    a->update(dt);
  zip_stuck_timer = std::max(0.0f, zip_stuck_timer - dt);
  fetch_links();
  // The correction runs once, and after fetch_links, so that a camera found in this very frame can
  // be used.
  if (auto_correct_pending)
  {
    auto_correct_camera(0.0f, true);
    auto_correct_pending = false;
  }
  // The napalm and blade timers advance inside this call as well, so they stand still while there
  // is no glider widget.
  if (glider_widget_ptr)
    advance_glider_heat(dt);
  return ai_locomotion::frame_advance(dt);
}

// Guns and turbo each add heat, and both together add the sum. Heat falls only while neither is in
// use. Reaching the maximum sets glider_overheated, which stays set until the heat is back at
// zero, not merely below the maximum.
void ai_locomotion_tarnok::advance_glider_heat(float dt)
{
  if (glider_guns_firing)
    glider_heat += gun_heat_speed * dt;
  if (glider_turbo_on)
    glider_heat += turbo_heat_speed * dt;
  if (hero_cheat_on(25))
    glider_heat = 0.0f;
  const bool villain = hero_goal && hero_goal->is_player_grimbo();
  if (glider_heat >= max_glider_heat)
  {
    // The hook and the voice line belong to the moment of overheating, so they are skipped while
    // the flag is already set.
    if (!glider_overheated && villain)
    {
      start_level_hook("plr_glider_overheat_start(entity)", hero_goal->get_glider());
      if (static_cast<float>(tarnok::rand()) / 32767.0f <= 0.4f)
        owner->get_voice_box().say(pstring("GLIDER_OVERHEAT"), 0.001f, 1.0f);
    }
    glider_overheated = true;
    glider_heat = max_glider_heat;
  }
  if (!glider_guns_firing && !glider_turbo_on)
  {
    // An overheated glider cools at 0.4 of the usual rate: with a cool speed of 0.5, one unit of
    // heat takes 5 seconds to go instead of 2.
    glider_heat -= glider_cool_speed * dt * (glider_overheated ? 0.4f : 1.0f);
    if (glider_heat <= 0.0f)
    {
      glider_heat = 0.0f;
      if (glider_overheated && villain)
        start_level_hook("plr_glider_overheat_stop(entity)", hero_goal->get_glider());
      glider_overheated = false;
    }
  }
  advance_timers(running_napalm_timers, free_napalm_timers, dt);
  advance_timers(running_blade_timers, free_blade_timers, dt);
}

// Runs one step in a fixed order: shared effects and timers, break-outs, choice of mode, input,
// update_mode, clean-up of state that belongs to other modes, capsule, movement and camera. A
// disabled locomotion leaves early with true; otherwise the result tells whether the loop slot's
// animation has finished. The entity must exist.
bool ai_locomotion_tarnok::process_movement(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  // Cleared at every step, so a true value refers to a change made during this step.
  mode_changed = false;
  if (phys)
    floor_offset = phys->get_floor_offset();
  if (vehicle_camera_engaged && !owner->get_vehicle_slave())
  {
    vehicle_camera_engaged = false;
    if (hero_camera && hero_camera->get_mode() == 1)
      hero_camera->set_normal_mode(0.25f, false);
  }
  for (TarnokLocoSwingBack& t : swing_backs)
    if (t.tube)
    {
      t.frame_advance(dt);
      t.tube->set_tube_radius(0.05f * e->get_render_scale().y);
    }
  web_splat_cache.frame_advance(dt);
  // Standing is not managed while the hero moves into or out of a crawl, when he may be between
  // two surfaces.
  if (phys)
    phys->set_flag(physical_interface::ALLOW_MANAGE_STANDING,
                   !(mode == LOCO_MODE_CROUCHED_AND_CRAWLING && in_transition));
  const bool brain_disabled = owner->get_disable_count() > 0;
  // A disabled brain cuts gravity to a third of its maximum, from which keep_gravity builds it up
  // again. The control lock is renewed at every step, so it lasts 0.2 seconds beyond the end of
  // the disable or of lock_controls.
  if (brain_disabled)
  {
    gravity_mod = 0.33333f * max_gravity_mod;
    if (phys)
      phys->set_gravity_multiplier(gravity_mod);
    control_lock_timer = 0.2f;
  }
  else if (lock_controls)
    control_lock_timer = 0.2f;
  else
    control_lock_timer = std::max(0.0f, control_lock_timer - dt);
  // Keeping the fall height at the current position means that movement during a disable or a
  // scene does not count as part of a later fall.
  if (brain_disabled || e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN))
    fall_start_y = e->get_abs_position().y;
  zip_started_this_frame = false;
  if (mode != LOCO_MODE_HANGING)
    stop_hanging_sound();
  // The break-outs come first because they can turn DISABLED into standing, and the step then goes
  // on normally. They are also called in enabled modes, where a running combo can be broken.
  if (!run_break_outs(dt) && mode == LOCO_MODE_DISABLED)
  {
    run_disabled_step(dt);
    return true;
  }
  keep_gravity(dt);
  if (mode != LOCO_MODE_CROUCHED_AND_CRAWLING)
    support_lost = false;
  // An unforced request waits until the mode is NONE; a forced one interrupts whatever mode is
  // running.
  if (mode == LOCO_MODE_NONE || desired_mode_forced)
  {
    choose_start_mode(dt);
    desired_mode_forced = false;
  }
  remount_villain_glider();
  if (mode == LOCO_MODE_SWINGING || mode == LOCO_MODE_ZIPPING)
    invert_stick_side = invert_stick_forward = control_orientation_locked = flip_stick_side = false;
  if (jump_attack_landing && mode != LOCO_MODE_JUMPING && mode != LOCO_MODE_FALLING)
    jump_attack_landing = false;
  update_camera_heading();
  update_controller(dt);
  if (mode == LOCO_MODE_FALLING && prev_mode != LOCO_MODE_FALLING)
    fall_start_y = e->get_abs_position().y;
  if (mode == LOCO_MODE_JUMPING && e->get_abs_position().y > fall_start_y)
    fall_start_y = e->get_abs_position().y;
  update_mode(dt);
  // update_mode may have changed the mode, so this flag and the clean-up below go by the new one.
  owner->set_flag(brain_crawling, mode == LOCO_MODE_CROUCHED_AND_CRAWLING);
  if (mode != LOCO_MODE_STANDING_AND_RUNNING)
    run_loop_playing = false;
  if (mode != LOCO_MODE_ZIPPING && zip_attack_active)
    kill_zip_attack(false);
  // Jump requests end with the jump. swing_break_jump also survives swinging, since it can be set
  // there before the jump itself begins.
  if (mode != LOCO_MODE_JUMPING)
  {
    double_jumped = dodging = dragon_punch_request = dragon_kick_request = false;
    if (mode != LOCO_MODE_SWINGING)
      swing_break_jump = false;
  }
  keep_collisions();
  if (mode != LOCO_MODE_VEHICLE && vehicle_force_break)
  {
    e->kill_anim(vehicle_break_slot);
    vehicle_force_break = false;
  }
  // Swing state is dropped once the mode is something else, so that the next swing starts clean;
  // web_count returns to -1.
  if (mode != LOCO_MODE_SWINGING)
  {
    keep_swing_length_mod = swing_turnaround = swing_entry_no_gravity = swing_entry_from_ground = false;
    swinger.web_count = -1;
  }
  // The collision switches must match the final mode before the movement below uses them.
  keep_capsule();
  process_mode_movement(dt);
  update_camera(dt);
  return e->anim_finished(loop_slot);
}

// Dispatches on the mode as update_mode left it, so a mode entered in this step already moves in
// this step. NONE and DISABLED do not move.
void ai_locomotion_tarnok::process_mode_movement(float dt)
{
  switch (mode)
  {
  case LOCO_MODE_STANDING_AND_RUNNING:
    process_movement_standing_and_running(dt);
    break;
  case LOCO_MODE_CROUCHED_AND_CRAWLING:
    process_movement_crouched_and_crawling(dt);
    break;
  case LOCO_MODE_SWINGING:
    process_movement_swinging(dt);
    break;
  case LOCO_MODE_ZIPPING:
    process_movement_zipping(dt);
    break;
  case LOCO_MODE_FALLING:
    process_movement_falling(dt);
    break;
  case LOCO_MODE_JUMPING:
    process_movement_jumping(dt);
    break;
  case LOCO_MODE_HANGING:
    process_movement_hanging(dt);
    break;
  case LOCO_MODE_VEHICLE:
    process_movement_vehicle(dt);
    break;
  default:
    break;
  }
}

// Applies the gravity multiplier and limits the speed of a fall; without a physical interface
// there is nothing to do.
void ai_locomotion_tarnok::keep_gravity(float dt)
{
  physical_interface* phys = get_my_entity()->physical_ifc();
  if (!phys)
    return;
  // Reduced gravity grows back with time during a fall, but returns to full at once on the ground
  // or while rising. With a maximum of 3, a value of 1 and a speed of 2, a step of 0.1 gives 1.2.
  if (gravity_mod < max_gravity_mod)
  {
    if (phys->is_effectively_standing() || phys->get_velocity().y > 0.0f)
      gravity_mod = max_gravity_mod;
    else
      gravity_mod = std::min(max_gravity_mod, gravity_mod + gravity_mod_speed * dt);
  }
  phys->set_gravity_multiplier(gravity_mod);
  // The cap may be given as a positive speed and is turned into a downward one: 30 becomes -30,
  // and a fall at -45 is then cut to -30. The horizontal speed is not touched.
  if (gravity_vel_cap > 0.0f)
    gravity_vel_cap = -gravity_vel_cap;
  vector3d v = phys->get_velocity();
  if (v.y < gravity_vel_cap)
  {
    v.y = gravity_vel_cap;
    phys->set_velocity(v);
  }
}

// Sets character collisions by mode. In the air they are off while rising and on while coming
// down, so the hero can pass others on the way up. On a vehicle they are off.
void ai_locomotion_tarnok::keep_collisions()
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  const bool airborne = mode == LOCO_MODE_FALLING || mode == LOCO_MODE_JUMPING;
  // After a jump off a vehicle the collisions are left as they are until the hero is no longer
  // airborne, and are then switched on.
  if (vehicle_jump_off)
  {
    if (!airborne)
    {
      vehicle_jump_off = false;
      e->set_character_collisions_active(true);
    }
  }
  else if (airborne)
    e->set_character_collisions_active(!(phys && phys->get_velocity().y > 0.0f));
  else
    e->set_character_collisions_active(mode != LOCO_MODE_VEHICLE);
  // Hanging and zipping follow their own path, so the body is marked immovable for them and
  // released in the other modes.
  if (phys)
    phys->set_flag(physical_interface::IMMOVABLE, mode == LOCO_MODE_HANGING || mode == LOCO_MODE_ZIPPING);
}

// --- Break-outs ------------------------------------------------------------------------

bool ai_locomotion_tarnok::run_break_outs(float dt)
{
  // Lets the player end a disable or a combo with a button. The three ways out are tried in order:
  // a zip, a button press with the pad pushed, and a plain press while wounded. True means that
  // the mode is now standing; false means that nothing was changed except the buttons' own state.
  const bool combo_holds = (mode == LOCO_MODE_STANDING_AND_RUNNING || mode == LOCO_MODE_CROUCHED_AND_CRAWLING) &&
                           hero_goal && hero_goal->get_combo_action() &&
                           hero_goal->running_action(hero_goal->get_combo_action());
  if (mode != LOCO_MODE_DISABLED && !combo_holds)
    return false;
  // A disabled step ends before update_controller, so the two buttons have to be updated here to
  // notice a press.
  button_b.update(dt);
  button_a.update(dt);
  entity* e = get_my_entity();
  const physical_interface* phys = e->physical_ifc();
  const bool contact = phys && phys->is_effectively_standing();
  const bool wounded = (owner->flags2 & brain2_wounded) != 0;
  // Four states allow a break-out: wounded, lying prone but able to recover, exploded and touching
  // the ground again, or held by a combo.
  const bool may_break_out =
      wounded ||
      (owner->is_prone() && owner->get_flag(brain_recoverable) && (owner->flags2 & brain2_exploded_late)) ||
      ((owner->flags2 & brain2_exploded) == brain2_exploded && contact) || combo_holds;
  const bool free_on_ground = !owner->get_vehicle_slave() && owner->get_disable_count() <= 0 &&
                              !holding_object() && contact;
  // prev_mode is made standing too, so nothing later takes the interrupted mode for one to resume.
  const auto switch_to_standing = [this] {
    prev_mode = mode;
    mode = LOCO_MODE_STANDING_AND_RUNNING;
    prev_mode = mode;
  };
  // combo_holds already implies a goal and a running combo action, so neither is tested again
  // here.
  const auto drop_combo = [this, combo_holds] {
    if (!combo_holds)
      return;
    hero_goal->dump_action(hero_goal->get_combo_action());
    action_holds_controls = false;
  };
  // calc_zip comes last, so a target is searched for only once the button and the hero's state
  // allow the zip.
  if (free_on_ground && !disable_zip && may_break_out && button_b.pressed && !grappling() && calc_zip(true))
  {
    owner->flags2 |= brain2_break_out_all;
    drop_combo();
    zip_started_this_frame = true;
    owner->set_flag(brain_prone, false);
    switch_to_standing();
    return true;
  }
  // One axis past 0.35 is enough: 0.4 and 0 counts as pushed, while 0.3 and 0.3 does not.
  const bool pad_pushed = std::fabs(alt_y_axis.state) > 0.35f || std::fabs(alt_x_axis.state) > 0.35f;
  // A combo's aerial move keeps the hero in the combo.
  const auto* combo = combo_holds ? dynamic_cast<const combo_move_ai_action*>(hero_goal->get_combo_action()) : nullptr;
  const bool aerial = combo && combo->get_current_move().has(combo_move::aerial_attack);
  if (free_on_ground && may_break_out && button_a.pressed && !grappling() && pad_pushed && !aerial)
  {
    owner->flags2 |= brain2_break_out_all;
    drop_combo();
    dragon_punch_request = dragon_kick_request = false;
    owner->set_flag(brain_prone, false);
    switch_to_standing();
    return true;
  }
  // Reached with the pad not pushed, or while grappling. It sets just the one break-out flag, and
  // clears the animations, turn flags and any jockeying so that standing starts from nothing.
  if (free_on_ground && wounded && button_a.pressed && !combo_holds)
  {
    owner->flags2 |= brain2_break_out;
    switch_to_standing();
    running_jump = false;
    e->kill_anim(loop_slot);
    e->kill_anim(traversal_slot);
    e->kill_anim(one_shot_slot);
    clear_turn_flags();
    if (is_jockeying())
    {
      e->kill_anim(jockey_anim_slot);
      stop_jockey();
    }
    return true;
  }
  return false;
}

// Replaces the mode's work during a disable: it switches off a glider the hero still rides and, in
// the cases below, keeps the camera moving.
void ai_locomotion_tarnok::run_disabled_step(float dt)
{
  entity* e = get_my_entity();
  if (const ai_interface* v = owner->get_vehicle_slave();
      v && v->get_my_entity() && v->get_locomotion() && v->get_locomotion()->get_type() == HELICOPTER)
    switch_glider_off(v->get_my_entity());
  const bool camera_follows = hero_camera && hero_camera->get_target() == e;
  if (owner->get_disable_count() <= 0 || (!e->is_hero() && camera_follows))
  {
    // The camera is updated as though the hero were standing. Both mode fields are then put back,
    // since the disable must still hold and choose_start_mode will need the true prev_mode.
    const eLocoMode kept_prev = prev_mode;
    const eLocoMode kept = mode;
    prev_mode = mode;
    mode = LOCO_MODE_STANDING_AND_RUNNING;
    update_camera(dt);
    prev_mode = kept_prev;
    mode = kept;
  }
}

// --- Collision capsule -----------------------------------------------------------------

void ai_locomotion_tarnok::keep_capsule()
{
  // The collision switches are set at every step, because they depend on transitions and phases
  // within a mode. The averaged body nodes depend on the mode alone and are set only after a
  // change.
  entity* e = get_my_entity();
  capsule_alter_sys* c = owner->get_capsule_alter();
  bool rebuild = false;
  if (!c)
  {
    // A new capsule has no nodes yet, and one that was in another mode may have lost them, so both
    // are set up in full.
    c = owner->create_capsule_alter();
    rebuild = true;
  }
  else if (c->get_mode() != capsule_alter_sys::DYNAMIC_AVERAGE)
    rebuild = true;
  c->set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);

  struct switches
  {
    bool terrain, moving_only, avoid_floor;
  };
  const bool slot9_playing = !slot_finished(traversal_slot);
  // The first match wins, so the narrow swing entry must stand before the general swinging case.
  // Any mode or phase not named here keeps the default: terrain collisions on, moving terrain only
  // off, floor avoidance on.
  switches s{true, false, true};
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING && in_transition)
    s = {false, false, false};
  else if (mode == LOCO_MODE_ZIPPING && zip_phase != 0 && zip_phase != 1)
    s = {false, true, true};
  else if (mode == LOCO_MODE_SWINGING && swing_entry_no_gravity && in_transition && slot9_playing)
    s = {false, false, true};
  else if (mode == LOCO_MODE_SWINGING)
    s = {true, false, false};
  else if (mode == LOCO_MODE_VEHICLE || (mode == LOCO_MODE_HANGING && zip_phase != 2))
    s = {false, false, true};
  e->set_terrain_collisions_active(s.terrain);
  e->set_moving_terrain_only_collisions_active(s.moving_only);
  c->set_avoid_floor(s.avoid_floor);

  // With the same mode and an unbroken setup, the nodes chosen earlier still apply.
  if (!rebuild && capsule_mode == mode)
    return;
  // A member the hero lacks counts as none, with its weight.
  const auto member = [e](const char* name) -> entity* {
    // The cast is valid only for a conglomerate, hence the test before it; a null name gives a
    // null node.
    return name && e->is_a_conglomerate() ? static_cast<conglomerate*>(e)->get_member(stringx(name)) : nullptr;
  };
  struct node
  {
    const char* name;
    float weight;
  };
  struct capsule_row
  {
    node ends[2];
    node bases[4];
    int base_count;
    float radius;
  };
  static const capsule_row crawling{{{"BIP01 NECK", 1.0f}, {nullptr, 0.5f}},
                                    {{"BIP01 L FOOT", 1.0f}, {"BIP01 R FOOT", 1.0f}, {"BIP01 PELVIS", 0.5f}, {nullptr, 0.5f}},
                                    4,
                                    0.35f};
  static const capsule_row hanging{{{"BIP01 NECK", 1.0f}, {nullptr, 0.5f}},
                                   {{"BIP01 L CALF", 1.0f}, {"BIP01 R CALF", 1.0f}, {"BIP01 PELVIS", 1.5f}, {nullptr, 0.5f}},
                                   4,
                                   0.35f};
  static const capsule_row zipping{{{"BIP01 HEAD", 1.0f}, {nullptr, 0.5f}},
                                   {{"BIP01 L CALF", 1.0f}, {"BIP01 R CALF", 1.0f}, {nullptr, 0.5f}, {nullptr, 0.0f}},
                                   3,
                                   0.3f};
  static const capsule_row other{{{"BIP01 SPINE2", 1.0f}, {nullptr, 0.5f}},
                                 {{"BIP01 L CALF", 1.0f}, {"BIP01 R CALF", 1.0f}, {"BIP01 PELVIS", 0.5f}, {nullptr, 0.5f}},
                                 4,
                                 0.5f};
  const capsule_row& row = mode == LOCO_MODE_CROUCHED_AND_CRAWLING ? crawling
                           : mode == LOCO_MODE_HANGING             ? hanging
                           : mode == LOCO_MODE_ZIPPING             ? zipping
                                                                   : other;
  for (int i = 0; i < 2; ++i)
    c->set_end_avg_node(i, member(row.ends[i].name), row.ends[i].weight);
  for (int i = 0; i < row.base_count; ++i)
    c->set_base_avg_node(i, member(row.bases[i].name), row.bases[i].weight);
  c->set_avg_radius(row.radius);
  // Recorded after the setup, so that later steps in this mode can return early above.
  capsule_mode = mode;
}
