/*
 * Tests light sources from their text form to their place in a level. Section text is read into
 * light_properties, a light_source is built from these, and placing the light enters it in the
 * lists of the regions it reaches. The fixture supplies a terrain with a west and an east room for
 * this. Later tests cover parents, copies and the entity maker, which builds lights from files.
 */
#include "entity/light_source.h"

#include "core/chunk_file.h"
#include "entity/entity_placement.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/light_writer.h"
#include "geometry/region.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class light_source_test : public level_fixture
{
protected:
  light_source_test() : level_fixture("[.ENT]\n\\\n[.TERX]\n\\\n[.TXTMESH]\n\\\n[.LIT]\n\\\n")
  {
    // Both files are written before the terrain is constructed, so that they are there when it
    // loads.
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
  }

  // The properties a light section reads, with what was reported.
  light_properties read(const std::string& section, std::string* reports = nullptr)
  {
    // Each call overwrites the same file, so a report names one.lit whichever section was read.
    disc.write("lv\\one.lit", section);
    light_properties p;
    // The reading runs inside the capture, and p is filled by reference. The reports are dropped
    // when the caller passes no string for them.
    const std::string heard = reports_of([&] {
      chunk_file f;
      f.open(stringx("lv\\one.lit"), 1);
      serial_in(f, &p);
    });
    if (reports)
      *reports = heard;
    return p;
  }

  // The name has to be one of the terrain's rooms, since the node found is dereferenced directly.
  region* room(const char* name) { return *world->get_the_terrain()->find_region(stringx(name))->get_data(); }
  // The position has to be set first: compute_sector works out the regions from it and moves a
  // light from its old lists to the new ones.
  void place(entity& e, const vector3d& where)
  {
    entity_set_abs_position(&e, where);
    e.compute_sector(*world->get_the_terrain(), true);
  }
};

bool lists(const region* r, const light_source* l)
{
  for (const light_source* x : r->get_lights())
    if (x == l)
      return true;
  return false;
}
} // namespace

TEST_F(light_source_test, sections_apply_the_near_and_cutoff_rules_and_categories)
{
  struct row
  {
    light_section_source section;
    float near_range, cutoff;
    unsigned categories;
  };
  // With no cutoff given, the cutoff follows the near range: near 2 yields 32, where the default
  // of 1 goes with 16.
  light_section_source only_near;
  only_near.nearr = 2.0f;
  light_section_source near_then_cutoff;
  near_then_cutoff.nearr = 4.0f;
  near_then_cutoff.cutoff = 2.0f;
  light_section_source cutoff_above;
  cutoff_above.nearr = 1.0f;
  cutoff_above.cutoff = 9.0f;
  light_section_source categories;
  // Category n sets bit n - 1, on top of the default category 1. So 3 adds 0x4 to 0x1, giving 0x5,
  // while 0 and 33 lie outside the 32 bits and add nothing.
  categories.categories = {3, 0, 33};
  const row rows[] = {
      {{}, 1.0f, 16.0f, 1u},
      {only_near, 2.0f, 32.0f, 1u},
      // The near range shrinks by 1.001 and the two are swapped at the end.
      {near_then_cutoff, 2.0f, 4.0f / 1.001f, 1u},
      {cutoff_above, 1.0f, 9.0f, 1u},
      {categories, 1.0f, 16.0f, 0x5u},
  };
  for (const row& r : rows)
  {
    const light_properties p = read(light_section(r.section));
    EXPECT_FLOAT_EQ(p.near_range, r.near_range) << light_section(r.section);
    EXPECT_FLOAT_EQ(p.cutoff_range, r.cutoff) << light_section(r.section);
    EXPECT_FLOAT_EQ(p.inv_range_width, 1.0f / (p.cutoff_range - p.near_range)) << light_section(r.section);
    EXPECT_EQ(p.light_categories, r.categories) << light_section(r.section);
  }

  std::string reports;
  // The unknown glow line is reported with its file, but the values read before it are kept.
  const light_properties odd = read("type 2\ncolor 1 0.5 0.25 1\naddcolor 0 0 1 0\nflags 1\nglow 3\nchunkend\n",
                                    &reports);
  EXPECT_EQ(odd.type, 2u);
  EXPECT_FLOAT_EQ(odd.col.g, 0.5f);
  EXPECT_FLOAT_EQ(odd.additive_col.b, 1.0f);
  EXPECT_EQ(odd.flags, 1u);
  EXPECT_NE(reports.find("Unknown chunk type glow in"), std::string::npos) << reports;
  EXPECT_NE(reports.find("one.lit"), std::string::npos) << reports;

  light_properties equal;
  // Equal ranges have a width of zero, so the inverse is set to a large finite number in place of
  // a division by zero.
  equal.near_range = equal.cutoff_range = 3.0f;
  equal.recompute_range_width();
  EXPECT_FLOAT_EQ(equal.inv_range_width, 1e10f);
}

