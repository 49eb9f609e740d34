/*
 * Checks the world's segment and sphere queries in the two-room level, using boxes and capsules
 * placed at known spots. A query starts in a region and passes on through open portals, flags
 * decide which surfaces and entities count, and line_info adds a remembered start region, a local
 * hit and a crawl classification to the segment query. Expected points on unturned boxes follow
 * from the box's centre and half size. SetUp loads a level for each test, so a test may leave
 * entities in it.
 */
#include "world/intersection_queries.h"

#include "ai/ai_interface.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "support/collision_level.h"
#include "geometry/cg_mesh.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
void expect_vec(const vector3d& got, const vector3d& want, float tol = 1e-3f)
{
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

std::string name_of(const region_node* n)
{
  return n && *n->get_data() ? (*n->get_data())->get_name().c_str() : "(none)";
}

// The camera hook is a plain function pointer and cannot capture, so the cameras it hands out live
// here. A null entry means the player has no camera.
entity* view_cameras[2] = {};
entity* camera_of(int player) { return player < 2 ? view_cameras[player] : nullptr; }

// The west and east rooms joined by their door at x = 0.
class queries : public collision_level
{
protected:
  void SetUp() override { load(two_room_terrain()); }

  region_node* room(const char* name) { return world->get_the_terrain()->find_region(stringx(name)); }

  struct result
  {
    bool hit = false;
    vector3d point, normal;
    region_node* region = nullptr;
    entity* ent = nullptr;
  };

  result cast(const vector3d& a, const vector3d& b, unsigned int flags, const char* start = "west")
  {
    result r;
    r.hit = find_intersection(a, b, room(start), flags, &r.point, &r.normal, &r.region, &r.ent);
    return r;
  }

  portal* door() { return world->get_the_terrain()->get_portals().front(); }
};

// Counts the query's visits: each begins by asking whether its collisions are active.
class counted_prop : public entity
{
public:
  counted_prop() : entity(entity_id("COUNTED"), ENTITY, EFLAG_VISIBLE) {}
  bool are_collisions_active() const override
  {
    ++asked;
    return entity::are_collisions_active();
  }
  using entity::set_colgeom;
  mutable int asked = 0;
};
} // namespace

TEST_F(queries, the_nearest_hit_is_found_across_an_open_portal_and_never_through_a_closed_one)
{
  entity* east_box = add_prop("EAST_BOX", {3, 1, 0}, {0.25f, 0.25f, 0.25f});
  const unsigned int flags = QUERY_TERRAIN | QUERY_ENTITY_COLLISION;
  // EAST_BOX is centred at x = 3 with half size 0.25, so its near face is at 2.75. It is found
  // from the west room, and the region reported is the one holding the hit, not the start.
  result r = cast({-3, 1, 0}, {10, 1, 0}, flags);
  ASSERT_TRUE(r.hit);
  EXPECT_EQ(r.ent, east_box);
  EXPECT_EQ(name_of(r.region), "east");
  expect_vec(r.point, {2.75f, 1, 0});
  expect_vec(r.normal, {-1, 0, 0});

  // A nearer entity in the start room wins, and the terrain limits the search.
  entity* west_box = add_prop("WEST_BOX", {-1, 1, 0}, {0.25f, 0.25f, 0.25f});
  r = cast({-3, 1, 0}, {10, 1, 0}, flags);
  EXPECT_EQ(r.ent, west_box);
  expect_vec(r.point, {-1.25f, 1, 0});
  r = cast({-3, 1, 0}, {-1.1f, 1, 0}, QUERY_TERRAIN);
  EXPECT_FALSE(r.hit) << "the terrain alone knows no entity";
  EXPECT_EQ(r.ent, nullptr);
  EXPECT_EQ(r.region, nullptr);

  // Behind a closed door only the terrain is hit: the east wall.
  world->remove_entity(west_box);
  // The box must be out of the world's and the rooms' lists before it is deleted below, and out of
  // the way of the next cast.
  west_box->remove_from_regions();
  door()->set_closed(1);
  // EAST_BOX still stands at x = 3 on the segment, yet the terrain hit at x = 5 is returned,
  // because the search for entities stops at the closed door.
  r = cast({-3, 1, 0}, {10, 1, 0}, flags);
  ASSERT_TRUE(r.hit);
  EXPECT_EQ(r.ent, nullptr);
  expect_vec(r.point, {5, 1, 0});
  delete west_box;

  // Without a start region no entity is searched; a very short segment finds none.
  door()->set_closed(0);
  r = cast({-3, 1, 0}, {10, 1, 0}, QUERY_ENTITY_COLLISION, "nowhere");
  EXPECT_FALSE(r.hit);
  // The segment is just 0.0004 long but does cross the box face at 2.75, so its length is the
  // reason for the miss.
  r = cast({2.7499f, 1, 0}, {2.7503f, 1, 0}, QUERY_ENTITY_COLLISION, "east");
  EXPECT_FALSE(r.hit);
}

