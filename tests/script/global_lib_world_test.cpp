// Ground height, lines of sight, segment casts, entity checks, regions, navigation cells
// and area damage on the two-room terrain fixture, run by assembled scripts.
#include "library_fixture.h"

#include "world/ai_polypath.h"
#include "tools/polypath_writer.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "geometry/collision_geometry.h"
#include "geometry/region.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Pushes x, y and z in that order, one slot each, as a vector3d argument expects. The text ends
// with a line break so that further pushes or a call can be appended directly.
std::string vector_args(const vector3d& v)
{
  return "psh imm " + std::to_string(v.x) + "\npsh imm " + std::to_string(v.y) + "\npsh imm " + std::to_string(v.z) + "\n";
}

// "col_check" from `from` to `to` against the level, its answer in static 0 and the three
// results in statics 4, 16 and 28.
std::string col_check(const vector3d& from, const vector3d& to)
{
  // The getters run straight after the cast because they take no arguments and answer for the
  // latest one. A vector fills 12 bytes, which is why the results start at 4, 16 and 28.
  return vector_args(from) + vector_args(to) +
         "psh imm 1\nbsl \"col_check(vector3d,vector3d,num)\"\npop static g 0\n"
         "bsl \"get_col_hit_pos()\"\npop static g 4 size 12\nbsl \"get_col_hit_norm()\"\npop static g 16 size 12\n"
         "bsl \"get_col_hit_ent()\"\npop static g 28";
}

const vector3d west_inside{-2.0f, 1.0f, 0.0f};
const vector3d east_inside{2.0f, 1.0f, 0.0f};
// The ceiling of the west room is at height 4, so this point lies outside the world, straight
// above `west_inside`.
const vector3d above_west{-2.0f, 6.0f, 0.0f};
} // namespace

class world_functions : public library_fixture
{
protected:
  // Loads the rooms before the test body runs, so every script of these tests finds the level in
  // place.
  world_functions() { load_terrain(); }
};

TEST_F(world_functions, the_ground_is_found_below_a_point)
{
  // The result is the height of the floor itself, 0, and not the distance of 3 down to it.
  load_g(vector_args({-2.0f, 3.0f, 1.0f}) + "bsl \"get_elevation(vector3d)\"\npop static g 0");
  pass();
  EXPECT_FLOAT_EQ(num(0), 0.0f);
}

TEST_F(world_functions, line_of_sight_is_blocked_by_the_level_and_from_outside_the_world)
{
  struct row
  {
    vector3d from, to;
    // 1 means that nothing is in the way, the opposite sense to col_check, which answers 1 for a
    // hit.
    float clear;
  };
  // The second and third rows use the same two points in opposite directions. The last starts just
  // under the ceiling at 4 and therefore still counts as inside.
  const row rows[] = {
    {west_inside, east_inside, 1.0f},          // through the door
    {west_inside, above_west, 0.0f},           // through the ceiling
    {above_west, west_inside, 0.0f},           // from outside, whatever lies between
    {{-2.0f, 3.9f, 0.0f}, west_inside, 1.0f},
  };
  for (const row& r : rows)
  {
    load_g(vector_args(r.from) + vector_args(r.to) + "bsl \"los_check(vector3d,vector3d)\"\npop static g 0");
    pass();
    EXPECT_EQ(num(0), r.clear) << r.from.y << " to " << r.to.y;
  }
}

TEST_F(world_functions, a_segment_cast_fills_the_results_and_a_miss_resets_them)
{
  // Casts from height 1 up to 6. It meets the ceiling at 4, whose normal points down towards the
  // start.
  load_g(col_check(west_inside, above_west));
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_FLOAT_EQ(vec(4).y, 4.0f);
  EXPECT_FLOAT_EQ(vec(16).y, -1.0f);
  // The level was hit and not an entity, so the entity result reads as a null string.
  EXPECT_EQ(str(28), "(null)");
  // This miss follows a hit, so a height of 4 or a normal of -1 left over from it would show.
  // After a reset the position is zero and the normal points straight up.
  load_g(col_check(west_inside, east_inside));
  pass();
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(vec(4).y, 0.0f);
  EXPECT_EQ(vec(16).x, 0.0f);
  EXPECT_EQ(vec(16).y, 1.0f);
  EXPECT_EQ(vec(16).z, 0.0f);
}

