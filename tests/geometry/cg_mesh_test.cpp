/*
 * Checks what a collision mesh makes of an image in memory: its face lookup by x, extents, shape
 * check, loading and sharing, and its refusal of damaged images. The helpers write a mesh as bytes
 * and alter single big-endian fields, which has to happen before a mesh is built on them, because
 * the first mesh swaps and sorts the image in place. The image must therefore be word-aligned and
 * outlive the meshes that use it. A refused image gives an empty mesh that can still be queried.
 */
#include "geometry/cg_mesh.h"

#include "console/byte_order.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "geometry/collision_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Aligned bytes for a mesh to use in place.
struct image
{
  // Rounds the size up to whole words and adds a spare one: 10 bytes take 3 + 1 words, while size
  // keeps the 10. The bytes past the end are zero, so two copies of words can be compared whole.
  explicit image(const std::string& bytes) : size(static_cast<int>(bytes.size()))
  {
    words.resize((bytes.size() + 3) / 4 + 1);
    std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  unsigned char* data() { return reinterpret_cast<unsigned char*>(words.data()); }
  std::vector<std::uint32_t> words;
  int size;
};

// Faces with the given x extents (centre, radius), for the bucket checks.
std::string faces_with_extents(const std::vector<std::pair<float, float>>& extents)
{
  std::vector<colmesh_triangle> tris;
  for (auto [lo, hi] : extents)
    tris.push_back({{lo, 0, 0}, {lo, 0, 1}, {hi, 0, 0}});
  std::string bytes = write_collision_mesh(tris);
  // Set each face's radius so that its x extent is exactly [lo, hi].
  const std::uint32_t face_at = be_u32(bytes.data() + 20);
  for (size_t i = 0; i < extents.size(); ++i)
  {
    auto [lo, hi] = extents[i];
    // Face records are 48 bytes apart and start at the offset kept at byte 20 of the header. For
    // the extent from 5 to 7 the radius written is 1 and the centre 6.
    char* f = bytes.data() + face_at + 48 * i;
    put_be_f32(f + 8, (hi - lo) / 2);
    put_be_f32(f + 28, (hi + lo) / 2);
  }
  return bytes;
}
}

TEST(cg_mesh, buckets_follow_the_face_extents)
{
  // The face further along x is given first, so finding centre 0.5 at index 0 shows the sort.
  image img(faces_with_extents({{5, 7}, {0, 1}}));
  cg_mesh mesh(img.data(), img.size, stringx("x.colb"));
  EXPECT_FLOAT_EQ(mesh.get_min_key(), 0.0f);
  EXPECT_EQ(mesh.get_max_bucket_index(), 7);
  // Sorted by centre x.
  EXPECT_FLOAT_EQ(mesh.get_face(0).center.x, 0.5f);
  EXPECT_EQ(mesh.get_low_index(0.5f), 0);
  // The face over [0, 1] ends before 2.5, so the first that can matter is face 1; in turn face 1
  // starts at 5, so the last that can matter for 0.5 is face 0.
  EXPECT_EQ(mesh.get_low_index(2.5f), 1);
  EXPECT_EQ(mesh.get_high_index(7.5f), 1);
  EXPECT_EQ(mesh.get_high_index(0.5f), 0);
  // Outside the buckets: clamped to the first and last.
  EXPECT_EQ(mesh.get_low_index(-100.0f), 0);
  // Converting 1e30 or NaN to an int is undefined in C++, so the lookup has to settle such values
  // before it picks a bucket.
  EXPECT_EQ(mesh.get_high_index(1e30f), 1);
  EXPECT_EQ(mesh.get_low_index(std::nanf("")), 0);
}

TEST(cg_mesh, a_second_user_of_the_image_neither_swaps_nor_sorts_it_again)
{
  image img(write_collision_mesh(floor_quad(0, 0, 4, 4, -2)));
  cg_mesh first(img.data(), img.size, stringx("floor.colb"));
  // Taken once the first mesh has prepared the image: a second swap of the bytes would change
  // these words.
  const std::vector<std::uint32_t> after_first = img.words;
  cg_mesh second(img.data(), img.size, stringx("floor.colb"));
  EXPECT_EQ(img.words, after_first);
  ASSERT_EQ(second.get_num_faces(), 2);
  for (float x : {-1.0f, 0.5f, 3.5f, 9.0f})
  {
    EXPECT_EQ(first.get_low_index(x), second.get_low_index(x));
    EXPECT_EQ(first.get_high_index(x), second.get_high_index(x));
  }
  vector3d hit, normal;
  ASSERT_TRUE(collide_segment_mesh({1, 0, 1}, {1, -5, 1}, &second, hit, normal, 0, {0, -1, 0}));
  EXPECT_FLOAT_EQ(hit.y, -2.0f);
  // Copies share the image and answer alike.
  cg_mesh copy(second);
  EXPECT_EQ(copy.get_high_index(3.5f), second.get_high_index(3.5f));
}

