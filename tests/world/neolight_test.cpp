/*
 * Checks neolights from their text section through to the light nodes they add to the graphics
 * library. Entity files are written to the test disc and loaded by the entity maker, then the
 * type, flags, colour and ranges are compared. A terrain of two rooms lets the hero share the
 * lamp's region or leave it, which drives the fade that each frame advance moves. The render tests
 * read the library's light lists directly, so no pixels are compared. Regions have to be
 * recomputed after an entity is moved and before the light is advanced.
 */
#include "world/neolight.h"

#include "core/chunk_file.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "platform/gfx/vrx_light.h"
#include "console/os.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/gfx/vrx_display.h"
#include "support/gfx_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/light_writer.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class neolight_test : public level_fixture
{
protected:
  // Besides entities, the tests load a terrain and its portal mesh, so those extensions need
  // entries too.
  neolight_test() : level_fixture("[.ENT]\n\\\n[.TERX]\n\\\n[.TXTMESH]\n\\\n") {}

  // Returns null, with a failure recorded, if the load gave nothing or an entity of another
  // flavour. Callers assert on the result before using it.
  neolight* make(const char* name, const neolight_section_source& s, std::string* reports = nullptr)
  {
    disc.write(std::string("lv\\") + name + ".ent", neolight_entity_file(name, s));
    entity* e = nullptr;
    const std::string heard = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(name),
                                          po_identity_matrix, stringx(), 0, nullptr);
    });
    if (reports)
      *reports = heard;
    EXPECT_TRUE(e && e->get_flavor() == NEOLIGHT) << heard;
    return e && e->get_flavor() == NEOLIGHT ? static_cast<neolight*>(e) : nullptr;
  }
};
} // namespace

TEST_F(neolight_test, types_flags_and_ranges_come_from_the_text)
{
  struct row
  {
    const char* type;
    const char* flags;
    unsigned want_type, want_flags;
  };
  // The flags are bits added together: affect_terrain is 1 and terrain_only adds 2, which makes 3.
  // The rows also vary the letter case and separate the flag words once by a bar and once by a
  // space; both must be read.
  const row rows[] = {
      {"Point", "affect_terrain|terrain_only", neolight::POINT, 3},
      {"directional", "NO_SHADOW shadow_only", neolight::DIRECTIONAL, 12},
      {"point_projector", "", neolight::POINT_PROJECTOR, 0},
      {"cylinder", "affect_terrain", neolight::CYLINDER, 1},
  };
  int n = 0;
  for (const row& r : rows)
  {
    neolight_section_source s;
    s.type = r.type;
    s.flags = r.flags;
    // The text gives colours from 0 to 255 and the light holds them from 0 to 1, so 127.5 becomes
    // 0.5.
    s.color = std::vector<float>{255.0f, 127.5f, 0.0f, 255.0f};
    const std::string name = "neo" + std::to_string(n++);
    neolight* l = make(name.c_str(), s);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->get_type(), r.want_type) << r.type;
    EXPECT_EQ(l->get_light_flags(), r.want_flags) << r.flags;
    EXPECT_FLOAT_EQ(l->get_light_color().g, 0.5f);
    EXPECT_TRUE(l->get_flag(EFLAG_HAS_VISUAL));
  }

  // Ranges given in the wrong order are exchanged: near 8 and far 2 come back as 2 and 8. The
  // visual radius follows the corrected far range.
  neolight_section_source swapped;
  swapped.near_range = 8.0f;
  swapped.far_range = 2.0f;
  neolight* point = make("swapped", swapped);
  ASSERT_NE(point, nullptr);
  EXPECT_FLOAT_EQ(point->get_near_range(), 2.0f);
  EXPECT_FLOAT_EQ(point->get_far_range(), 8.0f);
  EXPECT_FLOAT_EQ(point->get_visual_radius(), 8.0f);

  // An unknown type leaves the light a point light. The valid far range and second blend mode come
  // after the bad words, so they arrive only if reading carries on past each error.
  disc.write("lv\\odd.ent", "NEWENT\nnode odd\nneolight\ntype spot\nblendmode murky\nwobble\nfar_range 4\n"
                            "blendmode subtractive\nchunkend\n");
  std::string reports = reports_of([&] {
    entity* e = maker.create_entity_or_subclass(stringx("lv\\odd"), entity_id("ODD"), po_identity_matrix, stringx(),
                                                0, nullptr);
    // This leaves only the lambda when it fails; the report checks after it still run.
    ASSERT_NE(e, nullptr);
    auto* odd = static_cast<neolight*>(e);
    EXPECT_EQ(odd->get_type(), neolight::POINT);
    EXPECT_FLOAT_EQ(odd->get_far_range(), 4.0f) << "reading goes on after a bad keyword";
    EXPECT_EQ(odd->get_blend_mode(), 4u);
  });
  EXPECT_NE(reports.find("unknown neolight type: spot"), std::string::npos) << reports;
  EXPECT_NE(reports.find("unknown blendmode in neolight: murky"), std::string::npos) << reports;
  EXPECT_NE(reports.find("invalid chunk in neolight: wobble"), std::string::npos) << reports;

  // The instance is made outside the maker and belongs to the test, hence the unique_ptr. It must
  // carry the corrected ranges and the radius.
  std::unique_ptr<entity> copy(point->make_instance(entity_id("COPY"), 0));
  ASSERT_EQ(copy->get_flavor(), NEOLIGHT);
  EXPECT_FLOAT_EQ(static_cast<neolight&>(*copy).get_far_range(), 8.0f);
  EXPECT_FLOAT_EQ(copy->get_visual_radius(), 8.0f);
}

