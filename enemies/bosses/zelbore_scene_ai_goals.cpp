/*
 * Runs three separate behaviours: firing the gauntlets at the owner's threat on a timer, wrecking
 * destructible objects that have no AI, and stepping through a fixed cycle of attacks. Each goal
 * bids through calculate_priority and does its work in frame_advance, which finishes with the idle
 * goal's own advance. Rampage and test queue their attacks as actions and check has_actions, so
 * that one attack ends before the next starts. Targets are held as script handles and looked up
 * again at each use, because an entity can die between frames.
 */
#include "enemies/bosses/zelbore_scene_ai_goals.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/region_graph.h"
#include "core/script_handle.h"
#include "enemies/boss_moves.h"
#include "enemies/bosses/zelbore_ai_actions.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "world/intersection_queries.h"
#include "geometry/region.h"
#include "world/region_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <vector>

namespace
{
// Each arm has its own animation slot, so that leaving service can kill one arm's pose without
// touching the other's.
constexpr int raised_left_slot = 4;
constexpr int raised_right_slot = 5;
constexpr unsigned int raised_arm_flags = 0xa05;
constexpr float destroyer_priority = 1000.0f;
constexpr float rampage_priority = 0.2f;
// Smaller than ring_radius, so an enemy close enough to set the ring off is already inside its
// reach.
constexpr float knock_back_reach = 3.0f;
constexpr unsigned int nearest_seen = 9;
constexpr float ring_interval = 0.25f;
constexpr int ring_damage = 20;
constexpr float ring_radius = 4.0f;
constexpr float ring_force = 9.0f;
constexpr float search_radius = 1000.0f;
constexpr int sturdiest = 4;
constexpr float stand_probe = 1000.0f;
constexpr unsigned int stand_query = 3;
constexpr int own_face_limit = 4;
constexpr float own_face_step = 0.01f;
// Names ending in 2 are squared distances, compared without a square root: 900 is 30 units, and
// the stop limits 25 and 225 are 5 and 15 units.
constexpr float jump_beyond2 = 900.0f;
constexpr float jump_short = 20.0f;
constexpr float stop_near2 = 25.0f;
constexpr float stop_seen2 = 225.0f;
// In radians, about 60 degrees.
constexpr float facing_tolerance = 1.047198f;

entity* alive_by_handle(uint32_t handle)
{
  entity* e = script_handles::find_as<entity>(handle);
  return e && e->is_alive() ? e : nullptr;
}

int hit_points_of(const entity* e) { return e->damage_ifc()->get_hit_points().current; }

// The first surface below the object's position that is not the object's own. The probe
// starts inside the object, so that one resting on a floor finds it; from there it meets the
// object's own faces first.
bool ground_below_object(entity& t, vector3d& hit, vector3d& normal)
{
  vector3d from = probe_origin(t);
  const vector3d to = t.get_abs_position() - vector3d(0.0f, stand_probe, 0.0f);
  // The tries are bounded, so an object with more than four of its own faces below the start
  // counts as having no ground. On false, hit and normal may hold one of those own faces and must
  // not be used.
  for (int tries = 0; tries < own_face_limit; ++tries)
  {
    entity* hit_entity = nullptr;
    if (!find_intersection(from, to, t.get_primary_region(), stand_query, &hit, &normal, nullptr, &hit_entity))
      return false;
    if (hit_entity != &t)
      return true;
    // Restarting just under the face that was hit keeps the next probe from meeting the same face
    // again.
    from = hit - vector3d(0.0f, own_face_step, 0.0f);
  }
  return false;
}

float flat_distance2(const vector3d& a, const vector3d& b)
{
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}
} // namespace

// Destroyer

zelbore_destroyer_ai_goal::zelbore_destroyer_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in)
{
  type_name = pstring("ZELBORE_DESTROYER");
}

ai_goal* zelbore_destroyer_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new zelbore_destroyer_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void zelbore_destroyer_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "reload_time")
    serial_in(f, &reload_time);
  else if (keyword == "reload_time_var")
    serial_in(f, &reload_time_var);
  else
    idle_ai_goal::handle_chunk(f, keyword);
}

bool zelbore_destroyer_ai_goal::set_num(const pstring& name, float value)
{
  if (!(name == pstring("GUN_EFFECTS_ENABLED")))
    return idle_ai_goal::set_num(name, value);
  // Any nonzero value switches the shots on, and get_num reads it back as 1, so 0.5 returns as 1.
  gun_effects_enabled = value != 0.0f;
  return true;
}

bool zelbore_destroyer_ai_goal::get_num(const pstring& name, float& value) const
{
  if (!(name == pstring("GUN_EFFECTS_ENABLED")))
    return idle_ai_goal::get_num(name, value);
  value = gun_effects_enabled ? 1.0f : 0.0f;
  return true;
}

