/*
 * Runs a web yank in the hero's animation slot 7, from the fire animation to the end of the pull.
 * frame_advance waits for event 0 of the fire animation, or for its end, and launch then reads the
 * stick and chooses a plain yank or the cowboy spin. A plain yank sets up the enemy's own web-yank
 * goal, draws the line and lets the animation play out. A spin keeps spin_line set, and while it
 * is set cowboy_frame carries the enemy round the hero. setup must come before service, since it
 * stores the target and buttons that the later steps read.
 */
#include "hero/tarnok_webyank_ai_action.h"

#include "ai/ai_interface.h"
#include "ai/web_yank_face.h"
#include "camera/camera.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/time_interface.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "world/intersection_queries.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

namespace
{
using loco = ai_locomotion_tarnok;

constexpr int yank_slot = 7;
constexpr unsigned int yank_fire_flags = 0xa01;
constexpr unsigned int yank_flags = 0x201;
constexpr unsigned int cowboy_flags = 0xa05;
constexpr float full_turn = 6.28318531f;
// An eighth of a turn is pi/4, the same tolerance as stick_dir_tolerance in tarnokX_ai_goal.
constexpr float yank_stick_tolerance = full_turn / 8.0f;
constexpr unsigned int line_of_pull = QUERY_SKIP_CAPSULES | QUERY_BEAMABLE | QUERY_TERRAIN;
constexpr float pull_speed = 7.0f;
constexpr float fling_speed = 9.0f;
constexpr float line_time = 1.0f;
constexpr float spin_line_time = 0.75f;
// The whirled enemy's orbit: a unit above the hero, four out, one turn a second, the radius
// and height reached at ten units a second.
constexpr float orbit_height = 1.0f;
constexpr float orbit_radius = 4.0f;
constexpr float orbit_approach = 10.0f;
// Longest stay in one quarter of the stick's circle, in seconds, so a full circle may take about
// 1.6 seconds at most.
constexpr float quarter_hold_limit = 0.4f;
// Kept below the forgetting distance of 2.25, so an enemy wavering at the edge of the sweep is not
// struck again until it has been clearly left behind.
constexpr float sweep_reach = 2.0f;
// Knocked enemies are forgotten beyond 2.25 of the whirled one.
constexpr float forget_reach2 = 5.0625f;
constexpr int brainless_sweep_damage = 50;
constexpr float sweep_slow_motion_chance = 0.2f;
const vector3d yank_up{0.0f, 1.0f, 0.0f};

vector3d flattened(vector3d v)
{
  v.y = 0.0f;
  return v.normalize();
}

// The next stick quarter of a circling in the sense: clockwise up, right, back, left.
loco::eTarnokLocoDir next_quarter(int dir, bool clockwise)
{
  switch (dir)
  {
  case loco::LOCO_DIR_FORWARD:
    return clockwise ? loco::LOCO_DIR_RIGHT : loco::LOCO_DIR_LEFT;
  case loco::LOCO_DIR_RIGHT:
    return clockwise ? loco::LOCO_DIR_BACK : loco::LOCO_DIR_FORWARD;
  case loco::LOCO_DIR_BACK:
    return clockwise ? loco::LOCO_DIR_LEFT : loco::LOCO_DIR_RIGHT;
  case loco::LOCO_DIR_LEFT:
    return clockwise ? loco::LOCO_DIR_FORWARD : loco::LOCO_DIR_BACK;
  default:
    return loco::LOCO_DIR_NONE;
  }
}

// Moves value by at most step and stops at the goal from either side: with goal 4 and step 0.5, 8
// becomes 7.5 and 4.2 becomes 4, not 3.7.
float step_toward(float value, float goal, float step)
{
  return value < goal ? std::min(value + step, goal) : std::max(value - step, goal);
}

vector3d aim_point_of(const entity* e) { return e->ai_ifc() ? calculate_chest_pos(e, true) : e->get_abs_position(); }

void zero_forces(physical_interface& p)
{
  p.set_acceleration_factor(ZEROVEC);
  p.set_acceleration_correction_factor(ZEROVEC, 0);
  p.set_last_acceleration_correction_factor(ZEROVEC);
}

entity* player_view(int player)
{
  return g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(player) : nullptr;
}
} // namespace

