/*
 * Checks the collision shapes by themselves and as carried by entities: where a capsule stands,
 * what segments and spheres hit, a mesh's mass, and where a segment crosses a convex box. Simple
 * cases have their answers worked out by hand. Where a quicker path must agree with a longer one,
 * the test runs both on many generated cases and compares the results bit for bit. Meshes use
 * their bytes in place, so the word vectors holding them are declared ahead of the entities and
 * shapes built on them and are destroyed after these.
 */
#include "geometry/collision_geometry.h"

#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "support/disc_fixture.h"
#include "support/mesh_image.h"
#include "support/world_fixture.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_tests.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// A bare entity whose radius, shape and physics a test sets directly, with no entity file.
class shaped_entity : public entity
{
public:
  explicit shaped_entity(float r) : entity(ANONYMOUS, 0) { set_radius(r); }
  // Callers pass a shape fresh from new and never delete it themselves.
  void give_colgeom(collision_geometry* g) { set_colgeom(g); }
  void give_physics() { create_physical_ifc(); }
};

// The services are a member, so they are there before a test's body runs and outlast the entities
// it makes.
class collision_geometry_test : public testing::Test
{
protected:
  level_services services;
};

void expect_vec(const vector3d& got, const vector3d& want)
{
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// A closed unit cube from (0, 0, 0) to (1, 1, 1), normals outward.
std::vector<colmesh_triangle> cube()
{
  const vector3d p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // The corners of each side run so that the cross product of its edges points out of the cube: 0,
  // 3, 2 gives (0, 0, -1) for the side at z = 0. Reordering a row would turn that side's normals
  // inward.
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  std::vector<colmesh_triangle> out;
  for (const auto& q : quads)
  {
    out.push_back({p[q[0]], p[q[1]], p[q[2]]});
    out.push_back({p[q[0]], p[q[2]], p[q[3]]});
  }
  return out;
}
}

TEST_F(collision_geometry_test, capsule_dimensions_placement_and_extents)
{
  shaped_entity e(4);
  collision_capsule c(&e);
  expect_vec(c.get_capsule().base, {0, 0.5f, 0});
  expect_vec(c.get_capsule().end, {0, 2.5f, 0});
  EXPECT_FLOAT_EQ(c.get_capsule().radius, 1.0f);
  c.apply_radius_scale(2);
  c.apply_radius_scale(3);
  // The scales do not build up: after 2 and then 3 the radius is 3 times the original 1, not 6.
  EXPECT_FLOAT_EQ(c.get_core_radius(), 3.0f);
  po at;
  at.set_position({10, 0, 0});
  c.xform(at);
  EXPECT_TRUE(c.is_transformed());
  expect_vec(c.get_world_base(), {10, 0.5f, 0});
  // From the xform on, the checks expect a radius of 1 again, so the scale of 3 no longer shows.
  // The extents follow from it: the lowest y is 0.5 - 1 = -0.5 and the highest 2.5 + 1 = 3.5.
  EXPECT_FLOAT_EQ(c.get_radius(), 2.0f + 1.0f);
  vector3d lo, hi, p;
  c.get_min_extent(&lo);
  c.get_max_extent(&hi);
  expect_vec(lo, {9, -0.5f, -1});
  expect_vec(hi, {11, 3.5f, 1});
  // With no direction the answer is the middle of the core, y = (0.5 + 2.5) / 2. With (0, 2, 0) it
  // is the lowest point, base less radius, and the direction's length of 2 must not stretch the
  // radius.
  c.get_closest_point_along_dir(&p, {0, 0, 0});
  expect_vec(p, {10, 1.5f, 0});
  c.get_closest_point_along_dir(&p, {0, 2, 0});
  expect_vec(p, {10, -0.5f, 0});
  c.set_allow_char_collisions(false);
  std::unique_ptr<collision_geometry> copy(c.make_instance(&e));
  EXPECT_FALSE(copy->allow_char_collisions());
  EXPECT_EQ(copy->get_type(), collision_geometry::CAPSULE);
}

