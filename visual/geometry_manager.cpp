/*
 * Keeps the view and projection transforms, their products and the view-space frustum consistent
 * with each other. Most changes pass through set_xform, which stores a factor and recomputes what
 * depends on it. Matrices act on row vectors, so the left factor of a product applies first and
 * the translation sits in the last row. The zoom is a global that takes effect at the next
 * rebuild_view_frame, and set_cop supplies the screen mapping once a rasterizer exists.
 */
#include "visual/geometry_manager.h"

#include "core/developer_options.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"

#include <cmath>

float PROJ_ZOOM = 1.0f;
float PROJ_RECIP_ZOOM = 1.0f;
geometry_manager* geometry_manager::instance = nullptr;

namespace
{
// Just under a right angle: the view's field of view at zoom 1.
constexpr float base_fov = 1.570795f;
constexpr float aspect = 0.75f;

vector3d world_y() { return {0.0f, 1.0f, 0.0f}; }
vector3d world_z() { return {0.0f, 0.0f, 1.0f}; }

// v less its part along the unit f, normalised; false when too little is left.
bool orthogonal_part(const vector3d& v, const vector3d& f, vector3d& out)
{
  // out is overwritten even when the result is false, so a caller must then fill it from another
  // axis.
  out = v - f * dot(v, f);
  if (out.length() < 1e-6f)
    return false;
  out.normalize();
  return true;
}

vector3d direction_or_z(const vector3d& v)
{
  return v.length() > 1e-6f ? v / v.length() : world_z();
}

} // namespace

geometry_manager::geometry_manager()
{
  instance = this;
  xforms.fill(identity_matrix);
  frustum.faces.reserve(6);
  // The slots must hold identities by now, because set_view multiplies by projection slots that
  // have no matrix of their own yet.
  set_view(eye, eye + look, up);
}

geometry_manager::~geometry_manager()
{
  instance = nullptr;
}

void geometry_manager::set_look_at(matrix4x4* out, const vector3d& eye, const vector3d& target, const vector3d& up)
{
  const vector3d f = direction_or_z(target - eye);
  vector3d u;
  // A look along y defeats both an up of y and the world y fallback; world z then works, as no
  // direction is parallel to both axes.
  if (!orthogonal_part(up, f, u) && !orthogonal_part(world_y(), f, u))
    orthogonal_part(world_z(), f, u);
  // The order of the cross product sets the handedness: up y and look z give right x. Below, the
  // negated dot products bring the eye to the origin, so an eye at (0, 0, -5) looking along z puts
  // the world origin at depth 5.
  const vector3d r = cross(u, f);
  *out = matrix4x4(r.x, u.x, f.x, 0.0f, r.y, u.y, f.y, 0.0f, r.z, u.z, f.z, 0.0f, -dot(eye, r), -dot(eye, u),
                   -dot(eye, f), 1.0f);
}

void geometry_manager::set_view(const vector3d& eye_position, const vector3d& target, const vector3d& up_vector)
{
  eye = eye_position;
  up = up_vector;
  look = direction_or_z(target - eye_position);
  matrix4x4 m;
  set_look_at(&m, eye_position, target, up_vector);
  set_xform(xform_world_to_view, m);
}

void geometry_manager::set_scene_analyzer(const vector3d& eye_position, const vector3d& target, const vector3d& up_vector)
{
  // Just stores the matrix; the transforms pick it up the next time world to view is set with the
  // analyser on.
  set_look_at(&scene_analyzer_view, eye_position, target, up_vector);
}

void geometry_manager::set_xform(xform_t slot, const matrix4x4& m)
{
  if (slot == xform_world_to_view)
  {
    // The effective view and its inverse come first, since the products below are built from the
    // effective view and not from m.
    xforms[xform_effective_world_to_view] = scene_analyzer_on ? scene_analyzer_view : m;
    xforms[xform_view_to_world] = xforms[xform_effective_world_to_view].inverse();
  }
  xforms[slot] = m;
  // View to screen must be refreshed before world to screen, which uses it as a factor.
  if (slot == xform_view_to_projection || slot == xform_projection_to_screen)
    xforms[xform_view_to_screen] = xforms[xform_view_to_projection] * xforms[xform_projection_to_screen];
  if (slot == xform_world_to_view || slot == xform_view_to_projection || slot == xform_projection_to_screen)
  {
    xforms[xform_world_to_screen] = xforms[xform_effective_world_to_view] * xforms[xform_view_to_screen];
    xforms[xform_world_to_projection] = xforms[xform_effective_world_to_view] * xforms[xform_view_to_projection];
  }
}

