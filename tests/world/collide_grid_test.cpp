#include "world/collide_grid.h"

#include "core/random.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "support/mesh_image.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
// The kinds a grid files an entity under, worked out as the grid's own tests must agree.
unsigned kinds_of(const entity* e)
{
  unsigned k = 0;
  if (e->get_bounding_box() && !e->get_ext_flag(EXFLAG_COMPANION_PLACED))
    k |= collide_grid::boxed;
  if (e->get_colgeom() && e->get_colgeom()->get_type() == collision_geometry::CAPSULE)
    k |= collide_grid::capsule;
  if (e->has_ai_ifc())
    k |= collide_grid::brain;
  return k;
}

class collide_grid_test : public testing::Test
{
protected:
  collide_grid_test()
  {
    bone::change_log = &log;
    bone::reach_log = &log;
  }
  ~collide_grid_test() override
  {
    bone::change_log = nullptr;
    bone::reach_log = nullptr;
  }

  entity* add(const vector3d& at, float radius)
  {
    owned.push_back(std::make_unique<entity>(entity_id(("E" + std::to_string(owned.size())).c_str()), ENTITY, 0));
    entity* e = owned.back().get();
    move(e, at);
    e->set_radius(radius);
    list.push_back(e);
    return e;
  }

  static void move(entity* e, const vector3d& at)
  {
    po where = po_identity_matrix;
    where.set_position(at);
    e->set_rel_po(where);
  }

  // Scattered bodies, a hole, one lost at NaN and one far away.
  void scatter(int count)
  {
    tarnok::srand(7);
    for (int i = 0; i < count; ++i)
      add({spread(40), spread(4), spread(40)}, 0.2f + static_cast<float>(i % 5) * 0.2f);
    list.insert(list.begin() + 17, nullptr);
    lost = add({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.5f);
    add({1e9f, 0, 0}, 0.5f);
  }

  // Whatever passes the collision pass's exact test near p must be among the found, in list
  // order, and so must every candidate the grid cannot place.
  void expect_point_answer(const collide_grid& grid, const vector3d& p, float reach)
  {
    std::vector<int> near;
    ASSERT_TRUE(grid.near_point(p, reach, near));
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    for (std::size_t i = 0; i < list.size(); ++i)
      if (const entity* o = list[i])
      {
        const float r = reach + o->get_radius();
        const bool touches = !((p - o->get_abs_position()).length2() >= r * r);
        if (touches || o == lost)
        {
          EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<int>(i))) << i;
        }
      }
  }

  static float spread(float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; }

  level_services services;
  std::vector<const bone*> log;
  std::vector<std::unique_ptr<entity>> owned;
  std::vector<entity*> list;
  entity* lost = nullptr;
};

TEST_F(collide_grid_test, every_candidate_within_reach_of_a_point_is_found_in_list_order)
{
  scatter(300);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  for (int q = 0; q < 200; ++q)
    expect_point_answer(grid, {spread(44), spread(4), spread(44)}, 0.1f + static_cast<float>(q % 7) * 0.3f);
}

// The intersection queries' test: a candidate is hit only within its radius of the segment.
TEST_F(collide_grid_test, every_candidate_a_segment_may_hit_is_found_in_list_order)
{
  scatter(300);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  std::vector<int> near;
  for (int q = 0; q < 200; ++q)
  {
    const vector3d a{spread(44), spread(4), spread(44)};
    const vector3d b = a + vector3d{spread(4), spread(4), spread(4)};
    ASSERT_TRUE(grid.near_segment(a, b, near));
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    for (std::size_t i = 0; i < list.size(); ++i)
      if (const entity* o = list[i])
      {
        const float r = o->get_radius();
        if (dist_point_segment_sq(a, b, o->get_abs_position()) <= r * r || o == lost)
        {
          EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<int>(i))) << q << " " << i;
        }
      }
  }
}

