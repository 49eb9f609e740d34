#include "ai/ai_polypath.h"

void ai_polypath::activate_cells_by_sphere(const vector3d& centre, float radius, bool on)
{
  for (ai_polypath_cell& cell : cells)
  {
    const float reach = radius + cell.radius;
    if ((cell.centre - centre).length2() <= reach * reach)
      cell.active = on;
  }
}