TEST_F(light_source_test, distances_ignore_directional_lights_and_a_sphere_holding_the_light)
{
  light_properties point;
  light_source lamp(point, nullptr, entity_id("LAMP"));
  entity_set_abs_position(&lamp, {1.0f, 2.0f, 3.0f});
  // Distances are squared: the point is 3 away, which gives 9.
  EXPECT_FLOAT_EQ(lamp.get_dist(vector3d{1.0f, 2.0f, 6.0f}), 9.0f);
  // The squared radius is taken from the squared distance, 9 - 1 = 8. This is not the squared
  // distance to the surface, which would be 4. With radius 4 the result would be 9 - 16, so it is
  // held at 0.
  EXPECT_FLOAT_EQ(lamp.get_dist(sphere({1.0f, 2.0f, 6.0f}, 1.0f)), 8.0f);
  EXPECT_FLOAT_EQ(lamp.get_dist(sphere({1.0f, 2.0f, 6.0f}, 4.0f)), 0.0f) << "the light is inside the sphere";

  light_properties sun = point;
  sun.type = light_properties::directional;
  light_source far_sun(sun, nullptr, entity_id("SUN"));
  EXPECT_FLOAT_EQ(far_sun.get_dist(vector3d{100.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_FLOAT_EQ(far_sun.get_dist(sphere({100.0f, 0.0f, 0.0f}, 1.0f)), 0.0f);
  // Half the default cutoff of 16.
  EXPECT_FLOAT_EQ(lamp.terrain_radius(), 8.0f);
}

TEST_F(light_source_test, regions_list_each_light_once_and_count_the_flagged_ones)
{
  light_properties counted;
  counted.flags = light_properties::counted_in_regions;
  // A reach of 2 keeps a light at x -3 on the negative side, up to x -1, so it is listed in one
  // room only.
  counted.cutoff_range = 2.0f;
  // Assigning the cutoff directly leaves the stored inverse width stale, so it has to be
  // recomputed by hand.
  counted.recompute_range_width();
  light_properties plain = counted;
  plain.flags = 0;
  // The lights are held by pointer so that one can be destroyed halfway through the test while the
  // regions live on.
  auto a = std::make_unique<light_source>(counted, nullptr, entity_id("A"));
  auto b = std::make_unique<light_source>(plain, nullptr, entity_id("B"));
  place(*a, {-3.0f, 1.0f, 0.0f});
  place(*b, {-3.0f, 1.0f, 2.0f});
  region* west = room("west");
  region* east = room("east");
  EXPECT_TRUE(lists(west, a.get()));
  EXPECT_TRUE(lists(west, b.get()));
  EXPECT_FALSE(lists(east, a.get()));
  EXPECT_EQ(west->get_flagged_light_count(), 1);
  EXPECT_TRUE(west->get_entities().empty()) << "lights are listed as lights only";

  west->add(a.get());
  EXPECT_EQ(west->get_flagged_light_count(), 1) << "a light already listed is not added again";
  EXPECT_EQ(west->get_lights().size(), 2u);

  // Moving the light has to update both the list and the flagged count of each room, taking it out
  // of west and entering it in east.
  place(*a, {3.0f, 1.0f, 0.0f});
  EXPECT_TRUE(lists(east, a.get()));
  EXPECT_FALSE(lists(west, a.get()));
  EXPECT_EQ(west->get_flagged_light_count(), 0);
  EXPECT_EQ(east->get_flagged_light_count(), 1);

  auto c = std::make_unique<light_source>(counted, nullptr, entity_id("C"));
  place(*c, {-3.0f, 1.0f, -2.0f});
  // The unflagged light still holds one slot and the new one takes the other, so the size stays 2.
  // Only the new light is flagged, hence a count of 1.
  EXPECT_EQ(west->get_lights().size(), 2u) << "the slot the first light left is reused";
  EXPECT_EQ(west->get_flagged_light_count(), 1);

  // The regions hold plain pointers, so the destructor has to take the light out of them, or they
  // would point to freed memory.
  c.reset();
  EXPECT_EQ(west->get_flagged_light_count(), 0) << "a destroyed light leaves its regions";
}

TEST_F(light_source_test, a_light_follows_its_parent_and_copies_keep_the_settings)
{
  entity lamp_post(entity_id("POST"), 0);
  entity_set_abs_position(&lamp_post, {5.0f, 0.0f, 0.0f});
  light_properties p;
  p.col = {0.5f, 0.25f, 1.0f, 1.0f};
  light_source bulb(p, &lamp_post, entity_id("BULB"));
  po up = po_identity_matrix;
  up.set_position({0.0f, 2.0f, 0.0f});
  // This offset is relative to the post at x 5, so the bulb ends up at (5, 2, 0).
  bulb.set_rel_po(up);
  EXPECT_FLOAT_EQ(bulb.get_abs_position().x, 5.0f);
  EXPECT_FLOAT_EQ(bulb.get_abs_position().y, 2.0f);
  entity_set_abs_position(&lamp_post, {7.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(bulb.get_abs_position().x, 7.0f) << "the light moves with its parent";

  // Unlike direct assignment, the setters keep the inverse width current: 1 / (6 - 2) = 0.25.
  bulb.set_near_range(2.0f);
  bulb.set_cutoff_range(6.0f);
  EXPECT_FLOAT_EQ(bulb.get_properties().inv_range_width, 0.25f);
  // Category 5 is bit 4, or 0x10. Removing 1 clears the default bit, and 0 is ignored, which
  // leaves 0x10 alone.
  bulb.add_light_category(5);
  bulb.remove_light_category(1);
  bulb.add_light_category(0);
  EXPECT_EQ(bulb.get_properties().light_categories, 0x10u);

  // The caller owns the copy. It comes back as a plain entity pointer, so the cast below relies on
  // the check that it is a light.
  std::unique_ptr<entity> copy(bulb.make_instance(entity_id("BULB2"), 0));
  ASSERT_TRUE(copy->is_a_light_source());
  const auto& props = static_cast<light_source&>(*copy).get_properties();
  EXPECT_FLOAT_EQ(props.col.g, 0.25f);
  EXPECT_FLOAT_EQ(props.cutoff_range, 6.0f);
  EXPECT_EQ(props.light_categories, 0x10u);
  EXPECT_EQ(copy->get_flavor(), LIGHT_SOURCE);

  light_source named(stringx("lv\\lamp"), entity_id("NAMED"), 0);
  EXPECT_FLOAT_EQ(named.get_cutoff_range(), 16.0f) << "a light made by name has default properties";
  EXPECT_FLOAT_EQ(named.get_color().r, 1.0f);
}

TEST_F(light_source_test, the_maker_builds_lights_from_entity_files_and_reports_a_stray_chunk)
{
  light_section_source s;
  s.nearr = 1.0f;
  s.cutoff = 4.0f;
  s.flags = 1;
  disc.write("lv\\lamp.ent", light_entity_file("lamp", s));
  entity* lamp = maker.create_entity_or_subclass(stringx("lv\\lamp"), entity_id("LAMP"), po_identity_matrix, stringx(),
                                                 0, nullptr);
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(lamp->is_a_light_source());
  EXPECT_FLOAT_EQ(static_cast<light_source*>(lamp)->get_cutoff_range(), 4.0f);
  EXPECT_EQ(lamp->get_flavor(), LIGHT_SOURCE);

  entity* second = maker.create_entity_or_subclass(stringx("lv\\lamp"), entity_id("LAMP2"), po_identity_matrix,
                                                   stringx(), 0, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->is_a_light_source()) << "later placements copy the template";
  EXPECT_FLOAT_EQ(static_cast<light_source*>(second)->get_cutoff_range(), 4.0f);

  // The light section is complete at chunkend. The stray word follows it within the node, so the
  // report names the light node and not the section.
  disc.write("lv\\bad.ent", "NEWENT\nnode bad\nlight\nnearr 2\nchunkend\nextra\n");
  const std::string reports = reports_of([&] {
    maker.create_entity_or_subclass(stringx("lv\\bad"), entity_id("BAD"), po_identity_matrix, stringx(), 0, nullptr);
  });
  EXPECT_NE(reports.find("bad.ent: unexpected chunk 'extra' in light node"), std::string::npos) << reports;
}