float zelbore_destroyer_ai_goal::calculate_priority(float)
{
  // Bids only while the owner has a desired threat; without one the priority falls to 0.
  priority = owner->get_desired_threat() ? destroyer_priority : 0.0f;
  return priority;
}

void zelbore_destroyer_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  entity* t = owner->get_desired_threat();
  // The threat is fixed here for the whole time in service; a threat that changes later is not
  // picked up until the goal is entered again.
  target = script_handles::of(t);
  left_arm_aimer = owner->get_aimer(pstring("L_ARM"));
  right_arm_aimer = owner->get_aimer(pstring("R_ARM"));
  const entity* me = get_my_entity();
  left_gauntlet = me->find_item_by_name(stringx("ZELBORE_GAUNTLETL"));
  right_gauntlet = me->find_item_by_name(stringx("ZELBORE_GAUNTLETR"));
  const struct
  {
    ai_auto_aim* aimer;
    const char* anim;
    int slot;
  } arms[] = {{left_arm_aimer, "L_ARM_BLAST", raised_left_slot}, {right_arm_aimer, "R_ARM_BLAST", raised_right_slot}};
  for (const auto& arm : arms)
  {
    // An arm without an aimer is not raised, and going_out_of_service tests the same pointers, so
    // only poses started here are killed there.
    if (!arm.aimer)
      continue;
    arm.aimer->set_active(true);
    owner->play_animation(arm.anim, arm.slot, raised_arm_flags, nullptr, true);
    if (t)
      arm.aimer->set_target(t->get_abs_position());
  }
  // The first shot waits a full reload_time without random spread; later waits are spread by
  // reload_time_var.
  reload_timer = reload_time;
}

void zelbore_destroyer_ai_goal::take_a_potshot()
{
  entity* t = alive_by_handle(target);
  if (!t)
    return;
  for (item* gauntlet : {left_gauntlet, right_gauntlet})
    if (gun* g = dynamic_cast<gun*>(gauntlet))
    {
      g->set_target(t, t->get_abs_position(), vector3d(0.0f, 1.0f, 0.0f));
      get_my_entity()->use_item(g);
    }
}

float zelbore_destroyer_ai_goal::frame_advance(float dt)
{
  count_down(reload_timer, dt);
  // While the effects are off the timer stays run down, so the first frame after they are switched
  // on fires at once. The timer also restarts when the target is dead and nothing was fired.
  if (reload_timer <= 0.0f && gun_effects_enabled)
  {
    take_a_potshot();
    reload_timer = enemy_random::spread(reload_time, reload_time_var);
  }
  return idle_ai_goal::frame_advance(dt);
}

void zelbore_destroyer_ai_goal::going_out_of_service()
{
  target = 0;
  entity* me = get_my_entity();
  if (left_arm_aimer)
  {
    left_arm_aimer->set_active(false);
    me->kill_anim(raised_left_slot);
  }
  if (right_arm_aimer)
  {
    right_arm_aimer->set_active(false);
    me->kill_anim(raised_right_slot);
  }
  for (item* gauntlet : {left_gauntlet, right_gauntlet})
    if (gun* g = dynamic_cast<gun*>(gauntlet))
      g->set_target(nullptr, g->target_point, g->target_normal);
  idle_ai_goal::going_out_of_service();
}

// Rampage

zelbore_rampage_ai_goal::zelbore_rampage_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in)
{
  type_name = pstring("ZELBORE_RAMPAGE");
}

ai_goal* zelbore_rampage_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new zelbore_rampage_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void zelbore_rampage_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "region")
  {
    serial_in(f, &region_name);
    // Naming a region also arms the goal: calculate_priority bids 0 until enabled is set, here or
    // in set_str.
    enabled = true;
  }
  else if (keyword == "priority_mod")
    serial_in(f, &priority_mod);
  else
    warn_unknown_chunk(*this, keyword);
}

bool zelbore_rampage_ai_goal::set_str(const pstring& name, const stringx& value)
{
  if (!(name == pstring("REGION")))
    return false;
  region_name = value;
  enabled = true;
  return true;
}

bool zelbore_rampage_ai_goal::get_str(const pstring& name, stringx& value) const
{
  if (!(name == pstring("REGION")))
    return false;
  value = region_name;
  return true;
}

float zelbore_rampage_ai_goal::calculate_priority(float)
{
  priority = enabled ? rampage_priority : 0.0f;
  return priority;
}

void zelbore_rampage_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  target = 0;
  jumping = false;
  retarget_timer = 0.0f;
}