TEST(cg_mesh, extents_radius_and_closest_point)
{
  image img(write_collision_mesh({{{1, -3, 0}, {2, -1, 0}, {-4, -2, 2}}}));
  cg_mesh mesh(img.data(), img.size, stringx("m.colb"));
  vector3d lo, hi, closest;
  mesh.get_min_extent(&lo);
  mesh.get_max_extent(&hi);
  EXPECT_FLOAT_EQ(hi.y, -1.0f);
  EXPECT_FLOAT_EQ(lo.x, -4.0f);
  EXPECT_FLOAT_EQ(hi.z, 2.0f);
  // The farthest corner from the origin is (-4, -2, 2): 16 + 4 + 4 = 24. The radius is not
  // measured from the mesh's own middle.
  EXPECT_FLOAT_EQ(mesh.get_radius(), std::sqrt(24.0f));
  // The corner least far along the direction is wanted: x is 1, 2 and -4, so the answer has -4.
  mesh.get_closest_point_along_dir(&closest, {1, 0, 0});
  EXPECT_FLOAT_EQ(closest.x, -4.0f);
}

// Only a mesh whose every face has a unit normal square to it and no sliver shape lets the
// contact tests skip it when it lies out of reach.
TEST(cg_mesh, faces_hold_up_with_unit_normals_square_to_fair_triangles)
{
  const auto with_normal = [](std::string bytes, int face, const vector3d& n) {
    char* f = bytes.data() + be_u32(bytes.data() + 20) + 48 * face;
    put_be_f32(f + 16, n.x);
    put_be_f32(f + 20, n.y);
    put_be_f32(f + 24, n.z);
    return bytes;
  };
  const std::string box = write_collision_mesh(box_mesh({-1, 0, -1}, {1, 2, 1}));
  const vector3d first_normal{be_f32(box.data() + be_u32(box.data() + 20) + 16),
                              be_f32(box.data() + be_u32(box.data() + 20) + 20),
                              be_f32(box.data() + be_u32(box.data() + 20) + 24)};
  // Doubling the normal keeps its direction and spoils only its length, while the tilted one is
  // normalised again and only stops being square to its face, so the two conditions are tried
  // apart.
  const struct
  {
    const char* what;
    std::string bytes;
    bool holds;
  } cases[] = {
      {"a box", box, true},
      {"a floor", write_collision_mesh(floor_quad(0, 0, 4, 4, -2)), true},
      {"a normal twice as long", with_normal(box, 0, 2.0f * first_normal), false},
      {"a normal tilted", with_normal(box, 0, normalized(first_normal + vector3d{0.01f, 0.01f, 0.01f})), false},
      {"a normal of nothing", with_normal(box, 0, {0, 0, 0}), false},
      {"a normal not a number", with_normal(box, 0, {std::nanf(""), 0, 0}), false},
      {"a sliver", write_collision_mesh({{{0, 0, 0}, {1, 0, 0}, {0.5f, 1e-5f, 0}}}), false},
      {"three corners on a line", write_collision_mesh({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}), false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    image img(c.bytes);
    cg_mesh mesh(img.data(), img.size, stringx("m.colb"));
    // A refused mesh has no faces, so this keeps a refusal from passing as a failed shape check.
    ASSERT_GT(mesh.get_num_faces(), 0);
    EXPECT_EQ(mesh.faces_hold_up(), c.holds);
  }
}

TEST(cg_mesh, bad_files_are_reported_and_refused)
{
  const std::string good = write_collision_mesh(floor_quad(0, 0, 1, 1, 0));
  auto with = [&](size_t at, std::uint32_t value) {
    std::string b = good;
    put_be_u32(b.data() + at, value);
    return b;
  };
  std::string bad_vertex = good;
  // Two triangles have at most six corners, so a vertex index of 9 names none.
  put_be_u16(bad_vertex.data() + be_u32(good.data() + 20) + 2, 9);
  std::string nan_centre = good;
  put_be_f32(nan_centre.data() + be_u32(good.data() + 20) + 28, std::nanf(""));
  // A face offset of 0xfffffff0 plus two faces of 48 bytes wraps round to 0x50 in 32 bits, so a
  // bounds check on that sum would let it by. The short case ends before the header's face offset
  // at byte 20.
  const struct
  {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"magic", "CALL" + good.substr(4)},
      {"version", with(4, 0x00020000)},
      {"vertex count", with(8, 0x10000000)},
      {"face offset", with(20, 0xfffffff0)},
      {"unaligned faces", with(20, be_u32(good.data() + 20) + 2)},
      {"overlapping arrays", with(20, 24)},
      {"vertex index", bad_vertex},
      {"non-finite centre", nan_centre},
      {"short", good.substr(0, 10)},
  };
  for (const auto& c : cases)
  {
    image img(c.bytes);
    const std::vector<std::uint32_t> before = img.words;
    std::unique_ptr<cg_mesh> made;
    const std::string text =
        reports_of([&] { made = std::make_unique<cg_mesh>(img.data(), img.size, stringx("bad.colb")); });
    EXPECT_NE(text.find("bad.colb"), std::string::npos) << c.what << ": " << text;
    const cg_mesh& mesh = *made;
    EXPECT_EQ(mesh.get_num_faces(), 0) << c.what;
    // Low 0 and high -1 make a loop from one to the other run no times.
    EXPECT_EQ(mesh.get_low_index(0.5f), 0) << c.what;
    EXPECT_EQ(mesh.get_high_index(0.5f), -1) << c.what;
    EXPECT_EQ(img.words, before) << c.what << ": a refused image is left as it was";
    vector3d hit, normal;
    EXPECT_FALSE(collide_segment_mesh({0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, &mesh, hit, normal, 2, YVEC)) << c.what;
  }
}

TEST(cg_mesh, loads_through_the_file_manager_and_reports_a_missing_file)
{
  disc_fixture disc(false, "[.COLB]\n\\\n");
  disc.write("crate.colb", write_collision_mesh(floor_quad(0, 0, 2, 2, 1)));
  cg_mesh mesh(stringx("crate.colb"), 0);
  EXPECT_EQ(mesh.get_num_faces(), 2);
  cg_mesh again(stringx("crate.colb"), 0);
  EXPECT_EQ(again.get_num_faces(), 2);
  EXPECT_EQ(again.get_high_index(1.0f), mesh.get_high_index(1.0f));
  std::unique_ptr<cg_mesh> made;
  EXPECT_NE(reports_of([&] { made = std::make_unique<cg_mesh>(stringx("nothing.colb"), 0); })
                .find("Couldn't acquire memory image 'nothing.colb' for collision geometry."),
            std::string::npos);
  const cg_mesh& missing = *made;
  EXPECT_EQ(missing.get_num_faces(), 0);
  EXPECT_FLOAT_EQ(missing.get_radius(), 0.0f);
}

TEST(cg_mesh, the_bank_shares_one_mesh_per_file_and_instances_answer_alike)
{
  disc_fixture disc(false, "[.COLB]\n\\\n");
  disc.write("props\\crate.colb", write_collision_mesh(floor_quad(0, 0, 3, 3, 1)));
  cg_mesh* first = cg_mesh_bank.new_instance(stringx("props\\crate.colb"), 0);
  cg_mesh* again = cg_mesh_bank.new_instance(stringx("props\\crate.colb"), 0);
  EXPECT_EQ(first, again);
  EXPECT_EQ(cg_mesh_bank.ref_count(first), 2);
  first->set_flags(cg_mesh::camera_collision);
  std::unique_ptr<collision_geometry> copy(first->make_instance(nullptr));
  const cg_mesh& twin = static_cast<const cg_mesh&>(*copy);
  EXPECT_TRUE(twin.is_entity_collision()) << "the flags of an instance start at their default";
  EXPECT_FALSE(twin.is_camera_collision());
  for (float x : {-2.0f, 0.0f, 1.5f, 2.9f, 40.0f})
  {
    EXPECT_EQ(twin.get_low_index(x), first->get_low_index(x));
    EXPECT_EQ(twin.get_high_index(x), first->get_high_index(x));
  }
  // Two instances were taken from the bank, so it takes two releases to bring the count to 0.
  cg_mesh_bank.delete_instance(first);
  cg_mesh_bank.delete_instance(again);
  EXPECT_EQ(cg_mesh_bank.ref_count(first), 0);
}
