#include "items/guidance_system.h"

#include "entity/entity.h"
#include "entity/physical_interface.h"

void rocket_guidance_sys::set_target(const entity* e)
{
  target = e;
  if (e)
    target_point = e->get_abs_position();
}

void guidance_system::launch(const vector3d& dir, float force)
{
  physics->clear_motion();
  physics->apply_force_increment(dir * force, physical_interface::IMPULSE_FORCE, vector3d{0.0f, 0.0f, 0.0f}, 0);
}