// Clears what an earlier use of this pooled action may have left in the spin fields. The hit list
// and the sound latch are reset in going_into_service instead.
void tarnok_webyank_ai_action::setup(entity* target_in, int damage_in, const game_button& a, const game_button& b)
{
  target = script_handles::of(target_in);
  damage = damage_in;
  button_a = a;
  button_b = b;
  hero_loco = nullptr;
  state = false;
  spin_line = nullptr;
  spin_started = false;
  spin_timer = 0.0f;
  last_dir = 0;
  spin_ok = true;
  buttons_released = !(a.down && b.down);
}

entity* tarnok_webyank_ai_action::get_target() const { return script_handles::find_as<entity>(target); }

web_yank_face* tarnok_webyank_ai_action::yank_goal() const
{
  const entity* t = state ? get_target() : nullptr;
  return t ? find_web_yank(t->ai_ifc()) : nullptr;
}

void tarnok_webyank_ai_action::play_step(const char* name, unsigned int flags, bool crouch_form)
{
  ai_interface* brain = get_ai_interface();
  if (!brain)
    return;
  const bool crouched = crouch_form && brain->get_flag(ai_interface::flag_crouched);
  // The joined name is a temporary that lives until the end of this full expression, so its c_str
  // may be passed here but must not be stored in a variable first.
  brain->play_animation(crouched ? (stringx("CROUCH_") + stringx(name)).c_str() : name, yank_slot, flags, nullptr,
                        true);
}

void tarnok_webyank_ai_action::going_into_service()
{
  ai_action::going_into_service();
  play_step("WEB_YANK_FIRE", yank_fire_flags, true);
  // An event 0 left over from an earlier animation would make frame_advance launch at once.
  if (entity* hero = get_my_entity())
    hero->set_anim_event(0, false);
  hero_loco = hero_locomotion_of(*this);
  if (hero_loco)
    hero_loco->set_action_holds_controls(true);
  hero_goal = hero_goal_of(*this);
  hit_list.clear();
  state = false;
  rodeo_sound_played = false;
}

bool tarnok_webyank_ai_action::frame_advance(float dt)
{
  button_a.update(dt);
  button_b.update(dt);
  // A latch: letting go of either button even for one frame ends the chance of a spin, and
  // pressing it again does not restore it.
  if (!button_a.down || !button_b.down)
    buttons_released = true;
  entity* hero = get_my_entity();
  if (!hero)
    return true;
  // The end of the animation counts as well as the event, so a fire animation without event 0
  // still launches. state keeps this to one launch per service.
  if (!state && (hero->get_anim_event(0) || hero->anim_finished(yank_slot)))
    launch(*hero);
  if (state && spin_line)
    cowboy_frame(*hero, dt);
  return hero->anim_finished(yank_slot);
}

void tarnok_webyank_ai_action::launch(entity& hero)
{
  // The fluid is paid at the moment of firing, before the target and the line are checked, so a
  // blocked or empty yank costs the same: 5 with the default cost and modifier.
  if (hero_goal)
    hero_goal->dec_webbing(hero_goal->web_yank_cost * hero_goal->web_cost_mod);
  spin_started = false;
  // Must be set before the spin test and plain_yank below, because yank_goal answers null while
  // state is false.
  state = true;
  hero.set_anim_event(0, false);
  play_hero_sound(&hero, "WEB_SHOT");
  const loco::eTarnokLocoDir d = hero_loco ? hero_loco->get_stick_motion_dir(yank_stick_tolerance) : loco::LOCO_DIR_NONE;
  entity* t = get_target();
  if (!t)
  {
    // The target has left the world: the yank plays on with nothing to pull.
    plain_yank(hero, nullptr, d, hero.get_abs_position(), true);
    return;
  }
  vector3d aim = aim_point_of(t);
  vector3d hit;
  vector3d normal;
  region_node* hit_region = nullptr;
  entity* hit_entity = nullptr;
  // The line counts as blocked when the first thing hit is not the target itself. The web then
  // ends 0.01 in front of that surface.
  const bool blocked = find_intersection(hero.get_abs_position(), aim, hero.get_primary_region(), line_of_pull, &hit,
                                         &normal, &hit_region, &hit_entity) &&
                       hit_entity != t;
  if (blocked)
    aim = hit + normal * 0.01f;
  const bool crouched = get_ai_interface() && get_ai_interface()->get_flag(ai_interface::flag_crouched);
  // A spin needs both buttons held since setup, a clear line, a target with a web-yank goal, a
  // standing hero and the stick to a side. A side direction also proves that hero_loco is set,
  // since without it d is LOCO_DIR_NONE; start_cowboy relies on this and on the goal without
  // testing them again.
  if (!buttons_released && !blocked && yank_goal() && !crouched && (d == loco::LOCO_DIR_LEFT || d == loco::LOCO_DIR_RIGHT))
    start_cowboy(hero, *t, d);
  else
    plain_yank(hero, t, d, aim, blocked);
}