TEST_F(collision_geometry_test, segments_and_spheres_against_entities)
{
  shaped_entity ball(1);
  entity_set_abs_position(&ball, {0, 0, 5});
  vector3d hit, normal;
  // The ball has no shape of its own, so its radius of 1 stands in: the segment meets it at z = 5
  // - 1 = 4, with the normal facing back to the start.
  ASSERT_TRUE(collide_segment_entity({0, 0, 0}, {0, 0, 10}, &ball, &hit, &normal, 0, true));
  expect_vec(hit, {0, 0, 4});
  expect_vec(normal, {0, 0, -1});

  const std::string bytes = write_collision_mesh(floor_quad(-1, -1, 1, 1, 0));
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  shaped_entity slab(0);
  slab.give_colgeom(new cg_mesh(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()),
                                stringx("slab.colb")));
  // The mesh moves with its entity, turned a quarter about z: the floor becomes a wall x = 3.
  po turned;
  turned.set_rotate_z(-1.57079633f);
  turned.set_position({3, 0, 0});
  slab.set_rel_po(turned);
  ASSERT_TRUE(collide_segment_entity({0, 0.5f, 0.5f}, {6, 0.5f, 0.5f}, &slab, &hit, &normal, 0, true));
  expect_vec(hit, {3, 0.5f, 0.5f});
  // Only the size of x is checked, so the wall's normal may face either way.
  EXPECT_NEAR(std::fabs(normal.x), 1.0f, 1e-4f);
  EXPECT_FALSE(collide_segment_entity({0, 5, 0.5f}, {6, 5, 0.5f}, &slab, &hit, &normal, 0, true));
  // The centre lies 0.5 from the wall, within the radius of 1, and the hit is the centre carried
  // straight onto the wall.
  ASSERT_TRUE(collide_sphere_entity({3.5f, 0.2f, 0.2f}, 1, &slab, &hit, &normal, 0, false));
  expect_vec(hit, {3, 0.2f, 0.2f});
}

// The entity's test turns a segment away by the mesh's box in its frame before the reach
// test: it must answer as the reach test followed by the mesh test in the frame does, bit for
// bit, for turned, scaled and moved meshes, and reaches set by the entity or the caller.
TEST_F(collision_geometry_test, a_segment_against_a_mesh_entity_answers_as_the_reach_and_mesh_tests_do)
{
  const std::string bytes = write_collision_mesh(box_mesh({-0.5f, 0, -0.4f}, {0.5f, 1.5f, 0.4f}));
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  const cg_mesh image(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()),
                      stringx("box.colb"));
  // Turns a draw into an offset about zero: 7500 with a range of 20 gives (0.75 - 0.5) * 20 = 5.
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  // Compares bytes, so even 0 and -0 count as different; expect_vec's tolerance would hide such a
  // drift between the two paths.
  const auto same = [](const vector3d& u, const vector3d& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  int hits = 0, misses = 0, out_of_reach = 0, hits_turned_away_by_reach = 0;
  for (int q = 0; q < 1500; ++q)
  {
    shaped_entity prop(q % 5 == 0 ? 0.1f : 2.5f);
    prop.give_colgeom(new cg_mesh(image));
    po frame = turned_frame(q);
    // A frame scaled down carries segments in shorter: the mesh reaches past the radii the
    // reach test takes.
    if (q % 2 == 1)
      frame.scale3x3(q % 4 == 1 ? 0.6f : 0.35f);
    const vector3d at{spread(20.0f), spread(2.0f), spread(20.0f)};
    frame.set_position(at);
    entity_set_abs_po(&prop, frame);
    const vector3d a = at + vector3d{spread(5.0f), 0.75f + spread(5.0f), spread(5.0f)};
    const vector3d b = q % 4 == 0 ? a + vector3d{spread(0.3f), spread(0.3f), spread(0.3f)}
                                  : at + vector3d{spread(5.0f), 0.75f + spread(5.0f), spread(5.0f)};
    const float min_radius = q % 6 == 0 ? 4.0f : 0.0f;
    // The mesh's own radius is its farthest corner, the root of 0.25 + 2.25 + 0.16, about 1.63. It
    // decides when the entity has 0.1; otherwise the entity's 2.5 or the caller's 4 does.
    const float R = std::max({prop.get_colgeom()->get_radius(), prop.get_radius(), min_radius});
    for (const bool accurate : {false, true})
    {
      // All four start alike, so on a miss they match only if neither path wrote to its results,
      // or both wrote the same.
      vector3d hit{7, 7, 7}, normal{7, 7, 7}, want_hit{7, 7, 7}, want_normal{7, 7, 7};
      const bool got = collide_segment_entity(a, b, &prop, &hit, &normal, min_radius, accurate);
      const bool reached = dist_point_segment_sq(a, b, prop.get_abs_position()) <= R * R;
      const po& placed = prop.get_abs_po();
      // Out of reach, the mesh test is not run at all and the wanted vectors keep their 7s.
      const bool want = reached && hit_mesh_in_frame(placed, a, b, static_cast<const cg_mesh*>(prop.get_colgeom()),
                                                     accurate, want_hit, want_normal);
      ASSERT_EQ(got, want) << q << " " << accurate;
      EXPECT_TRUE(same(hit, want_hit) && same(normal, want_normal)) << q << " " << accurate;
      ++(got ? hits : misses);
      out_of_reach += reached ? 0 : 1;
      vector3d mh, mn;
      // Counts segments that the mesh alone would report although they are out of reach. Without
      // some of these, leaving out the reach test would go unnoticed.
      hits_turned_away_by_reach += !reached && collide_segment_geometry(a, b, prop.get_colgeom(), mh, mn, placed, accurate);
    }
  }
  // These floors make sure the 3000 comparisons met every outcome often enough to mean something.
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 200);
  EXPECT_GT(out_of_reach, 100);
  EXPECT_GT(hits_turned_away_by_reach, 20);
}

