/*
 * Checks ambient blending, the lighting matrix table, reference-counted sharing of a light
 * manager, and the gathering and ranking of lights. The first tests drive a light manager
 * directly, passing a region's ambient and a frame time. The fixture tests reach the same manager
 * through an entity, which must be placed and have its sector computed before its frame advances.
 * Light choice is a separate path: lights and distances are added to a scan, which then writes the
 * nearest ones into a caller's list. The last test compares that ranking with a stable sort.
 */
#include "visual/light_manager.h"

#include "core/chunk_file.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "entity/light_source.h"
#include "visual/render_tables.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Compares with a small tolerance, because blended colours are built up from many float steps.
void expect_color(const color& c, float r, float g, float b, float a)
{
  EXPECT_NEAR(c.r, r, 1e-5f);
  EXPECT_NEAR(c.g, g, 1e-5f);
  EXPECT_NEAR(c.b, b, 1e-5f);
  EXPECT_NEAR(c.a, a, 1e-5f);
}
} // namespace

TEST(light_manager_test, blending_moves_toward_the_region_at_two_units_a_second)
{
  region bright(stringx("bright"));
  bright.set_ambient(1.0f, 0.0f, 0.0f, 1.0f);
  light_manager lights;
  // With the last argument false the colour lands on its target in one call. A null ambient stands
  // for no region, and the target is then the grey 0.125.
  lights.frame_advance(nullptr, 1.0f / 60.0f, false);
  expect_color(lights.get_current_ambient(), 0.125f, 0.125f, 0.125f, 1.0f);

  region dark(stringx("dark"));
  dark.set_ambient(0.0f, 0.0f, 0.0f, 1.0f);
  // Sets an exact black start, so that the blend below has a length of exactly 1.
  lights.force_ambient_finish(dark.get_ambient());
  expect_color(lights.get_current_ambient(), 0.0f, 0.0f, 0.0f, 1.0f);

  // A change of length 1 at 60 frames a second: about half a second.
  int frames = 0;
  // The limit of 100 turns a blend that never arrives into a failed count instead of an endless
  // loop. One frame moves 2 / 60 = 1/30, so 30 frames cover the length of 1.
  while (lights.get_current_ambient().r < 1.0f && frames < 100)
  {
    lights.frame_advance(bright.get_ambient(), 1.0f / 60.0f, true);
    ++frames;
    if (frames == 1)
    {
      EXPECT_NEAR(lights.get_current_ambient().r, light_manager::blend_speed / 60.0f, 1e-5f);
    }
  }
  EXPECT_EQ(frames, 30);
  expect_color(lights.get_current_ambient(), 1.0f, 0.0f, 0.0f, 1.0f);

  // One frame moves the colour just 1/30 along the line from red to grey, so red must lie strictly
  // between the two ends.
  lights.frame_advance(nullptr, 1.0f / 60.0f, true);
  EXPECT_LT(lights.get_current_ambient().r, 1.0f) << "without a region it fades toward the grey";
  EXPECT_GT(lights.get_current_ambient().r, 0.125f);
  expect_color(lights.get_target_ambient(), 0.125f, 0.125f, 0.125f, 1.0f);
}

TEST(light_manager_test, factors_are_clamped_only_while_blending)
{
  region lit(stringx("lit"));
  lit.set_ambient(0.5f, 0.5f, 0.5f, 1.0f);
  light_manager lights;
  lights.set_ambient_factors({3.0f, 1.0f, 0.5f, 1.0f});
  // Without blending the product is stored as it is: 3.0 x 0.5 = 1.5 stays above 1.
  lights.frame_advance(lit.get_ambient(), 0.1f, false);
  expect_color(lights.get_current_ambient(), 1.5f, 0.5f, 0.25f, 1.0f);
  // Ten seconds at two units a second is far more than the way to go, so the blend arrives within
  // this call, at 1.0 and not at 1.5.
  lights.frame_advance(lit.get_ambient(), 10.0f, true);
  expect_color(lights.get_current_ambient(), 1.0f, 0.5f, 0.25f, 1.0f);
  // The forced finish gives the limited red as well, although it takes no time.
  lights.force_ambient_finish(lit.get_ambient());
  expect_color(lights.get_current_ambient(), 1.0f, 0.5f, 0.25f, 1.0f);
}

