/*
 * Checks lens flares from their text section through to the pixels on screen. A section is written
 * to the test disc as an entity file, the level's entity maker loads it, and the tests compare the
 * resulting object and the reports heard on the way with the source. A separate test constructs
 * flares directly from a chunk file to check the fade by distance. The drawing tests need several
 * frames in a row, because the occlusion result of one frame only reaches the flare in a later
 * one. Graphics state is global, so the fixture starts it and takes it down around each test.
 */
#include "world/lensflare.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "core/chunk_file.h"
#include "platform/gfx/vrx_display.h"
#include "entity/entity_placement.h"
#include "platform/gfx/vrx_lens_flare.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/light_writer.h"
#include "tools/texture_writer.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
class lensflare_test : public level_fixture
{
protected:
  // With the graphics library started as start-up starts it: textures need its banks.
  lensflare_test() : level_fixture("[.ENT]\n\\\n[.LFX]\n\\\n")
  {
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    gfx_fixture::set_root_perspective();
    vrxListInit();
    // An opaque white texture, so the colour seen on screen comes from the flare's own colour and
    // fades.
    disc.write("items\\gct\\glow.gct", write_texture(solid_image(8, 8, {255, 255, 255, 255}), {}));
  }

  // Writes the section to disc, loads it back by name and returns the flare. The result is null,
  // with a failure already recorded, when nothing was created or the entity has another flavour,
  // so callers assert on it before use. Tests do not delete the pointer.
  lensflare* make(const char* name, const lensflare_section_source& s, std::string* reports = nullptr)
  {
    disc.write(std::string("lv\\") + name + ".ent", lensflare_entity_file(name, s));
    entity* e = nullptr;
    const std::string heard = reports_of([&] {
      e = maker.create_entity_or_subclass(stringx((std::string("lv\\") + name).c_str()), entity_id(name),
                                          po_identity_matrix, stringx(), 0, nullptr);
    });
    // Assigned rather than appended: a string reused over several calls holds the last load's
    // reports only. The check below that a message is absent depends on this.
    if (reports)
      *reports = heard;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a pointer.
    EXPECT_TRUE(e && e->get_flavor() == LENSFLARE) << heard;
    return e && e->get_flavor() == LENSFLARE ? static_cast<lensflare*>(e) : nullptr;
  }

  ~lensflare_test() override
  {
    // The flares give their textures back before the banks go.
    maker.purge_entity_cache();
    // The world is a member of the base fixture and would otherwise outlive this body, so its
    // entities would give their textures back after the release below.
    world.reset();
    vrxWaitForSender();
    vrxDoNotThread = 1;
    vrxReleaseAllTextures();
    console::os::set_deterministic_time(false);
  }

  // Colour and size stay at the source's defaults; a test that cares about them sets them on the
  // result.
  static flare_source glow(float offset, float rotation = 0.0f)
  {
    flare_source f;
    f.texture = "glow";
    f.offset = offset;
    f.rotation = rotation;
    return f;
  }
};
} // namespace