TEST_F(queries, the_flag_word_selects_and_excludes_entities)
{
  struct row
  {
    const char* what;
    unsigned int flags;
    void (*make)(entity*);
    bool hit;
  };
  // A row pairs one flag word with one change to an otherwise plain box. An unchanged box is
  // neither beamable, nor a camera obstacle, nor a capsule, which the false rows beside the true
  // ones rely on.
  const row rows[] = {
      {"entity collision", QUERY_ENTITY_COLLISION, [](entity*) {}, true},
      {"beamable", QUERY_BEAMABLE, [](entity* e) { e->set_ext_flag(EXFLAG_BEAMABLE, true); }, true},
      {"not beamable", QUERY_BEAMABLE, [](entity*) {}, false},
      {"scannable", QUERY_SCANNABLE, [](entity* e) { e->set_ext_flag(EXFLAG_SCANNABLE, true); }, true},
      {"scannable and beamable, both asked", QUERY_SCANNABLE | QUERY_BEAMABLE,
       [](entity* e) { e->set_ext_flag(EXFLAG_SCANNABLE | EXFLAG_BEAMABLE, true); }, true},
      {"camera collision", QUERY_CAMERA_COLLISION,
       [](entity* e) { static_cast<cg_mesh*>(e->get_colgeom())->set_flags(cg_mesh::camera_collision); }, true},
      {"no camera collision", QUERY_CAMERA_COLLISION, [](entity*) {}, false},
      {"blocks sight", QUERY_BLOCKS_SIGHT, [](entity*) {}, true},
      {"seen through", QUERY_BLOCKS_SIGHT, [](entity* e) { e->set_ext_flag(EXFLAG_AI_SEE_THRU, true); }, false},
      {"a brain does not block sight", QUERY_BLOCKS_SIGHT, [](entity* e) { e->create_ai_ifc(); }, false},
      {"a mesh is no capsule", QUERY_CAPSULES, [](entity*) {}, false},
      {"invisible, not skipped", QUERY_ENTITY_COLLISION, [](entity* e) { e->set_visible(false); }, true},
      {"invisible, skipped", QUERY_ENTITY_COLLISION | QUERY_SKIP_INVISIBLE,
       [](entity* e) { e->set_visible(false); }, false},
      {"not targetable, skipped", QUERY_ENTITY_COLLISION | QUERY_SKIP_UNTARGETABLE,
       [](entity* e) { e->set_ext_flag(EXFLAG_NOT_TARGETABLE, true); }, false},
      {"collisions off", QUERY_ENTITY_COLLISION, [](entity* e) { e->set_collisions_active(false, false); }, false},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.what);
    entity* box = add_prop("BOX", {-1, 1, 0}, {0.25f, 0.25f, 0.25f});
    r.make(box);
    // The region lists follow what the entity now is.
    box->remove_from_regions();
    box->add_region(room("west"));
    EXPECT_EQ(cast({-3, 1, 0}, {-0.5f, 1, 0}, r.flags).hit, r.hit);
    box->remove_from_regions();
    world->destroy_entity(box);
  }

  // With 0x2002 a capsule standing in the way is passed by, a mesh behind it is hit.
  add_body("WALKER", {-2, 0, 0}, 0.4f, 2.0f);
  entity* door_mesh = add_prop("DOOR", {-1, 1, 0}, {0.1f, 1, 1});
  // The capsule at x = -2 comes before the mesh at x = -1. Asking for capsules stops at the first,
  // and QUERY_SKIP_CAPSULES lets the same segment through to the second.
  EXPECT_EQ(cast({-3, 1, 0}, {-0.5f, 1, 0}, QUERY_CAPSULES).ent, world->get_entity(stringx("WALKER")));
  EXPECT_EQ(cast({-3, 1, 0}, {-0.5f, 1, 0}, QUERY_ENTITY_COLLISION | QUERY_SKIP_CAPSULES).ent, door_mesh);
}

