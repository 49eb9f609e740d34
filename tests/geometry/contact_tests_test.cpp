#include "geometry/contact_tests.h"

#include "console/byte_order.h"
#include "core/random.h"
#include "entity/entity.h"
#include "support/mesh_image.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
void expect_vec(const vector3d& got, const vector3d& want, float tol = 1e-4f)
{
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

struct contacts
{
  contact_list hits, n1, n2;
  size_t size() const { return hits.size(); }
};

// A capsule placed at its owner, which stands at the capsule's base.
struct placed_capsule
{
  placed_capsule(const vector3d& base, const vector3d& end, float r) : owner(ANONYMOUS, 0), shape(&owner)
  {
    po at;
    at.set_position(base);
    owner.set_rel_po(at);
    shape.set_capsule({{0, 0, 0}, end - base, r});
    shape.xform(owner.get_abs_po());
  }
  entity owner;
  collision_capsule shape;
};
} // namespace

TEST(contact_tests, capsules_touch_once_with_normals_pointing_at_each_other)
{
  struct pair_case
  {
    const char* what;
    capsule a, b;
    bool touch;
    vector3d contact;
    vector3d normal_from_a;
    float distance;
  };
  const pair_case cases[] = {
      {"parallel, 0.8 apart", {{0, 0, 0}, {0, 2, 0}, 0.5f}, {{0.8f, 0, 0}, {0.8f, 2, 0}, 0.5f}, true,
       {0.4f, 0, 0}, {1, 0, 0}, 0.8f},
      {"parallel, 1.2 apart", {{0, 0, 0}, {0, 2, 0}, 0.5f}, {{1.2f, 0, 0}, {1.2f, 2, 0}, 0.5f}, false, {}, {}, 1.2f},
      {"parallel, A's end within B's span", {{0, 1, 0}, {0, 3, 0}, 0.5f}, {{0.6f, 2, 0}, {0.6f, 5, 0}, 0.5f},
       true, {0.3f, 3, 0}, {1, 0, 0}, 0.6f},
      {"parallel, B within A's span", {{0, 0, 0}, {0, 4, 0}, 0.5f}, {{0.6f, 1, 0}, {0.6f, 2, 0}, 0.5f}, true,
       {0.3f, 1, 0}, {1, 0, 0}, 0.6f},
      {"end to end, A first", {{0, 0, 0}, {0, 1, 0}, 0.3f}, {{0, 1.5f, 0}, {0, 2.5f, 0}, 0.3f}, true,
       {0, 1.25f, 0}, {0, 1, 0}, 0.5f},
      {"end to end, B first", {{0, 1.5f, 0}, {0, 2.5f, 0}, 0.3f}, {{0, 0, 0}, {0, 1, 0}, 0.3f}, true,
       {0, 1.25f, 0}, {0, -1, 0}, 0.5f},
      {"crossing cores", {{-1, 0, 0}, {1, 0, 0}, 0.3f}, {{0, 0.5f, -1}, {0, 0.5f, 1}, 0.3f}, true, {0, 0.25f, 0},
       {0, 1, 0}, 0.5f},
      {"crossing beyond A's end", {{-1, 0, 0}, {1, 0, 0}, 0.6f}, {{2, 0, -1}, {2, 0, 1}, 0.6f}, true,
       {1.5f, 0, 0}, {1, 0, 0}, 1.0f},
      // Both cores are points: no end lies in the other's range, A's base is the reference.
      {"two spheres", {{0, 0, 0}, {0, 0, 0}, 0.3f}, {{0.5f, 0, 0}, {0.5f, 0, 0}, 0.3f}, true, {0.25f, 0, 0},
       {1, 0, 0}, 0.5f},
  };
  for (const pair_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    contacts out;
    float distance = -1.0f;
    vector3d dir;
    EXPECT_EQ(collide_capsule_capsule(c.a, c.b, &out.hits, &out.n1, &out.n2, distance, 0, ZEROVEC, &dir), c.touch);
    EXPECT_NEAR(distance, c.distance, 1e-4f);
    EXPECT_NEAR(dir.length(), c.distance, 1e-4f);
    if (!c.touch)
    {
      EXPECT_EQ(out.size(), 0u);
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    expect_vec(out.hits[0], c.contact);
    expect_vec(out.n1[0], c.normal_from_a);
    expect_vec(out.n2[0], -c.normal_from_a);
    expect_vec(dir, -c.distance * c.normal_from_a);
  }
}

TEST(contact_tests, a_capsule_touches_a_face_inside_or_at_an_edge)
{
  // Two triangles covering [0, 1] x [0, 1] at height 0, facing up.
  mesh_image floor(floor_quad(0, 0, 1, 1, 0));
  struct face_case
  {
    const char* what;
    vector3d base, end;
    float r;
    bool touch;
    vector3d contact;
  };
  const face_case cases[] = {
      {"standing 0.2 above the face", {0.7f, 0.2f, 0.3f}, {0.7f, 1.2f, 0.3f}, 0.25f, true, {0.7f, 0, 0.3f}},
      {"lying 0.3 above the face", {0.6f, 0.3f, 0.2f}, {0.9f, 0.3f, 0.2f}, 0.25f, false, {}},
      {"through the plane beside the edge x = 0", {-0.2f, -1, 0.5f}, {-0.2f, 1, 0.5f}, 0.25f, true, {0, 0, 0.5f}},
      {"through the plane far from the face", {-2, -1, 0.5f}, {-2, 1, 0.5f}, 0.25f, false, {}},
  };
  for (const face_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    placed_capsule cap(c.base, c.end, c.r);
    contacts out;
    bool touched = false;
    for (int i = 0; i < floor.mesh->get_num_faces() && !touched; ++i)
      touched = collide_capsule_polygon(cap.shape, &floor.mesh->get_face(i), floor.mesh.get(), &out.hits, &out.n1,
                                        &out.n2, ZEROVEC);
    EXPECT_EQ(touched, c.touch);
    ASSERT_EQ(out.size(), c.touch ? 1u : 0u);
    if (!c.touch)
      continue;
    expect_vec(out.hits[0], c.contact);
    expect_vec(out.n1[0], {0, -1, 0});
    expect_vec(out.n2[0], {0, 1, 0});
  }
}

TEST(contact_tests, collides_keeps_each_normal_list_with_its_own_shape)
{
  mesh_image floor(floor_quad(-1, -1, 1, 1, 0));
  entity ground(ANONYMOUS, 0);
  cg_mesh* mesh = floor.mesh.get();
  mesh->set_owner(&ground);
  placed_capsule cap({0.6f, 0.2f, 0.1f}, {0.6f, 1.2f, 0.1f}, 0.25f);

  for (const unsigned int flags : {0u, contact_whole_mesh})
  {
    contacts capsule_first, mesh_first;
    ASSERT_TRUE(collision_geometry::collides(&cap.shape, mesh, &capsule_first.hits, &capsule_first.n1,
                                             &capsule_first.n2, flags, ZEROVEC));
    ASSERT_TRUE(collision_geometry::collides(mesh, &cap.shape, &mesh_first.hits, &mesh_first.n1, &mesh_first.n2,
                                             flags, ZEROVEC));
    ASSERT_EQ(capsule_first.size(), 1u);
    ASSERT_EQ(mesh_first.size(), 1u);
    expect_vec(capsule_first.n1[0], {0, -1, 0});
    expect_vec(capsule_first.n2[0], {0, 1, 0});
    expect_vec(mesh_first.n1[0], {0, 1, 0});
    expect_vec(mesh_first.n2[0], {0, -1, 0});
  }

  // Out of reach of the shapes' radii nothing is tested.
  placed_capsule far({0, 5, 0}, {0, 6, 0}, 0.25f);
  contacts none;
  EXPECT_FALSE(collision_geometry::collides(&far.shape, mesh, &none.hits, &none.n1, &none.n2, 0, ZEROVEC));
  EXPECT_FALSE(collision_geometry::collides(&far.shape, nullptr, &none.hits, &none.n1, &none.n2, 0, ZEROVEC));
  cg_none nothing(&ground);
  EXPECT_FALSE(collision_geometry::collides(&cap.shape, &nothing, &none.hits, &none.n1, &none.n2, 0, ZEROVEC));
  EXPECT_EQ(none.size(), 0u);
}

TEST(contact_tests, overlapping_meshes_touch_where_edges_cross_faces)
{
  mesh_image a(box_mesh({0, 0, 0}, {1, 1, 1}));
  mesh_image b(box_mesh({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}));
  contacts out;
  ASSERT_TRUE(collide_mesh_mesh(a.mesh.get(), b.mesh.get(), &out.hits, &out.n1, &out.n2, contact_no_cull, ZEROVEC));
  ASSERT_GT(out.size(), 0u);
  const vector3d towards_b{1, 1, 1};
  for (size_t i = 0; i < out.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_GT(dot(out.n1[i], towards_b), 0.0f) << "A's faces that B crosses face B";
    EXPECT_LT(dot(out.n2[i], towards_b), 0.0f) << "and B's face A";
    for (float coord : {out.hits[i].x, out.hits[i].y, out.hits[i].z})
    {
      EXPECT_GE(coord, 0.5f - 1e-4f);
      EXPECT_LE(coord, 1.0f + 1e-4f);
    }
  }

  // One contact at most for each face of the second mesh.
  contacts first;
  collide_mesh_mesh(a.mesh.get(), b.mesh.get(), &first.hits, &first.n1, &first.n2,
                    contact_no_cull | contact_first_per_face, ZEROVEC);
  EXPECT_GT(first.size(), 0u);
  EXPECT_LE(first.size(), static_cast<size_t>(b.mesh->get_num_faces()));
  EXPECT_LT(first.size(), out.size());

  // A moving away from B along -x: B's faces turned towards A and A's faces turned
  // towards B along x are not tested; the others still touch.
  contacts culled;
  collide_mesh_mesh(a.mesh.get(), b.mesh.get(), &culled.hits, &culled.n1, &culled.n2, 0, {-1, 0, 0});
  EXPECT_GT(culled.size(), 0u);
  EXPECT_LT(culled.size(), out.size());
  for (size_t i = 0; i < culled.size(); ++i)
  {
    EXPECT_GE(culled.n2[i].x, 0.0f);
    EXPECT_LE(culled.n1[i].x, 0.0f);
  }

  mesh_image apart(box_mesh({3, 3, 3}, {4, 4, 4}));
  contacts none;
  EXPECT_FALSE(collide_mesh_mesh(a.mesh.get(), apart.mesh.get(), &none.hits, &none.n1, &none.n2, contact_no_cull,
                                 ZEROVEC));
  EXPECT_EQ(none.size(), 0u);
}

TEST(contact_tests, distance_between_cores_measures_the_cores_of_near_capsules_only)
{
  placed_capsule a({0, 0, 0}, {0, 2, 0}, 0.5f);
  placed_capsule b({0.8f, 1, 0}, {0.8f, 3, 0}, 0.5f);
  vector3d dir;
  EXPECT_NEAR(collision_geometry::distance_between_cores(&a.shape, &b.shape, &dir), 0.8f, 1e-4f);
  expect_vec(dir, {-0.8f, 0, 0});

  // Beyond their radii: the owners' distance, from b's owner to a's.
  placed_capsule far({10, 0, 0}, {10, 2, 0}, 0.5f);
  EXPECT_NEAR(collision_geometry::distance_between_cores(&a.shape, &far.shape, &dir), 10.0f, 1e-4f);
  expect_vec(dir, {-10, 0, 0});
  EXPECT_FLOAT_EQ(collision_geometry::distance_between_cores(&a.shape, nullptr, &dir), 9999.0f);
}

namespace
{
float drawn(float lo, float hi) { return lo + (hi - lo) * tarnok::rand_fraction(); }

vector3d drawn_point(float half) { return {drawn(-half, half), drawn(-half, half), drawn(-half, half)}; }

// A core from a drawn point, of a drawn direction and length (a point now and then).
std::pair<vector3d, vector3d> drawn_core(float half)
{
  const vector3d base = drawn_point(half);
  const float length = tarnok::rand() % 8 == 0 ? 0.0f : drawn(0.0f, 2.0f);
  return {base, base + length * normalized(drawn_point(1.0f) + vector3d{0.0f, 1e-3f, 0.0f})};
}
} // namespace

// The early rejections must only ever skip work: whatever they call out of reach, the face and
// segment tests themselves find untouched. Near misses are the cases that count, so the shapes
// are drawn close together, and both answers must come up often.
TEST(contact_tests, what_is_called_out_of_reach_is_never_touched)
{
  tarnok::srand(45);
  int edges_skipped = 0, edges_touched = 0;
  for (int q = 0; q < 20000; ++q)
  {
    const vector3d a = drawn_point(1.0f), b = a + drawn_point(1.0f);
    const auto [c0, c1] = drawn_core(1.5f);
    const float r = drawn(0.0f, 0.8f);
    vector3d at;
    const bool touched = collide_segment_capsule(a, b, c0, c1, r, at);
    const bool skipped = segment_out_of_reach(a, b, c0, c1, r);
    EXPECT_FALSE(skipped && touched) << q;
    edges_skipped += skipped;
    edges_touched += touched;
  }
  EXPECT_GT(edges_skipped, 1000);
  EXPECT_GT(edges_touched, 1000);

  const mesh_image box(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  std::vector<colmesh_triangle> fan;
  for (int k = 0; k < 8; ++k)
  {
    const float a = 0.785398f * static_cast<float>(k), b = 0.785398f * static_cast<float>(k + 1);
    fan.push_back({{0, 0.3f, 0}, {std::cos(a), 0, std::sin(a)}, {std::cos(b), 0, std::sin(b)}});
  }
  const mesh_image tent(fan);
  ASSERT_TRUE(box.mesh->faces_hold_up());
  ASSERT_TRUE(tent.mesh->faces_hold_up());
  int meshes_skipped = 0, meshes_touched = 0;
  for (int q = 0; q < 20000; ++q)
  {
    const cg_mesh& mesh = q % 2 ? *box.mesh : *tent.mesh;
    const auto [c0, c1] = drawn_core(1.6f);
    placed_capsule cap(c0, c1, drawn(0.0f, 0.6f));
    contacts out;
    bool touched = false;
    for (int i = 0; i < mesh.get_num_faces(); ++i)
      touched = collide_capsule_polygon(cap.shape, &mesh.get_face(i), &mesh, &out.hits, &out.n1, &out.n2, ZEROVEC) ||
                touched;
    const bool skipped = mesh_out_of_reach(cap.shape, mesh);
    EXPECT_FALSE(skipped && touched) << q;
    meshes_skipped += skipped;
    meshes_touched += touched;
  }
  EXPECT_GT(meshes_skipped, 1000);
  EXPECT_GT(meshes_touched, 1000);
}

// Capsules standing about as far apart as their radii reach, upright or leaning up to about
// twenty degrees, their ranges overlapping or not, near the origin and far from it: what is
// called out of reach is never touched, and upright near misses beyond the slack are called so.
TEST(contact_tests, capsules_called_out_of_reach_never_touch)
{
  tarnok::srand(46);
  int skipped = 0, touched = 0;
  for (int q = 0; q < 20000; ++q)
  {
    const vector3d origin = (q % 3 == 0 ? 300.0f : 2.0f) * drawn_point(1.0f);
    const auto core = [&](const vector3d& base, float lean) {
      const float length = q % 9 == 0 ? 1e-5f : drawn(0.0f, 2.0f);
      return capsule{base, base + length * normalized(vector3d{drawn(-lean, lean), 1.0f, drawn(-lean, lean)}),
                     drawn(0.0f, 0.6f)};
    };
    const capsule a = core(origin, q % 4 == 0 ? 0.0f : 0.4f);
    const float reach = a.radius + 0.6f;
    const vector3d side{drawn(-1.0f, 1.0f), 0.0f, drawn(-1.0f, 1.0f)};
    const vector3d at = origin + drawn(0.5f, 1.5f) * reach * normalized(side) + vector3d{0.0f, drawn(-2.0f, 2.0f), 0.0f};
    const capsule b = core(at, q % 4 == 0 ? 0.0f : 0.4f);
    contacts out;
    float distance = 0.0f;
    const bool touch = collide_capsule_capsule(a, b, &out.hits, &out.n1, &out.n2, distance, 0, ZEROVEC, nullptr);
    const bool out_of_reach = capsules_out_of_reach(a, b);
    EXPECT_FALSE(out_of_reach && touch) << q;
    skipped += out_of_reach;
    touched += touch;
  }
  EXPECT_GT(skipped, 4000);
  EXPECT_GT(touched, 2000);

  // Radii reaching 0.7: far from the origin the slack grows with the coordinates.
  const struct
  {
    float x, apart;
    bool called;
  } near_misses[] = {{0, 0.72f, true}, {0, 0.69f, false}, {300, 0.75f, true}, {300, 0.705f, false}};
  for (const auto& m : near_misses)
  {
    const capsule here{{m.x, 0, 0}, {m.x, 1.2f, 0}, 0.35f}, beside{{m.x + m.apart, 0.5f, 0}, {m.x + m.apart, 1.7f, 0}, 0.35f};
    EXPECT_EQ(capsules_out_of_reach(here, beside), m.called) << m.x << " " << m.apart;
  }
  const capsule upright{{0, 0, 0}, {0, 1.2f, 0}, 0.35f};
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  for (const capsule& odd : {capsule{{5, 0, 0}, {5, 1, 0}, nan}, capsule{{5, 0, 0}, {5, inf, 0}, 0.3f},
                             capsule{{nan, 0, 0}, {5, 1, 0}, 0.3f}, capsule{{5, 0, 0}, {5, 1, 0}, inf}})
  {
    EXPECT_FALSE(capsules_out_of_reach(upright, odd));
    EXPECT_FALSE(capsules_out_of_reach(odd, upright));
  }
  EXPECT_TRUE(capsules_out_of_reach(upright, capsule{{5, 0, 0}, {5, 1, 0}, 0.3f}));
}

// Cores off a box's corners and vertical edges, just beyond and just within their radius of it
// along the diagonal, where no single axis holds the core's box and the mesh's apart: what is
// called out of reach must touch no face, and the near misses beyond the slack must be called
// so, near the origin and far from it.
TEST(contact_tests, cores_off_a_box_corner_are_out_of_reach_only_where_no_face_touches)
{
  const struct
  {
    vector3d lo, hi;
  } boxes[] = {
      {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {{2999.5f, -20.0f, -1800.5f}, {3001.0f, -18.5f, -1799.0f}},
  };
  // Distances from the edge or corner, in core radii.
  const float beyond[] = {0.9f, 0.99f, 1.0f, 1.005f, 1.01f, 1.03f, 1.06f, 1.1f, 1.3f, 1.6f};
  tarnok::srand(4547);
  int skipped_diagonal = 0, touched = 0;
  for (const auto& box : boxes)
  {
    const mesh_image image(box_mesh(box.lo, box.hi));
    ASSERT_TRUE(image.mesh->faces_hold_up());
    for (int q = 0; q < 4000; ++q)
    {
      const bool upright = q % 2;
      const float sx = q / 2 % 2 ? 1.0f : -1.0f, sz = q / 4 % 2 ? 1.0f : -1.0f, sy = q / 8 % 2 ? 1.0f : -1.0f;
      const float r = drawn(0.05f, 0.6f), f = beyond[q / 16 % std::size(beyond)];
      const vector3d corner{sx > 0 ? box.hi.x : box.lo.x, sy > 0 ? box.hi.y : box.lo.y, sz > 0 ? box.hi.z : box.lo.z};
      // Upright cores stand off a vertical edge within its height; the others point away from a corner.
      const vector3d out = upright ? normalized(vector3d{sx, 0.0f, sz}) : normalized(vector3d{sx, sy, sz});
      vector3d base = corner + f * r * out;
      if (upright)
        base.y = drawn(box.lo.y + 0.1f, box.hi.y - 0.1f);
      const vector3d end = upright ? base + vector3d{0.0f, drawn(0.0f, box.hi.y - base.y), 0.0f}
                                   : base + drawn(0.0f, 1.0f) * normalized(out + 0.3f * drawn_point(1.0f));
      placed_capsule cap(base, end, r);
      contacts found;
      bool any = false;
      for (int i = 0; i < image.mesh->get_num_faces(); ++i)
        any = collide_capsule_polygon(cap.shape, &image.mesh->get_face(i), image.mesh.get(), &found.hits, &found.n1,
                                      &found.n2, ZEROVEC) ||
              any;
      const bool skipped = mesh_out_of_reach(cap.shape, *image.mesh);
      EXPECT_FALSE(skipped && any) << "box " << (&box - boxes) << " capsule " << q;
      touched += any;
      skipped_diagonal += skipped && f >= 1.1f;
    }
  }
  EXPECT_GT(touched, 1000);
  EXPECT_GT(skipped_diagonal, 1000);
}

// A segment called out of reach of a mesh crosses none of its faces, tested one at a time from
// both sides: segments drawn around and through a box, a tent, a box far from the origin and
// a sliver whose sharpest corner is near the narrowest a sound face may have, with segments in
// the box's floor plane and hugging its sides; both answers must come up often.
TEST(contact_tests, a_segment_called_out_of_reach_of_a_mesh_crosses_none_of_its_faces)
{
  std::vector<colmesh_triangle> fan;
  for (int k = 0; k < 8; ++k)
  {
    const float a = 0.785398f * static_cast<float>(k), b = 0.785398f * static_cast<float>(k + 1);
    fan.push_back({{0, 0.3f, 0}, {std::cos(a), 0, std::sin(a)}, {std::cos(b), 0, std::sin(b)}});
  }
  const mesh_image box(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  const mesh_image tent(fan);
  const mesh_image far_box(box_mesh({1000.0f, 0.0f, 1000.0f}, {1001.5f, 1.0f, 1001.0f}));
  const mesh_image sliver(std::vector<colmesh_triangle>{{{0, 0, 0}, {2, 0, 0.003f}, {2, 0, 0}}});
  const cg_mesh* meshes[] = {box.mesh.get(), tent.mesh.get(), far_box.mesh.get(), sliver.mesh.get()};
  for (const cg_mesh* mesh : meshes)
    ASSERT_TRUE(mesh->faces_hold_up());
  tarnok::srand(46);
  int skipped_count = 0, crossed_count = 0;
  for (int q = 0; q < 40000; ++q)
  {
    const cg_mesh& mesh = *meshes[q % 4];
    const vector3d lo = mesh.get_vertex_min(), hi = mesh.get_vertex_max();
    vector3d a{drawn(lo.x - 0.3f, hi.x + 0.3f), drawn(lo.y - 0.3f, hi.y + 0.3f), drawn(lo.z - 0.3f, hi.z + 0.3f)};
    vector3d b = a + drawn_point(q % 3 ? 0.5f : 0.05f);
    if (q % 7 == 0)
      a.y = b.y = lo.y;
    if (q % 11 == 0)
      b.x = a.x = (q % 22 ? hi.x : lo.x) + drawn(-0.02f, 0.02f);
    bool crossed = false;
    for (int i = 0; i < mesh.get_num_faces(); ++i)
    {
      vector3d out;
      crossed = collide_polygon_segment(&mesh.get_face(i), &mesh, a, b, out) || crossed;
    }
    vector3d hit, normal;
    const bool skipped = segment_mesh_out_of_reach(a, b, mesh);
    EXPECT_FALSE(skipped && crossed) << q;
    EXPECT_EQ(collide_segment_mesh(a, b, &mesh, hit, normal, 0x2, b - a), crossed) << q;
    skipped_count += skipped;
    crossed_count += crossed;
  }
  EXPECT_GT(skipped_count, 4000);
  EXPECT_GT(crossed_count, 4000);
}

// A mesh whose faces do not hold up, or shapes that are not finite, are never skipped.
TEST(contact_tests, nothing_is_called_out_of_reach_without_sound_faces_and_finite_values)
{
  std::string bytes = write_collision_mesh(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4 + 1);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  // The first face's normal made twice as long.
  unsigned char* normal = reinterpret_cast<unsigned char*>(words.data()) + be_u32(bytes.data() + 20) + 16;
  for (int k = 0; k < 3; ++k)
    put_be_f32(normal + 4 * k, 2.0f * be_f32(normal + 4 * k));
  cg_mesh long_normal(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()),
                      stringx("m.colb"));
  ASSERT_GT(long_normal.get_num_faces(), 0);
  placed_capsule far_away({50, 0, 50}, {50, 1, 50}, 0.4f);
  EXPECT_FALSE(mesh_out_of_reach(far_away.shape, long_normal));
  EXPECT_FALSE(segment_mesh_out_of_reach({50, 0, 50}, {51, 0, 50}, long_normal));

  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  EXPECT_TRUE(segment_out_of_reach({0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {50, 1, 0}, 0.4f));
  EXPECT_FALSE(segment_out_of_reach({0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {50, 1, 0}, nan));
  EXPECT_FALSE(segment_out_of_reach({0, 0, 0}, {1, 0, 0}, {50, 0, 0}, {inf, 1, 0}, 0.4f));
  EXPECT_FALSE(segment_out_of_reach({0, 0, 0}, {1, inf, 0}, {50, 0, 0}, {50, 1, 0}, 0.4f));
  EXPECT_FALSE(segment_out_of_reach({nan, 0, 0}, {1, 0, 0}, {50, 0, 0}, {50, 1, 0}, 0.4f));
  const mesh_image box(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  EXPECT_TRUE(segment_mesh_out_of_reach({50, 0, 50}, {51, 0, 50}, *box.mesh));
  EXPECT_FALSE(segment_mesh_out_of_reach({nan, 0, 50}, {51, 0, 50}, *box.mesh));
  EXPECT_FALSE(segment_mesh_out_of_reach({50, 0, 50}, {51, inf, 50}, *box.mesh));
  EXPECT_FALSE(segment_mesh_out_of_reach({50, 0, 50}, {-inf, 0, 50}, *box.mesh));
}

namespace
{
// The capsule's faces one at a time through the single-face test, in the order and with the
// early rejections the mesh tests make.
contacts face_by_face(const collision_capsule& cap, const cg_mesh& mesh, bool whole)
{
  contacts out;
  if (mesh_out_of_reach(cap, mesh))
    return out;
  const vector3d p = cap.get_abs_position();
  const float R = cap.get_radius();
  const int lo = whole ? 0 : mesh.get_low_index(p.x - R);
  const int hi = whole ? mesh.get_num_faces() - 1 : mesh.get_high_index(p.x + R);
  for (int i = std::max(lo, 0); i <= hi; ++i)
  {
    const cg_mesh_face& f = mesh.get_face(i);
    const float reach = f.radius + R;
    if ((p - f.center).length2() < reach * reach)
      collide_capsule_polygon(cap, &f, &mesh, &out.hits, &out.n1, &out.n2, ZEROVEC);
  }
  return out;
}

// Bit for bit, but for the sign and payload of a NaN, which no compiler keeps.
bool same_bits(const contact_list& a, const contact_list& b)
{
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y); };
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i].x, b[i].x) || !same(a[i].y, b[i].y) || !same(a[i].z, b[i].z))
      return false;
  return true;
}

// The mesh test's contacts, checked bit for bit and in order against the single-face test's.
contacts checked_against_faces(const collision_capsule& cap, const cg_mesh& mesh, bool whole)
{
  contacts got;
  const auto test = whole ? collide_capsule_full_mesh : collide_capsule_mesh;
  const bool any = test(&cap, &mesh, &got.hits, &got.n1, &got.n2, 0, ZEROVEC);
  const contacts want = face_by_face(cap, mesh, whole);
  EXPECT_EQ(any, want.size() > 0);
  EXPECT_TRUE(same_bits(got.hits, want.hits) && same_bits(got.n1, want.n1) && same_bits(got.n2, want.n2));
  return got;
}

float& coordinate(vector3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
} // namespace

// The mesh tests take four faces at a time; each contact must be the one the single-face
// test finds, bit for bit and in order, for meshes whose face count is not a multiple of
// four, near misses, cores lying in a face's plane, points, and values that are not finite.
TEST(contact_tests, the_mesh_tests_find_what_each_face_finds_alone)
{
  std::vector<colmesh_triangle> fan;
  for (int k = 0; k < 5; ++k)
  {
    const float a = 1.1f * static_cast<float>(k), b = 1.1f * static_cast<float>(k + 1);
    fan.push_back({{0, 0.3f + 0.1f * static_cast<float>(k), 0}, {std::cos(a), 0, std::sin(a)}, {std::cos(b), 0.2f, std::sin(b)}});
  }
  const mesh_image box(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  const mesh_image odd(fan);
  const mesh_image floor(floor_quad(-1, -1, 1, 1, 0));
  const cg_mesh* meshes[] = {box.mesh.get(), odd.mesh.get(), floor.mesh.get()};
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const struct
  {
    vector3d base, end;
    float r;
  } chosen[] = {
      {{-0.3f, 0.0f, 0.2f}, {0.4f, 0.0f, -0.1f}, 0.3f}, // lying in the floor
      {{0.5f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, 0.4f},   // a point at an edge
      {{0.5f, 0.2f, 0.5f}, {0.5f, 1.4f, 0.5f}, 0.0f},   // no radius, along a corner
      {{0.2f, 0.1f, 0.0f}, {nan, 1.0f, 0.0f}, 0.4f},
      {{0.2f, 0.1f, 0.0f}, {0.2f, 1.0f, 0.0f}, nan},
      {{0.2f, 0.1f, 0.0f}, {inf, 1.0f, 0.0f}, 0.4f},
  };
  tarnok::srand(4545);
  int touched = 0, edges = 0;
  for (int q = 0; q < 6000 + 3 * static_cast<int>(std::size(chosen)); ++q)
  {
    const cg_mesh& mesh = *meshes[q % 3];
    const int k = q / 3 - 2000;
    const auto drawn_one = drawn_core(1.4f);
    const bool pick = k >= 0;
    placed_capsule cap(pick ? chosen[k].base : drawn_one.first, pick ? chosen[k].end : drawn_one.second,
                       pick ? chosen[k].r : drawn(0.0f, 0.6f));
    for (const bool whole : {true, false})
    {
      SCOPED_TRACE(testing::Message() << "capsule " << q << (whole ? " whole mesh" : " bucket range"));
      const contacts got = checked_against_faces(cap.shape, mesh, whole);
      const bool any = got.size() > 0;
      touched += any;
      for (std::size_t i = 0; i < got.size() && whole; ++i)
        edges += std::fabs(dot(got.hits[i] - cap.shape.get_world_base(), got.n2[i])) > 1e-3f;
    }
  }
  EXPECT_GT(touched, 1000);
  EXPECT_GT(edges, 1000);
}

// A core resting on one of a box's planes at its own radius, give or take a few rounding steps,
// is where the edges lying in that plane are ruled out without their segment test: each contact
// must still be the single-face test's, for cores that leave the plane upright, tilted, from
// either end or as a point, near the origin, far from it, and beyond the size where the rule
// is not used.
TEST(contact_tests, cores_resting_on_a_box_plane_at_their_radius_touch_as_each_face_finds)
{
  const struct
  {
    vector3d lo, hi;
  } boxes[] = {
      {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}},
      {{2999.5f, -20.0f, -1800.5f}, {3001.0f, -18.5f, -1799.0f}},
      {{2e6f, 0.0f, 2e6f}, {2e6f + 1.0f, 1.5f, 2e6f + 1.0f}},
  };
  const float inf = std::numeric_limits<float>::infinity();
  tarnok::srand(4546);
  int touched = 0, untouched = 0;
  for (const auto& box : boxes)
  {
    const mesh_image image(box_mesh(box.lo, box.hi));
    for (int q = 0; q < 3000; ++q)
    {
      const int axis = q % 3;
      const bool high_side = q / 3 % 2;
      const float r = drawn(0.05f, 0.6f);
      vector3d rest{drawn(box.lo.x - 0.8f, box.hi.x + 0.8f), drawn(box.lo.y - 0.8f, box.hi.y + 0.8f),
                    drawn(box.lo.z - 0.8f, box.hi.z + 0.8f)};
      vector3d lo = box.lo, hi = box.hi;
      float& c = coordinate(rest, axis);
      c = high_side ? coordinate(hi, axis) + r : coordinate(lo, axis) - r;
      for (int step = static_cast<int>(tarnok::rand() % 5) - 2; step != 0; step += step > 0 ? -1 : 1)
        c = std::nextafter(c, step > 0 ? inf : -inf);
      vector3d away = tarnok::rand() % 4 == 0 ? vector3d{0, 0, 0} : drawn_point(1.0f);
      coordinate(away, axis) = high_side ? 1.0f : -1.0f;
      const vector3d other = rest + (tarnok::rand() % 6 == 0 ? 0.0f : drawn(0.1f, 2.0f)) * normalized(away);
      const bool from_rest = tarnok::rand() % 2;
      placed_capsule cap(from_rest ? rest : other, from_rest ? other : rest, r);
      for (const bool whole : {true, false})
      {
        SCOPED_TRACE(testing::Message() << "box " << (&box - boxes) << " capsule " << q << (whole ? " whole" : " range"));
        const bool any = checked_against_faces(cap.shape, *image.mesh, whole).size() > 0;
        touched += any;
        untouched += !any;
      }
    }
  }
  EXPECT_GT(touched, 1000);
  EXPECT_GT(untouched, 1000);
}