TEST_F(collision_geometry_test, mesh_mass_properties)
{
  const std::string bytes = write_collision_mesh(cube());
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  cg_mesh mesh(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()), stringx("cube.colb"));
  shaped_entity box(0);
  // The physics must exist first, since the estimate's volume and mass are read back from it.
  box.give_physics();
  mesh.estimate_physical_properties(&box, 2.0f);
  EXPECT_NEAR(box.physical_ifc()->get_volume(), 1.0f, 1e-5f);
  EXPECT_NEAR(box.physical_ifc()->get_mass(), 2.0f, 1e-5f);
  // The entity began with radius 0 and now reaches the farthest corner, (1, 1, 1).
  EXPECT_FLOAT_EQ(box.get_radius(), std::sqrt(3.0f));

  const std::string flat = write_collision_mesh(floor_quad(0, 0, 1, 1, 0));
  std::vector<std::uint32_t> flat_words((flat.size() + 3) / 4);
  std::memcpy(flat_words.data(), flat.data(), flat.size());
  cg_mesh sheet(reinterpret_cast<unsigned char*>(flat_words.data()), static_cast<int>(flat.size()), stringx("s"));
  // A flat sheet encloses no volume. The same entity is used again, so the mass of 0 also shows
  // that the 2 from the cube was replaced.
  EXPECT_NE(reports_of([&] { sheet.estimate_physical_properties(&box, 1.0f); })
                .find("No mass in collision geometry of file "),
            std::string::npos);
  EXPECT_FLOAT_EQ(box.physical_ifc()->get_mass(), 0.0f);
}

TEST_F(collision_geometry_test, convex_box_reports_where_a_segment_leaves)
{
  disc_fixture disc(false, "[.BOX]\n\\\n");
  // The box [-1, 1]^3 about its origin; plane 2 is the floor.
  std::string text = "planes 1 0 0 1  -1 0 0 1  0 -1 0 1  0 1 0 1  0 0 1 1  0 0 -1 1 "
                     "bbox 0 0 0 1 1 1 bbox -1 -1 -1 1 1 1 colour 3 chunkend";
  disc.write("cams\\b.box", text);
  convex_box box;
  chunk_file file;
  file.open(stringx("cams\\b.box"), 1);
  EXPECT_NE(reports_of([&] { serial_in(file, &box); }).find("unknown chunk type 'colour' in '"), std::string::npos);
  EXPECT_FLOAT_EQ(box.bbox_min.x, -1.0f) << "the second bbox wins";
  // The box's numbers are relative to this point while the segments are in the world, so along x
  // the box runs from 9 to 11.
  const vector3d origin{10, 0, 0};
  vector3d out;
  // Through the box from outside to outside: the exit point on the far face.
  ASSERT_TRUE(box.collide_with_segment({7, 0, 0}, {13, 0, 0}, origin, out, false));
  expect_vec(out, {11, 0, 0});
  // Entering and ending inside: nothing.
  EXPECT_FALSE(box.collide_with_segment({7, 0, 0}, {10, 0, 0}, origin, out, false));
  // Down through the floor.
  ASSERT_TRUE(box.collide_with_segment({10, 0, 0}, {10, -5, 0}, origin, out, false));
  expect_vec(out, {10, -1, 0});
  // The same segment as before, but with the last argument true a way out through the floor is not
  // reported.
  EXPECT_FALSE(box.collide_with_segment({10, 0, 0}, {10, -5, 0}, origin, out, true));
}