TEST_F(queries, each_entity_is_visited_once_per_query_though_listed_in_both_rooms)
{
  auto* e = new counted_prop();
  meshes.emplace_back(box_mesh({-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}));
  e->set_colgeom(meshes.back().mesh.release());
  e->set_collisions_active(true, true);
  e->set_ext_flag(EXFLAG_SCANNABLE | EXFLAG_BEAMABLE, true);
  world->add_to_entities(e);
  place(e, {0, 1, 3});
  e->force_region(room("west"));
  e->force_region(room("east"));
  ASSERT_EQ(e->get_regions().size(), 2u);

  // The segment runs past the box from one room into the other and back is never taken.
  e->asked = 0;
  // At z = 0 the segment passes 2.75 clear of the box but crosses both rooms, so the entity comes
  // up in two lists and must still be asked once. The second segment, at z = 3, shows the same for
  // a hit.
  EXPECT_FALSE(cast({-3, 1, 0}, {3, 1, 0}, QUERY_SCANNABLE | QUERY_BEAMABLE).hit);
  EXPECT_EQ(e->asked, 1);
  e->asked = 0;
  EXPECT_TRUE(cast({-3, 1, 3}, {3, 1, 3}, QUERY_SCANNABLE | QUERY_BEAMABLE).hit);
  EXPECT_EQ(e->asked, 1);
}