// The fade moves by the elapsed seconds towards 1 while the hero is in the lamp's region and
// towards 0 otherwise, and is held within those ends. Six steps of 0.1 give 0.6 and six more stop
// at 1. With the hero gone, 0.25 seconds leave 0.75 and two more seconds stop at 0.
TEST_F(neolight_test, it_fades_in_and_out_with_the_heros_region_in_one_second)
{
  disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
  disc.write("lv\\door.txtmesh", two_room_portal_mesh());
  world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
  terrain& rooms = *world->get_the_terrain();
  neolight* lamp = make("lamp", {});
  ASSERT_NE(lamp, nullptr);
  // The rooms lie on either side of x = 0. The lamp at -3 shares a room with the hero at -2 and
  // not with the hero at 2.
  entity_set_abs_position(lamp, {-3.0f, 1.0f, 0.0f});
  lamp->compute_sector(rooms, true);
  auto hero = std::make_unique<entity>(entity_id("HERO"), 0);
  world->set_hero(0, hero.get());
  entity_set_abs_position(hero.get(), {-2.0f, 1.0f, 0.0f});
  hero->compute_sector(rooms, true);

  for (int i = 0; i < 6; ++i)
    lamp->frame_advance(0.1f);
  EXPECT_NEAR(lamp->get_fade(), 0.6f, 1e-5f);
  for (int i = 0; i < 6; ++i)
    lamp->frame_advance(0.1f);
  EXPECT_FLOAT_EQ(lamp->get_fade(), 1.0f) << "held at full";

  entity_set_abs_position(hero.get(), {2.0f, 1.0f, 0.0f});
  hero->compute_sector(rooms, true);
  lamp->frame_advance(0.25f);
  EXPECT_NEAR(lamp->get_fade(), 0.75f, 1e-5f);
  lamp->frame_advance(2.0f);
  EXPECT_FLOAT_EQ(lamp->get_fade(), 0.0f);
  // The world holds a plain pointer to the hero, which the test owns, so it is cleared before the
  // hero is destroyed.
  world->set_hero(0, nullptr);
}

namespace
{
// The lights of one group of the current light context, newest first.
std::vector<const vrxLightNode*> group(int g)
{
  std::vector<const vrxLightNode*> out;
  const vrxLightNode* sentinel = &vrxCurLightContext->lights;
  // Each group has its own chain through the nodes, running in a ring that ends at the sentinel
  // inside the context. The null check covers a chain that was not linked.
  for (const vrxLightNode* n = sentinel->next[g]; n && n != sentinel; n = n->next[g])
    out.push_back(n);
  return out;
}

// A level with the graphics library started as start-up starts it.
class neolight_render_test : public neolight_test
{
protected:
  neolight_render_test()
  {
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    gfx_fixture::set_root_perspective();
    vrxListInit();
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
  }
  ~neolight_render_test() override
  {
    // A test's hero is a local of its body and is gone by now, so the pointer is cleared before
    // the base fixture takes the world down.
    world->set_hero(0, nullptr);
    vrxWaitForSender();
    vrxDoNotThread = 1;
    vrxReleaseAllTextures();
    console::os::set_deterministic_time(false);
  }

