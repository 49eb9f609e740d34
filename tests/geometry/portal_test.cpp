/*
 * Loads small hand-built meshes as portals and checks the shape, contacts and reports that come
 * out, then checks quad clipping by itself. The fixture writes mesh text to its disc, opens it as
 * a chunk file and builds a portal from it, handing back the portal and, on request, whatever was
 * reported meanwhile. The meshes are put together keyword by keyword, so a test can also write
 * counts and indices that do not fit. The clipping test needs no disc: it passes corner pointers
 * to ClipQuadToPlane and copies out what is left.
 */
#include "geometry/portal.h"

#include "core/chunk_file.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class portal_test : public testing::Test
{
protected:
  portal_test() : disc(false, "[.TXTMESH]\n\\\n") {}

  // The file is opened and parsed inside the lambda, so reports_of catches what both steps say. A
  // given reports string is overwritten, not appended to, so a test may reuse one string for
  // several reads.
  std::unique_ptr<portal> read(const std::string& mesh_text, std::string* reports = nullptr)
  {
    disc.write("meshes\\p.txtmesh", mesh_text);
    std::unique_ptr<portal> p;
    const std::string text = reports_of([&] {
      chunk_file file;
      file.open(stringx("meshes\\p.txtmesh"), 1);
      p = std::make_unique<portal>(file);
    });
    if (reports)
      *reports = text;
    return p;
  }

  disc_fixture disc;
};

// Each vertex gets one wedge, in the same order, so the face can name wedges 0, 1, 2 and mean a,
// b, c.
std::string triangle_mesh(const vector3d& a, const vector3d& b, const vector3d& c)
{
  chunk_items m;
  m.keyword("noverts").whole(3);
  for (const vector3d& v : {a, b, c})
    m.keyword("vert").vec(v);
  m.keyword("nowedges").whole(3);
  for (int i = 0; i < 3; ++i)
    m.keyword("wedge").whole(i).keyword("normal").vec({1, 0, 0}).keyword("chunkend");
  m.keyword("nofaces").whole(1).keyword("face").whole(0).whole(1).whole(2).whole(0).keyword("chunkend");
  return m.as_text();
}
}

TEST_F(portal_test, a_triangle_becomes_its_bounding_rectangle_slightly_enlarged)
{
  auto p = read(triangle_mesh({0, 0, 0}, {0, 2, 0}, {0, 0, 2}));
  EXPECT_NEAR(p->get_normal().x, 1.0f, 1e-6f);
  EXPECT_NEAR(p->get_center().y, 2.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p->get_thickness(), 0.0f);
  ASSERT_EQ(p->get_num_wedges(), 4);
  ASSERT_EQ(p->get_max_faces(0), 2);
  // Flat: s = 1.00005 about the centre.
  const float s = 1.00005f;
  const vector3d c = p->get_center();
  float lo_y = 1e9f, hi_y = -1e9f, lo_z = 1e9f, hi_z = -1e9f;
  for (int i = 0; i < 4; ++i)
  {
    const vector3d& w = p->get_wedge(i).pos;
    EXPECT_NEAR(w.x, 0.0f, 1e-6f);
    lo_y = std::min(lo_y, w.y);
    hi_y = std::max(hi_y, w.y);
    lo_z = std::min(lo_z, w.z);
    hi_z = std::max(hi_z, w.z);
  }
  // With c.y = 2/3 the edges land near -0.000033 and 2.000067. The tolerance of 1e-5 is smaller
  // than either shift, so a rectangle that was not enlarged would fail here.
  EXPECT_NEAR(lo_y, c.y + s * (0 - c.y), 1e-5f);
  EXPECT_NEAR(hi_y, c.y + s * (2 - c.y), 1e-5f);
  EXPECT_NEAR(lo_z, c.z + s * (0 - c.z), 1e-5f);
  EXPECT_NEAR(hi_z, c.z + s * (2 - c.z), 1e-5f);
  EXPECT_NEAR(p->get_plane().d, 0.0f, 1e-6f);
}

TEST_F(portal_test, sphere_and_segment_contacts)
{
  auto p = read(two_room_portal_mesh());
  // The plane x = 0, centre (0, 2, 0).
  EXPECT_TRUE(p->touches_segment({-1, 2, 0}, {1, 2, 0}));
  EXPECT_TRUE(p->touches_segment({-1, 2, 0}, {0, 2, 0})) << "ending on the plane, inside the disc";
  EXPECT_FALSE(p->touches_segment({0, 1, 0}, {0, 3, 0})) << "lying in the plane";
  EXPECT_FALSE(p->touches_segment({1, 1, 0}, {2, 3, 0}));
  EXPECT_FALSE(p->touches_segment({-1, 2, 9}, {1, 2, 9})) << "outside the disc";
  EXPECT_TRUE(p->touches_sphere(sphere({0.5f, 2, 0}, 1)));
  // Within reach of the centre but farther from the plane than thickness + radius.
  EXPECT_FALSE(p->touches_sphere(sphere({1.5f, 2, 0}, 1)));
  // The centre lies in the portal's plane, so the plane distance cannot rule this sphere out; its
  // distance of 20 from the portal's centre has to.
  EXPECT_FALSE(p->touches_sphere(sphere({0, 2, 20}, 1)));
}