void tarnok_webyank_ai_action::plain_yank(entity& hero, entity* t, loco::eTarnokLocoDir d, const vector3d& aim,
                                          bool blocked)
{
  // Points level from the target to the hero, so the unmodified pull brings the enemy toward him.
  const vector3d h = t ? flattened(hero.get_abs_position() - t->get_abs_position()) : ZEROVEC;
  const vector3d right = flattened(hero.get_abs_po().get_x_facing());
  vector3d pull = h + yank_up * 0.15f;
  const char* anim = "WEB_YANK_BACK";
  if (d == loco::LOCO_DIR_FORWARD)
  {
    pull = h * 0.5f + yank_up * 0.5f;
    anim = "WEB_YANK_UP";
  }
  else if (d == loco::LOCO_DIR_LEFT)
  {
    // The sideways part outweighs the part toward the hero two to one. With h = (0, 0, -1) and
    // right = (1, 0, 0) the sum (-2, 0, -1) normalizes to about (-0.89, 0, -0.45), and 0.15 of
    // lift is then added.
    pull = normalized(h - right * 2.0f) + yank_up * 0.15f;
    anim = "WEB_YANK_LEFT";
  }
  else if (d == loco::LOCO_DIR_RIGHT)
  {
    pull = normalized(h + right * 2.0f) + yank_up * 0.15f;
    anim = "WEB_YANK_RIGHT";
  }
  play_step(anim, yank_flags, true);
  if (!hero_loco || !t)
    return;
  web_yank_face* goal = yank_goal();
  // Without a goal, or with something in the way, the enemy gets no pull and the line alone is
  // drawn to the aim point.
  if (goal && !blocked)
  {
    goal->setup(pull, pull_speed, damage, false, &hero);
    entity* node = goal->get_attach_node();
    hero_loco->start_yank_web(node, aim_point_of(node), pull, d, true, line_time);
  }
  else
    hero_loco->start_yank_web(t, aim, pull, d, !blocked, line_time);
}

void tarnok_webyank_ai_action::start_cowboy(entity& hero, entity& t, loco::eTarnokLocoDir d)
{
  clockwise = d == loco::LOCO_DIR_RIGHT;
  const vector3d side = hero.get_abs_po().get_x_facing();
  spin_step = normalized((clockwise ? side : -side) + yank_up * 0.5f);
  play_step("WEB_YANK_COWBOY", cowboy_flags, false);
  if (!hero.anim_finished(yank_slot))
  {
    // The animation is frozen because its time is no longer a clock: pose_by_angle picks the frame
    // from the enemy's bearing.
    hero.get_anim_tree(yank_slot)->set_timescale_factor(0.0f);
    pose_by_angle(hero, t);
  }
  web_yank_face* goal = yank_goal();
  goal->setup(spin_step, pull_speed, damage, true, &hero);
  entity* node = goal->get_attach_node();
  // The record is picked out before start_yank_web is called, while next_yank_web still names the
  // one about to be used.
  loco::TarnokLocoYankWeb* line = &hero_loco->yank_webs[hero_loco->next_yank_web];
  hero_loco->start_yank_web(node, aim_point_of(node), spin_step, d, true, spin_line_time);
  spin_line = line;
  // The line is held still for as long as the spin lasts; release_spin_line reverses both flags.
  spin_line->running = false;
  spin_line->held = true;
  spin_timer = 0.0f;
  spin_ok = true;
  last_dir = d;
}

void tarnok_webyank_ai_action::pose_by_angle(entity& hero, const entity& t) const
{
  entity_anim_tree* tree = hero.anim_finished(yank_slot) ? nullptr : hero.get_anim_tree(yank_slot);
  const ai_interface* brain = get_ai_interface();
  if (!tree || !brain)
    return;
  // fmod keeps the sign of its argument, so a negative remainder is lifted by a full turn: -1.57
  // becomes about 4.71. The angle's share of the turn then selects the same share of the
  // animation, so a quarter turn in a 2 second animation shows the pose at 0.5.
  float a = std::fmod(-brain->get_xz_rotation_to_point(t.get_abs_position()), full_turn);
  if (a < 0.0f)
    a += full_turn;
  tree->set_time(a / full_turn * tree->get_control_a().end);
  tree->frame_advance(0.0f, false);
}

