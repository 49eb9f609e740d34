/*
 * Makes a marker copy by constructing it, then copying the template's data.
 */
#include "world/marker.h"

entity* marker::make_instance(const entity_id& id, unsigned int) const
{
  auto* copy = new marker(id, 0);
  copy->copy_instance_data(*this);
  return copy;
}
