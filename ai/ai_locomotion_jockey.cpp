// Jockey steps with their directional, optionally blended animations, and driving.
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "entity/animation_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <cmath>
#include <numbers>

// Eight headings in 45 degree steps clockwise from forward, then the winged one. choose_jockey
// returns indices into this order: even ones are the four main directions, odd ones the diagonals.
const char* const ai_locomotion::jockey_anims[9] = {"JOCKEY_F",  "JOCKEY_FR", "JOCKEY_R",  "JOCKEY_BR", "JOCKEY_B",
                                                    "JOCKEY_BL", "JOCKEY_L",  "JOCKEY_FL", "FLY_IDLE"};

namespace
{
constexpr float jockey_quarter = std::numbers::pi_v<float> / 4.0f;
constexpr float jockey_half = std::numbers::pi_v<float> / 2.0f;
constexpr int winged_jockey_anim = 8;
// Flags of the locomotion's own animations never carry this one.
constexpr unsigned int foreign_anim_flag = 0x400;
constexpr float jockey_stuck_limit = 0.75f;

// The primary and secondary jockey animation for a relative angle, and the secondary's weight.
struct jockey_choice
{
  int primary;
  int secondary;
  float weight;
};

// A negative angle is to the right, and its size is expected within half a turn, which keeps the
// weight between 0 and 1.
jockey_choice choose_jockey(float a, bool diagonals)
{
  const bool right = a < 0.0f;
  const float abs_a = std::fabs(a);
  if (!diagonals)
  {
    // Thirty degrees to the right gives forward and right with weight 30 / 90 = 0.33; 120 to the
    // left gives left and back with the same 0.33.
    if (abs_a <= jockey_half)
      return {0, right ? 2 : 6, abs_a / jockey_half};
    return {right ? 2 : 6, 4, (abs_a - jockey_half) / jockey_half};
  }
  // Sectors are 45 degrees wide, so 60 to the right gives forward-right and right with weight 15 /
  // 45 = 0.33. On a border the weight has reached 1, the same pose with which the next sector
  // starts at 0, so a blend does not jump.
  if (abs_a <= jockey_quarter)
    return {0, right ? 1 : 7, abs_a / jockey_quarter};
  if (abs_a <= 2.0f * jockey_quarter)
    return {right ? 1 : 7, right ? 2 : 6, (abs_a - jockey_quarter) / jockey_quarter};
  if (abs_a <= 3.0f * jockey_quarter)
    return {right ? 2 : 6, right ? 3 : 5, (abs_a - 2.0f * jockey_quarter) / jockey_quarter};
  return {right ? 3 : 5, 4, (abs_a - 3.0f * jockey_quarter) / jockey_quarter};
}

// A random variant's file of the name from the entity's table; empty without one.
stringx jockey_variant(entity* e, const char* name)
{
  if (!e || !e->animation_ifc())
    return stringx();
  return e->animation_ifc()->extract_random_anim_info_id_map_anim(pstring(name), nullptr, nullptr, nullptr, nullptr);
}

float tree_time(const entity_anim_tree* t) { return t ? t->get_control_a().time : 0.0f; }

stringx prefixed(const stringx& vehicle, const char* name)
{
  return vehicle.length() ? vehicle + "_" + name : stringx(name);
}
} // namespace

void ai_locomotion::jockey_to(const vector3d& point)
{
  if (in_service || driving)
    return;
  entity* e = get_my_entity();
  const vector3d pos = e->get_abs_position();
  // A negative time marks a jockey to a point; advance_jockey tells the two kinds apart by it.
  jockey_time = -1.0f;
  jockey_target = point;
  jockey_dir = point - pos;
  const float d2 = loco_type == WALK ? jockey_dir.xz_length2() : jockey_dir.length2();
  // Within 0.05 units there is nothing to cover, and a jockey already under way ends too.
  if (d2 <= 0.0025f)
  {
    stop_jockey();
    return;
  }
  jockey_dir.normalize();
  // Set before the cliff test, because stop_jockey does nothing unless jockeying is set.
  jockeying = true;
  if (loco_type == WALK && check_for_cliff(pos, jockey_dir, 1.0f, false, nullptr))
    stop_jockey();
  if (!jockeying)
    return;
  // With no time passed this sets up the animation or lean and makes a step of zero length.
  adjust_jockey_animation(jockey_dir, 0.0f);
  jockey_stuck_time = 0.0f;
  jockey_stuck_pos = pos;
}

void ai_locomotion::jockey_dir_time(const vector3d& dir, float time)
{
  if (in_service || time <= 0.0f || driving)
    return;
  entity* e = get_my_entity();
  const vector3d pos = e->get_abs_position();
  jockey_time = time;
  jockey_dir = normalized(dir);
  jockey_target = pos + dir;
  jockeying = true;
  if (loco_type == WALK && check_for_cliff(pos, jockey_dir, 1.0f, false, nullptr))
    stop_jockey();
  if (!jockeying)
    return;
  adjust_jockey_animation(jockey_dir, 0.0f);
  jockey_stuck_time = 0.0f;
  jockey_stuck_pos = pos;
}