void geometry_manager::rebuild_view_frame()
{
  // The analyser's picture ignores the zoom, while the frustum below keeps using it because it
  // belongs to the game camera.
  const float z = scene_analyzer_on ? 1.0f : PROJ_ZOOM;
  // The zoom must not be 0 when the frame is rebuilt.
  PROJ_RECIP_ZOOM = 1.0f / PROJ_ZOOM;
  const bool envmap = developer_flag(os_developer_options::ENVMAP_TOOL, false);
  matrix4x4 projection;
  if (envmap)
    projection.make_projection(base_fov, 1.0f, near_plane_d, PROJ_FAR_PLANE_D, 0.0f);
  else
    projection.make_projection(base_fov * z, aspect, near_plane_d, PROJ_FAR_PLANE_D, 0.0f);

  const float a = 0.5f * base_fov * PROJ_ZOOM;
  // The side planes pass through the eye with normals built from the half angle. At zoom 1 its
  // tangent is about 1, so at depth 10 the frustum spans about 10 to each side and 7.5 up and
  // down, or 10 in the square view.
  const float c = std::cos(a), s = std::sin(a), vertical = envmap ? s : aspect * s;
  // Without this, each rebuild would add five more faces to the old ones.
  frustum.faces.clear();
  frustum.add_face(plane(ZEROVEC, {c, 0.0f, s}));
  frustum.add_face(plane(ZEROVEC, {-c, 0.0f, s}));
  frustum.add_face(plane({0.0f, 0.0f, PROJ_FAR_PLANE_D}, {0.0f, 0.0f, -1.0f}));
  frustum.add_face(plane(ZEROVEC, {0.0f, c, vertical}));
  frustum.add_face(plane(ZEROVEC, {0.0f, -c, vertical}));
  set_xform(xform_view_to_projection, projection);

  // The graphics library only while it has a scene to set.
  if (!vrxScene)
    return;
  const float w = static_cast<float>(vrxGetScreenWidth()), h = static_cast<float>(vrxGetScreenHeight());
  float fov_degrees = 0.0f;
  vrxGetProjectionParams(&fov_degrees, nullptr, nullptr, nullptr, nullptr);
  const float ratio = 3.0f * h / (4.0f * w);
  screen_scale_x = std::cos(0.5f * fov_degrees * 3.14159265f / 180.0f * PROJ_ZOOM) * 0.5f * w;
  screen_scale_y = screen_scale_x / ratio;
  // The library takes its field of view in degrees.
  vrxSetPerspectiveMatrix(base_fov * PROJ_ZOOM * 180.0f / 3.14159265f, w / 2.0f, h / 2.0f, near_plane_d,
                          PROJ_FAR_PLANE_D, 0.0f, 1.0f);
}

void geometry_manager::set_cop(float x, float y, float z_near, float z_far)
{
  cop_x = x;
  cop_y = y;
  cop_z_near = z_near;
  cop_z_far = z_far;
  cop_z_range = z_far - z_near;
  hw_rasta* rasta = hw_rasta::instance;
  // Without a rasterizer the values above are kept, but the projection to screen matrix stays as
  // it was.
  if (!rasta)
    return;
  const float w = static_cast<float>(rasta->get_screen_width()), h = static_cast<float>(rasta->get_screen_height());
  // Maps -1..1 to pixels around the centre, with y flipped because screen rows grow downward. On a
  // 640 x 480 screen with centre (320, 240), the point (1, 1) lands at (640, 0).
  set_xform(xform_projection_to_screen,
            matrix4x4(w / 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, -h / 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x, y, 0.0f, 1.0f));
  rasta->set_cop(x, y, z_near, z_far);
}

matrix4x4 geometry_manager::get_world_to_view_rotation() const
{
  matrix4x4 r = xforms[xform_effective_world_to_view];
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  return r;
}
