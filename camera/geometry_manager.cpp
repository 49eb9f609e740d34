/*
 * Holds the current view's matrices, eye, look direction and frustum planes, reached through the
 * instance pointer that lasts as long as the manager. Matrices go in through set_xform, which
 * keeps the derived ones in step. A changed PROJ_ZOOM has no effect on the projection or the
 * planes until rebuild_view_frame runs.
 */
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
  // After the divide by w, which is view z, depth is 0 at the near plane and 1 at the far plane.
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
  // Points are row vectors, so the view matrix comes first in the product. A matrix set directly
  // in the combined slot lasts only until either factor is set again.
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

namespace
{
// v less its part along the unit f, normalised; false when too little is left.
bool orthogonal_part(const vector3d& v, const vector3d& f, vector3d& out)
{
  out = v - f * dot(v, f);
  if (out.length() < 1e-6f)
    return false;
  out.normalize();
  return true;
}
} // namespace

void geometry_manager::set_look_at(matrix4x4* out, const vector3d& eye, const vector3d& target, const vector3d& up)
{
  vector3d f = target - eye;
  if (f.length() > 1e-6f)
    f.normalize();
  else
    f = {0.0f, 0.0f, 1.0f};
  vector3d u;
  // The last fallback cannot fail: it is reached only when the look runs along world y, and z is
  // perpendicular to that. Looking straight up with up at (0, 1, 0) gives u as (0, 0, 1).
  if (!orthogonal_part(up, f, u) && !orthogonal_part({0.0f, 1.0f, 0.0f}, f, u))
    orthogonal_part({0.0f, 0.0f, 1.0f}, f, u);
  const vector3d r = cross(u, f);
  *out = matrix4x4(r.x, u.x, f.x, 0.0f, r.y, u.y, f.y, 0.0f, r.z, u.z, f.z, 0.0f, -dot(eye, r), -dot(eye, u),
                   -dot(eye, f), 1.0f);
}