// Good values must arrive unchanged. A bad count or texture must still give an entity, with a
// report that names the problem, and the bad counts must not stop the far range from being read.
TEST_F(lensflare_test, sections_give_the_flares_and_bad_counts_are_bounded)
{
  lensflare_section_source s;
  s.nearrange = 5.0f;
  s.farrange = 50.0f;
  s.flares = {glow(0.0f, 2.0f), glow(1.0f)};
  // Three components only, without alpha; the flare must fill that in as 1.
  s.flares[1].color = std::vector<float>{0.5f, 0.25f, 1.0f};
  s.flares[1].size = 3.0f;
  lensflare* lamp = make("lamp", s);
  ASSERT_NE(lamp, nullptr);
  EXPECT_FLOAT_EQ(lamp->get_near_range(), 5.0f);
  EXPECT_FLOAT_EQ(lamp->get_far_range(), 50.0f);
  ASSERT_EQ(lamp->get_flare_count(), 2);
  EXPECT_FLOAT_EQ(lamp->get_flare(0).rotation, 2.0f);
  ASSERT_NE(lamp->get_flare(0).material, nullptr);
  EXPECT_NE(lamp->get_flare(0).texture(), nullptr);
  EXPECT_EQ(lamp->get_flare(0).material->blend_mode(0), 3u) << "drawn translucent";
  EXPECT_FLOAT_EQ(lamp->get_flare(0).material->record.MapBlendConst, 255.0f);
  EXPECT_FLOAT_EQ(lamp->get_flare(1).col.g, 0.25f);
  EXPECT_FLOAT_EQ(lamp->get_flare(1).col.a, 1.0f) << "alpha stays 1";
  EXPECT_FLOAT_EQ(lamp->get_flare(1).size, 3.0f);
  EXPECT_TRUE(lamp->get_flag(EFLAG_HAS_VISUAL));

  lensflare_section_source many;
  // Offsets rise by 0.05, so each flare can be told by its offset. Flare 15 must hold 0.05 x 15 =
  // 0.75, which shows that the first sixteen were kept; had the last sixteen been kept, it would
  // hold 0.95.
  for (int i = 0; i < 20; ++i)
    many.flares.push_back(glow(0.05f * static_cast<float>(i)));
  many.farrange = 7.0f;
  std::string reports;
  lensflare* crowded = make("crowded", many, &reports);
  ASSERT_NE(crowded, nullptr);
  EXPECT_NE(reports.find("maximum of 16 flares per lensflare."), std::string::npos) << reports;
  EXPECT_EQ(crowded->get_flare_count(), 16);
  EXPECT_FLOAT_EQ(crowded->get_flare(15).offset, 0.75f);
  EXPECT_FLOAT_EQ(crowded->get_far_range(), 7.0f) << "the dropped flares are read past";

  lensflare_section_source negative;
  negative.nflares = -3;
  negative.farrange = 9.0f;
  lensflare* none = make("none", negative, &reports);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->get_flare_count(), 0);
  EXPECT_FLOAT_EQ(none->get_far_range(), 9.0f);
  EXPECT_NE(reports.find("negative flare count"), std::string::npos) << reports;

  lensflare_section_source bare;
  // No texture is named here, so no material is made. The next case names one that is not on the
  // disc: there the material exists, its texture is null, and the message is a different one.
  bare.flares = {flare_source{}};
  lensflare* plain = make("plain", bare, &reports);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->get_flare(0).material, nullptr);
  EXPECT_NE(reports.find("a flare without a texture"), std::string::npos) << reports;

  lensflare_section_source lost;
  lost.flares = {glow(0.0f)};
  lost.flares[0].texture = "missing";
  lensflare* unlit = make("unlit", lost, &reports);
  ASSERT_NE(unlit, nullptr);
  ASSERT_NE(unlit->get_flare(0).material, nullptr) << "the section named a texture";
  EXPECT_EQ(unlit->get_flare(0).texture(), nullptr);
  EXPECT_NE(reports.find("Unable to open items\\gct\\missing"), std::string::npos) << reports;
  EXPECT_EQ(reports.find("a flare without a texture"), std::string::npos) << "the library reported it";

  // Written by hand to get an unknown keyword into the section. The returned entity is ignored;
  // only the report counts.
  disc.write("lv\\junk.ent", "NEWENT\nnode junk\nlensflare\nspeed 3\nlosfreq 1\nnode x\nsparkle\nchunkend\n");
  reports = reports_of([&] {
    maker.create_entity_or_subclass(stringx("lv\\junk"), entity_id("JUNK"), po_identity_matrix, stringx(), 0,
                                    nullptr);
  });
  EXPECT_NE(reports.find("invalid chunk in lens flare."), std::string::npos) << reports;
}

// Creates two flares from the same file under different ids. They must share one texture but have
// separate materials, and destroying the first must not unload what the second still uses.
TEST_F(lensflare_test, copies_keep_the_rotation_and_hold_textures_of_their_own)
{
  lensflare_section_source s;
  s.flares = {glow(0.5f, 3.0f)};
  lensflare* lamp = make("lamp", s);
  ASSERT_NE(lamp, nullptr);
  entity* copy = maker.create_entity_or_subclass(stringx("lv\\lamp"), entity_id("LAMP2"), po_identity_matrix,
                                                 stringx(), 0, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->get_flavor(), LENSFLARE);
  auto* twin = static_cast<lensflare*>(copy);
  EXPECT_FLOAT_EQ(twin->get_flare(0).rotation, 3.0f);
  vrxTexture* shared = lamp->get_flare(0).texture();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(twin->get_flare(0).texture(), shared);
  EXPECT_NE(twin->get_flare(0).material, lamp->get_flare(0).material) << "a material of its own";
  world->destroy_entity(lamp);
  // Getting the same pointer back shows the texture was still loaded. This load takes a reference
  // of its own, which the release below returns.
  vrxTexture* again = vrxLoadTextureA("glow");
  EXPECT_EQ(again, shared) << "the copy's reference keeps the texture loaded";
  vrxReleaseTexture(again);
}