TEST_F(world_functions, a_start_outside_the_world_is_swapped_with_the_end)
{
  // The cast runs from the inside point outward and reports the surface seen from it.
  load_g(col_check(above_west, west_inside));
  pass();
  // The same hit as a cast made from inside: height 4 and a normal facing down. A cast that really
  // started above would meet the ceiling from its other side.
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_FLOAT_EQ(vec(4).y, 4.0f);
  EXPECT_FLOAT_EQ(vec(16).y, -1.0f);
  // With neither end in the world nothing is cast, and the results are reset.
  load_g(col_check(above_west, {-2.0f, 8.0f, 0.0f}));
  pass();
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(vec(4).y, 0.0f);
  EXPECT_EQ(vec(16).y, 1.0f);
}

TEST_F(world_functions, regions_lock_when_switched_off_and_unlock_when_switched_on)
{
  region* west = room("west");
  load_g("psh str \"west\"\npsh imm 1\nbsl \"set_region_active(str,num)\"");
  pass();
  EXPECT_TRUE(west->is_active());
  // Switching off by script also locks the region, so the direct set_active(true) further down has
  // no effect until a script switches the region on.
  load_g("psh str \"west\"\npsh imm 0\nbsl \"set_region_active(str,num)\"");
  pass();
  EXPECT_FALSE(west->is_active());
  west->set_active(true);
  EXPECT_FALSE(west->is_active()) << "locked: only a script switches it on again";
  load_g("psh str \"west\"\npsh imm 1\nbsl \"set_region_active(str,num)\"");
  pass();
  EXPECT_TRUE(west->is_active());
  // The direct call works again, which shows that the script's switch-on removed the lock and did
  // not merely activate the region.
  west->set_active(false);
  EXPECT_FALSE(west->is_active()) << "unlocked again";
}

TEST_F(world_functions, an_unknown_region_is_reported_once_and_nothing_changes)
{
  // Made active first because the script asks for a switch-off: if an unknown name fell back on
  // some other region, this one could show it.
  room("east")->set_active(true);
  load_g("psh str \"nowhere\"\npsh imm 0\nbsl \"set_region_active(str,num)\"");
  const std::string reports = pass();
  const std::string text = "set_region_active(): region 'nowhere' not found";
  // Has to hold before the next check, which searches for a second copy from one character past
  // the first.
  ASSERT_NE(reports.find(text), std::string::npos) << reports;
  EXPECT_EQ(reports.find(text, reports.find(text) + 1), std::string::npos);
  EXPECT_TRUE(room("east")->is_active());
  EXPECT_FALSE(room("west")->is_active());
}

// A grid of 1-unit squares over both rooms, half a unit above their floor: each sphere switches
// the cells whose edges it touches, and one outside the world none.
TEST_F(world_functions, navigation_cells_whose_edges_the_sphere_touches_switch)
{
  auto mesh = std::make_unique<ai_polypath>();
  build_polypath(grid_polypath(10, 10, {-5.0f, 0.5f, -5.0f}, 1.0f), *mesh);
  // Taken before the pointer is moved into the world. The move hands over ownership but leaves the
  // mesh at the same address, so the reference stays valid.
  ai_polypath& cells = *mesh;
  world->set_polypath(std::move(mesh));
  cells.optimize();
  // Goes through a freshly loaded script for each switch, while the mesh keeps its state in the
  // world, so the effects of successive calls add up.
  const auto switch_cells = [&](bool on, const vector3d& centre, float radius) {
    load_g(vector_args(centre) + "psh imm " + std::to_string(radius) + "\nbsl \"" +
           (on ? "activate" : "deactivate") + "_polypath_within_radius(vector3d,num)\"");
    pass();
  };
  // Collects the centres of the inactive cells, which gives both their number and their position.
  const auto switched_off = [&] {
    std::vector<vector3d> centres;
    for (const ai_polypath_cell* c : cells.get_cells())
      if (!c->active)
        centres.push_back(c->center);
    return centres;
  };
  // The middle of a square is half a unit from its sides, so a radius of 0.2 reaches only the
  // diagonal, an edge shared by two cells.
  switch_cells(false, {-2.5f, 0.5f, -2.5f}, 0.2f);
  ASSERT_EQ(switched_off().size(), 2u) << "the two cells on the square's diagonal";
  for (const vector3d& c : switched_off())
    EXPECT_TRUE(c.x > -3.0f && c.x < -2.0f && c.z > -3.0f && c.z < -2.0f);
  // Two of the four squares have their diagonal running through this corner and give two cells
  // each, the other two give one each. These six join the two switched off before.
  switch_cells(false, {2.0f, 0.5f, 2.0f}, 0.2f);
  EXPECT_EQ(switched_off().size(), 8u) << "on a corner of four squares in the east room: the six cells that meet there";
  const std::size_t before = switched_off().size();
  // The radius would cover the entire grid, so only the position of the centre can be what
  // prevents a change.
  switch_cells(false, {-2.5f, 9.0f, -2.5f}, 20.0f);
  EXPECT_EQ(switched_off().size(), before) << "a centre outside the world switches nothing";
  // The farthest grid corner is about 7.1 units from this centre, so a radius of 20 reaches every
  // cell, including the eight switched off.
  switch_cells(true, {0.0f, 0.5f, 0.0f}, 20.0f);
  EXPECT_TRUE(switched_off().empty());
}