TEST(light_manager_test, the_lighting_matrix_table_is_built_and_released)
{
  initialize_lighting_matrices();
  // A pointer to 4x4 matrices, so the first index picks a matrix and the next two its row and
  // column. Entry 0 differs from entries 1 and 80 in [3][0].
  const float(*table)[4][4] = lighting_matrices();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0][3][0], 0.0f);
  EXPECT_EQ(table[1][3][0], 1.0f);
  EXPECT_EQ(table[80][3][0], 1.0f);
  EXPECT_EQ(table[80][0][0], 0.0f);
  // After the release the getter answers null, so a pointer fetched earlier must not be used past
  // this call.
  release_lighting_matrices();
  EXPECT_EQ(lighting_matrices(), nullptr);
}

TEST(light_manager_test, handles_share_one_manager_and_the_last_one_frees_it)
{
  refptr<light_manager> first(new light_manager);
  EXPECT_EQ(first->get_ref_count(), 1);
  // A null light is enough here, since just the distance is read back later.
  first->get_light_records().push_back({nullptr, 2.0f});
  {
    refptr<light_manager> second = first;
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(first->get_ref_count(), 2);
    // Set through the second handle and read through the first after the block, which shows that
    // both reach one object.
    second->set_max_lights(3);
    refptr<light_manager> moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(first->get_ref_count(), 2) << "a move hands the reference on";
    // The const reference selects copy assignment rather than move assignment. Taking the new
    // reference and dropping the old one must leave the count where it was.
    const refptr<light_manager>& same = moved;
    moved = same;  // assigned to itself
    EXPECT_EQ(first->get_ref_count(), 2);
  }
  EXPECT_EQ(first->get_ref_count(), 1);
  EXPECT_EQ(first->get_max_lights(), 3);
  ASSERT_EQ(first->get_light_records().size(), 1u);
  EXPECT_FLOAT_EQ(first->get_light_records()[0].dist, 2.0f);
  // The last handle frees the manager with its records (the leak check sees it otherwise).
  first = refptr<light_manager>();
  EXPECT_FALSE(first);
}

namespace
{
// A level of two rooms, west black and east white, so that one colour channel tells how far an
// entity has faded from one to the other.
class entity_light_set_test : public level_fixture
{
protected:
  entity_light_set_test() : level_fixture("[.ENT]\n\\\n[.ENX]\n\\\n[.TERX]\n\\\n[.TXTMESH]\n\\\n")
  {
    // Both files must be on the disc before the terrain is built from them, and the regions exist
    // only after that.
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    region_of("west")->set_ambient(0.0f, 0.0f, 0.0f, 1.0f);
    region_of("east")->set_ambient(1.0f, 1.0f, 1.0f, 1.0f);
  }
  // Dereferences the search result without a check, so the name must be one of the terrain's
  // regions.
  region* region_of(const char* name) { return *world->get_the_terrain()->find_region(stringx(name))->get_data(); }
};
} // namespace