TEST(lensflare_intensity_test, distance_fades_between_the_ranges_and_never_divides_by_zero)
{
  struct row
  {
    float near_range, far_range, dist, want;
  };
  // Full up to the near range, zero at the far range, linear between: for 2 and 10 at distance 6
  // it is (10 - 6) / (10 - 2) = 0.5. The last two rows have an empty and a reversed range. Both
  // distances lie within the near range, which decides first, so the result is 1 and not a
  // division by zero or a negative span.
  const row rows[] = {
      {2.0f, 10.0f, 1.0f, 1.0f},  {2.0f, 10.0f, 2.0f, 1.0f},  {2.0f, 10.0f, 6.0f, 0.5f},
      {2.0f, 10.0f, 10.0f, 0.0f}, {5.0f, 5.0f, 4.0f, 1.0f},   {8.0f, 3.0f, 3.0f, 1.0f},
  };
  level_services services;
  for (const row& r : rows)
  {
    const std::string text = "nearrange " + std::to_string(r.near_range) + "\nfarrange " +
                             std::to_string(r.far_range) + "\nchunkend\n";
    disc_fixture disc(false, "[.LFX]\n\\\n");
    disc.write("one.lfx", text);
    chunk_file f;
    f.open(stringx("one.lfx"), 1);
    // Built straight from the chunk file, which therefore starts at the section's fields with no
    // entity header before them.
    lensflare l(f, entity_id("L"), LENSFLARE, 0);
    EXPECT_FLOAT_EQ(l.distance_intensity(r.dist), r.want) << text << "at " << r.dist;
  }
}

namespace
{
// The lens flare drawn over frames, with the graphics library started as start-up starts it.
class lensflare_render_test : public lensflare_test
{
protected:
  lensflare_render_test()
  {
    // The eye is at the origin and looks along +z with y up, so a position's z is its depth in
    // front of the camera.
    view.set_view({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  }
  // The screen pixel of a world point.
  static void project(const vector3d& p, int* x, int* y)
  {
    float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[3];
    vrxProjectPoint(out, in);
    *x = static_cast<int>(out[0]);
    *y = static_cast<int>(out[1]);
  }

  // Three frames: the test is drawn in the first, its fade computed in the second and
  // used in the third. A hidden lamp has a near surface in front of it in every frame.
  void frames(lensflare& l, bool hidden)
  {
    int x = 0;
    int y = 0;
    project(l.get_abs_position(), &x, &y);
    for (int i = 0; i < 3; ++i)
    {
      // The 80 by 80 pixel cover is centred on the lamp and goes down before the flare is
      // rendered, so the occlusion test finds it in place.
      if (hidden)
        gfx_fixture::fill_now(x - 40, y - 40, x + 40, y + 40, {0, 0, 0, 255}, 0.0f);
      l.render(0.0f, 0, 1.0f);
      gfx_fixture::draw();
      // Starts an empty list, so that the next frame does not add to the one just drawn.
      vrxListInit();
    }
  }

  geometry_manager view;
};
} // namespace

// The visible run comes first and leaves the fade at 1, so the hidden run has to bring it down to
// 0 within its three frames.
TEST_F(lensflare_render_test, the_occlusion_test_fades_a_hidden_lamp_and_not_a_visible_one)
{
  lensflare_section_source s;
  s.farrange = 100.0f;
  // Offset 0 puts the flare on the lamp's own screen point, which is the pixel read below.
  s.flares = {glow(0.0f)};
  lensflare* lamp = make("lamp", s);
  ASSERT_NE(lamp, nullptr);
  entity_set_abs_position(lamp, {0.0f, 0.0f, 5.0f});
  int x = 0;
  int y = 0;
  project(lamp->get_abs_position(), &x, &y);

  frames(*lamp, false);
  EXPECT_NEAR(vrxGetLensFlareFade(), 1.0f, 0.01f) << "a lamp in full view";
  EXPECT_NEAR(lamp->get_occlusion_fade(), 1.0f, 0.01f) << "the fade it was drawn with";
  EXPECT_GT(gfx_fixture::pixel(x, y).r, 200) << "its flare lights the lamp's place";

  frames(*lamp, true);
  EXPECT_NEAR(vrxGetLensFlareFade(), 0.0f, 0.01f) << "a hidden lamp";
  EXPECT_TRUE(near_color(gfx_fixture::pixel(x, y), {0, 0, 0, 255}, 8)) << "its flare is drawn black";
}

TEST_F(lensflare_render_test, nothing_is_drawn_behind_the_camera_or_beyond_the_far_range)
{
  lensflare_section_source s;
  s.farrange = 10.0f;
  s.flares = {glow(1.0f)};
  lensflare* lamp = make("lamp", s);
  ASSERT_NE(lamp, nullptr);
  struct row
  {
    vector3d where;
    bool drawn;
  };
  // Behind the eye, just past the far range of 10, and off-centre at distance sqrt(9 + 4 + 36) =
  // 7, which is inside it.
  const row rows[] = {{{0.0f, 0.0f, -5.0f}, false}, {{0.0f, 0.0f, 10.5f}, false}, {{3.0f, 2.0f, 6.0f}, true}};
  for (const row& r : rows)
  {
    entity_set_abs_position(lamp, r.where);
    // A marker that a drawn flare overwrites with its screen position. If it is still there after
    // the render, nothing was drawn.
    vrxLFScreenPos[0] = vrxLFScreenPos[1] = -9999;
    lamp->render(0.0f, 0, 1.0f);
    EXPECT_EQ(vrxLFScreenPos[0] != -9999, r.drawn) << r.where.x << " " << r.where.z;
    vrxListInit();
  }
}