void tarnok_webyank_ai_action::release_spin_line()
{
  if (!spin_line)
    return;
  spin_line->running = true;
  spin_line->held = false;
  spin_line = nullptr;
}

void tarnok_webyank_ai_action::follow_the_circling(float dt)
{
  const int c = hero_loco ? hero_loco->get_stick_motion_dir(yank_stick_tolerance) : loco::LOCO_DIR_NONE;
  // Failure is final for this spin, as spin_ok is not set again here. The time is tested before
  // the direction: with frames of 0.2 seconds, two in the same quarter bring the timer to 0.4 and
  // the third fails, even if the stick has moved on by then. Centring the stick fails at once.
  if (!spin_ok || c == loco::LOCO_DIR_NONE || spin_timer >= quarter_hold_limit)
  {
    spin_ok = false;
    return;
  }
  if (c == last_dir)
    spin_timer += dt;
  else if (c == next_quarter(last_dir, clockwise))
  {
    spin_timer = 0.0f;
    last_dir = c;
  }
  else
    spin_ok = false;
}

void tarnok_webyank_ai_action::keep_target_aloft(entity& t, const web_yank_face& goal) const
{
  physical_interface* p = t.physical_ifc();
  if (!p || goal.landed_or_bounced() || !spin_ok)
    return;
  p->set_control_parent(nullptr);
  // A falling or level enemy gets a small upward speed and loses its gathered forces, while one
  // already rising keeps its speed.
  if (p->get_velocity().y <= 0.0f)
  {
    zero_forces(*p);
    vector3d v = p->get_velocity();
    v.y = 0.1f;
    p->set_velocity(v);
  }
  p->set_flag(physical_interface::SKIP_GRAVITY, true);
}

void tarnok_webyank_ai_action::cowboy_frame(entity& hero, float dt)
{
  // launch and this call fall in the same frame, so the first call only marks the start and the
  // circling begins a frame later.
  if (!spin_started)
  {
    spin_started = true;
    return;
  }
  web_yank_face* goal = yank_goal();
  entity* t = get_target();
  // The target or its goal has gone, so there is nobody to fling. Ending the animation also lets
  // frame_advance report the action as finished.
  if (!goal || !t || !goal->yank_in_service())
  {
    release_spin_line();
    hero.kill_anim(yank_slot);
    hero.cancel_animated_movement(ZEROVEC, 0.0f);
    return;
  }
  // Until the delay has run out neither the stick's circling nor the fluid is counted.
  if (goal->get_launch_delay() > 0.0f)
  {
    hero.cancel_animated_movement(ZEROVEC, 0.0f);
    return;
  }
  follow_the_circling(dt);
  keep_target_aloft(*t, *goal);

  const vector3d centre = hero.get_abs_position();
  const vector3d old_pos = t->get_abs_position();
  const vector3d offset = old_pos - centre;
  const float h = step_toward(offset.y, orbit_height, orbit_approach * dt);
  const float r = step_toward(std::sqrt(offset.x * offset.x + offset.z * offset.z), orbit_radius, orbit_approach * dt);
  float step = full_turn * dt;
  // Beyond the orbit radius the angle shrinks so that the enemy's speed along the arc stays the
  // same: at r = 8 it turns half as far per frame as at 4.
  if (r > orbit_radius)
    step *= orbit_radius / r;
  po turn;
  turn.set_rotate_y(clockwise ? -step : step);
  vector3d around = flattened(offset);
  // An enemy straight above the hero has no level direction of its own, so the last movement
  // supplies one.
  if (around.length2() == 0.0f)
    around = flattened(spin_step);
  const vector3d new_offset = turn.non_affine_slow_xform(around) * r + yank_up * h;
  const vector3d new_pos = centre + new_offset;
  // A movement for this frame, not a speed. It serves as the direction of the blows in sweep and
  // of the final fling.
  spin_step = new_pos - old_pos;

  // With the default tie-up cost of 10 and modifier of 1 the spin uses 2.5 fluid a second. Without
  // a hero goal it is free.
  const float cost = hero_goal ? 0.25f * hero_goal->web_tieup_cost * hero_goal->web_cost_mod * dt : 0.0f;
  const physical_interface* hero_phys = hero.physical_ifc();
  const bool spins_on = !buttons_released && hero_phys && hero_phys->is_effectively_standing() &&
                        !goal->landed_or_bounced() && spin_ok && (!hero_goal || hero_goal->webbing >= cost);
  if (spins_on)
  {
    if (hero_goal)
      hero_goal->dec_webbing(cost);
    // The enemy is moved before the sound, the sweep and the pose, which work from the new place.
    // On the frame the spin stops it is not moved, and the step just worked out gives the fling
    // its direction.
    entity_set_abs_position(t, new_pos);
    t->set_frame_delta_trans(spin_step, dt);
    turn_sound(hero, new_offset);
    sweep(hero, *t);
    forget_far_hits(*t);
    pose_by_angle(hero, *t);
  }
  else
  {
    release_spin_line();
    if (!goal->landed_or_bounced())
      goal->setup(spin_step + yank_up * 0.15f, fling_speed, damage, false, &hero);
    hero.kill_anim(yank_slot);
  }
  hero.cancel_animated_movement(ZEROVEC, 0.0f);
}