TEST_F(queries, a_sphere_finds_the_terrain_and_entities_behind_the_door)
{
  // The sphere's centre must lie within the box's own radius (0.75) of its position.
  entity* box = add_prop("EAST_BOX", {0.5f, 1, 0}, {0.25f, 0.5f, 0.5f});
  vector3d hit, normal;
  region_node* where = nullptr;
  entity* found = nullptr;
  // The box's near face is at x = 0.25 and the sphere spans -0.8 to 0.4, so they touch. The centre
  // is 0.7 from the box's position, within 0.75, the length of its half sizes (0.25, 0.5, 0.5).
  EXPECT_TRUE(find_sphere_intersection({-0.2f, 1, 0}, 0.6f, room("west"), QUERY_ENTITY_COLLISION, &hit, &normal,
                                       &where, &found));
  EXPECT_EQ(found, box);
  EXPECT_EQ(name_of(where), "east");
  expect_vec(hit, {0.25f, 1, 0});

  found = nullptr;
  // Spanning y = 1.5 to 2.5, this sphere touches nothing; the next one, centred at 0.3, dips to
  // -0.2 and meets the floor at 0.
  EXPECT_FALSE(find_sphere_intersection({-3, 2, 0}, 0.5f, room("west"), QUERY_TERRAIN | QUERY_ENTITY_COLLISION, &hit,
                                        &normal, &where, &found));
  EXPECT_TRUE(find_sphere_intersection({-3, 0.3f, 0}, 0.5f, room("west"), QUERY_TERRAIN | QUERY_ENTITY_COLLISION,
                                       &hit, &normal, &where, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_NEAR(hit.y, 0.0f, 1e-3f);

  // A camera-collision mesh takes the sphere out of free space only when asked for.
  static_cast<cg_mesh*>(box->get_colgeom())->set_flags(cg_mesh::camera_collision);
  box->force_region(room("west"));
  vector3d contact;
  // The sphere's centre is 0.3 from the box's face at z = 0.5, less than its radius of 0.4, and
  // the contact is the point on that face. The last argument decides whether the camera mesh
  // counts.
  EXPECT_FALSE(in_world({0.5f, 1, 0.8f}, 0.4f, {0, 0, -1}, room("west"), contact, true));
  expect_vec(contact, {0.5f, 1, 0.5f});
  EXPECT_TRUE(in_world({0.5f, 1, 0.8f}, 0.4f, {0, 0, -1}, room("west"), contact, false));
}

TEST_F(queries, line_info_keeps_its_start_region_when_asked_and_traces_a_reversed_segment)
{
  line_info line;
  line.start = {-3, 1, 0};
  line.end = {-3, -2, 0};
  ASSERT_TRUE(line.check_collision(QUERY_TERRAIN, false));
  EXPECT_EQ(name_of(line.start_region), "west");
  expect_vec(line.hit_point, {-3, 0, 0});
  expect_vec(line.hit_normal, {0, 1, 0});
  EXPECT_EQ(line.hit_region, nullptr) << "found only when asked";

  line.start = {3, 1, 0};
  line.end = {3, -2, 0};
  // With QUERY_KEEP_START_REGION the west region found by the previous call stays, although the
  // start has moved to the east room. The next call omits the flag, and the region is looked up
  // afresh.
  line.check_collision(QUERY_TERRAIN | QUERY_KEEP_START_REGION, false);
  EXPECT_EQ(name_of(line.start_region), "west");
  line.check_collision(QUERY_TERRAIN | QUERY_HIT_REGION, false);
  EXPECT_EQ(name_of(line.start_region), "east");
  EXPECT_EQ(name_of(line.hit_region), "east");

  // From below the floor (outside the world) only the reversed trace finds the floor.
  line.start = {2, -2, 0};
  line.end = {2, 1, 0};
  EXPECT_FALSE(line.check_collision(QUERY_TERRAIN, false));
  expect_vec(line.hit_point, {2, 1, 0});
  ASSERT_TRUE(line.check_collision(QUERY_TERRAIN, true));
  expect_vec(line.hit_point, {2, 0, 0});
  expect_vec(line.hit_normal, {0, 1, 0});

  line_info copy = line;
  EXPECT_TRUE(copy.hit);
  // clear() restores a default normal of (0, 0, 1), not a zero vector.
  copy.clear();
  EXPECT_FALSE(copy.hit);
  EXPECT_EQ(copy.start_region, nullptr);
  expect_vec(copy.hit_normal, {0, 0, 1});
}

// The terrain cast's query: what a fresh line finds, bit for bit, over turned props, a capsule
// the flags may skip, both rooms and starts outside the world.
TEST_F(queries, a_first_hit_is_what_a_fresh_line_finds)
{
  // The props step from x = -4 to 3.7 through both rooms, and i % 3 chooses the axis they are
  // turned about. For i = 4 the centre is (-1.2, 0.5, -0.4) and the turn is 0.3 about x.
  for (int i = 0; i < 12; ++i)
  {
    const vector3d at{-4.0f + 0.7f * static_cast<float>(i), 0.5f + 0.1f * static_cast<float>(i % 4),
                      -2.0f + 0.4f * static_cast<float>(i % 9)};
    entity* prop = add_prop(("PROP" + std::to_string(i)).c_str(), at, {0.3f + 0.05f * (i % 3), 0.5f, 0.25f});
    po turned;
    if (i % 3 == 0)
      turned.set_rotate_y(0.4f * static_cast<float>(i));
    else if (i % 3 == 1)
      turned.set_rotate_x(0.3f);
    else
      turned.set_rotate_z(-0.35f);
    turned.set_position(at);
    entity_set_abs_po(prop, turned);
  }
  add_body("WALKER", {-2, 0, 1}, 0.4f, 2.0f);
  // Gives values from -range / 2 up to just below range / 2. With 11 for x some starts can lie
  // past the wall at x = 5, and with 2.6 about y = 1 some can lie below the floor.
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  // Compares the bytes, so even 0 and -0 count as different: the two queries must agree exactly,
  // not merely within a tolerance.
  const auto same = [](const vector3d& u, const vector3d& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  const unsigned int flag_rows[] = {QUERY_TERRAIN, QUERY_ENTITY_COLLISION,
                                    QUERY_TERRAIN | QUERY_ENTITY_COLLISION | QUERY_SKIP_CAPSULES,
                                    QUERY_TERRAIN | QUERY_CAPSULES};
  int terrain_hits = 0, entity_hits = 0, misses = 0;
  for (int q = 0; q < 2000; ++q)
  {
    const vector3d a{spread(11.0f), 1.0f + spread(2.6f), spread(6.0f)};
    const vector3d b = q % 3 == 0 ? a + vector3d{spread(1.0f), spread(1.0f), spread(1.0f)}
                                  : vector3d{spread(11.0f), 1.0f + spread(2.6f), spread(6.0f)};
    for (const unsigned int flags : flag_rows)
    {
      line_info line;
      line.start = a;
      line.end = b;
      const bool want = line.check_collision(static_cast<int>(flags), false);
      // The sevens are markers: on a miss find_first_hit must leave both vectors untouched, and
      // writing another value would show.
      vector3d hit{7, 7, 7}, normal{7, 7, 7};
      const bool got = find_first_hit(a, b, flags, hit, normal);
      ASSERT_EQ(got, want) << q << " " << flags;
      if (!got)
      {
        EXPECT_TRUE(same(hit, {7, 7, 7}) && same(normal, {7, 7, 7})) << q << " " << flags;
        ++misses;
        continue;
      }
      EXPECT_TRUE(same(hit, line.hit_point) && same(normal, line.hit_normal)) << q << " " << flags;
      ++(line.hit_entity ? entity_hits : terrain_hits);
    }
  }
  // Without these counts the comparison could pass on nothing but misses.
  EXPECT_GT(terrain_hits, 200);
  EXPECT_GT(entity_hits, 200);
  EXPECT_GT(misses, 200);
}

TEST_F(queries, line_info_follows_a_moving_entity_through_its_local_hit)
{
  entity* box = add_prop("BOX", {-1, 1, 0}, {0.25f, 0.25f, 0.25f});
  line_info line;
  line.start = {-3, 1.1f, 0};
  line.end = {0, 1.1f, 0};
  ASSERT_TRUE(line.check_collision(QUERY_ENTITY_COLLISION, false));
  EXPECT_EQ(line.hit_entity, box);
  expect_vec(line.local_point, {-0.25f, 0.1f, 0});
  expect_vec(line.local_normal, {-1, 0, 0});

  // Turned a quarter about y and moved, the box carries the hit with it.
  po moved({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {2, 1, 2});
  box->set_rel_po(moved);
  line.update();
  // The new x axis is (0, 0, -1), so the local point (-0.25, 0.1, 0) lands at (2, 1.1, 2.25) and
  // the local normal (-1, 0, 0) becomes (0, 0, 1). update() works from the stored local hit; the
  // old segment no longer meets the box.
  expect_vec(line.hit_point, moved.slow_xform({-0.25f, 0.1f, 0}));
  expect_vec(line.hit_normal, {0, 0, 1});
}

TEST_F(queries, line_info_classifies_crawl_surfaces_and_crawl_boxes)
{
  struct row
  {
    const char* what;
    void (*make)(entity*);
    int crawl_box;
    bool must_crawl_box;
    int kind;
  };
  // Refusal wins: noncrawl together with smallcrawl gives just LINE_NONCRAWL, and a no-crawl box
  // drops its must-crawl setting.
  const row rows[] = {
      {"plain entity surface", [](entity*) {}, 0, false, LINE_ENTITY_SURFACE},
      {"noncrawl entity", [](entity* e) { e->set_ext_flag(EXFLAG_NONCRAWL | EXFLAG_SMALLCRAWL, true); }, 0, false,
       LINE_ENTITY_SURFACE | LINE_NONCRAWL},
      {"smallcrawl and mustcrawl entity",
       [](entity* e) { e->set_ext_flag(EXFLAG_SMALLCRAWL | EXFLAG_MUSTCRAWL, true); }, 0, false,
       LINE_ENTITY_SURFACE | LINE_SMALLCRAWL | LINE_MUSTCRAWL},
      {"in a tight-crawl box", [](entity*) {}, 1, false, LINE_ENTITY_SURFACE | LINE_SMALLCRAWL},
      {"in a no-crawl box", [](entity*) {}, 2, true, LINE_ENTITY_SURFACE | LINE_NONCRAWL},
      {"in a must-crawl box", [](entity*) {}, 1, true, LINE_ENTITY_SURFACE | LINE_SMALLCRAWL | LINE_MUSTCRAWL},
  };
  for (const row& r : rows)
  {
    SCOPED_TRACE(r.what);
    // Each row in a level of its own, since crawl boxes stay with their region.
    world.reset();
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    load(two_room_terrain());
    entity* box = add_prop("BOX", {-1, 1, 0}, {0.25f, 0.25f, 0.25f});
    r.make(box);
    if (r.crawl_box)
    {
      convex_box cube;
      // Six planes at distance 0.5 make a unit cube, placed about (-1.2, 1, 0). The hit at x =
      // -1.25 falls inside it, which is what lets the crawl box affect the kind.
      const vector4d planes[6] = {{1, 0, 0, 0.5f},  {-1, 0, 0, 0.5f}, {0, 1, 0, 0.5f},
                                  {0, -1, 0, 0.5f}, {0, 0, 1, 0.5f},  {0, 0, -1, 0.5f}};
      for (int i = 0; i < 6; ++i)
        cube.planes[i] = planes[i];
      world->add_crawl_box(r.crawl_box, r.must_crawl_box, {-1.2f, 1, 0}, cube);
    }
    line_info line;
    line.start = {-3, 1, 0};
    line.end = {0, 1, 0};
    ASSERT_TRUE(line.check_collision(QUERY_ENTITY_COLLISION | QUERY_CLASSIFY, false));
    EXPECT_EQ(name_of(line.hit_region), "west");
    EXPECT_EQ(line.kind, r.kind);
  }

  // The terrain is a surface of its own; a capsule can never be crawled on.
  line_info floor;
  floor.start = {-3, 1, 0};
  floor.end = {-3, -1, 0};
  ASSERT_TRUE(floor.check_collision(QUERY_TERRAIN | QUERY_CLASSIFY, false));
  EXPECT_EQ(floor.kind, LINE_TERRAIN_SURFACE);
  add_body("WALKER", {-2, 0, 0}, 0.4f, 2.0f);
  line_info at_walker;
  at_walker.start = {-3, 1, 0};
  at_walker.end = {0, 1, 0};
  ASSERT_TRUE(at_walker.check_collision(QUERY_CAPSULES | QUERY_CLASSIFY, false));
  EXPECT_EQ(at_walker.kind, LINE_NONCRAWL);
}

TEST_F(queries, the_nearest_view_camera_is_measured_for_each_player)
{
  // The result is a squared distance, and this large value is what comes back when no camera can
  // be measured.
  EXPECT_FLOAT_EQ(dist_to_nearest_view_camera_sq({0, 0, 0}), 100000000.0f);
  entity near_camera(entity_id("NEAR_CAMERA"), 0), far_camera(entity_id("FAR_CAMERA"), 0);
  po at;
  at.set_position({0, 0, 3});
  near_camera.set_rel_po(at);
  at.set_position({10, 0, 0});
  far_camera.set_rel_po(at);
  view_cameras[0] = &far_camera;
  view_cameras[1] = &near_camera;
  g_world_hooks.current_view_camera = camera_of;
  // The far camera gives 10 squared. The near one, 3 away, belongs to player 1 and is left out
  // until a second hero is set; then the answer is 9.
  EXPECT_FLOAT_EQ(dist_to_nearest_view_camera_sq({0, 0, 0}), 100.0f) << "the hero loading counts one player";
  entity hero(entity_id("HERO"), 0), second(entity_id("SECOND"), 0);
  world->set_hero(0, &hero);
  world->set_hero(1, &second);
  EXPECT_FLOAT_EQ(dist_to_nearest_view_camera_sq({0, 0, 0}), 9.0f);
  view_cameras[1] = nullptr;
  EXPECT_FLOAT_EQ(dist_to_nearest_view_camera_sq({0, 0, 0}), 100.0f);
  view_cameras[0] = nullptr;
  EXPECT_FLOAT_EQ(dist_to_nearest_view_camera_sq({0, 0, 0}), 100000000.0f);
  // Heroes and cameras are locals here, so the world and the camera table must let go of them
  // before the test returns.
  world->set_hero(0, nullptr);
  world->set_hero(1, nullptr);
}
