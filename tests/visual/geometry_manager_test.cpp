/*
 * Checks the camera matrices: how a view is built from eye, target and up, how the transform slots
 * derive from one another, and how projection, frustum and screen mapping follow their settings.
 * View, projection and screen are the inputs; setting one refreshes the products built on it, and
 * the scene analyser can replace the view those products use. Zoom and the developer options live
 * outside the manager, so they have to be set before rebuild_view_frame, which reads them.
 */
#include "visual/geometry_manager.h"
#include "core/developer_options.h"
#include "platform/gfx/hw_rasta.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace
{
// Points are row vectors: the translation sits in row 3, and a product such as view * projection
// applies the view first. There is no divide by w, so this suits matrices that leave w at 1.
vector3d apply(const matrix4x4& m, const vector3d& p)
{
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void expect_near(const vector3d& a, const vector3d& b, const char* what)
{
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST(geometry_manager, look_at_puts_the_target_ahead_and_up_above_with_fallbacks_for_a_bad_up)
{
  matrix4x4 m;
  const vector3d eye{1, 2, 3};
  // Looking down with up along -z, as the shadow pass looks.
  geometry_manager::set_look_at(&m, eye, eye - vector3d{0, 1, 0}, {0, 0, -1});
  expect_near(apply(m, eye), {0, 0, 0}, "the eye is the origin");
  expect_near(apply(m, eye + vector3d{0, -2, 0}), {0, 0, 2}, "the target is ahead");
  expect_near(apply(m, eye + vector3d{0, 0, -1}), {0, 1, 0}, "up is view y");
  // Up (0, 0, -1) cross forward (0, -1, 0) is (-1, 0, 0), so a step along world +x lands on view
  // -x.
  expect_near(apply(m, eye + vector3d{1, 0, 0}), {-1, 0, 0}, "x = up x forward");

  // An up along the look falls back to world y; then to world z.
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 0, 5}, {0, 0, 1});
  expect_near(apply(m, {0, 1, 0}), {0, 1, 0}, "world y is up");
  // Here world y lies along the look as well, so the first fallback fails too and world z is
  // taken.
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 3, 0}, {0, 1, 0});
  expect_near(apply(m, {0, 0, 1}), {0, 1, 0}, "world z is up");
  // No direction at all: forward is world z.
  geometry_manager::set_look_at(&m, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
  expect_near(apply(m, {0, 0, 1}), {0, 0, 1}, "forward is world z");
}

namespace
{
// The x scale of 1 + base is nonzero for the bases used here, so the matrix can be inverted.
matrix4x4 numbered(float base)
{
  matrix4x4 m = identity_matrix;
  m.m[3][0] = base;
  m.m[3][1] = 2.0f * base;
  m.m[0][0] = 1.0f + base;
  return m;
}

bool same(const matrix4x4& a, const matrix4x4& b)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f)
        return false;
  return true;
}

// PROJ_ZOOM is a global. The destructor puts back 1 and not the earlier value, so these scopes do
// not nest.
struct zoom_scope
{
  explicit zoom_scope(float z) { PROJ_ZOOM = z; }
  ~zoom_scope() { PROJ_ZOOM = 1.0f; }
};
} // namespace

TEST(geometry_manager, a_view_at_its_own_target_looks_along_world_z)
{
  geometry_manager gm;
  gm.set_view({1, 2, 3}, {1, 2, 3}, {0, 1, 0});
  expect_near(gm.get_look_direction(), {0, 0, 1}, "look");
  expect_near(apply(gm.get_xform(geometry_manager::xform_world_to_view), {1, 2, 4}), {0, 0, 1}, "ahead is +z");
  gm.set_view({0, 0, 0}, {0, -4, 0}, {0, 1, 0});
  expect_near(gm.get_look_direction(), {0, -1, 0}, "normalised");
  expect_near(apply(gm.get_xform(geometry_manager::xform_world_to_view), {0, 0, 1}), {0, 1, 0}, "up from world z");
}

TEST(geometry_manager, setting_a_slot_recomputes_only_the_products_that_depend_on_it)
{
  geometry_manager gm;
  using g = geometry_manager;
  const matrix4x4 view = numbered(1.0f), projection = numbered(2.0f), screen = numbered(3.0f);
  gm.set_xform(g::xform_world_to_view, view);
  gm.set_xform(g::xform_view_to_projection, projection);
  gm.set_xform(g::xform_projection_to_screen, screen);
  EXPECT_TRUE(same(gm.get_xform(g::xform_effective_world_to_view), view));
  EXPECT_TRUE(same(gm.get_xform(g::xform_view_to_world), view.inverse()));
  EXPECT_TRUE(same(gm.get_xform(g::xform_view_to_screen), projection * screen));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_projection), view * projection));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_screen), view * projection * screen));

  // Slot 0 and the product slots set directly touch nothing else.
  const matrix4x4 before = gm.get_xform(g::xform_world_to_screen);
  gm.set_xform(g::xform_local_to_world, numbered(7.0f));
  gm.set_xform(g::xform_view_to_screen, numbered(8.0f));
  EXPECT_TRUE(same(gm.get_xform(g::xform_local_to_world), numbered(7.0f)));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_screen), before));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_view), view));

  // The scene analyser's view is what is drawn, while slot 1 follows the game camera.
  gm.set_scene_analyzer({0, 5, 0}, {0, 5, 1}, {0, 1, 0});
  gm.set_scene_analyzer_on(true);
  // With the analyser on, this moves slot 1, the eye and the look, but not the effective view. The
  // projection is still the numbered one, so set_view does not rebuild it.
  gm.set_view({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  matrix4x4 analyser;
  g::set_look_at(&analyser, {0, 5, 0}, {0, 5, 1}, {0, 1, 0});
  matrix4x4 game_view;
  g::set_look_at(&game_view, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(same(gm.get_xform(g::xform_effective_world_to_view), analyser));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_view), game_view));
  EXPECT_TRUE(same(gm.get_xform(g::xform_world_to_projection), analyser * projection));
  expect_near(gm.get_eye_position(), {0, 0, 0}, "the eye stays the game camera's");
  expect_near(gm.get_look_direction(), {1, 0, 0}, "and so does the look");
}

