#include "camera/geometry_manager.h"

#include "platform/gfx/hw_rasta.h"

float PROJ_ZOOM = 1.0f;
float PROJ_RECIP_ZOOM = 1.0f;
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
  const float z = PROJ_ZOOM, f = PROJ_FAR_PLANE_D, n = near_plane_d;
  matrix4x4 p = identity_matrix;
  p.m[0][0] = 1.0f / z;
  p.m[1][1] = 1.0f / (0.75f * z);
  p.m[2][2] = f / (f - n);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -n * f / (f - n);
  p.m[3][3] = 0.0f;
  set_xform(VIEW_TO_PROJECTION, p);
  frustum = {plane(ZEROVEC, {1.0f, 0.0f, z}), plane(ZEROVEC, {-1.0f, 0.0f, z}), plane({0.0f, 0.0f, f}, {0.0f, 0.0f, -1.0f}),
             plane(ZEROVEC, {0.0f, -1.0f, 0.75f * z}), plane(ZEROVEC, {0.0f, 1.0f, 0.75f * z})};
}

void geometry_manager::set_xform(xform_t slot, const matrix4x4& m)
{
  xforms[slot] = m;
  if (slot == WORLD_TO_VIEW)
    view_to_world = m.inverse();
  if (slot == WORLD_TO_VIEW || slot == VIEW_TO_PROJECTION)
    xforms[WORLD_TO_PROJECTION] = xforms[WORLD_TO_VIEW] * xforms[VIEW_TO_PROJECTION];
}

void geometry_manager::set_cop(float x, float y, float near_z, float far_z)
{
  cop = {x, y, near_z, far_z};
}

void geometry_manager::set_view(const vector3d& eye_position, const vector3d& look_direction)
{
  eye = eye_position;
  look = look_direction;
  if (look.length2() > 0.0f)
    look.normalize();
}

matrix4x4 geometry_manager::get_world_to_view_rotation() const
{
  matrix4x4 r = xforms[WORLD_TO_VIEW];
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}