void zelbore_rampage_ai_goal::release_head()
{
  // The flag records that this goal's aim_head took the head over, so calling this twice, or with
  // no head aimed, changes nothing.
  if (!owner->get_flag(ai_interface::flag_head_forced_on))
    return;
  if (ai_auto_aim* head = owner->get_aimer(pstring("HEAD")))
    head->set_cosmetic(false);
  owner->set_flag(ai_interface::flag_head_forced_on, false);
}

void zelbore_rampage_ai_goal::going_out_of_service()
{
  target = 0;
  jumping = false;
  release_head();
  idle_ai_goal::going_out_of_service();
}

entity* zelbore_rampage_ai_goal::live_target() const { return alive_by_handle(target); }

// Collects visible, living, damageable entities without AI from the named region, or from the
// regions within search_radius when no name is set or the name is not found. One of the sturdiest
// becomes the target; on failure the target is left cleared.
bool zelbore_rampage_ai_goal::find_target()
{
  target = 0;
  const entity* me = get_my_entity();
  std::vector<region_node*> regions;
  terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  region_node* named = t && region_name.length() > 0 ? t->find_region(region_name) : nullptr;
  if (named)
    regions.push_back(named);
  else
    build_region_list_radius(&regions, me->get_primary_region(), me->get_abs_position(), search_radius, true,
                             nullptr);
  std::vector<entity*> candidates;
  for (region_node* r : regions)
    for (entity* e : (*r->get_data())->get_entities())
      if (e && e->is_visible() && e->damage_ifc() && e->is_alive() && !e->ai_ifc())
        candidates.push_back(e);
  if (candidates.empty())
  {
    // Logged only on the change to disabled, since frame_advance can come back here each frame
    // while the goal is still in service. Clearing enabled drops the priority to 0 until a region
    // is set again.
    if (enabled)
      ai_event_line("zelbore %s rampage finds nothing left", me->get_name().c_str());
    enabled = false;
    return false;
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const entity* a, const entity* b) { return hit_points_of(a) > hit_points_of(b); });
  // With ten candidates the draw is among the four with the most hit points; with three, among all
  // three.
  const int pick = candidates.size() == 1
                       ? 0
                       : enemy_random::choice(std::min(static_cast<int>(candidates.size()), sturdiest));
  target = script_handles::of(candidates[static_cast<std::size_t>(pick)]);
  enabled = true;
  return true;
}

void zelbore_rampage_ai_goal::knock_back_enemies()
{
  // A jump or a running attack is not interrupted; the ring waits until the action list is empty.
  if (jumping || has_actions())
    return;
  if (!owner->find_ai_by_team(owner->get_enemy_team(), nearest_seen, knock_back_reach))
    return;
  ai_event_line("zelbore %s attack knock-back ring", get_my_entity()->get_name().c_str());
  add_action(acquire_ring(this, true, ring_interval, ring_damage, ring_radius, ring_force));
}

void zelbore_rampage_ai_goal::aim_head(entity& at)
{
  if (ai_auto_aim* head = owner->get_aimer(pstring("HEAD")))
  {
    head->set_active(!owner->get_flag(ai_interface::flag_head_forced_off));
    head->set_cosmetic(false);
    head->set_target(at.get_abs_position());
  }
  owner->set_flag(ai_interface::flag_head_forced_on, true);
}

// Far points are reached by a jump and then a run, near ones by running alone. With the point 50
// units away on the flat, the jump lands 20 short of it, covering 30, and frame_advance orders the
// run over the rest once the jump action ends.
void zelbore_rampage_ai_goal::head_for_stand_point()
{
  const entity* me = get_my_entity();
  vector3d d = stand_point - me->get_abs_position();
  // Height is left out of both the range test and the shortening, so the landing keeps the stand
  // point's height.
  d.y = 0.0f;
  if (d.length2() >= jump_beyond2)
  {
    const vector3d landing = stand_point - d * (jump_short / d.length());
    ai_event_line("zelbore %s attack blast jump to <%.2f, %.2f, %.2f>", me->get_name().c_str(), landing.x, landing.y,
                  landing.z);
    add_action(acquire_blast_jump(this, landing, zelbore_blast_jump_ai_action::to_point, ring_damage, ring_radius,
                                  ring_force));
    jumping = true;
  }
  else
  {
    owner->goto_position(stand_point, 1.0f, true, true, false);
    jumping = false;
  }
}

void zelbore_rampage_ai_goal::choose_next_object()
{
  // Done before the search, so the head is let go even when no new target turns up.
  release_head();
  if (!find_target())
    return;
  entity* t = live_target();
  vector3d hit;
  vector3d normal;
  // Nothing below the object: it is stood next to where it is.
  stand_point = ground_below_object(*t, hit, normal) ? hit + normal : t->get_abs_position();
  ai_event_line("zelbore %s rampage target %s", get_my_entity()->get_name().c_str(), t->get_name().c_str());
  head_for_stand_point();
  aim_head(*t);
}