// Zoom widens the field of view: 1.570795 * 1.2 = 1.88495. The environment map tool and the
// analyser each keep it at 1.570795, and the tool also makes the aspect 1. At zoom 1 the matrix
// has 1 / tan(0.7854) = 1 in x and 1 / 0.75 = 1.333 in y.
TEST(geometry_manager, projection_and_frustum_follow_the_zoom_and_the_environment_map_tool)
{
  os_developer_options options;
  os_developer_options::instance = &options;
  geometry_manager gm;
  struct row
  {
    float zoom;
    bool envmap;
    bool analyser;
    float fov;
    float aspect;
  };
  for (const row& r : {row{1.0f, false, false, 1.570795f, 0.75f}, row{1.2f, false, false, 1.88495f, 0.75f},
                       row{1.2f, true, false, 1.570795f, 1.0f}, row{1.2f, false, true, 1.570795f, 0.75f}})
  {
    zoom_scope zoom(r.zoom);
    options.set_flag(os_developer_options::ENVMAP_TOOL, r.envmap);
    gm.set_scene_analyzer_on(r.analyser);
    gm.rebuild_view_frame();
    const matrix4x4& p = gm.get_xform(geometry_manager::xform_view_to_projection);
    EXPECT_NEAR(p.m[0][0], 1.0f / std::tan(r.fov / 2.0f), 1e-4f) << r.zoom << r.envmap << r.analyser;
    EXPECT_NEAR(p.m[1][1], p.m[0][0] / r.aspect, 1e-4f) << r.zoom << r.envmap;
    EXPECT_FLOAT_EQ(PROJ_RECIP_ZOOM, 1.0f / r.zoom);
    // The frustum always opens with the zoom; only its top and bottom follow the tool.
    const float a = 0.5f * 1.570795f * r.zoom;
    const std::vector<plane>& f = gm.get_frustum().faces;
    // Stops the test here if the count differs, before the faces are indexed.
    ASSERT_EQ(f.size(), 5u);
    // The side normals point inwards: a point straight ahead has a positive dot product with both.
    // At zoom 1 the left one is (0.707, 0, 0.707).
    expect_near(f[0].normal, {std::cos(a), 0, std::sin(a)}, "left");
    expect_near(f[1].normal, {-std::cos(a), 0, std::sin(a)}, "right");
    EXPECT_NEAR(f[2].d, -PROJ_FAR_PLANE_D, 1e-3f) << "far plane";
    // The aspect scales the vertical slope, not the angle, hence the normalising: at zoom 1
    // without the tool, (0, 0.707, 0.530) becomes (0, 0.8, 0.6).
    const vector3d top = normalized(vector3d{0, std::cos(a), (r.envmap ? 1.0f : 0.75f) * std::sin(a)});
    expect_near(f[3].normal, top, "top");
  }
  options.set_flag(os_developer_options::ENVMAP_TOOL, false);
}

TEST(geometry_manager, the_centre_of_projection_reaches_the_rasterizer_and_the_screen_transform)
{
  hw_rasta rasta;
  geometry_manager gm;
  // The first two values are the screen centre, the last two the depth range, whose width is 1 -
  // 0.05 = 0.95. The rasterizer gets all four unchanged.
  gm.set_cop(300.0f, 200.0f, 0.05f, 1.0f);
  EXPECT_EQ(rasta.get_cop(), (std::array<float, 4>{300.0f, 200.0f, 0.05f, 1.0f}));
  EXPECT_FLOAT_EQ(gm.get_cop_z_range(), 0.95f);
  const matrix4x4& s = gm.get_xform(geometry_manager::xform_projection_to_screen);
  // The view spans 320 to each side of the centre and 224 above and below, with y flipped because
  // the screen counts downwards: (1, 1) lands at (620, -24), and z passes through.
  expect_near(apply(s, {1, 1, 0.5f}), {300.0f + 320.0f, 200.0f - 224.0f, 0.5f}, "a corner of the view to the screen");
  EXPECT_TRUE(same(gm.get_xform(geometry_manager::xform_view_to_screen),
                   gm.get_xform(geometry_manager::xform_view_to_projection) * s));
}
