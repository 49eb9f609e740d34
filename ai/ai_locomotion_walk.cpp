/*
 * Moves a character over the ground one frame at a time and keeps it at the right height.
 * process_movement runs walk, which picks a target from the mesh path or the destination, tests
 * for arrival, turns, and then steps along the facing unless the animation moves the body. Leaving
 * service is how the walker stops, whether to turn first or at a cliff, so in_service is tested
 * again after steps that may clear it. cur_cell and the stuck clock carry over between frames.
 */
#include "ai/ai_locomotion_walk.h"

#include "ai/ai_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
// Ground more than 4 below the entity's position counts as none, and the height is then left
// alone.
constexpr float walk_ground_probe = 4.0f;
constexpr unsigned int walk_ground_flags = QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN;
constexpr float walk_stuck_limit = 0.75f;
constexpr int walk_path_request_limit = 3;
// Full opening angles: 100 degrees either side at the start of a walk, 120 once walking.
constexpr float walk_first_step_tolerance = 3.4906585f;
constexpr float walk_moving_tolerance = 4.1887903f;

// The cell the line from one point to the other ends in, cell to cell from the first; the
// cell nearest the end when the line leaves the mesh or does not start in the cell.
ai_polypath_cell* follow_cells(const ai_polypath& mesh, ai_polypath_cell* cell, const vector3d& from, const vector3d& to,
                               entity* e)
{
  const ai_polypath_line line(from.x, from.z, to.x, to.z);
  // The step count is bounded by the number of cells, so a line lying along a shared border cannot
  // send the walk back and forth for ever. A null next cell also ends the loop and falls through
  // to the nearest cell.
  for (std::size_t steps = 0; cell && steps <= mesh.get_cells().size(); ++steps)
  {
    ai_polypath_cell* next = nullptr;
    ai_polypath_cell::eCellSide side = ai_polypath_cell::SIDE_NONE;
    const int kind = cell->classify_path_to_cell(line, &next, side, nullptr);
    if (kind == ai_polypath_cell::ENDS_IN_CELL)
      return cell;
    if (kind != ai_polypath_cell::LEAVES_CELL)
      break;
    cell = next;
  }
  return mesh.closest_cell(to, e->get_primary_region(), e);
}
} // namespace

ai_locomotion* ai_locomotion_walk::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_walk(to);
  l->copy(*this);
  return l;
}

// Writes ground_y on a hit alone; callers must test the result before using it.
bool ai_locomotion_walk::ground_below(float& ground_y, unsigned int flags) const
{
  entity* e = get_my_entity();
  const vector3d p = e->get_abs_position();
  vector3d hit;
  vector3d normal;
  if (!find_intersection(p, p - vector3d{0.0f, walk_ground_probe, 0.0f}, e->get_primary_region(), flags, &hit,
                         &normal, nullptr, nullptr))
    return false;
  ground_y = hit.y;
  return true;
}

void ai_locomotion_walk::going_into_service()
{
  ai_locomotion::going_into_service();
  entity* e = get_my_entity();
  const bool crouched = owner->get_flag(ai_interface::flag_crouched);
  // The mount and its driver get the same time scale, which keeps their animations in step.
  if (entity_anim_tree* t = play_move_anim(crouched ? "CROUCH_" : nullptr))
    t->set_timescale_factor(speed_modifier);
  if (entity* d = driver())
    if (entity_anim_tree* t = d->get_anim_tree(facing_slot))
      t->set_timescale_factor(speed_modifier);
  first_step = true;
  if (e->physical_ifc() || xz_movement)
    return;
  float ground_y = 0.0f;
  // Remembers how high the origin sits over the floor, for snap_to_ground to keep: at height 1.2
  // over ground at 0.2 the offset is 1. With physics or level movement the snap is off, so nothing
  // is measured.
  ground_offset = ground_below(ground_y, walk_ground_flags) ? e->get_abs_position().y - ground_y : 0.0f;
}

void ai_locomotion_walk::going_out_of_service()
{
  kill_slot(facing_slot);
  ai_locomotion::going_out_of_service();
}

bool ai_locomotion_walk::set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  if (!start_ground_destination(point, radius, run, use_path, force))
    return false;
  first_step = true;
  ground_offset = 0.0f;
  const vector3d pos = get_my_entity()->get_abs_position();
  vector3d normal;
  // Tested for a straight walk alone, since a mesh path has its own route. The new destination
  // still stands and the result is still true; the walker just leaves service rather than step off
  // the edge.
  if (in_service && !on_goto_path && check_for_cliff(pos, destination - pos, 1.0f, true, &normal))
    going_out_of_service();
  return true;
}

bool ai_locomotion_walk::face_first()
{
  // face_before_move says that a turn was already asked for, so the angle is not tested again and
  // the walk goes on.
  if (face_before_move)
  {
    first_step = false;
    return false;
  }
  if (!xz_facing_point(cur_target, first_step ? walk_first_step_tolerance : walk_moving_tolerance))
  {
    // True tells walk to take no step this frame. The angle allowed is narrower for the first step
    // than for a walk under way, so a moving character is stopped less readily.
    going_out_of_service();
    face_before_move = true;
    set_facing_point(cur_target, 1.0f);
    return true;
  }
  first_step = false;
  return false;
}