TEST_F(collision_geometry_test, a_convex_box_number_beyond_any_levels_reach_is_reported_with_the_file)
{
  disc_fixture disc(false, "[.BOX]\n\\\n");
  const struct
  {
    const char* text;
    const char* reported; // null: nothing is reported
  } cases[] = {
      {"planes 1 0 0 1  -1 0 0 1  0 -1 0 1  0 1 0 1  0 0 1 1  0 0 -1 1 bbox -1 -1 -1 1 1 1 chunkend", nullptr},
      {"planes 1 0 0 1  -1 0 0 1  0 -1 9999999990 1  0 1 0 1  0 0 1 1  0 0 -1 1 chunkend",
       "b.box: a convex box's planes hold a number beyond any level's reach"},
      {"bbox -1 -1 -99999999 1 1 1 chunkend", "b.box: a convex box's bbox holds a number beyond any level's reach"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    disc.write("cams\\b.box", c.text);
    // A new box and file for each case, so that nothing read earlier can carry over.
    convex_box box;
    chunk_file file;
    file.open(stringx("cams\\b.box"), 1);
    const std::string reports = reports_of([&] { serial_in(file, &box); });
    if (c.reported)
      EXPECT_NE(reports.find(c.reported), std::string::npos) << reports;
    else
      EXPECT_EQ(reports.find("beyond"), std::string::npos) << reports;
  }
}

TEST(convex_box, the_first_wall_crossing_is_where_a_segment_enters_or_else_where_it_leaves)
{
  // The box [-1, 1]^3 about the origin (10, 0, 0).
  convex_box box;
  const vector4d planes[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
  for (int i = 0; i < 6; ++i)
    box.planes[i] = planes[i];
  const vector3d origin{10, 0, 0};
  // Unlike collide_with_segment, a segment that ends inside also counts, at its entry. The aslant
  // one is within the z bounds from a quarter of its way but reaches x = 9 only at half, so it
  // enters there, at z = 0. The one past a corner has left the z bounds at a quarter, before it
  // reaches x = 9, so it never enters.
  const struct
  {
    const char* what;
    vector3d from, to;
    bool crosses;
    vector3d at;
  } cases[] = {
      {"through, outside to outside", {7, 0, 0}, {13, 0, 0}, true, {9, 0, 0}},
      {"in from outside, ending inside", {7, 0, 0}, {10, 0, 0}, true, {9, 0, 0}},
      {"out from inside", {10, 0, 0}, {10, -5, 0}, true, {10, -1, 0}},
      {"aslant, in through one face and out through another", {7, 0.5f, -2}, {11, 0.5f, 2}, true, {9, 0.5f, 0}},
      {"wholly inside", {9.5f, 0, 0}, {10.5f, 0.5f, 0}, false, {0, 0, 0}},
      {"passing by", {7, 2, 0}, {13, 2, 0}, false, {0, 0, 0}},
      {"toward it, short of it", {7, 0, 0}, {8.5f, 0, 0}, false, {0, 0, 0}},
      {"past a corner", {8.5f, 0, -0.5f}, {9.5f, 0, -2.5f}, false, {0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    vector3d out{0, 0, 0};
    EXPECT_EQ(box.first_wall_crossing(c.from, c.to, origin, out), c.crosses) << c.what;
    if (c.crosses)
      expect_vec(out, c.at);
  }
}

TEST_F(collision_geometry_test, every_shape_and_its_instances_keep_the_kind_get_type_answers)
{
  const std::string bytes = write_collision_mesh(cube());
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  shaped_entity owner(1.0f);
  std::vector<std::unique_ptr<collision_geometry>> shapes;
  shapes.emplace_back(new cg_none);
  shapes.emplace_back(new cg_none(&owner));
  shapes.emplace_back(new collision_capsule);
  shapes.emplace_back(new collision_capsule(&owner));
  shapes.emplace_back(
      new cg_mesh(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()), stringx("k.colb")));
  // The count is fixed before the loop because the loop appends to the same vector; testing
  // against shapes.size() would never end.
  const size_t made = shapes.size();
  for (size_t i = 0; i < made; ++i)
    shapes.emplace_back(shapes[i]->make_instance(&owner));
  for (const auto& g : shapes)
    EXPECT_EQ(static_cast<unsigned>(g->get_kind()), g->get_type());
}

TEST_F(collision_geometry_test, capsule_of_finds_only_a_capsule)
{
  const std::string bytes = write_collision_mesh(cube());
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  shaped_entity bare(1.0f), none(1.0f), mesh(1.0f), cap(1.0f);
  none.give_colgeom(new cg_none(&none));
  mesh.give_colgeom(
      new cg_mesh(reinterpret_cast<unsigned char*>(words.data()), static_cast<int>(bytes.size()), stringx("k.colb")));
  cap.give_colgeom(new collision_capsule(&cap));
  EXPECT_EQ(capsule_of(&bare), nullptr);
  EXPECT_EQ(capsule_of(&none), nullptr);
  EXPECT_EQ(capsule_of(&mesh), nullptr);
  // The answer is the entity's own shape, not a copy.
  EXPECT_EQ(capsule_of(&cap), cap.get_colgeom());
}

namespace
{
// Lists the flags, the placed points and both radii as raw bits, so that comparing two lists is
// exact. Anything new that placing a capsule changes has to be added here to be compared.
std::vector<std::uint32_t> placed_bits(const collision_capsule& c)
{
  std::vector<std::uint32_t> bits{c.is_transformed() ? 1u : 0u, c.allow_char_collisions() ? 1u : 0u,
                                  c.allow_ter_collisions() ? 1u : 0u};
  const auto add = [&](float f) { bits.push_back(std::bit_cast<std::uint32_t>(f)); };
  for (const vector3d& v : {c.get_world_base(), c.get_world_end(), c.get_trailing_point()})
    for (const float f : {v.x, v.y, v.z})
      add(f);
  add(c.get_core_radius());
  add(c.get_radius());
  return bits;
}
} // namespace

TEST_F(collision_geometry_test, a_carried_capsule_stands_as_a_copy_placed_and_scaled_would)
{
  // Leaning and upright capsules, plain, split or scaled before they are carried, carried by
  // turned frames far and near at scales around 1; the carried one keeps no transform.
  shaped_entity owner(1.5f);
  // A fixed seed, and draws made inside braces, which C++ evaluates from left to right, give the
  // same cases on every run of a build, so a traced case number can be tried again.
  std::mt19937 draw(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Adding 1e-7 rounds to the next float above 1, so a scale that is almost 1 must not be treated
  // as 1. The 0 shrinks the radius to nothing.
  const float scales[] = {1.0f, 0.5f, 1.0f + 1e-7f, 2.75f, 0.0f};
  for (int k = 0; k < 200; ++k)
  {
    SCOPED_TRACE("case " + std::to_string(k));
    collision_capsule c(&owner);
    // The remainders by 3, 4, 5, 6 and 7 fall out of step with each other, so shapes, flags, split
    // placing and earlier scaling come up in many mixtures.
    if (k % 3 != 0)
      c.set_capsule({{unit(draw), unit(draw), unit(draw)}, {unit(draw), 2.0f + unit(draw), unit(draw)},
                     0.5f + 0.4f * unit(draw)});
    c.set_allow_char_collisions(k % 4 != 1);
    c.set_allow_ter_collisions(k % 5 != 2);
    po before;
    before.set_position({unit(draw), 0, unit(draw)});
    if (k % 6 == 4)
      c.split_xform(before, po_identity_matrix, 0);
    else
      c.xform(before);
    if (k % 7 == 5)
      c.apply_radius_scale(1.7f);
    po turn_x, turn_y, t;
    turn_x.set_rotate_x(3.0f * unit(draw));
    turn_y.set_rotate_y(3.0f * unit(draw));
    t = turn_x * turn_y;
    // Set after the product, so the turns do not swing the position round. Odd cases lie up to 300
    // away, where floats are coarser and a different order of sums would show.
    t.set_position({(k % 2 ? 300.0f : 3.0f) * unit(draw), 2.0f * unit(draw), 40.0f * unit(draw)});
    const float s = scales[k % std::size(scales)];

    // One step must give what copying, placing and scaling give in turn. The copy is scaled last
    // because an xform brings the radius back to its unscaled size.
    const collision_capsule carried(c, t, s);
    collision_capsule copy(c);
    copy.xform(t);
    copy.apply_radius_scale(s);
    EXPECT_EQ(placed_bits(carried), placed_bits(copy));
    EXPECT_EQ(carried.get_owner(), copy.get_owner());
    EXPECT_EQ(carried.placed_at_scale(s), copy.placed_at_scale(s));
    // False even at scale 1: the capsule stands where t puts it but has no transform to compare
    // with t.
    EXPECT_FALSE(carried.placed_plainly_at(t));
  }
}
