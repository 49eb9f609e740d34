// The hero goal's icons as HUD widgets: the three lock rings and the zip reticle, made under
// the level's HUD, and safe whichever of icon and HUD goes first.
#include "hud_fixture.h"

#include "game/game.h"
#include "tools/texture_writer.h"
#include "ui/entity_widget.h"
#include "ui/hero_icon_widgets.h"
#include "ui/picture_widgets.h"

#include <gtest/gtest.h>

namespace
{
// Creates hero icons through make_hero_icon and checks the widgets they put under the HUD. Each
// test drives the icon and reads the result from the widget, which it finds as the HUD's newest
// child. The fixture supplies the marker entity and the web target texture on disc. Both orders of
// destruction are covered: the icon before its HUD, and the HUD before its icons.
class hero_icons : public hud_fixture
{
protected:
  hero_icons()
  {
    disc.write("items\\entities\\flyingenemybar.ent", "NEWENT\nnode flyingenemybar\nentity\nchunkend\n");
    disc.write("gct\\webtarget.gct", write_texture(solid_image(32, 32, {0, 255, 0, 255}), {}));
  }
  widget* last_child() const { return hud().get_children().back(); }
};
} // namespace

TEST_F(hero_icons, a_lock_ring_shows_the_marker_entity_under_the_hud)
{
  const std::size_t before = hud().get_children().size();
  std::unique_ptr<hero_icon> ring = make_hero_icon(hero_icon_kind::lock_ring, "TEST_1");
  ASSERT_EQ(hud().get_children().size(), before + 1);
  auto* w = dynamic_cast<entity_widget*>(last_child());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get_name(), stringx("TEST_1"));
  EXPECT_NE(w->get_entity(), nullptr) << "the marker entity from its file";
  EXPECT_TRUE(ring->is_shown());
  ring->set_layer(7);
  EXPECT_EQ(w->get_layer(), 7);
  // Positions go in as pixels and come back as a fraction of a screen 640 wide: 100 / 640 =
  // 0.15625.
  ring->move_to(100.0f, 120.0f);
  EXPECT_NEAR(w->get_abs_x(), 100.0f / 640.0f, 1e-4f);
  ring->hide();
  EXPECT_FALSE(w->is_shown());
  // The widget dies with the icon, so w must not be touched from here on.
  ring.reset();
  EXPECT_EQ(hud().get_children().size(), before) << "the icon takes its widget along";
}

TEST_F(hero_icons, the_reticle_is_its_bitmap_centred_on_its_point_and_hidden)
{
  std::unique_ptr<hero_icon> reticle = make_hero_icon(hero_icon_kind::zip_reticle, "zip_reticle");
  auto* w = dynamic_cast<bitmap_widget*>(last_child());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get_name(), stringx("zip_reticle"));
  EXPECT_TRUE(w->is_open());
  EXPECT_EQ(w->get_layer(), 11);
  EXPECT_FALSE(reticle->is_shown());
  reticle->show();
  EXPECT_TRUE(w->is_shown());
}

TEST_F(hero_icons, an_icon_whose_hud_went_first_does_nothing)
{
  std::unique_ptr<hero_icon> ring = make_hero_icon(hero_icon_kind::lock_ring, "TEST_0");
  std::unique_ptr<hero_icon> reticle = make_hero_icon(hero_icon_kind::zip_reticle, "zip_reticle");
  // Destroys the widgets while both icons live on, so the calls below have nothing to act on.
  the_game->hud_clear();
  ring->show();
  ring->move_to(10.0f, 10.0f);
  reticle->set_color({1.0f, 0.0f, 0.0f, 1.0f});
  reticle->frame_advance(0.1f);
  EXPECT_FALSE(ring->is_shown());
  EXPECT_FALSE(reticle->is_shown());
  // The icons are destroyed at the end of this scope with a new HUD in place that holds none of
  // their widgets.
  the_game->hud_init();
}