void ai_locomotion::stop_jockey()
{
  if (!jockeying)
    return;
  kill_slot(jockey_slot);
  // Resetting both indices makes a blended jockey see a changed pair next time and start afresh.
  jockey_anim = prev_jockey_anim = no_jockey_anim;
  jockey_time = -1.0f;
  jockeying = false;
  jockey_stuck_time = 0.0f;
  if (const entity* e = get_my_entity())
    jockey_stuck_pos = e->get_abs_position();
}

void ai_locomotion::advance_jockey(float dt)
{
  entity* e = get_my_entity();
  if (jockey_time >= 0.0f)
  {
    // The frame that uses up the time makes no step: 0.25 s at 0.1 a frame steps twice and stops
    // on the third.
    jockey_time -= dt;
    if (jockey_time <= 0.0f)
      stop_jockey();
    else
      adjust_jockey_animation(jockey_dir, dt);
  }
  else
  {
    const vector3d d = jockey_target - e->get_abs_position();
    const float d2 = loco_type == WALK ? d.xz_length2() : d.length2();
    // jockey_dir is still the last one steered by, so a dot of 0 or less means the target was
    // passed, which catches a step too long to land within 0.2 units of it.
    if (dot(d, jockey_dir) <= 0.0f || d2 <= 0.04f)
      stop_jockey();
    // A walker this close stops steering and leaves the rest to the stuck test.
    else if (loco_type != WALK || d.xz_length2() >= 1.0f)
    {
      jockey_dir = normalized(d);
      adjust_jockey_animation(jockey_dir, dt);
    }
  }
  if (!jockeying)
    return;
  const vector3d pos = e->get_abs_position();
  // The anchor moves only once the body is more than 0.5 units from it, so staying within that for
  // over 0.75 s counts as stuck, jittering in place included.
  if ((pos - jockey_stuck_pos).length2() <= 0.25f)
    jockey_stuck_time += dt;
  else
  {
    jockey_stuck_pos = pos;
    jockey_stuck_time = 0.0f;
  }
  if (jockey_stuck_time > jockey_stuck_limit)
    stop_jockey();
}