void tarnok_webyank_ai_action::turn_sound(entity& hero, const vector3d& offset)
{
  const entity* view = player_view(hero_goal ? hero_goal->player_index : 0);
  if (!view)
    return;
  const float along = dot(offset, view->get_abs_po().get_facing());
  // Sounds once per turn, when the enemy crosses to the near side of the view. The latch is
  // cleared only on the far side, so a place exactly abreast changes nothing.
  if (along < 0.0f && hero.sound_ifc() && !rodeo_sound_played)
  {
    play_hero_sound(&hero, "RODEO_YANK");
    rodeo_sound_played = true;
  }
  else if (along > 0.0f)
    rodeo_sound_played = false;
}

void tarnok_webyank_ai_action::sweep(entity& hero, entity& t)
{
  const vector3d at = t.get_abs_position();
  damage_interface::find_damageable(at, sweep_reach, damage_interface::ALIVE_ONLY | damage_interface::VISIBLE_ONLY,
                                    true);
  // Damage callbacks may search again, so the found list is copied first.
  const std::vector<damage_interface*> found = damage_interface::get_found_damageable();
  for (damage_interface* d : found)
  {
    entity* e = d->get_my_entity();
    const uint32_t handle = script_handles::of(e);
    // Leaves out the hero, the whirled enemy, those his attacks may not hurt and those already on
    // the hit list. Without the list an enemy would be struck on each frame it stayed in reach.
    if (e == &hero || e == &t || !hero_attack_hurts(hero.ai_ifc(), e) ||
        std::find(hit_list.begin(), hit_list.end(), handle) != hit_list.end())
      continue;
    hit_list.push_back(handle);
    d->apply_damage(&hero, hero_goal ? damage : brainless_sweep_damage, DAMAGE_BLAST, at, normalized(spin_step), 0,
                    pstring(), ZEROVEC);
    play_hero_sound(e, "IMPACT");
    if (tarnok::random() < sweep_slow_motion_chance)
      g_matrix_emulator.enter_the_matrix(1.25f, 0.075f);
  }
}

void tarnok_webyank_ai_action::forget_far_hits(const entity& t)
{
  const vector3d at = t.get_abs_position();
  // Handles that no longer find an entity go too. Once forgotten, an enemy can be struck again
  // when the next turn brings it back into reach.
  std::erase_if(hit_list, [&](uint32_t handle) {
    const entity* e = script_handles::find_as<entity>(handle);
    return !e || (e->get_abs_position() - at).length2() >= forget_reach2;
  });
}

void tarnok_webyank_ai_action::going_out_of_service()
{
  entity* hero = get_my_entity();
  if (hero)
    end_action_animation(*hero, yank_slot);
  // Asked for afresh: a brain that goes lets its locomotion go before its goals' actions,
  // and the spin line with it.
  ai_locomotion_tarnok* l = hero_locomotion_of(*this);
  // The line records belong to the locomotion, so when that has gone the pointer is dropped
  // without being touched.
  if (l)
    l->set_action_holds_controls(false);
  else
    spin_line = nullptr;
  // Reached with a line still held when the action is ended in mid-spin; a spin that stopped in
  // cowboy_frame has already released it.
  if (state && spin_line)
  {
    release_spin_line();
    vector3d fling = spin_step + yank_up * 0.25f;
    // A step that cancels out the lift would leave nothing to normalize.
    if (fling.length() > 1e-10f)
      fling.normalize();
    if (web_yank_face* goal = yank_goal())
      goal->setup(fling, pull_speed, damage, false, hero);
  }
  hero_loco = nullptr;
  hero_goal = nullptr;
  hit_list.clear();
  ai_action::going_out_of_service();
  rodeo_sound_played = false;
}