// Candidates that move while the grid lives are found where they went once it has caught up
// with the log: across the field, out of the bucketed area, to no finite place and back.
TEST_F(collide_grid_test, moves_are_followed_through_the_change_log)
{
  scatter(200);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  for (int round = 0; round < 20; ++round)
  {
    for (int k = 0; k < 30; ++k)
      if (entity* e = list[static_cast<std::size_t>(tarnok::rand()) % list.size()]; e && e != lost)
        move(e, {spread(60), spread(4), spread(60)});
    if (round == 5)
      move(list[3], {std::numeric_limits<float>::infinity(), 0, 0});
    if (round == 9)
      move(list[3], {0, 0, 0});
    grid.catch_up(log);
    for (int q = 0; q < 20; ++q)
      expect_point_answer(grid, {spread(60), spread(4), spread(60)}, 0.5f);
  }
}

// Candidates nudged while the grid lives, most of them within their cells, are found where
// they went: searched for from just within reach of their new places on each side.
TEST_F(collide_grid_test, nudged_candidates_are_found_where_they_went)
{
  scatter(200);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  for (int round = 0; round < 20; ++round)
  {
    std::vector<entity*> nudged;
    for (int k = 0; k < 30; ++k)
      if (entity* e = list[static_cast<std::size_t>(tarnok::rand()) % list.size()];
          e && std::fabs(e->get_abs_position().x) < 100.0f)
      {
        move(e, e->get_abs_position() + vector3d{spread(0.6f), 0, spread(0.6f)});
        nudged.push_back(e);
      }
    grid.catch_up(log);
    for (const entity* e : nudged)
      for (const vector3d& side : {vector3d{1, 0, 0}, vector3d{-1, 0, 0}, vector3d{0, 0, 1}, vector3d{0, 0, -1}})
        expect_point_answer(grid, e->get_abs_position() + side * ((0.5f + e->get_radius()) * 0.98f), 0.5f);
  }
}

// Built again for a later pass, the grid follows whatever entities the list holds then: one
// put into a slot in place of another is followed through the log, the one it replaced is not.
TEST_F(collide_grid_test, a_grid_built_again_follows_the_entities_its_list_holds_then)
{
  scatter(100);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  entity* replaced = list[5];
  entity* newcomer = add({3, 0, 3}, 0.5f);
  list.pop_back();
  list[5] = newcomer;
  for (const unsigned pass : {2u, 3u})
  {
    grid.build(list, 0, pass, log.size());
    move(newcomer, {spread(40), 0, spread(40)});
    move(replaced, newcomer->get_abs_position() + vector3d{30, 0, 30});
    grid.catch_up(log);
    expect_point_answer(grid, newcomer->get_abs_position(), 0.5f);
    std::vector<int> near;
    ASSERT_TRUE(grid.near_point(newcomer->get_abs_position(), 0.5f, near));
    EXPECT_TRUE(std::binary_search(near.begin(), near.end(), 5));
  }
}

// A search running through its answer while entities move: what comes near past the point
// reached is added in list order; what the search has passed stays passed.
TEST_F(collide_grid_test, movers_come_into_a_running_search_past_its_place)
{
  for (int i = 0; i < 40; ++i)
    add({static_cast<float>(i) * 3.0f, 0, 0}, 0.5f);
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  std::vector<int> near;
  ASSERT_TRUE(grid.near_point({0, 0, 0}, 1.0f, near));
  EXPECT_EQ(near, (std::vector<int>{0}));
  const std::size_t from = log.size();
  move(list[30], {0.5f, 0, 0});
  move(list[12], {0, 0, 0.5f});
  move(list[2], {-0.5f, 0, 0});
  grid.catch_up(log);
  grid.add_moved_near_point({0, 0, 0}, 1.0f, log, from, 10, near);
  EXPECT_EQ(near, (std::vector<int>{0, 12, 30}));
}