  // Moves an entity and finds its region again. Without the second step the fade would go by the
  // region of its old place.
  void put(entity& e, const vector3d& where)
  {
    entity_set_abs_position(&e, where);
    e.compute_sector(*world->get_the_terrain(), true);
  }
};
} // namespace

// Nothing empties the light lists between renders, so the counts grow through the test and index 0
// is the light added last.
TEST_F(neolight_render_test, lights_go_to_the_terrain_and_object_groups_with_their_colours)
{
  neolight_section_source both;
  both.flags = "affect_terrain";
  both.color = std::vector<float>{255.0f, 255.0f, 51.0f, 255.0f};
  both.far_range = 1000.0f;
  neolight* lamp = make("both", both);
  ASSERT_NE(lamp, nullptr);
  put(*lamp, {-3.0f, 1.0f, -4.0f});
  // A tint without green. The section's colour is (1, 1, 0.2), since 51 / 255 = 0.2; times the
  // tint and a fade of 0.5 it gives the (0.5, 0, 0.1) expected below.
  lamp->set_render_color(color32(255, 0, 255, 255));
  entity hero(entity_id("HERO"), 0);
  // The hero starts in the other room, so the first advance leaves the fade at 0.
  put(hero, {3.0f, 1.0f, 0.0f});
  world->set_hero(0, &hero);

  lamp->frame_advance(0.5f);
  lamp->render(0.0f, 0, 1.0f);
  ASSERT_EQ(group(0).size(), 1u) << "a faded-out light is still added, with colour 0";
  EXPECT_FLOAT_EQ(static_cast<const vrxPointLightInfo*>(group(0)[0]->info)->color[0], 0.0f);

  put(hero, {-2.0f, 1.0f, 0.0f});
  lamp->frame_advance(0.5f);
  lamp->render(0.0f, 0, 1.0f);
  const auto objects = group(0);
  const auto terrain_lights = group(1);
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_EQ(terrain_lights.size(), 2u);
  // One render adds two nodes: a fake point light for the objects and a real one for the terrain,
  // each masked to its own group.
  EXPECT_EQ(objects[0]->type, vrxFakePointLight);
  EXPECT_EQ(objects[0]->mask, neolight::object_group);
  EXPECT_EQ(terrain_lights[0]->type, vrxPointLight);
  EXPECT_EQ(terrain_lights[0]->mask, neolight::terrain_group);
  const auto* info = static_cast<const vrxPointLightInfo*>(objects[0]->info);
  EXPECT_FLOAT_EQ(info->pos[0], -3.0f);
  EXPECT_FLOAT_EQ(info->pos[2], -4.0f);
  EXPECT_FLOAT_EQ(info->far_range, 1000.0f);
  // Colour x tint x fade 0.5.
  EXPECT_FLOAT_EQ(info->color[0], 0.5f);
  EXPECT_FLOAT_EQ(info->color[1], 0.0f);
  EXPECT_FLOAT_EQ(info->color[2], 0.1f);

  neolight_section_source sun;
  sun.type = "directional";
  sun.flags = "terrain_only";
  neolight* sky = make("sky", sun);
  ASSERT_NE(sky, nullptr);
  // Only the position changes. The rotation stays the identity, whose second row is (0, 1, 0), and
  // that is the direction expected below.
  po tilted = po_identity_matrix;
  tilted.set_position({-3.0f, 1.0f, 0.0f});
  sky->set_rel_po(tilted);
  sky->compute_sector(*world->get_the_terrain(), true);
  sky->frame_advance(1.0f);
  sky->render(0.0f, 0, 1.0f);
  ASSERT_EQ(group(1).size(), 3u);
  EXPECT_EQ(group(1)[0]->type, vrxDirLight);
  EXPECT_EQ(group(0).size(), 2u) << "a terrain-only light leaves the objects";
  const auto* dir = static_cast<const vrxDirLightInfo*>(group(1)[0]->info);
  EXPECT_FLOAT_EQ(dir->dir[1], 1.0f) << "the second row of the light's transform";

  neolight_section_source shadow;
  shadow.flags = "shadow_only";
  neolight* none = make("shade", shadow);
  ASSERT_NE(none, nullptr);
  // This light was never advanced, but a fade of 0 does not keep a light out, as the first render
  // showed. The unchanged count is therefore due to the flag.
  none->render(0.0f, 0, 1.0f);
  EXPECT_EQ(group(0).size(), 2u) << "a shadow-only light adds nothing";
}
