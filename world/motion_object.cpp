#include "world/motion_object.h"

#include "core/developer_options.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "world/world_dynamics_system.h"

void gravity_generator::frame_advance(float dt)
{
  if (!g_world_ptr ||
      (os_developer_options::instance && !os_developer_options::instance->get_flag(os_developer_options::GRAVITY)))
    return;
  for (entity* e : g_world_ptr->get_active_entities())
  {
    physical_interface* p = e ? e->physical_ifc() : nullptr;
    if (!p || !p->is_flagged(physical_interface::ENABLED) || !p->is_flagged(physical_interface::GRAVITY) ||
        e->is_stationary())
      continue;
    if (!p->is_effectively_standing() && !p->is_flagged(physical_interface::SKIP_GRAVITY))
    {
      const float weight = -g_gravity * p->get_mass() * dt * e->get_time_dilation() * p->get_gravity_multiplier();
      p->apply_force_increment({0.0f, weight, 0.0f}, physical_interface::CONTINUOUS_FORCE, IGNORE_LOC, 0);
    }
    p->set_flag(physical_interface::SKIP_GRAVITY, false);
  }
}
