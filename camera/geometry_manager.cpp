#include "camera/geometry_manager.h"

#include <cmath>

float PROJ_ZOOM = 1.0f;
geometry_manager* geometry_manager::instance = nullptr;

geometry_manager::geometry_manager()
{
  instance = this;
}

geometry_manager::~geometry_manager()
{
  instance = nullptr;
}

void geometry_manager::rebuild_view_frame()
{
  view_frame_zoom = PROJ_ZOOM;
  ++view_frame_builds;
}

void geometry_manager::set_xform(xform_t slot, const matrix4x4& m)
{
  xforms[slot] = m;
  if (slot == WORLD_TO_VIEW || slot == VIEW_TO_PROJECTION)
    xforms[WORLD_TO_PROJECTION] = xforms[WORLD_TO_VIEW] * xforms[VIEW_TO_PROJECTION];
}

void geometry_manager::set_cop(float x, float y, float near_z, float far_z)
{
  cop = {x, y, near_z, far_z};
}

void geometry_manager::set_view(const vector3d& eye, const vector3d& look)
{
  eye_pos = eye;
  const float len2 = dot(look, look);
  look_dir = len2 > 0.0f ? look / std::sqrt(len2) : vector3d{0.0f, 0.0f, 1.0f};
}
