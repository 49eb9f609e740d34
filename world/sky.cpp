/*
 * Draws the sky around the camera by moving it to the eye's x and z before each draw.
 */
#include "world/sky.h"

#include "entity/world_hooks.h"

entity* sky::make_instance(const entity_id& id, unsigned int) const
{
  auto* copy = new sky(id, 0);
  copy->copy_instance_data(*this);
  return copy;
}

void sky::render(float t, unsigned int pass_flags, float alpha)
{
  // With no hook or no camera there is nothing to centre on, so the sky is neither moved nor
  // drawn.
  const entity* view = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  if (!view)
    return;
  const vector3d& eye = view->get_abs_position();
  po centred = get_rel_po();
  centred.set_position({eye.x, get_abs_position().y, eye.z});
  set_rel_po(centred);
  dirty_family(false);
  po_changed();
  entity::render(t, pass_flags, alpha);
}
