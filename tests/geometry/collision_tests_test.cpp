#include "geometry/collision_tests.h"

#include "core/random.h"
#include "support/mesh_image.h"
#include "support/world_fixture.h"
#include "geometry/cg_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
void expect_vec(const vector3d& got, const vector3d& want, float tol = 1e-4f)
{
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

partition3 plane_of(vector3d n, float d)
{
  partition3 p;
  p.normal = n;
  p.d = d;
  return p;
}
}

TEST(collision_tests, point_to_segment_distances)
{
  const vector3d a{0, 0, 0}, b{10, 0, 0};
  EXPECT_FLOAT_EQ(dist_point_segment_sq(a, b, {-3, 4, 0}), 25.0f);
  EXPECT_FLOAT_EQ(dist_point_segment_sq(a, b, {13, 0, 4}), 25.0f);
  EXPECT_FLOAT_EQ(dist_point_segment_sq(a, b, {5, 3, 0}), 9.0f);
  vector3d closest;
  EXPECT_FLOAT_EQ(dist_point_segment({5, 3, 4}, a, b, closest), 5.0f);
  expect_vec(closest, {5, 0, 0});
}

TEST(collision_tests, line_meets_plane_beyond_the_segment_and_never_when_parallel)
{
  vector3d out;
  ASSERT_TRUE(collide_line_with_plane_infinite({0, 5, 0}, {0, 4, 0}, 0, 1, 0, 0, out));
  expect_vec(out, {0, 0, 0});
  EXPECT_FALSE(collide_line_with_plane_infinite({0, 5, 0}, {1, 5, 0}, 0, 1, 0, 0, out));
}

TEST(collision_tests, segment_against_sphere)
{
  vector3d hit;
  ASSERT_TRUE(collide_segment_sphere({0, 0, -5}, {0, 0, 5}, ZEROVEC, 1, &hit));
  expect_vec(hit, {0, 0, -1});
  // Starting at the centre the hit lies before the start.
  ASSERT_TRUE(collide_segment_sphere({0, 0, 0}, {0, 0, 5}, ZEROVEC, 1, &hit));
  expect_vec(hit, {0, 0, -1});
  ASSERT_TRUE(collide_segment_sphere({0.2f, 0, 0}, {0.2f, 0, 0}, ZEROVEC, 1, &hit));
  expect_vec(hit, {0.2f, 0, 0});
  EXPECT_FALSE(collide_segment_sphere({3, 0, 0}, {3, 0, 0}, ZEROVEC, 1, &hit));
  // A tangent line (zero discriminant) does not hit.
  EXPECT_FALSE(collide_segment_sphere({1, 0, -5}, {1, 0, 5}, ZEROVEC, 1, &hit));
  EXPECT_FALSE(collide_segment_sphere({0, 0, 2}, {0, 0, 5}, ZEROVEC, 1, &hit));
}

TEST(collision_tests, segment_against_capsule_core)
{
  vector3d hit;
  // Crossing the core: closest approach inside both segments.
  ASSERT_TRUE(collide_segment_capsule({-5, 1, 0.5f}, {5, 1, 0.5f}, {0, 0, 0}, {0, 2, 0}, 1, hit));
  expect_vec(hit, {0, 1, 0.5f});
  EXPECT_FALSE(collide_segment_capsule({-5, 1, 2}, {5, 1, 2}, {0, 0, 0}, {0, 2, 0}, 1, hit));
  // Parallel to the core, beside it within the radius.
  ASSERT_TRUE(collide_segment_capsule({0.5f, 0, 0}, {0.5f, 2, 0}, {0, 0, 0}, {0, 2, 0}, 1, hit));
  EXPECT_FALSE(collide_segment_capsule({1.5f, 0, 0}, {1.5f, 2, 0}, {0, 0, 0}, {0, 2, 0}, 1, hit));
  // Closest approach beyond the segment's end: the clamped end point decides.
  ASSERT_TRUE(collide_segment_capsule({-5, 1, 0}, {-0.5f, 1, 0}, {0, 0, 0}, {0, 2, 0}, 1, hit));
  expect_vec(hit, {-0.5f, 1, 0});
}