TEST_F(portal_test, warnings_for_complex_and_bent_portals)
{
  std::string reports;
  chunk_items bent;
  // Three corners lie in x = 0 and the fourth is 1 off it, so the two triangles below fold along
  // their shared edge 0-2.
  const vector3d corners[4] = {{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {1, 0, 2}};
  bent.keyword("noverts").whole(4);
  for (const vector3d& v : corners)
    bent.keyword("vert").vec(v);
  bent.keyword("nowedges").whole(4);
  for (int i = 0; i < 4; ++i)
    bent.keyword("wedge").whole(i).keyword("chunkend");
  bent.keyword("nofaces").whole(2).keyword("face").whole(0).whole(1).whole(2).whole(0);
  bent.keyword("face").whole(0).whole(2).whole(3).whole(0).keyword("chunkend");
  read(bent.as_text(), &reports);
  EXPECT_NE(reports.find("] is not sufficiently planar"), std::string::npos) << reports;
  chunk_items m;
  m.keyword("noverts").whole(40);
  // A zigzag within x = 0, so nothing is bent, and one face only: the 40 vertices and wedges are
  // what make this portal too complex.
  for (int i = 0; i < 40; ++i)
    m.keyword("vert").vec({0, static_cast<float>(i % 2), static_cast<float>(i)});
  m.keyword("nowedges").whole(40);
  for (int i = 0; i < 40; ++i)
    m.keyword("wedge").whole(i).keyword("chunkend");
  m.keyword("nofaces").whole(1).keyword("face").whole(0).whole(1).whole(2).whole(0).keyword("chunkend");
  read(m.as_text(), &reports);
  EXPECT_NE(reports.find("portal is too complex"), std::string::npos) << reports;
  portal empty(nullptr, nullptr);
  empty.compute_info();
  EXPECT_FLOAT_EQ(empty.get_radius(), 1.0f);
}

TEST_F(portal_test, mesh_counts_and_indices_are_checked)
{
  std::string reports;
  chunk_items m;
  m.keyword("noverts").whole(2).keyword("vert").vec({0, 0, 0}).keyword("vert").vec({0, 1, 0});
  // Vertices 0 and 1 are declared, so vertex 7 is out of range, as is wedge 9 in the face below,
  // where one wedge is declared.
  m.keyword("nowedges").whole(1).keyword("wedge").whole(7).keyword("chunkend");
  m.keyword("nofaces").whole(2).keyword("face").whole(0).whole(0).whole(9).whole(0);
  m.keyword("noverts").whole(-5).keyword("chunkend");
  auto p = read(m.as_text(), &reports);
  EXPECT_NE(reports.find("wedge 0 (vertex 7) beyond the declared counts"), std::string::npos) << reports;
  EXPECT_NE(reports.find("face 0 beyond the declared counts"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Unknown chunk type: noverts in file"), std::string::npos) << "a header keyword in the body";
  // What was read in range still makes a portal.
  EXPECT_EQ(p->get_num_wedges(), 4);
}

TEST(clip_quad, keeps_the_part_in_front_of_the_plane)
{
  const vector3d v[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // Holds the two cut points, since a plane crosses the outline of a convex quad at most twice.
  vector3d out[2];
  auto clip = [&](const plane& p) {
    // Five slots, because cutting off one corner puts two points in its place: 4 - 1 + 2 = 5. A
    // shorter result ends at a null pointer; a full one has none, hence the i < 5 test below.
    const vector3d* quad[5] = {&v[0], &v[1], &v[2], &v[3], nullptr};
    ClipQuadToPlane(p, quad, out);
    // Copied by value, because the next clip writes over out.
    std::vector<vector3d> kept;
    for (int i = 0; i < 5 && quad[i]; ++i)
      kept.push_back(*quad[i]);
    return kept;
  };
  auto near = [](const vector3d& a, const vector3d& b) { return (a - b).length() < 1e-5f; };
  // Nothing behind.
  EXPECT_EQ(clip(plane({-1, 0, 0}, {1, 0, 0})).size(), 4u);
  // Corner 0 behind x + y >= 1: replaced by the points on edges 3->0 and 0->1.
  const auto first = clip(plane({0.5f, 0.5f, 0}, vector3d{1, 1, 0}));
  ASSERT_EQ(first.size(), 5u);
  EXPECT_TRUE(near(first[0], {0, 1, 0}));
  EXPECT_TRUE(near(first[1], {1, 0, 0}));
  // Two behind.
  const auto two = clip(plane({1, 0, 0}, {1, 0, 0}));
  // Corners 0 and 3 have x = 0 and fall behind x = 1. The cut points take their places in the
  // order, giving (1,0,0), (2,0,0), (2,2,0), (1,2,0).
  ASSERT_EQ(two.size(), 4u);
  EXPECT_TRUE(near(two[0], {1, 0, 0}));
  EXPECT_TRUE(near(two[3], {1, 2, 0}));
  // Three behind: the corner in front and its two cut points.
  const auto three = clip(plane({1.5f, 1.5f, 0}, vector3d{1, 1, 0}));
  // Only corner 2 reaches x + y >= 3, with a sum of 4; its edges are cut at (2,1,0) and (1,2,0).
  ASSERT_EQ(three.size(), 3u);
  EXPECT_TRUE(near(three[0], {2, 2, 0}));
  // One corner exactly on the plane is kept.
  const auto touching = clip(plane({0, 0, 0}, vector3d{1, 1, 0}));
  EXPECT_EQ(touching.size(), 4u);
  EXPECT_TRUE(clip(plane({5, 0, 0}, {1, 0, 0})).empty());
}
