/*
 * Loads whole terrains from generated level files and checks the partition tree, the region graph
 * joined by portals, the segment, sphere and ground queries, and the reports for damaged input. A
 * terrain_source describes a level; the fixture turns it into text or binary, writes it to the
 * disc and constructs the terrain, so a test using the fixture runs once for each format. Portal
 * meshes have to be on the disc before the load, because the constructor already builds the
 * portals. The last part compares the four-point sector search with the single-point one on random
 * trees.
 */
#include "geometry/terrain.h"

#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"
#include "geometry/portal.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n";

class terrain_test : public testing::TestWithParam<bool>
{
protected:
  terrain_test() : disc(false, search_paths) {}

  // Writes the source as text or binary and loads it.
  std::unique_ptr<terrain> load(const terrain_source& source, std::string* reports = nullptr)
  {
    // The terrain is asked for by the .scn name but reads the .terx beside it. The file name is
    // fixed, so a second load in one test replaces the first file.
    const chunk_items items = source.items();
    disc.write("levels\\level.terx", GetParam() ? items.as_binary() : items.as_text());
    std::unique_ptr<terrain> t;
    const std::string text = reports_of([&] { t = std::make_unique<terrain>(stringx("levels\\level.scn")); });
    if (reports)
      *reports = text;
    return t;
  }

  // Tells apart the two ways of having no region: no sector at all means solid matter, while a
  // sector without a node is open space whose region name was not resolved.
  static std::string region_at(const terrain& t, const vector3d& p)
  {
    const sector* s = t.find_sector(p);
    if (!s)
      return "(solid)";
    return s->node ? (*s->node->get_data())->get_name().c_str() : "(no region)";
  }

  disc_fixture disc;
};