// An edge (or core) 0.01 long or less is tested as its point against the other, however long
// that one is and whatever the angle between them.
TEST(collision_tests, short_edge_or_core_is_tested_as_its_point)
{
  struct short_case
  {
    vector3d a, b, c0, c1;
    bool touches;
    vector3d at;
  };
  const short_case cases[] = {
      // A short edge beside a long core, across it and along it.
      {{0.1f, 1, 0}, {0.1f, 1, 0.003f}, {0, -1, 0}, {0, 3, 0}, true, {0.1f, 1, 0}},
      {{0.1f, 1, 0}, {0.103f, 1, 0.001f}, {0, -1, 0}, {0, 3, 0}, true, {0.1f, 1, 0}},
      {{0.39f, 2, 0}, {0.39f, 2.005f, 0.005f}, {0, -1, 0}, {0, 3, 0}, true, {0.39f, 2, 0}},
      {{0.5f, 1, 0}, {0.5f, 1, 0.003f}, {0, -1, 0}, {0, 3, 0}, false, {}},
      {{0.1f, 3.3f, 0}, {0.1f, 3.3f, 0.003f}, {0, -1, 0}, {0, 3, 0}, true, {0.1f, 3.3f, 0}},
      {{0.1f, 3.5f, 0}, {0.1f, 3.5f, 0.003f}, {0, -1, 0}, {0, 3, 0}, false, {}},
      // A short core against a long edge, the mirror cases.
      {{-3, 0.1f, 0}, {3, 0.1f, 0}, {0, 0, 0}, {0, 0, 0.003f}, true, {0, 0.1f, 0}},
      {{-3, 0.2f, 1}, {3, 0.2f, -1}, {0, 0, 0}, {0.002f, 0.001f, 0.004f}, true, {0, 0.2f, 0}},
      {{-3, 0.5f, 0}, {3, 0.5f, 0}, {0, 0, 0}, {0, 0, 0.003f}, false, {}},
      {{0.3f, 0.1f, 0}, {4, 0.1f, 0}, {0, 0, 0}, {0, 0, 0.003f}, true, {0.3f, 0.1f, 0}},
      {{0.5f, 0.1f, 0}, {4, 0.1f, 0}, {0, 0, 0}, {0, 0, 0.003f}, false, {}},
  };
  for (const short_case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "edge at " << c.a.x << ' ' << c.a.y << ' ' << c.a.z);
    vector3d hit{-9, -9, -9};
    const bool touched = collide_segment_capsule(c.a, c.b, c.c0, c.c1, 0.4f, hit);
    EXPECT_EQ(touched, c.touches);
    if (touched && c.touches)
      expect_vec(hit, c.at);
  }
}

TEST(collision_tests, accurate_capsule_gives_the_surface_point)
{
  vector3d hit;
  const vector3d c0{0, 0, 0}, c1{0, 2, 0};
  ASSERT_TRUE(collide_segment_capsule_accurate_result({-5, 1, 0}, {5, 1, 0}, c0, c1, 1, hit));
  expect_vec(hit, {-1, 1, 0});
  // Down the axis: the top end sphere.
  ASSERT_TRUE(collide_segment_capsule_accurate_result({0, 10, 0}, {0, -10, 0}, c0, c1, 1, hit));
  expect_vec(hit, {0, 3, 0});
  // Starting inside and leaving: the exit point.
  ASSERT_TRUE(collide_segment_capsule_accurate_result({0, 1, 0}, {5, 1, 0}, c0, c1, 1, hit));
  expect_vec(hit, {1, 1, 0});
  // Ending inside without entering along the segment.
  EXPECT_FALSE(collide_segment_capsule_accurate_result({0, 1, 0}, {0.5f, 1, 0}, {0, -1, 0}, {0, 3, 0}, 1, hit));
  // A tilted core takes its own frame.
  ASSERT_TRUE(collide_segment_capsule_accurate_result({-5, 0, 0}, {5, 0, 0}, {0, 0, -1}, {0, 0, 1}, 0.5f, hit));
  expect_vec(hit, {-0.5f, 0, 0});
}

