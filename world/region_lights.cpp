/*
 * Keeps a region's lights in a slot list: removal leaves a null hole that a later add fills, so
 * the other lights keep their indices.
 */
#include "geometry/region.h"

#include "entity/light_source.h"

#include <algorithm>

namespace
{
bool counted(const light_source* l) { return l->get_properties().flags & light_properties::counted_in_regions; }
} // namespace

void region::add(light_source* l)
{
  if (!l || std::find(lights.begin(), lights.end(), l) != lights.end())
    return;
  auto slot = std::find(lights.begin(), lights.end(), static_cast<light_source*>(nullptr));
  if (slot != lights.end())
    *slot = l;
  else
    lights.push_back(l);
  // Removal tests the same flag, so it must not change while the light is listed, or light_count
  // drifts.
  if (counted(l))
    ++light_count;
}

void region::remove(light_source* l)
{
  auto it = l ? std::find(lights.begin(), lights.end(), l) : lights.end();
  if (it == lights.end())
    return;
  *it = nullptr;
  if (counted(l))
    --light_count;
}