TEST_F(world_functions, two_entities_collide_when_their_capsules_touch)
{
  entity* a = add_entity("A", west_inside);
  entity* b = add_entity("B", {-1.5f, 1.0f, 0.0f});
  for (entity* e : {a, b})
  {
    auto* c = new collision_capsule(e);
    // The entities stand 0.5 apart along x and the two radii add up to 0.6, so the upright
    // capsules overlap.
    c->set_capsule({{0, 0, 0}, {0, 1, 0}, 0.3f});
    e->set_colgeom(c);
  }
  const std::string check = "psh obj entity A\npsh obj entity B\nbsl \"entity_col_check(entity,entity)\"\npop static g 0";
  load_g(check);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  // Puts B at the origin, 2 units from A along x and well beyond the 0.6 at which they would
  // touch.
  b->set_rel_po(po_identity_matrix);
  b->dirty_family(false);
  b->po_changed();
  // Comes last because it places the capsule by the absolute pose, which must already follow from
  // the new relative one.
  b->get_colgeom()->xform(b->get_abs_po());
  load_g(check);
  pass();
  EXPECT_EQ(num(0), 0.0f);
}

TEST_F(world_functions, a_null_entity_is_reported_and_gives_no_collision)
{
  // The mark in static 4 comes after the call, so it shows that the report does not end the thread
  // and that a result was still there to pop.
  load_g("psh obj entity NULL\npsh obj entity NULL\nbsl \"entity_col_check(entity,entity)\"\npop static g 0\n"
         "psh imm 1\npop static g 4");
  const std::string reports = pass();
  EXPECT_NE(reports.find("entity_col_check(entity,entity): the entity argument is null, unset or stale"),
            std::string::npos)
    << reports;
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 1.0f);
}

TEST_F(world_functions, radius_damage_reaches_the_entities_within_reach)
{
  entity* near = add_entity("NEAR", west_inside);
  entity* far = add_entity("FAR", {-4.5f, 1.0f, 0.0f});
  entity* hero = add_entity("HERO", {-3.0f, 1.0f, 0.0f}, true);
  for (entity* e : {near, far, hero})
    e->create_damage_ifc()->set_hit_points(100);
  // Radius 1.5 takes in NEAR at distance 0 and HERO at 1, but not FAR at 2.5. The damage of 10.7
  // costs 10 whole points, being cut and not rounded, and does not shrink with distance.
  load_g(vector_args(west_inside) + "psh imm 1.5\npsh imm 10.7\npsh imm 0\nbsl \"apply_radius_damage(vector3d,num,num,num)\"");
  pass();
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 90);
  EXPECT_EQ(hero->damage_ifc()->get_hit_points().current, 90);
  EXPECT_EQ(far->damage_ifc()->get_hit_points().current, 100);
  // The last argument, 1, limits the damage to heroes. NEAR stands at the very centre and still
  // keeps its 90.
  load_g(vector_args(west_inside) + "psh imm 2\npsh imm 5\npsh imm 1\nbsl \"apply_radius_damage(vector3d,num,num,num)\"");
  pass();
  EXPECT_EQ(near->damage_ifc()->get_hit_points().current, 90) << "heroes only";
  EXPECT_EQ(hero->damage_ifc()->get_hit_points().current, 85);
}

TEST_F(world_functions, retired_world_functions_take_their_arguments_quietly)
{
  // No line cleans the stack between the calls, so each function has to remove its own arguments,
  // from none up to the eight slots of two vectors, a number and a string. The mark at the end
  // shows that the thread got through them all.
  load_g(vector_args(west_inside) + "psh imm 1\npsh imm 1\nbsl \"area_damage(vector3d,num,num)\"\n" + vector_args(west_inside) +
         "psh imm 1\nbsl \"add_debug_sphere(vector3d,num)\"\nbsl \"clear_debug_spheres()\"\n" + vector_args(west_inside) +
         vector_args(west_inside) + "psh imm 1\npsh str \"x\"\nbsl \"add_3d_debug_str(vector3d,vector3d,num,str)\"\n" +
         vector_args(west_inside) + vector_args(west_inside) +
         "psh imm 1\npsh str \"x\"\nbsl \"add_2d_debug_str(vector3d,vector3d,num,str)\"\npsh imm 1\npop static g 0");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 1.0f);
}