// The clock runs while the character stays within the stuck distance of stuck_check_pos. That
// point moves when the character gets clear of it, not each frame, so slow but steady progress
// adds up and resets the clock. A distance of 0 turns the test off.
bool ai_locomotion_walk::stuck(float dt)
{
  const vector3d pos = get_my_entity()->get_abs_position();
  const float d = running ? run_stuck_distance : walk_stuck_distance;
  if (d > 0.0f && (pos - stuck_check_pos).length2() <= d * d)
    stuck_time += dt;
  else
  {
    stuck_check_pos = pos;
    stuck_time = 0.0f;
  }
  if (stuck_time < walk_stuck_limit)
    return false;
  // After 0.75 seconds without progress a new path is asked for and the clock restarts. Once three
  // requests have been counted for the destination, the next such wait gives up.
  if (path_requests < walk_path_request_limit)
  {
    set_goto_path(0.5f, true);
    stuck_time = 0.0f;
    return false;
  }
  on_goto_path = false;
  return true;
}

void ai_locomotion_walk::snap_to_ground(unsigned int flags)
{
  entity* e = get_my_entity();
  if (e->physical_ifc() || xz_movement)
    return;
  // Without ground in reach the entity keeps its height instead of being placed at 0.
  float ground_y = 0.0f;
  if (!ground_below(ground_y, flags))
    return;
  vector3d p = e->get_abs_position();
  p.y = ground_y + ground_offset;
  entity_set_abs_position(e, p);
}

bool ai_locomotion_walk::walk(float dt)
{
  entity* e = get_my_entity();
  if (!driving)
  {
    cur_target = destination;
    if (on_goto_path)
    {
      // No further way point means the path is used up; the rest is walked straight to the
      // destination.
      if (!nav_path.get_way_point(e->get_abs_position(), last_pos, cur_target))
      {
        on_goto_path = false;
        cur_target = destination;
      }
      leg_start = e->get_abs_position();
    }
    if (crossed_point(destination, e->get_abs_position(), leg_start, dest_radius, true))
    {
      on_goto_path = false;
      return true;
    }
  }
  // Taken after the way point and arrival tests, which compare against the previous frame, and
  // before the step that changes the position.
  last_pos = e->get_abs_position();
  if (!driving)
  {
    if (!owner->is_cosmetic() && face_first())
      return false;
    turn_while_moving(dt);
  }
  if (!movement_anim_drives())
  {
    const physical_interface* phys = e->physical_ifc();
    const vector3d dir = movement_direction(xz_movement || (phys && phys->is_enabled()));
    const float length2 = dir.length2();
    // It moves where it faces; the turn steers it.
    if (length2 > 1e-5f)
      move_entity(e->get_abs_po().get_facing() * movement_step(dt, std::sqrt(length2)), dt);
  }
  // Giving up is reported like an arrival. It needs physics, and a driven character is exempt
  // because it has no target of its own.
  return !driving && e->physical_ifc() && stuck(dt);
}

bool ai_locomotion_walk::process_movement(float dt)
{
  const bool result = !in_service || walk(dt);
  // walk may have left service, so the flag is read again. Driven and jockeying characters are
  // snapped even out of service, as something else may be moving them.
  if (in_service || driving || jockeying)
    snap_to_ground(walk_ground_flags);
  return result;
}

// Unlike the snap in each frame, this query does not skip capsules.
void ai_locomotion_walk::correct_limited_movement() { snap_to_ground(QUERY_ENTITY_COLLISION | QUERY_TERRAIN); }

void ai_locomotion_walk::update_path_cell(float dt)
{
  ai_polypath* mesh = g_world_ptr ? g_world_ptr->get_polypath() : nullptr;
  if (path_cache && use_poly_paths && mesh)
  {
    entity* e = get_my_entity();
    const vector3d pos = e->get_abs_position();
    const physical_interface* phys = e->physical_ifc();
    // In the air, or without physics, there is no cell, which also keeps limit_to_mesh from
    // holding the character to one.
    if (!phys || !phys->is_effectively_standing())
      cur_cell = nullptr;
    else if (!cur_cell)
      cur_cell = mesh->closest_cell(pos, e->get_primary_region(), e);
    else if ((pos - cell_check_pos).xz_length2() > 0.0f)
      cur_cell = follow_cells(*mesh, cur_cell, cell_check_pos, pos, e);
    // Stored on each pass, since follow_cells needs the line from the position where cur_cell was
    // last right.
    cell_check_pos = pos;
  }
  ai_locomotion::update_path_cell(dt);
}

// measure picks the mesh value and squared the form of the fallback, so they have to agree: 0 and
// 2 are plain lengths, 1 and 3 squared ones. A target 5 away in a clear line gives 5 or 25.
float ai_locomotion_walk::walk_distance(const vector3d& target, int measure, bool squared)
{
  float d = 0.0f;
  if (mesh_path_distance(target, measure, d))
    return d;
  const float d2 = (target - get_my_entity()->get_abs_position()).length2();
  if (squared)
    return d2;
  return d2 > 0.0f ? std::sqrt(d2) : 0.0f;
}

float ai_locomotion_walk::path_distance(const vector3d& target) { return walk_distance(target, 0, false); }
float ai_locomotion_walk::path_distance2(const vector3d& target) { return walk_distance(target, 1, true); }
float ai_locomotion_walk::abs_path_distance(const vector3d& target) { return walk_distance(target, 2, false); }
float ai_locomotion_walk::abs_path_distance2(const vector3d& target) { return walk_distance(target, 3, true); }