// Searches that leave kinds out answer what the full search does without those kinds: plain
// entities, capsules, boxed meshes and a boxed mesh placed as a companion, which counts as
// not boxed.
TEST_F(collide_grid_test, a_search_leaves_out_the_kinds_it_names_and_nothing_else)
{
  const mesh_image box(box_mesh({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
  scatter(240);
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    entity* e = list[i];
    if (!e || e == lost || i % 4 == 0)
      continue;
    if (i % 4 == 1)
      e->set_colgeom(new collision_capsule(e));
    else
    {
      e->set_colgeom(new cg_mesh(*box.mesh));
      e->compute_bounding_box();
      e->set_ext_flag(EXFLAG_COMPANION_PLACED, i % 12 == 3);
    }
  }
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  std::vector<int> all, some;
  for (int q = 0; q < 100; ++q)
  {
    const vector3d a{spread(44), spread(4), spread(44)};
    const vector3d b = a + vector3d{spread(4), spread(4), spread(4)};
    for (const unsigned leave_out : {0u + collide_grid::boxed, 0u + collide_grid::capsule})
    {
      const auto without = [&](std::vector<int> found) {
        std::erase_if(found, [&](int i) { return (kinds_of(list[static_cast<std::size_t>(i)]) & leave_out) != 0; });
        return found;
      };
      ASSERT_TRUE(grid.near_point(a, 0.5f, all));
      ASSERT_TRUE(grid.near_point(a, 0.5f, some, leave_out));
      EXPECT_EQ(some, without(all)) << q;
      ASSERT_TRUE(grid.near_segment(a, b, all));
      ASSERT_TRUE(grid.near_segment(a, b, some, leave_out));
      EXPECT_EQ(some, without(all)) << q;
    }
  }
}

// Every search answers exactly what its keep test, run over the whole list, takes: the
// candidates within its padded reach and those no cell can hold, but the kinds it leaves
// out, in list order; a candidate of no extent is a point to a point search and is kept by
// every segment search. Mixed kinds, some lost, far away or of no extent, moved between
// searches so that some wait loose and the grid is bucketed again.
TEST_F(collide_grid_test, each_search_answers_what_its_keep_test_takes_over_the_whole_list)
{
  const mesh_image box(box_mesh({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
  scatter(300);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (entity* e = list[i])
    {
      // A capsule made for an entity of no radius has no extent either.
      if (i % 7 == 3)
        e->set_radius(0.0f);
      if (i % 5 == 1)
        e->create_ai_ifc();
      if (i % 3 == 0)
        continue;
      e->set_colgeom(i % 3 == 1 ? static_cast<collision_geometry*>(new collision_capsule(e)) : new cg_mesh(*box.mesh));
      e->compute_bounding_box();
      e->set_ext_flag(EXFLAG_COMPANION_PLACED, i % 15 == 2);
    }
  // The grid's own tests, written out: where a candidate reaches, and whether a cell holds it.
  const auto extent_of = [](const entity* e) {
    return std::max({e->get_radius(), e->get_colgeom() ? e->get_colgeom()->get_radius() : 0.0f, 0.0f});
  };
  const auto placeable = [&](const entity* e) {
    const vector3d& at = e->get_abs_position();
    return std::fabs(at.x) < 1e7f && std::fabs(at.z) < 1e7f && std::isfinite(at.y) && std::isfinite(extent_of(e));
  };
  const auto whole_list = [&](unsigned leave_out, const auto& takes) {
    std::vector<int> found;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (const entity* e = list[i]; e && !(kinds_of(e) & leave_out) && (!placeable(e) || takes(e)))
        found.push_back(static_cast<int>(i));
    return found;
  };
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  std::vector<int> near;
  int answered = 0;
  for (int round = 0; round < 12; ++round)
  {
    for (int k = 0; k < 12; ++k)
      if (entity* e = list[static_cast<std::size_t>(tarnok::rand()) % list.size()]; e && e != lost)
        move(e, {spread(round % 4 == 3 ? 80.0f : 50.0f), spread(4), spread(50)});
    // Brains come and go where the entities stand.
    for (int k = 0; k < 6; ++k)
      if (entity* e = list[static_cast<std::size_t>(tarnok::rand()) % list.size()]; e && e != lost)
      {
        if (e->has_ai_ifc())
          e->destroy_ai_ifc();
        else
          e->create_ai_ifc();
      }
    grid.catch_up(log);
    for (int q = 0; q < 25; ++q)
    {
      // Some long enough to cross the field, whose cells are those along them.
      const float length = q % 5 == 4 ? 60.0f : 5.0f;
      const vector3d a{spread(50), spread(4), spread(50)};
      const vector3d b = a + vector3d{spread(length), spread(4), spread(length)};
      const float reach = 0.1f + static_cast<float>(q % 6) * 0.4f;
      const double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
      const double lo_z = std::min(a.z, b.z), hi_z = std::max(a.z, b.z);
      const auto near_a = [&](const entity* e) {
        const vector3d& at = e->get_abs_position();
        const double dx = at.x - a.x, dz = at.z - a.z;
        const double m = (static_cast<double>(reach) + extent_of(e)) * 1.01 + 0.01;
        return dx * dx + dz * dz <= m * m;
      };
      // Within the margin of the segment over x and z, or of no extent.
      const auto near_ab = [&](const entity* e) {
        const vector3d& at = e->get_abs_position();
        if (extent_of(e) == 0.0f)
          return true;
        const double m = static_cast<double>(extent_of(e)) * 1.01 + 0.01;
        if (at.x < lo_x - m || at.x > hi_x + m || at.z < lo_z - m || at.z > hi_z + m)
          return false;
        const double dx = static_cast<double>(b.x) - a.x, dz = static_cast<double>(b.z) - a.z;
        double px = at.x - a.x, pz = at.z - a.z;
        if (const double l2 = dx * dx + dz * dz; l2 > 0.0)
        {
          const double t = std::clamp((px * dx + pz * dz) / l2, 0.0, 1.0);
          px -= t * dx;
          pz -= t * dz;
        }
        return px * px + pz * pz <= m * m;
      };
      for (const unsigned leave_out :
           {0u, 0u + collide_grid::boxed, 0u + collide_grid::capsule, 0u + (collide_grid::boxed | collide_grid::capsule),
            0u + collide_grid::brain, 0u + (collide_grid::brain | collide_grid::capsule),
            0u + (collide_grid::brain | collide_grid::boxed | collide_grid::capsule)})
      {
        if (grid.near_point(a, reach, near, leave_out))
        {
          EXPECT_EQ(near, whole_list(leave_out, near_a)) << round << " " << q << " " << leave_out;
          ++answered;
        }
        if (grid.near_segment(a, b, near, leave_out))
        {
          EXPECT_EQ(near, whole_list(leave_out, near_ab)) << round << " " << q << " " << leave_out;
          ++answered;
        }
      }
    }
  }
  EXPECT_GT(answered, 2000);
}

// A jam, where each search finds a good part of the list over several cells and kinds: the
// answers still come in list order, as the whole list's walk gives them.
TEST_F(collide_grid_test, searches_in_a_jam_answer_what_the_whole_list_takes_in_its_order)
{
  tarnok::srand(11);
  for (int i = 0; i < 400; ++i)
    add({spread(i % 9 == 0 ? 60.0f : 10.0f), spread(4), spread(10)}, 0.2f + static_cast<float>(i % 4) * 0.3f);
  for (std::size_t i = 0; i < list.size(); i += 3)
    list[i]->create_ai_ifc();
  const auto whole_list = [&](unsigned leave_out, const vector3d& p, float reach) {
    std::vector<int> found;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
      const vector3d& at = list[i]->get_abs_position();
      const double dx = at.x - p.x, dz = at.z - p.z;
      const double m = (static_cast<double>(reach) + list[i]->get_radius()) * 1.01 + 0.01;
      if (!(kinds_of(list[i]) & leave_out) && dx * dx + dz * dz <= m * m)
        found.push_back(static_cast<int>(i));
    }
    return found;
  };
  collide_grid grid;
  grid.build(list, 0, 1, log.size());
  std::vector<int> near;
  for (int q = 0; q < 60; ++q)
  {
    // Moves between searches leave some candidates loose, read after the cells.
    move(list[static_cast<std::size_t>(tarnok::rand()) % list.size()], {spread(10), 0, spread(10)});
    grid.catch_up(log);
    const vector3d p{spread(12), spread(4), spread(12)};
    const float reach = 0.5f + static_cast<float>(q % 4) * 0.5f;
    for (const unsigned leave_out : {0u, 0u + collide_grid::brain})
    {
      ASSERT_TRUE(grid.near_point(p, reach, near, leave_out)) << q;
      EXPECT_EQ(near, whole_list(leave_out, p, reach)) << q << " " << leave_out;
    }
  }
}

TEST_F(collide_grid_test, it_holds_its_list_only_as_bucketed_in_its_pass)
{
  for (int i = 0; i < 20; ++i)
    add({static_cast<float>(i), 0, 0}, 0.5f);
  collide_grid grid;
  EXPECT_FALSE(grid.holds(list, 0, 1));
  grid.build(list, 4, 1, log.size());
  EXPECT_TRUE(grid.holds(list, 4, 1));
  EXPECT_FALSE(grid.holds(list, 5, 1));
  EXPECT_FALSE(grid.holds(list, 4, 2));
  list.push_back(nullptr);
  EXPECT_FALSE(grid.holds(list, 4, 1));
  // A search over a good part of the list, or from no finite place, is left to the whole list.
  std::vector<int> near;
  EXPECT_FALSE(grid.near_point({0, 0, 0}, 100, near));
  EXPECT_FALSE(grid.near_point({std::numeric_limits<float>::infinity(), 0, 0}, 1, near));
  EXPECT_FALSE(grid.near_segment({0, 0, 0}, {19, 0, 0}, near));
}

// The cells over a box, from truncated sides, are those the floors of its sides give: over
// layouts of several sizes and origins, for boxes before, across, on the edges of and past
// the cells, and for sides on cell boundaries.
TEST(grid_cells, the_cells_over_a_box_are_those_its_sides_floors_give)
{
  struct layout
  {
    double x0, z0, size;
    std::int64_t columns, rows;
  };
  const layout layouts[] = {{0.0, 0.0, 1.0, 8, 8}, {-7.25, 3.5, 0.5, 40, 13}, {123.0, -64.0, 3.6, 35, 35},
                            {-1e6, -1e6, 4096.0, 489, 489}};
  const auto floored = [](const grid_cells& g, double lo_x, double hi_x, double lo_z, double hi_z) {
    const auto cell = [](double v) { return static_cast<std::int64_t>(std::floor(v)); };
    return grid_cells::span{std::max<std::int64_t>(cell((lo_x - g.x0) * g.per_cell), 0),
                            std::min(cell((hi_x - g.x0) * g.per_cell), g.columns - 1),
                            std::max<std::int64_t>(cell((lo_z - g.z0) * g.per_cell), 0),
                            std::min(cell((hi_z - g.z0) * g.per_cell), g.rows - 1)};
  };
  tarnok::srand(5);
  for (const layout& l : layouts)
  {
    grid_cells g;
    g.x0 = l.x0;
    g.z0 = l.z0;
    g.size = l.size;
    g.per_cell = 1.0 / l.size;
    g.columns = l.columns;
    g.rows = l.rows;
    const double width = g.size * static_cast<double>(g.columns), depth = g.size * static_cast<double>(g.rows);
    // A side anywhere from well before the cells to well past them, a third of them on a
    // cell boundary.
    const auto side = [&](double origin, double extent) {
      const double at = (tarnok::random() * 1.6 - 0.3) * extent;
      return origin + (tarnok::rand() % 3 == 0 ? std::round(at / g.size) * g.size : at);
    };
    for (int q = 0; q < 4000; ++q)
    {
      double lo_x = side(g.x0, width), hi_x = side(g.x0, width);
      double lo_z = side(g.z0, depth), hi_z = side(g.z0, depth);
      if (q % 2 == 0)
      {
        std::tie(lo_x, hi_x) = std::minmax(lo_x, hi_x);
        std::tie(lo_z, hi_z) = std::minmax(lo_z, hi_z);
      }
      const grid_cells::span fast = g.over(lo_x, hi_x, lo_z, hi_z);
      const grid_cells::span want = floored(g, lo_x, hi_x, lo_z, hi_z);
      ASSERT_EQ(fast.empty(), want.empty()) << lo_x << " " << hi_x << " " << lo_z << " " << hi_z;
      if (!want.empty())
      {
        EXPECT_EQ(fast.c0, want.c0);
        EXPECT_EQ(fast.c1, want.c1);
        EXPECT_EQ(fast.r0, want.r0);
        EXPECT_EQ(fast.r1, want.r1);
        EXPECT_EQ(fast.count(), want.count());
      }
    }
  }
}

// Within the bounds the cells were laid out over, on their corners and edges too, a place's
// cell from truncation is the one its floors give.
TEST(grid_cells, a_place_within_the_bounds_has_the_cell_its_floors_give)
{
  tarnok::srand(9);
  const auto draw = [](double lo, double hi) { return lo + (hi - lo) * static_cast<double>(tarnok::random()); };
  for (int layout = 0; layout < 60; ++layout)
  {
    const double lo_x = draw(-500.0, 500.0), lo_z = draw(-500.0, 500.0);
    const double hi_x = lo_x + draw(0.0, layout % 3 == 0 ? 2.0 : 300.0), hi_z = lo_z + draw(0.0, 300.0);
    grid_cells g;
    g.lay_out(lo_x, hi_x, lo_z, hi_z, draw(0.25, 4.0), static_cast<std::size_t>(layout * 37));
    for (int q = 0; q < 500; ++q)
    {
      // A fifth of the places on a side of the bounds, some on a cell boundary.
      double x = draw(lo_x, hi_x), z = draw(lo_z, hi_z);
      if (q % 5 == 0)
        x = q % 2 ? hi_x : lo_x;
      if (q % 7 == 0)
        z = std::min(hi_z, g.z0 + std::round((z - g.z0) / g.size) * g.size);
      ASSERT_GE(g.cell_at(x, z), 0) << x << " " << z;
      EXPECT_EQ(g.cell_within(x, z), g.cell_at(x, z)) << x << " " << z;
    }
  }
}

// Boxes of four sizes, from a tenth of the usual one to a floor slab, some at no finite place,
// some without a box, and emptied slots: whatever the pass's cube test takes near a point on
// x and z must be among the found, in list order.
TEST(box_grid, every_box_the_cube_test_takes_near_a_point_is_found_in_list_order)
{
  level_services services;
  std::vector<mesh_image> shapes;
  for (const float half : {0.05f, 0.5f, 2.0f, 40.0f})
    shapes.emplace_back(box_mesh({-half, 0, -half}, {half, 1, half}));
  std::vector<std::unique_ptr<entity>> owned;
  std::vector<entity*> list;
  tarnok::srand(11);
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  for (int i = 0; i < 400; ++i)
  {
    owned.push_back(std::make_unique<entity>(entity_id(("B" + std::to_string(i)).c_str()), ENTITY, 0));
    entity* e = owned.back().get();
    po where = po_identity_matrix;
    where.set_position({i % 97 == 5 ? std::numeric_limits<float>::quiet_NaN() : spread(60), 0, spread(60)});
    e->set_rel_po(where);
    const mesh_image& shape = shapes[i % 50 == 0 ? 3 : static_cast<std::size_t>(tarnok::rand() % 3)];
    if (i % 61 != 7)
    {
      e->set_colgeom(new cg_mesh(*shape.mesh));
      e->compute_bounding_box();
    }
    list.push_back(i % 83 == 3 ? nullptr : e);
  }
  box_grid grid;
  grid.build(list, 0, 1);
  std::vector<int> near;
  std::size_t found = 0;
  for (int q = 0; q < 400; ++q)
  {
    const vector3d p{spread(70), 0, spread(70)};
    const float reach = 0.1f + static_cast<float>(q % 9) * 0.4f;
    ASSERT_TRUE(grid.near_point(p, reach, near));
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    EXPECT_TRUE(std::adjacent_find(near.begin(), near.end()) == near.end());
    found += near.size();
    for (std::size_t i = 0; i < list.size(); ++i)
    {
      const entity::bounding_box* box = list[i] ? list[i]->get_bounding_box() : nullptr;
      if (box && p.x + reach > box->vmin.x && p.x - reach < box->vmax.x && p.z + reach > box->vmin.z &&
          p.z - reach < box->vmax.z)
      {
        EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<int>(i))) << q << " " << i;
      }
    }
  }
  // It spares visiting most of the list.
  EXPECT_LT(found, 400 * list.size() / 10);
  EXPECT_TRUE(grid.holds(list, 0, 1));
  EXPECT_FALSE(grid.holds(list, 1, 1));
  EXPECT_FALSE(grid.near_point({std::numeric_limits<float>::infinity(), 0, 0}, 1, near));
  // It holds on into later passes while every slot keeps its entity and box: not once a box
  // has grown, an entity has come by a box or a slot has been emptied.
  EXPECT_TRUE(grid.holds(list, 0, 2));
  const auto moved_and_boxed_again = [&](entity* e) {
    po where = e->get_rel_po();
    where.set_position(where.get_position() + vector3d{0.5f, 0, 0});
    e->set_rel_po(where);
    e->compute_bounding_box();
  };
  moved_and_boxed_again(list[1]);
  EXPECT_FALSE(grid.holds(list, 0, 3));
  grid.build(list, 0, 3);
  EXPECT_TRUE(grid.holds(list, 0, 4));
  list[7]->set_colgeom(new cg_mesh(*shapes[0].mesh));
  list[7]->compute_bounding_box();
  EXPECT_FALSE(grid.holds(list, 0, 5));
  grid.build(list, 0, 5);
  list[1] = nullptr;
  EXPECT_FALSE(grid.holds(list, 0, 6));
}
} // namespace

// The grid answers exactly what a walk of the whole list with its own tests takes: every box a
// cell holds that comes within the padded reach, and every entity no cell holds (without a
// box, at no finite place, or wider than four of the median box), in list order. Queries range past the field
// on every side so that the cells searched are clamped to the grid's.
TEST(box_grid, each_search_answers_what_its_test_takes_over_the_whole_list)
{
  level_services services;
  std::vector<mesh_image> shapes;
  for (const float half : {0.05f, 0.5f, 1.0f, 30.0f})
    shapes.emplace_back(box_mesh({-half, 0, -half}, {half, 1, half}));
  std::vector<std::unique_ptr<entity>> owned;
  std::vector<entity*> list;
  tarnok::srand(23);
  const auto spread = [](float range) { return (static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f) * range; };
  for (int i = 0; i < 500; ++i)
  {
    owned.push_back(std::make_unique<entity>(entity_id(("C" + std::to_string(i)).c_str()), ENTITY, 0));
    entity* e = owned.back().get();
    po where = po_identity_matrix;
    where.set_position({i % 89 == 4 ? std::numeric_limits<float>::infinity() : spread(50), 0, spread(50)});
    e->set_rel_po(where);
    if (i % 53 != 9)
    {
      e->set_colgeom(new cg_mesh(*shapes[i % 71 == 0 ? 3 : static_cast<std::size_t>(tarnok::rand() % 3)].mesh));
      e->compute_bounding_box();
    }
    list.push_back(i % 79 == 2 ? nullptr : e);
  }
  const auto moderate = [](float v) { return std::fabs(static_cast<double>(v)) < 1e7; };
  const auto placeable = [&](const entity::bounding_box& b) {
    return moderate(b.vmin.x) && moderate(b.vmax.x) && moderate(b.vmin.z) && moderate(b.vmax.z) &&
           b.vmin.x <= b.vmax.x && b.vmin.z <= b.vmax.z;
  };
  const auto widest = [](const entity::bounding_box& b) {
    return std::max(static_cast<double>(b.vmax.x) - b.vmin.x, static_cast<double>(b.vmax.z) - b.vmin.z);
  };
  std::vector<double> sides;
  for (const entity* e : list)
    if (const entity::bounding_box* b = e ? e->get_bounding_box() : nullptr; b && placeable(*b))
      sides.push_back(widest(*b));
  std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
  const double widest_held = 4.0 * std::max(sides[sides.size() / 2], 0.25);
  box_grid grid;
  grid.build(list, 0, 1);
  std::vector<int> near;
  for (int q = 0; q < 600; ++q)
  {
    const vector3d p{spread(q % 4 == 0 ? 90.0f : 56.0f), 0, spread(q % 4 == 1 ? 90.0f : 56.0f)};
    const float reach = 0.1f + static_cast<float>(q % 7) * 0.45f;
    const double pad = std::fabs(static_cast<double>(reach)) * 1.001 +
                       (std::fabs(static_cast<double>(p.x)) + std::fabs(static_cast<double>(p.z))) * 1e-5 + 1e-3;
    const double lo_x = p.x - pad, hi_x = p.x + pad, lo_z = p.z - pad, hi_z = p.z + pad;
    std::vector<int> want;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
      const entity::bounding_box* b = list[i] ? list[i]->get_bounding_box() : nullptr;
      if (list[i] && (!b || !placeable(*b) || widest(*b) > widest_held ||
                      (b->vmax.x >= lo_x && b->vmin.x <= hi_x && b->vmax.z >= lo_z && b->vmin.z <= hi_z)))
        want.push_back(static_cast<int>(i));
    }
    ASSERT_TRUE(grid.near_point(p, reach, near)) << q;
    EXPECT_EQ(near, want) << q;
  }
}