TEST_F(entity_light_set_test, an_entity_blends_while_visible_and_jumps_when_shown)
{
  entity walker(entity_id("WALKER"), EFLAG_VISIBLE);
  EXPECT_EQ(walker.get_light_set(), nullptr);
  light_manager* lights = walker.create_light_set();
  EXPECT_EQ(walker.create_light_set(), lights) << "an existing set is kept";
  EXPECT_EQ(lights->get_max_lights(), 1);
  entity_set_abs_position(&walker, {-3.0f, 1.0f, 0.0f});
  // Recomputed after each move, so that the walker's region matches its new position before the
  // frame advances.
  walker.compute_sector(*world->get_the_terrain(), true);
  walker.set_flag(EFLAG_RENDERED, true);
  walker.frame_advance(1.0f / 60.0f);
  expect_color(lights->get_current_ambient(), 0.0f, 0.0f, 0.0f, 1.0f);

  entity_set_abs_position(&walker, {3.0f, 1.0f, 0.0f});
  walker.compute_sector(*world->get_the_terrain(), true);
  // A step of 0.1 s covers 0.2 units along the diagonal from black to white, whose length is the
  // root of 3. That is about 0.115 in each channel, inside the two bounds below.
  walker.frame_advance(0.1f);
  EXPECT_GT(lights->get_current_ambient().r, 0.1f);
  EXPECT_LT(lights->get_current_ambient().r, 0.2f) << "it fades into the bright room";

  walker.set_visible(false);
  // A second blended step would bring red to about 0.23, so staying under 0.2 proves that the
  // hidden entity stood still.
  walker.frame_advance(0.1f);
  EXPECT_LT(lights->get_current_ambient().r, 0.2f) << "a hidden entity does not blend";
  // Becoming visible again finishes the fade at once, with no frame in between.
  walker.set_visible(true);
  expect_color(lights->get_current_ambient(), 1.0f, 1.0f, 1.0f, 1.0f);

  entity lamp_shade(entity_id("SHADE"), 0);
  lamp_shade.link_ifc()->set_parent(&walker);
  EXPECT_EQ(lamp_shade.get_light_set(), lights) << "a child without a set uses its parent's";
}

TEST_F(entity_light_set_test, max_lights_of_the_lighting_section_reaches_the_light_set)
{
  disc.write("lv\\crate.ent", "NEWENT\nnode crate\nentity\nchunkend\n");
  disc.write("lv\\crate.enx", "lighting:\nmax_lights 4\nchunkend\n");
  // The files name a maximum of 4, but the entity has no light set to receive it, and reading the
  // section must not create one.
  entity* crate = maker.create_entity_or_subclass(stringx("lv\\crate"), entity_id("CRATE"), po_identity_matrix,
                                                  stringx(), 0, nullptr);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->get_light_set(), nullptr) << "the section sets up no light set of its own";

  entity lit(entity_id("LIT"), 0);
  lit.create_light_set();
  disc.write("lv\\lit.enx", "lighting:\nmax_lights 3\nchunkend\n");
  disc.write("lv\\bare.enx", "lighting:\nmax_lights\nuse_ambient\nchunkend\n");
  // Applies one more file to the same entity, so the second read has to overwrite what the first
  // one set.
  auto read = [&](const char* name) {
    chunk_file f;
    f.open(stringx(name), 1);
    lit.read_enx(f);
  };
  read("lv\\lit.enx");
  EXPECT_EQ(lit.get_light_set()->get_max_lights(), 3);
  // Here max_lights is followed by another keyword instead of a number. That keyword must still be
  // read as its own entry, which the flag bit checked below shows.
  read("lv\\bare.enx");
  EXPECT_EQ(lit.get_light_set()->get_max_lights(), 1) << "without a number the maximum is 1";
  EXPECT_EQ(lit.get_lighting_flags() & 1u, 1u);
}