void zelbore_rampage_ai_goal::close_in(entity& t)
{
  const entity* me = get_my_entity();
  const float d2 = flat_distance2(t.get_abs_position(), me->get_abs_position());
  // Within 5 units it stops regardless; between 5 and 15 only if the eyes can see the object.
  // Ordering it to its own position ends the run, and frame_advance goes on to shoot once
  // reached_dest holds.
  if (d2 <= stop_near2 || (d2 <= stop_seen2 && owner->get_eyes().check_ent(&t, 9999.0f)))
    owner->goto_position(me->get_abs_position(), 100.0f, true, false, false);
}

void zelbore_rampage_ai_goal::shoot(entity& t)
{
  // Turning leaves the target set, so the shot is tried again on a later frame once the body faces
  // within the tolerance.
  if (!owner->xz_facing_point(t.get_abs_position(), facing_tolerance))
  {
    owner->face_point(t.get_abs_position(), 1.0f);
    return;
  }
  // The first draw picks one arm and the second turns half of the cases into both: left alone 25%,
  // right alone 25%, both 50%.
  bool right = enemy_random::unit() >= 0.5f;
  bool left = !right;
  if (enemy_random::unit() >= 0.5f)
    left = right = true;
  auto* shot = zelbore_gauntlet_ai_action::acquire(this);
  shot->left = left;
  shot->right = right;
  shot->left_target = t.get_abs_position();
  shot->right_target = t.get_abs_position();
  add_action(shot);
  // One volley per choice: the target is dropped whether or not the object was destroyed, and a
  // new one is drawn after the delay, possibly the same object.
  target = 0;
  retarget_timer = enemy_random::spread(retarget_time, retarget_time_var);
}

float zelbore_rampage_ai_goal::frame_advance(float dt)
{
  count_down(retarget_timer, dt);
  // Runs before the target logic, so that a ring queued here makes has_actions true and holds back
  // choosing, running and shooting for this frame.
  knock_back_enemies();
  // The timer is only wound by a shot, so an object that dies before being shot at is replaced
  // without delay.
  if (retarget_timer <= 0.0f && !live_target() && !has_actions())
    choose_next_object();
  // The jump has ended short of the stand point, so the rest is run. This must come before the
  // block below, which skips its work while jumping is set.
  if (jumping && !has_actions())
  {
    owner->goto_position(stand_point, 1.0f, true, true, false);
    jumping = false;
  }
  if (entity* t = live_target(); t && !jumping && !has_actions())
  {
    if (!owner->reached_dest())
      close_in(*t);
    else
      shoot(*t);
  }
  return idle_ai_goal::frame_advance(dt);
}

// Test cycle

zelbore_test_ai_goal::zelbore_test_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in)
{
  type_name = pstring("ZELBORE_TEST");
}

ai_goal* zelbore_test_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new zelbore_test_ai_goal(to);
  g->copy_data(*this);
  return g;
}

float zelbore_test_ai_goal::calculate_priority(float)
{
  priority = 1.0f;
  return priority;
}

// Steps 0 to 3 queue an attack, while 4 and 5 queue nothing and serve as pauses. After the volley
// of step 3 ends, three waits of 2 seconds pass before step 0 comes round again.
void zelbore_test_ai_goal::start_step()
{
  switch (step)
  {
  case 0:
  case 1:
    add_action(acquire_ring(this, step == 1, ring_interval, ring_damage, ring_radius, ring_force));
    break;
  case 2:
  {
    auto* spin = zelbore_spinner_ai_action::acquire(this);
    spin->centre = get_my_entity()->get_abs_position();
    spin->spin_duration = 5.0f;
    spin->spin_variance = 0.0f;
    spin->dizzy_duration = 2.0f;
    spin->dizzy_variance = 0.0f;
    spin->pulse_interval = ring_interval;
    spin->damage = ring_damage;
    spin->radius = ring_radius;
    spin->force = ring_force;
    spin->sound = 0;
    add_action(spin);
    break;
  }
  case 3:
  {
    auto* volley = zelbore_blast_ai_action::acquire(this);
    volley->shots = 2;
    volley->weak = false;
    add_action(volley);
    break;
  }
  default:
    break;
  }
  step = step >= 5 ? 0 : step + 1;
}

float zelbore_test_ai_goal::frame_advance(float dt)
{
  if (!has_actions())
  {
    // The timer counts only while no action runs, so the 2 seconds are a gap after an attack's
    // end, not an interval between starts.
    count_down(timer, dt);
    if (timer <= 0.0f)
    {
      start_step();
      timer = 2.0f;
    }
  }
  return idle_ai_goal::frame_advance(dt);
}
