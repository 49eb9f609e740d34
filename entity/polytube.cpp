#include "entity/polytube.h"

polytube::polytube(const entity_id& id, unsigned int flags) : entity(id, POLYTUBE, flags)
{
  // Regions treat the tube as drawable.
  set_flag(EFLAG_HAS_VISUAL, true);
}

void polytube::build(int subdivisions, spline::eSplineType type)
{
  curve.samples_per_piece = subdivisions;
  curve.type = type;
  curve.pieces = type == spline::BEZIER ? (static_cast<int>(curve.control_pts.size()) - 1) / 3 : 1;
  rebuild_mark = 1;
  curve.rebuild();
}

void polytube::set_control_pt(int index, const vector3d& point)
{
  if (index < 0 || index >= static_cast<int>(curve.control_pts.size()))
    return;
  curve.control_pts[static_cast<std::size_t>(index)] = point;
  curve.dirty = true;
  rebuild_mark = 1;
}

void render_polytube(const std::vector<vector3d>&, float, int, const color32&, mat_fac*, float, const po&, float,
                     float, bool)
{
}