void ai_locomotion::adjust_jockey_animation(const vector3d& dir, float dt)
{
  entity* e = get_my_entity();
  entity* d = driver();
  entity_anim_tree* old = e->get_anim_tree(jockey_slot);
  const stringx vehicle = owner->get_vehicle_name();
  if (loco_type == WINGED)
  {
    if (jockey_anim != winged_jockey_anim || !old || old->is_finished())
    {
      jockey_anim = winged_jockey_anim;
      const stringx name = jockey_variant(e, jockey_anims[winged_jockey_anim]);
      // Read before kill_slot ends the old tree, so the new one carries on from the same time.
      const float start = tree_time(old);
      kill_slot(jockey_slot);
      entity_anim_tree* t = name.length() ? e->play_anim(jockey_slot, name, start, anim_flags, -1) : nullptr;
      if (t)
        t->set_timescale_factor(speed_modifier);
      if (d)
        play_on_driver(pstring(jockey_anims[winged_jockey_anim]), jockey_slot, t != nullptr);
    }
  }
  else if (loco_type != DIRECT && loco_type != HELICOPTER)
  {
    const jockey_choice c = choose_jockey(get_xz_rotation_to_dir(dir), use_45_jockey_anims);
    // An empty or finished slot restarts either kind. A changed pair restarts only a blended
    // jockey; an unblended one plays its clip out even if the direction turns meanwhile, unless a
    // foreign animation holds the slot.
    const bool restart = (blended_jockey && (c.primary != jockey_anim || c.secondary != prev_jockey_anim)) || !old ||
                         old->is_finished() || (!blended_jockey && old->has(foreign_anim_flag));
    if (!restart && blended_jockey)
    {
      old->set_blend(1.0f - c.weight, c.weight);
      if (entity_anim_tree* dt_tree = d ? d->get_anim_tree(jockey_slot) : nullptr)
        dt_tree->set_blend(1.0f - c.weight, c.weight);
    }
    else if (restart)
    {
      jockey_anim = c.primary;
      prev_jockey_anim = c.secondary;
      const stringx first = jockey_variant(e, jockey_anims[c.primary]);
      const stringx second = jockey_variant(e, jockey_anims[c.secondary]);
      if (blended_jockey)
      {
        const float start = tree_time(old);
        kill_slot(jockey_slot);
        // A blend needs both clips. With either missing nothing plays, the slot stays empty and
        // the next call tries again.
        if (first.length() && second.length())
          if (entity_anim_tree* t =
                  e->play_anim(jockey_slot, first, second, 1.0f - c.weight, c.weight, start, anim_flags, -1))
            t->set_timescale_factor(speed_modifier);
        if (d)
        {
          const stringx df = jockey_variant(d, prefixed(vehicle, jockey_anims[c.primary]).c_str());
          const stringx ds = jockey_variant(d, prefixed(vehicle, jockey_anims[c.secondary]).c_str());
          if (df.length() && ds.length())
            if (entity_anim_tree* t =
                    d->play_anim(jockey_slot, df, ds, 1.0f - c.weight, c.weight, start, anim_flags, -1))
              t->set_timescale_factor(speed_modifier);
        }
      }
      else if (first.length() && second.length())
      {
        // An exact tie plays the secondary.
        const bool primary = 1.0f - c.weight > c.weight;
        const int chosen = primary ? c.primary : c.secondary;
        entity_anim_tree* t = e->play_anim(jockey_slot, primary ? first : second, 0.0f, anim_flags, -1);
        if (t)
          t->set_timescale_factor(speed_modifier);
        if (d && play_on_driver(pstring(jockey_anims[chosen]), jockey_slot, t != nullptr))
          if (entity_anim_tree* dtree = d->get_anim_tree(jockey_slot))
            dtree->set_timescale_factor(speed_modifier);
      }
    }
  }
  // Here the animation supplies the movement, and a step in code would come on top of it.
  if ((loco_type == WALK || loco_type == CRAWL || loco_type == HERO) && movement_anim_drives())
    return;
  vector3d step = dir * (jockey_speed * dt * speed_modifier);
  if (loco_type == WALK || xz_movement)
    step.y = 0.0f;
  const vector3d pos = e->get_abs_position();
  if (loco_type == DIRECT || loco_type == WINGED || loco_type == HELICOPTER)
  {
    // Slides along what it meets instead of entering it.
    const bool was_on = e->are_collisions_active();
    const bool driver_on = d && d->are_collisions_active();
    // Switched off so that the cast does not meet the entity itself or its driver; both get back
    // the state they had, which may have been off.
    e->set_collisions_active(false, false);
    if (d)
      d->set_collisions_active(false, false);
    vector3d hit;
    vector3d n;
    // A hit takes out the part of the step along the wall's normal: (1, 0, 1) against a normal of
    // (-1, 0, 0) becomes (0, 0, 1).
    if (find_intersection(pos, pos + step, e->get_primary_region(), QUERY_ENTITY_COLLISION | QUERY_TERRAIN, &hit, &n,
                          nullptr, nullptr))
      step -= n * dot(step, n);
    e->set_collisions_active(was_on, false);
    if (d)
      d->set_collisions_active(driver_on, false);
  }
  const vector3d to = pos + step;
  entity_set_abs_position(e, to);
  e->set_frame_delta_trans(step, dt);
  conditional_compute_sector(e->get_primary_region(), to);
}

void ai_locomotion::begin_drive(bool run)
{
  // A repeated call with the same gait changes nothing; one with the other gait goes on to restart
  // the service below.
  if (driving && running == run)
    return;
  const bool was_driving = driving;
  driving = true;
  entity* e = get_my_entity();
  vector3d dir = e->get_abs_po().get_facing();
  if (loco_type == WINGED || loco_type == HELICOPTER)
  {
    dir.y = 0.0f;
    dir.normalize();
  }
  set_drive_dir(dir);
  dest_forced = false;
  leg_start = last_pos = destination = e->get_abs_position();
  dest_radius = 0.0f;
  stop_jockey();
  if (in_service && (running != run || !was_driving))
    going_out_of_service();
  // Changed between the two service calls: the old gait is left with its own value still in
  // running, and going_into_service reads the new one.
  running = run;
  facing = false;
  if (facing_anim_playing)
    kill_slot(facing_slot);
  facing_anim_playing = false;
  going_into_service();
}

void ai_locomotion::end_drive()
{
  if (!driving)
    return;
  engage_newtonian_physics(false);
  if (in_service)
    going_out_of_service();
  // Cleared last, so going_out_of_service still sees the mode as driven.
  driving = false;
}

void ai_locomotion::set_drive_dir(const vector3d& dir)
{
  drive_dir = dir;
  set_facing(drive_dir, 1.0f);
}

void ai_locomotion::init_default_animations(bool force)
{
  // The first call sets the flag, so later ones leave playing animations alone unless forced.
  if (default_anims_set && !force)
    return;
  if (entity* e = get_my_entity())
    for (int slot : {facing_slot, primary_d_slot, jockey_slot})
      if (!e->anim_finished(slot))
        e->kill_anim(slot);
  default_anims_set = true;
}