TEST_F(entity_light_set_test, a_scan_gathers_the_lights_of_a_region_with_their_distances)
{
  light_properties point;
  point.cutoff_range = 8.0f;
  light_properties sun;
  // Type 2 is a directional light, which has no meaningful distance and so reports 0.
  sun.type = 2;
  light_source lamp(point, nullptr, entity_id("LAMP"));
  light_source daylight(sun, nullptr, entity_id("SUN"));
  entity_set_abs_position(&lamp, {3.0f, 2.0f, 0.0f});
  region* east = region_of("east");
  east->add(&lamp);
  east->add(&daylight);

  // The lamp is 2 units above the centre of this sphere. The expected distance is the square, 4,
  // less 1 for the sphere; with a radius of 1 the radius and its square give the same result.
  const sphere crate({3.0f, 0.0f, 0.0f}, 1.0f);
  scan_light_context scan;
  // The region's list may hold null entries, which are passed over.
  for (light_source* l : east->get_lights())
    if (l)
      scan.add(l, l->get_dist(crate));
  ASSERT_EQ(scan.get_lights().size(), 2u);
  EXPECT_EQ(scan.get_lights()[0].light, &lamp);
  EXPECT_FLOAT_EQ(scan.get_lights()[0].dist, 4.0f - 1.0f);
  EXPECT_FLOAT_EQ(scan.get_lights()[1].dist, 0.0f) << "a directional light is everywhere";

  entity crate_entity(entity_id("CRATE"), 0);
  crate_entity.create_light_set()->get_light_records() = scan.get_lights();
  EXPECT_EQ(crate_entity.get_light_set()->get_light_records()[0].light, &lamp);
  // Both lights are locals while the region belongs to the fixture's level, so they are taken out
  // before they go out of scope.
  east->remove(&lamp);
  east->remove(&daylight);
}

TEST(light_manager_test, the_nearest_lights_come_first_and_ties_keep_their_order)
{
  // Only the pointers are compared; the lights are never touched.
  light_source* a = reinterpret_cast<light_source*>(0x10);
  light_source* b = reinterpret_cast<light_source*>(0x20);
  light_source* c = reinterpret_cast<light_source*>(0x30);
  scan_light_context scan;
  // The first and third lights tie at 5, with a nearer one added between them.
  scan.add(a, 5.0f);
  scan.add(b, 0.0f);
  scan.add(c, 5.0f);
  EXPECT_TRUE(scan.holds(c));
  EXPECT_FALSE(scan.holds(nullptr));
  struct limit_case
  {
    int max;
    std::vector<light_source*> chosen;
  };
  // A limit of 2 cuts through the tie, and the light added first wins the place. A limit above the
  // list length gives the whole list, and zero or a negative limit gives none.
  const limit_case cases[] = {{3, {b, a, c}}, {8, {b, a, c}}, {2, {b, a}}, {0, {}}, {-1, {}}};
  // One list takes every answer in turn: each replaces what the last left.
  std::vector<light_manager::light_rec> chosen{{c, 9.0f}};
  for (const limit_case& k : cases)
  {
    scan.nearest(k.max, chosen);
    std::vector<light_source*> got;
    for (const light_manager::light_rec& r : chosen)
      got.push_back(r.light);
    EXPECT_EQ(got, k.chosen) << "at most " << k.max;
  }
}

TEST(light_manager_test, the_nearest_lights_are_ordered_as_a_stable_sort_orders_them)
{
  // A fixed seed makes a failing round repeatable.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> length(0, 12);
  // Few distances, so that ties are common.
  std::uniform_int_distribution<int> distance(0, 4);
  for (int round = 0; round < 200; ++round)
  {
    scan_light_context scan;
    std::vector<light_manager::light_rec> expected;
    const int n = length(gen);
    for (int i = 0; i < n; ++i)
    {
      // Counting from 1 keeps the first made-up pointer from being null, and the factor 16 keeps
      // them distinct.
      light_source* l = reinterpret_cast<light_source*>(std::uintptr_t{16} * (i + 1));
      // Multiples of 0.5 are exact in a float, so equal draws are true ties.
      const float d = 0.5f * static_cast<float>(distance(gen));
      scan.add(l, d);
      expected.push_back({l, d});
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.dist < b.dist; });
    // For 12 lights the limit is 7, so the list is cut. For an empty scan it is 1, which asks for
    // more than there is.
    const int max = n / 2 + 1;
    expected.resize(std::min<std::size_t>(expected.size(), static_cast<std::size_t>(max)));
    std::vector<light_manager::light_rec> got;
    scan.nearest(max, got);
    // Stops the test on a length mismatch, since the loop below indexes both lists.
    ASSERT_EQ(got.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i].light, expected[i].light) << "round " << round << ", place " << i;
  }
}
