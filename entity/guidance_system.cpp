/*
 * Clears a body's old motion first, so its launch impulse starts from rest.
 */
#include "entity/guidance_system.h"

#include "entity/physical_interface.h"

guidance_makers g_guidance_makers;

void guidance_system::launch(const vector3d& dir, float force)
{
  physics->clear_motion();
  physics->apply_force_increment(dir * force, physical_interface::IMPULSE_FORCE, ZEROVEC, 0);
}
