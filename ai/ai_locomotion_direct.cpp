/*
 * Steers an entity along a straight line to its target, either the destination itself or the next
 * way point of a path. Each frame picks the target, tests for arrival, turns and then makes one
 * movement step. While driving, only the step is made, so a drive is not ended from here.
 */
#include "ai/ai_locomotion_direct.h"

#include "entity/entity.h"

#include <cmath>

ai_locomotion* ai_locomotion_direct::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_direct(to);
  l->copy(*this);
  return l;
}

void ai_locomotion_direct::going_into_service()
{
  ai_locomotion::going_into_service();
  play_move_anim(nullptr);
}

void ai_locomotion_direct::going_out_of_service()
{
  kill_slot(facing_slot);
  ai_locomotion::going_out_of_service();
}

bool ai_locomotion_direct::set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  return start_ground_destination(point, radius, run, use_path, force);
}

bool ai_locomotion_direct::process_movement(float dt)
{
  if (!in_service)
    return true;
  entity* e = get_my_entity();
  const vector3d pos = e->get_abs_position();
  if (!driving)
  {
    cur_target = destination;
    if (on_goto_path)
    {
      region_node* region = nullptr;
      if (!cur_path.get_next_way_point(pos, last_pos, dest_radius, &cur_target, &region, xz_movement))
      {
        // With no way point left, the path is dropped and the same frame heads for the
        // destination.
        clear_path();
        on_goto_path = false;
        cur_target = destination;
      }
      leg_start = pos;
    }
    if (crossed_point(destination, pos, leg_start, dest_radius, !on_goto_path || xz_movement))
      return true;
  }
  last_pos = pos;
  if (!driving)
    turn_while_moving(dt);
  const vector3d dir = movement_direction(xz_movement);
  const float length2 = dir.length2();
  // Skips a near-zero direction, which also keeps the division by length below away from zero.
  if (length2 > 1e-5f)
  {
    const float length = std::sqrt(length2);
    move_entity(dir * (movement_step(dt, length) / length), dt);
  }
  return false;
}