TEST_P(terrain_test, the_tree_finds_the_region_of_every_room)
{
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  auto t = load(two_room_terrain());
  ASSERT_EQ(t->get_regions().size(), 2u);
  EXPECT_EQ(t->get_tree().get_node_count(), 13);
  EXPECT_EQ(t->get_sectors().size(), 2u);
  // The rooms meet at x = 0, and the point exactly there must fall into one of them, east, and not
  // into solid matter. The solid cases lie outside the west wall, the floor, the ceiling and a
  // side wall in turn.
  const struct
  {
    vector3d p;
    const char* region;
  } cases[] = {
      {{-2.5f, 1, 0}, "west"}, {{2.5f, 1, 0}, "east"}, {{-4.9f, 3.9f, 4.9f}, "west"}, {{4.9f, 0.1f, -4.9f}, "east"},
      {{0, 1, 0}, "east"},     {{-6, 1, 0}, "(solid)"}, {{2, -1, 0}, "(solid)"},       {{2, 5, 0}, "(solid)"},
      {{2, 1, 6}, "(solid)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(region_at(*t, c.p), c.region) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_P(terrain_test, portals_join_the_rooms_both_ways)
{
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  auto t = load(two_room_terrain());
  region_node* west = t->find_region(stringx("west"));
  region_node* east = t->find_region(stringx("east"));
  ASSERT_TRUE(west && east);
  ASSERT_EQ(t->get_portals().size(), 1u);
  const portal* door = t->get_portals().front();
  ASSERT_EQ(west->get_edges().size(), 1u);
  ASSERT_EQ(east->get_edges().size(), 1u);
  EXPECT_EQ(west->get_edges()[0].get_dest(), east);
  EXPECT_EQ(east->get_edges()[0].get_dest(), west);
  // Both edges carry the same portal object, so a change made to it through one room is seen from
  // the other.
  EXPECT_EQ(*west->get_edges()[0].get_data(), door);
  EXPECT_EQ(*east->get_edges()[0].get_data(), door);
  // Front and back do not follow the normal: it points along +x, from west, the front region,
  // towards east, the back one.
  EXPECT_EQ(door->get_front(), west);
  EXPECT_EQ(door->get_back(), east);
  EXPECT_NEAR(door->get_center().x, 0.0f, 1e-5f);
  EXPECT_NEAR(door->get_normal().x, 1.0f, 1e-5f);
  EXPECT_TRUE(door->touches_segment({-1, 2, 0}, {1, 2, 0}));
  EXPECT_TRUE(door->is_active());
}

TEST_P(terrain_test, segment_and_sphere_queries_against_the_room)
{
  auto t = load(box_room_terrain());
  vector3d hit, normal{0, 0, 0};
  // Down onto the floor: entering solid at y = 0, the normal facing the start.
  ASSERT_TRUE(t->find_intersection({1, 2, 1}, {1, -2, 1}, hit, normal));
  EXPECT_NEAR(hit.y, 0.0f, 1e-5f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
  // Into the east wall.
  ASSERT_TRUE(t->find_intersection({0, 2, 0}, {8, 2, 0}, hit, normal));
  EXPECT_NEAR(hit.x, 5.0f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  // Wholly inside the room, or wholly inside one solid cell: nothing.
  EXPECT_FALSE(t->find_intersection({-1, 1, 0}, {1, 3, 2}, hit, normal));
  EXPECT_FALSE(t->find_intersection({0, -3, 0}, {1, -2, 0}, hit, normal));
  // Leaving solid matter reports where it leaves.
  ASSERT_TRUE(t->find_intersection({1, -2, 1}, {1, 2, 1}, hit, normal));
  EXPECT_NEAR(hit.y, 0.0f, 1e-5f);
  // A segment that grazes the floor within 0.01 counts as above it.
  EXPECT_FALSE(t->find_intersection({-1, 0.005f, 0}, {1, 1, 0}, hit, normal));

  // in_world takes the normal before the hit point, the reverse of find_intersection. Both are
  // vector3d, so the compiler would not notice a swap.
  EXPECT_TRUE(t->in_world({0, 2, 0}, 1, ZEROVEC, normal, hit));
  // The centre is 0.5 above the floor with radius 1, so the sphere reaches through it; the hit is
  // the point on the floor, not the lowest point of the sphere.
  ASSERT_FALSE(t->in_world({0, 0.5f, 0}, 1, ZEROVEC, normal, hit));
  EXPECT_NEAR(hit.y, 0.0f, 1e-5f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
  // Against the east wall.
  ASSERT_FALSE(t->in_world({4.6f, 2, 0}, 1, ZEROVEC, normal, hit));
  // The centre is 0.4 from the wall, and the contact is the centre moved straight onto it: (4.6,
  // 2, 0) gives (5, 2, 0).
  EXPECT_NEAR((hit - vector3d{5, 2, 0}).length(), 0.0f, 1e-4f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  // The centre in solid matter, touching no plane.
  ASSERT_FALSE(t->in_world({0, -5, 0}, 1, ZEROVEC, normal, hit));
  // With no plane within the radius there is no contact point to give, so the centre itself comes
  // back, with an upward normal.
  EXPECT_NEAR(hit.y, -5.0f, 1e-5f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
}

TEST_P(terrain_test, ground_probe_under_a_point)
{
  auto t = load(floor_terrain());
  vector3d normal;
  EXPECT_NEAR(t->get_elevation({3, 0.05f, 3}, normal, nullptr, nullptr, nullptr), 0.0f, 1e-5f);
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
  // -10000 is the answer when no ground is found, here from 5.95 above the floor and below from 1
  // under it. A caller has to test for it before using the result as a height.
  EXPECT_FLOAT_EQ(t->get_elevation({3, 5.95f, 3}, normal, nullptr, nullptr, nullptr), -10000.0f);
  EXPECT_FLOAT_EQ(t->get_elevation({3, -1, 3}, normal, nullptr, nullptr, nullptr), -10000.0f);
  // dir goes in as a direction and is read back as the normal of the ground, so it has to be set
  // again before another call.
  vector3d dir = YVEC;
  const vector3d at = t->get_elevation_adv({1, 2, 1}, dir, nullptr, nullptr);
  EXPECT_NEAR(at.y, 0.0f, 1e-5f);
  EXPECT_NEAR(dir.y, 1.0f, 1e-5f);
}

TEST_P(terrain_test, a_terrain_without_a_tree_finds_nothing)
{
  terrain_source source = floor_terrain();
  // Without the tree and the counts, the bsp_node and bsp_sect chunks are absent too, and each
  // gets a report of its own. Loading must still end in a terrain that can be queried.
  source.tree.reset();
  source.with_counts = false;
  std::string reports;
  auto t = load(source, &reports);
  EXPECT_NE(reports.find("bsp_node chunk missing from TER file."), std::string::npos);
  EXPECT_NE(reports.find("bsp_sect chunk missing from TER file."), std::string::npos);
  EXPECT_EQ(t->find_sector({0, 1, 0}), nullptr);
  vector3d hit, normal;
  EXPECT_FALSE(t->find_intersection({0, 1, 0}, {0, -1, 0}, hit, normal));
  // No sector counts as solid, so without a tree no sphere is in the world, however small; the
  // segment above finds nothing because it never passes from one kind of space to the other.
  EXPECT_FALSE(t->in_world({0, 1, 0}, 0.5f, ZEROVEC, normal, hit));
}

TEST_P(terrain_test, bad_references_are_reported_and_skipped)
{
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  terrain_source source = two_room_terrain();
  // One bad portal has an unknown second region, the other an unknown first one, so both lookups
  // are covered.
  source.portals.push_back({"west", "attic", "door"});
  source.portals.push_back({"cellar", "east", "door"});
  // Six steps to the front lead from the root to the plane that names the sector around (2.5, 1,
  // 0). Renaming it leaves the space open but without a region, as the last check shows.
  source.tree->front->front->front->front->front->front->sector = "garden";
  std::string reports;
  auto t = load(source, &reports);
  EXPECT_NE(reports.find("level.terx: Couldn't find region attic"), std::string::npos) << reports;
  EXPECT_NE(reports.find("level.terx: Couldn't find region cellar"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Unable to locate region garden"), std::string::npos) << reports;
  EXPECT_EQ(t->get_portals().size(), 1u);
  // West still has just the edge to east: the portal to attic was dropped as a whole and left no
  // half-made edge behind.
  EXPECT_EQ(t->find_region(stringx("west"))->get_edges().size(), 1u);
  EXPECT_EQ(region_at(*t, {2.5f, 1, 0}), "(no region)");
}

TEST_P(terrain_test, a_tree_deeper_than_the_queries_allow_is_refused)
{
  terrain_source source = floor_terrain();
  // A chain of planes, each in front of the last.
  std::unique_ptr<bsp_plane> chain = make_plane({0, 0, 0}, {0, 1, 0}, "floor");
  // Built from the inside out: the floor plane comes first and each new plane takes the chain so
  // far as its front child. With a limit of 500 that makes 506 planes, the root lying at y = -505.
  for (int i = 0; i < tree_t::max_depth + 5; ++i)
    chain = make_plane({0, -1.0f - static_cast<float>(i), 0}, {0, 1, 0}, "", std::move(chain));
  source.tree = std::move(chain);
  std::string reports;
  auto t = load(source, &reports);
  EXPECT_NE(reports.find("deeper than 500"), std::string::npos) << reports;
  // The tree is dropped entirely and not cut at the limit, since a shortened tree would give wrong
  // sectors without any sign of it.
  EXPECT_EQ(t->get_tree().get_node_count(), 0);
  EXPECT_EQ(t->find_sector({0, 1, 0}), nullptr);
}

// A plane without a direction, or whose point or normal lies beyond any level's reach, is
// damage that would misshape the tree: the tree is refused with the file named.
TEST_P(terrain_test, a_partition_plane_without_a_direction_or_beyond_reach_refuses_the_tree)
{
  const struct
  {
    vector3d point, normal;
  } planes[] = {{{0, 0, 0}, {0, 0, 0}}, {{0, -1e8f, 0}, {0, 1, 0}}, {{0, 0, 0}, {-1e8f, 0, 0}}};
  // The cases are a zero normal, a point too far away, and a normal that has a direction but is
  // far too long. Each bad plane is the only one in its tree.
  for (const auto& p : planes)
  {
    terrain_source source = floor_terrain();
    source.tree = make_plane(p.point, p.normal, "floor");
    std::string reports;
    auto t = load(source, &reports);
    EXPECT_NE(reports.find("level.terx: a partition tree node has a plane without a direction or beyond any level's "
                           "reach; the tree is refused"),
              std::string::npos)
        << reports;
    EXPECT_EQ(t->get_tree().get_node_count(), 0);
  }
}

TEST_P(terrain_test, portal_mesh_file_pairs_are_each_used_once)
{
  // Three rooms in a row along x; two portals share one mesh name.
  terrain_source source;
  source.regions = {"a", "b", "c"};
  // Three portals ask for the mesh gap but only two are written below. They are used up in order:
  // a-b gets the one at x = 0, b-c the one at x = 5, and a-c finds none left.
  source.portals = {{"a", "b", "gap"}, {"b", "c", "gap"}, {"a", "c", "gap"}};
  source.tree = make_plane({0, 0, 0}, {0, 1, 0}, "b");
  const vector3d first[4] = {{0, 0, -1}, {0, 1, -1}, {0, 1, 1}, {0, 0, 1}};
  const vector3d second[4] = {{5, 0, -1}, {5, 1, -1}, {5, 1, 1}, {5, 0, 1}};
  // The shared portal file takes its name from the level with a P added. It is written as text in
  // both runs, whatever the format of the .terx.
  disc.write("levels\\levelP.txtmesh", "portals 2\nportal mesh \"gap\"\n" + write_quad_txtmesh(first) +
                                   "chunkend\nportal mesh \"gap\"\n" + write_quad_txtmesh(second) + "chunkend\n");
  std::string reports;
  auto t = load(source, &reports);
  ASSERT_EQ(t->get_portals().size(), 2u) << reports;
  EXPECT_NEAR(t->get_portals().front()->get_center().x, 0.0f, 1e-5f);
  EXPECT_NEAR(t->get_portals().back()->get_center().x, 5.0f, 1e-5f);
  EXPECT_EQ(t->get_portals().back()->get_front(), t->find_region(stringx("b")));
  EXPECT_NE(reports.find("no portal mesh gap"), std::string::npos) << reports;
  // The one edge of c leads to b; the portal from a without a mesh must not add a second.
  EXPECT_EQ(t->find_region(stringx("c"))->get_edges().size(), 1u);
}

TEST_P(terrain_test, damage_is_reported_naming_the_file_and_what_is_missing)
{
  const auto bytes_of = [&](const terrain_source& source) {
    return GetParam() ? source.items().as_binary() : source.items().as_text();
  };
  // The cuts below are found by searching for section names, which works for both formats because
  // the binary one also stores its keywords as plain letters.
  const std::string whole = bytes_of(box_room_terrain());
  terrain_source no_tree = box_room_terrain();
  no_tree.tree.reset();
  terrain_source no_regions = box_room_terrain();
  no_regions.regions.clear();
  const struct
  {
    std::string file;
    const char* reported;
  } cases[] = {
      {whole.substr(0, whole.find("bsp_tree") + 40), "levels\\level.terx: the file ends early, in its partition tree"},
      {whole.substr(0, whole.find("portals") + 2), "levels\\level.terx: the file ends early, in its"},
      {bytes_of(no_tree), "levels\\level.terx: no bsp_tree section"},
      {bytes_of(no_regions), "levels\\level.terx: no regions"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.reported);
    disc.write("levels\\level.terx", c.file);
    std::unique_ptr<terrain> t;
    const std::string reports = reports_of([&] { t = std::make_unique<terrain>(stringx("levels\\level.scn")); });
    EXPECT_NE(reports.find(c.reported), std::string::npos) << reports;
    // No region can be found through a tree that was cut or never there.
    const sector* s = t->find_sector({0, 1, 0});
    // Either result will do, because the cases differ in what survives: the tree may be gone, or
    // it may be there with a region name that leads nowhere.
    EXPECT_TRUE(!s || !s->node);
  }
  disc.write("levels\\level.terx", whole);
  // With the mesh in place the undamaged file must load without a word, which shows that the
  // messages above come from the damage. The loop runs without this mesh, so it looks for one
  // message instead of comparing the whole text.
  disc.write("levels\\room.gcmesh", region_mesh_file("room"));
  std::unique_ptr<terrain> t;
  EXPECT_EQ(reports_of([&] { t = std::make_unique<terrain>(stringx("levels\\level.scn")); }), "");
  EXPECT_NE(t->find_sector({0, 1, 0}), nullptr);
}

// A wrong word where a region's chunkend belongs is reported; the rest of the file still reads.
TEST_P(terrain_test, a_wrong_word_closing_a_region_is_reported)
{
  const terrain_source source = box_room_terrain();
  std::string bytes = GetParam() ? source.items().as_binary() : source.items().as_text();
  // The first chunkend in the file closes the region room. The wrong word is also eight letters
  // long, so nothing after it shifts in the binary form.
  const std::size_t close = bytes.find("chunkend");
  ASSERT_NE(close, std::string::npos);
  bytes.replace(close, 8, "chenkend");
  disc.write("levels\\level.terx", bytes);
  disc.write("levels\\room.gcmesh", region_mesh_file("room"));
  std::unique_ptr<terrain> t;
  const std::string reports = reports_of([&] { t = std::make_unique<terrain>(stringx("levels\\level.scn")); });
  // Compared as a whole, so one wrong word must not set off further reports later in the file.
  EXPECT_EQ(reports, "levels\\level.terx: 'chenkend' where the chunkend of region room belongs\n");
  EXPECT_NE(t->find_sector({0, 1, 0}), nullptr);
}

TEST(terrain_chatty_load, names_the_meshes_it_loads_the_same_way_in_every_run)
{
  disc_fixture disc(false, search_paths, "CHATTY_LOAD = 1");
  disc.write("levels\\level.terx", two_room_terrain().items().as_text());
  disc.write("levels\\door.txtmesh", two_room_portal_mesh());
  const std::string reports = reports_of([] { terrain t(stringx("levels\\level.scn")); });
  EXPECT_NE(reports.find("Loading mesh west - mesh 0 of region west\n"), std::string::npos) << reports;
  EXPECT_NE(reports.find("Loading mesh east - mesh 0 of region east\n"), std::string::npos) << reports;
  // A printed pointer would change from run to run, and logs could no longer be compared.
  EXPECT_EQ(reports.find("0x"), std::string::npos) << reports;
}

// A random tree: planes from a few normals and offsets on a half-unit grid, so that points lie
// exactly on planes too; an empty front child is a leaf of its own, an empty back child solid.
void grow_random_tree(tree_t& tree, std::deque<sector>& leaves, std::mt19937& rng, const tree_t::branch& at)
{
  // All five have length 1, for example 0.48² + 0.6² + 0.64² = 1, so d is a true distance from the
  // origin.
  static const vector3d normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}, {-0.48f, 0.6f, 0.64f}};
  std::uniform_int_distribution<int> pick(0, 4);
  std::uniform_int_distribution<int> offset(-8, 8);
  partition3 plane;
  plane.normal = normals[pick(rng)];
  plane.d = static_cast<float>(offset(rng)) * 0.5f;
  // The tree keeps the address of this sector. A deque leaves its elements in place when it grows
  // at the end; a vector would move them and leave the earlier planes pointing at freed memory.
  plane.sect = &leaves.emplace_back();
  tree_t::node* n = tree.insert(at, plane);
  // Each child is grown three times in four, 1.5 per plane on average. Without this limit about
  // eight trees in nine would never stop growing.
  if (at.depth >= 12)
    return;
  std::uniform_int_distribution<int> coin(0, 3);
  if (coin(rng) != 0)
    grow_random_tree(tree, leaves, rng, {n, 0, at.depth + 1});
  if (coin(rng) != 0)
    grow_random_tree(tree, leaves, rng, {n, 1, at.depth + 1});
}

TEST(partition_tree_four_points, each_point_reaches_the_sector_find_sector_gives_it)
{
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  // Signed zeros, values close to zero, infinities and nan test the side decision itself.
  // Comparisons with nan are false, so both searches must phrase theirs alike to send it the same
  // way.
  const float odd[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-45f, inf, -inf, nan};
  // The fixed seed repeats the same trees and points with the same standard library, so the round,
  // group and point in a failure message lead back to the case.
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> grid(-10, 10);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  std::uniform_int_distribution<int> kind(0, 9);
  int parted = 0;
  for (int round = 0; round < 40; ++round)
  {
    tree_t tree;
    std::deque<sector> leaves;
    grow_random_tree(tree, leaves, rng, {});
    for (int group = 0; group < 200; ++group)
    {
      // Four points near one grid point (they part deep in the tree or not at all), some on
      // its planes exactly, some odd values.
      const vector3d base{grid(rng) * 0.5f, grid(rng) * 0.5f, grid(rng) * 0.5f};
      vector3d points[4];
      for (vector3d& q : points)
      {
        q = base;
        // Of ten values, 0 to 3 jitter the point, 4 puts an odd value into y, and 5 to 9 leave it
        // exactly on the grid, where it can lie on a plane.
        const int k = kind(rng);
        if (k < 4)
          q = q + vector3d{jitter(rng), jitter(rng), jitter(rng)};
        else if (k == 4)
          q.y = odd[static_cast<std::size_t>(rng()) % std::size(odd)];
      }
      const vector3d* const p[4] = {&points[0], &points[1], &points[2], &points[3]};
      sector* found[4];
      tree.find_four_sectors(p, found);
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(found[k], tree.find_sector(points[k])) << "round " << round << ", group " << group << ", point " << k;
      // Counts the groups whose points end in different sectors. If there were none, the
      // comparison would never have tested how the search splits a group, so the total must be
      // above zero.
      parted += found[0] != found[1] || found[0] != found[2] || found[0] != found[3];
    }
  }
  EXPECT_GT(parted, 0);
  tree_t empty;
  const vector3d origin{0, 0, 0};
  const vector3d* const p[4] = {&origin, &origin, &origin, &origin};
  // The results start out pointing at a real sector, so an empty tree has to write null into all
  // four and may not simply return.
  sector stale;
  sector* found[4] = {&stale, &stale, &stale, &stale};
  empty.find_four_sectors(p, found);
  for (sector* s : found)
    EXPECT_EQ(s, nullptr);
}

// The flag reaches the tests through GetParam: false writes text, true binary. The names make a
// failure show its format; the plain TEST cases here run once.
INSTANTIATE_TEST_SUITE_P(formats, terrain_test, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "binary" : "text"; });
}
