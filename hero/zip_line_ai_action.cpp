#include "hero/zip_line_ai_action.h"

#include "ai/ai_goal.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"

namespace
{
ai_action* acquire_for_zip(ai_goal* goal, const zip_line_setup& s)
{
  zip_line_ai_action* a = zip_line_ai_action::acquire(goal);
  a->setup(s.line, s.zipper, s.material, s.target, s.zip_speed, s.line_speed, s.show_line);
  return a;
}
} // namespace

void install_zip_line_hook() { g_ai_service_hooks.acquire_zip_line = acquire_for_zip; }

void zip_line_ai_action::setup(const line_info& line, entity* zipper_in, mat_fac* material, entity* target,
                               float zip_speed, float line_speed, bool show_line)
{
  zip.line = line;
  zip.zipper = zipper_in ? zipper_in : (get_owner() ? get_owner()->get_my_entity() : nullptr);
  zip.material = material;
  zip.target = target;
  zip.zip_speed = zip_speed;
  zip.line_speed = line_speed;
  zip.show_line = show_line;
  zipper = script_handles::of(zip.zipper);
  landing = line.hit ? line.hit_point : line.end;
}

void zip_line_ai_action::going_into_service()
{
  ai_action::going_into_service();
  if (zip.target)
    entity_set_abs_position(zip.target, landing);
  entity* e = script_handles::find_as<entity>(zipper);
  if (!e)
    return;
  flying = true;
  terrain_collisions = e->are_terrain_collisions_active();
  e->set_terrain_collisions_active(false);
  if (physical_interface* phys = e->physical_ifc())
  {
    managed_standing = phys->is_flagged(physical_interface::ALLOW_MANAGE_STANDING);
    phys->set_allow_manage_standing(false);
  }
}

void zip_line_ai_action::land(entity* e)
{
  if (!flying || !e)
    return;
  flying = false;
  e->set_terrain_collisions_active(terrain_collisions);
  if (physical_interface* phys = e->physical_ifc())
    phys->set_allow_manage_standing(managed_standing);
}

void zip_line_ai_action::going_out_of_service()
{
  land(script_handles::find_as<entity>(zipper));
  ai_action::going_out_of_service();
}

bool zip_line_ai_action::frame_advance(float dt)
{
  entity* e = script_handles::find_as<entity>(zipper);
  if (!e || zip.zip_speed <= 0.0f)
    return true;
  const vector3d pos = e->get_abs_position();
  const vector3d to_go = landing - pos;
  const float left = to_go.length();
  const float step = zip.zip_speed * dt;
  if (left > step)
  {
    const vector3d move = to_go * (step / left);
    entity_set_abs_position(e, pos + move);
    e->set_frame_delta_trans(move, dt);
    return false;
  }
  // Landed: it stands on the surface the line hit, facing on along it.
  vector3d up = zip.line.hit ? normalized(zip.line.hit_normal) : normalized(e->get_abs_po().get_y_facing());
  vector3d fwd = to_go - up * dot(to_go, up);
  if (fwd.length2() < 1e-6f)
    fwd = e->get_abs_po().get_facing() - up * dot(e->get_abs_po().get_facing(), up);
  if (fwd.length2() < 1e-6f)
    fwd = e->get_abs_po().get_x_facing();
  // Its origin stands its floor offset off the surface, as standing leaves it.
  physical_interface* phys = e->physical_ifc();
  const float offset = phys ? phys->get_floor_offset() : 0.0f;
  entity_set_abs_po(e, po(normalized(fwd), up, landing + up * offset));
  e->invalidate_frame_delta();
  land(e);
  return true;
}