TEST(collision_tests, segment_against_closed_cylinder)
{
  vector3d out;
  // The second argument is a direction.
  ASSERT_TRUE(collide_segment_cylinder({-5, 0, 0}, {10, 0, 0}, ZEROVEC, YVEC, 1, 2, out));
  expect_vec(out, {-1, 0, 0});
  ASSERT_TRUE(collide_segment_cylinder({0.5f, 5, 0}, {0, -10, 0}, ZEROVEC, YVEC, 1, 2, out));
  expect_vec(out, {0.5f, 2, 0});
  EXPECT_FALSE(collide_segment_cylinder({-5, 3, 0}, {10, 0, 0}, ZEROVEC, YVEC, 1, 2, out));
  EXPECT_FALSE(collide_segment_cylinder({-5, 0, 0}, {3, 0, 0}, ZEROVEC, YVEC, 1, 2, out));
}

TEST(collision_tests, segment_through_a_mesh_face_including_edges_and_grazing)
{
  mesh_image m({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}});
  const cg_mesh_face* f = &m.mesh->get_face(0);
  vector3d out;
  ASSERT_TRUE(collide_polygon_segment(f, m.mesh.get(), {0.25f, 1, 0.25f}, {0.25f, -1, 0.25f}, out));
  expect_vec(out, {0.25f, 0, 0.25f});
  // Exactly on an edge and on a corner counts as inside.
  EXPECT_TRUE(collide_polygon_segment(f, m.mesh.get(), {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, out));
  EXPECT_TRUE(collide_polygon_segment(f, m.mesh.get(), {0, 1, 0}, {0, -1, 0}, out));
  // Outside the triangle: false, but the plane point is written.
  EXPECT_FALSE(collide_polygon_segment(f, m.mesh.get(), {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, out));
  expect_vec(out, {0.8f, 0, 0.8f});
  // Ending exactly in the plane counts; lying in the plane does not.
  ASSERT_TRUE(collide_polygon_segment(f, m.mesh.get(), {0.2f, 1, 0.2f}, {0.2f, 0, 0.2f}, out));
  expect_vec(out, {0.2f, 0, 0.2f});
  EXPECT_FALSE(collide_polygon_segment(f, m.mesh.get(), {-1, 0, 0.2f}, {2, 0, 0.2f}, out));
  EXPECT_FALSE(collide_polygon_segment(f, m.mesh.get(), {0.2f, 1, 0.2f}, {0.2f, 0.5f, 0.2f}, out));
}

TEST(collision_tests, sphere_against_a_mesh_face)
{
  mesh_image m({{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}});
  const cg_mesh_face* f = &m.mesh->get_face(0);
  vector3d hit;
  ASSERT_TRUE(collide_sphere_polygon({1, 0.5f, 1}, 1, f, m.mesh.get(), hit));
  expect_vec(hit, {1, 0, 1});
  // Near the corner at the origin, outside two edges.
  ASSERT_TRUE(collide_sphere_polygon({-0.3f, 0.1f, -0.3f}, 1, f, m.mesh.get(), hit));
  expect_vec(hit, {0, 0, 0});
  // Beside the middle of the edge along x.
  ASSERT_TRUE(collide_sphere_polygon({2, 0, -0.5f}, 1, f, m.mesh.get(), hit));
  expect_vec(hit, {2, 0, 0});
  EXPECT_FALSE(collide_sphere_polygon({1, 1, 1}, 1, f, m.mesh.get(), hit));
  EXPECT_FALSE(collide_sphere_polygon({2, 0, -1.5f}, 1, f, m.mesh.get(), hit));
}

TEST(collision_tests, segment_against_mesh_finds_the_nearest_face)
{
  // Two stacked floors; the upper one is met first from above.
  std::vector<colmesh_triangle> tris = floor_quad(-2, -2, 2, 2, 0);
  for (const colmesh_triangle& t : floor_quad(-2, -2, 2, 2, 1))
    tris.push_back(t);
  mesh_image m(tris);
  vector3d hit, normal;
  const vector3d down{0, -1, 0};
  ASSERT_TRUE(collide_segment_mesh({0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, m.mesh.get(), hit, normal, 0, down));
  expect_vec(hit, {0.5f, 1, 0.5f});
  expect_vec(normal, {0, 1, 0});
  // From below, front faces only are turned away; both sides hit the lower one.
  EXPECT_FALSE(collide_segment_mesh({0.5f, -5, 0.5f}, {0.5f, 5, 0.5f}, m.mesh.get(), hit, normal, 0, YVEC));
  ASSERT_TRUE(collide_segment_mesh({0.5f, -5, 0.5f}, {0.5f, 5, 0.5f}, m.mesh.get(), hit, normal, 0x2, YVEC));
  expect_vec(hit, {0.5f, 0, 0.5f});
  // On the shared diagonal edge of two triangles.
  ASSERT_TRUE(collide_segment_mesh({1, 0.5f, 1}, {1, -0.5f, 1}, m.mesh.get(), hit, normal, 0, down));
  expect_vec(hit, {1, 0, 1});
  EXPECT_FALSE(collide_segment_mesh({5, 5, 5}, {5, -5, 5}, m.mesh.get(), hit, normal, 0, down));
}

// The placed test works the direction out only for segments within reach of the mesh: it must
// answer as the mesh test does on the segment carried into the mesh's frame, bit for bit.
TEST(collision_tests, a_segment_against_a_placed_mesh_finds_what_the_mesh_test_finds_in_its_frame)
{
  mesh_image box(box_mesh({-0.5f, 0, -0.4f}, {0.5f, 1.5f, 0.4f}));
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  const auto same = [](const vector3d& u, const vector3d& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  int hits = 0, misses = 0;
  for (int q = 0; q < 3000; ++q)
  {
    po frame = turned_frame(q);
    const vector3d at{spread(20.0f), spread(2.0f), spread(20.0f)};
    frame.set_position(at);
    // Ends around the box, some inside it, some segments short, some long.
    const vector3d a = at + vector3d{spread(3.0f), 0.75f + spread(3.0f), spread(3.0f)};
    const vector3d b = q % 4 == 0 ? a + vector3d{spread(0.3f), spread(0.3f), spread(0.3f)}
                                  : at + vector3d{spread(4.0f), 0.75f + spread(4.0f), spread(4.0f)};
    for (const bool accurate : {false, true})
    {
      vector3d hit{7, 7, 7}, normal{7, 7, 7}, want_hit{7, 7, 7}, want_normal{7, 7, 7};
      const bool got = collide_segment_geometry(a, b, box.mesh.get(), hit, normal, frame, accurate);
      const bool want = hit_mesh_in_frame(frame, a, b, box.mesh.get(), accurate, want_hit, want_normal);
      ASSERT_EQ(got, want) << q << " " << accurate;
      EXPECT_TRUE(same(hit, want_hit) && same(normal, want_normal)) << q << " " << accurate;
      ++(got ? hits : misses);
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 300);
}

// The segment tests carry ends into a mesh's frame in line; any other order of the sums would
// move hits by a rounding step, so the carried points must be the frame's inverse, bit for bit,
// for turned, scaled and skewed frames near the origin and far out, and for zeros of either sign.
TEST(collision_tests, points_carried_into_a_frame_are_the_frames_inverse_bit_for_bit)
{
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  const auto same = [](const vector3d& u, const vector3d& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  const float reaches[] = {0.0f, 1.0f, 40.0f, 3000.0f};
  for (int q = 0; q < 400; ++q)
  {
    // Turned about all three axes, so that no row has a zero that hides the order of its sums.
    po frame = turned_frame(3 * q) * turned_frame(3 * q + 1) * turned_frame(3 * q + 2);
    if (q % 3 == 1)
      frame.scale3x3(0.35f + spread(0.5f));
    if (q % 5 == 2)
      for (int r = 0; r < 3; ++r)
        frame.m[r][(r + 1) % 3] += spread(0.2f);
    const float reach = reaches[q % 4];
    frame.set_position({spread(reach), spread(reach), spread(reach)});
    const vector3d points[] = {{spread(reach), spread(reach), spread(reach)},
                               frame.get_position() + vector3d{spread(4.0f), spread(4.0f), spread(4.0f)},
                               frame.get_position(),
                               {-0.0f, 0.0f, -0.0f}};
    for (const vector3d& p : points)
      EXPECT_TRUE(same(into_frame(frame, p), frame.inverse_xform(p))) << q;
  }
}

TEST(collision_tests, sphere_against_mesh_takes_the_nearest_contact)
{
  std::vector<colmesh_triangle> tris = floor_quad(-2, -2, 2, 2, 0);
  mesh_image m(tris);
  vector3d hit, normal;
  ASSERT_TRUE(collide_sphere_mesh({0.5f, 0.5f, 0.5f}, 1, ZEROVEC, m.mesh.get(), hit, normal));
  expect_vec(hit, {0.5f, 0, 0.5f});
  expect_vec(normal, {0, 1, 0});
  // A direction along the normal skips the faces.
  EXPECT_FALSE(collide_sphere_mesh({0.5f, 0.5f, 0.5f}, 1, YVEC, m.mesh.get(), hit, normal));
  EXPECT_FALSE(collide_sphere_mesh({0.5f, 1.5f, 0.5f}, 1, ZEROVEC, m.mesh.get(), hit, normal));
}

TEST(collision_tests, sphere_against_two_planes)
{
  // Solid where x < 0 and y < 0: a convex edge along z.
  const partition3 p = plane_of(XVEC, 0), q = plane_of(YVEC, 0);
  vector3d hit;
  ASSERT_TRUE(collide_sphere_two_partition3s({0.5f, 0.5f, 0}, 1, p, q, hit));
  expect_vec(hit, {0, 0, 0});
  EXPECT_FALSE(collide_sphere_two_partition3s({0.8f, 0.8f, 0}, 1, p, q, hit));
  // Over the face of one plane, the foot lies behind the other.
  ASSERT_TRUE(collide_sphere_two_partition3s({-2, 0.5f, 0}, 1, p, q, hit));
  expect_vec(hit, {-2, 0, 0});
  // Coincident planes reach the parallel case: one plane alone decides.
  ASSERT_TRUE(collide_sphere_two_partition3s({0, 0.5f, 0}, 1, plane_of(YVEC, 0), plane_of(YVEC, 0), hit));
  expect_vec(hit, {0, 0, 0});
  EXPECT_FALSE(collide_sphere_two_partition3s({0, 0.5f, 0}, 1, plane_of(YVEC, 0), plane_of(YVEC, -1), hit));
  EXPECT_FALSE(collide_sphere_two_partition3s({0, 0, 0}, 1, plane_of(YVEC, 0), plane_of(-YVEC, 0), hit));
}

TEST(collision_tests, sphere_against_three_planes)
{
  const partition3 p = plane_of(XVEC, 0), q = plane_of(YVEC, 0), s = plane_of(ZVEC, 0);
  vector3d hit;
  // Beyond all three creases, within reach of the corner.
  ASSERT_TRUE(collide_sphere_three_partition3s({0.4f, 0.4f, 0.4f}, 1, p, q, s, hit));
  expect_vec(hit, {0, 0, 0});
  EXPECT_FALSE(collide_sphere_three_partition3s({0.7f, 0.7f, 0.7f}, 1, p, q, s, hit));
  // Almost parallel normals never reach the corner formula.
  const partition3 q2 = plane_of(vector3d{0.02f, 1, 0}.normalize(), 0);
  vector3d direct;
  ASSERT_TRUE(collide_sphere_three_partition3s({0.5f, 0.5f, -0.5f}, 1, q, q2, p, hit));
  ASSERT_TRUE(collide_sphere_three_partition3s_almost_parallel({0.5f, 0.5f, -0.5f}, 1, q, q2, p, direct));
  expect_vec(hit, direct);
}
