// The HUD: how it is built and shown, the hero's status bars and their pulse, the enemy
// bars, the compass and the altimeter. Crops of the drawn parts are kept in golden/
// (TARNOK_UPDATE_GOLDEN=1 draws them afresh).
#include "hud_fixture.h"

#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnokx_ai_goal.h"
#include "support/golden_crop.h"
#include "support/world_fixture.h"
#include "ui/compass_widgets.h"
#include "ui/entity_widget.h"
#include "ui/hud_hero.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/status_widgets.h"
#include "ui/subtitles.h"
#include "ui/text_with_buttons_widget.h"
#include "level/entity_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
using hud_test::background;
namespace gx = console::gx;
constexpr float pi = std::numbers::pi_v<float>;

// Adds a hero that can be given a brain and moved about. A test which needs webbing or the
// altimeter's height range calls give_hero_brain() first and then sets the fields of the goal or
// of the locomotion directly.
class hud_parts : public hud_fixture
{
protected:
  // The hero with a brain, its goal "TARNOKX" and the hero locomotion.
  tarnokX_ai_goal* give_hero_brain()
  {
    ai_interface* ai = hero->create_ai_ifc();
    auto loco = std::make_unique<ai_locomotion_tarnok>(ai);
    // The plain pointer is taken before the move, after which loco is empty and the AI owns the
    // locomotion.
    locomotion = loco.get();
    ai->set_locomotion(std::move(loco));
    return static_cast<tarnokX_ai_goal*>(ai->add_goal(std::make_unique<tarnokX_ai_goal>(ai, false, false, false)));
  }
  void place(entity* e, const vector3d& p) const
  {
    // The pose is changed in a copy and set back as a whole. dirty_family() and po_changed() then
    // announce the change, so that what depends on the hero's position is worked out from the new
    // one.
    po where = e->get_rel_po();
    where.set_position(p);
    e->set_rel_po(where);
    e->dirty_family(false);
    e->po_changed();
  }

  // Not owned here: null until give_hero_brain() has run, and not to be used once the hero's AI is
  // destroyed.
  ai_locomotion_tarnok* locomotion = nullptr;
};

// Compares element by element with an absolute tolerance, since poses built from sines and cosines
// differ in their last digits. The compass tests widen it to 1e-4.
bool same(const matrix4x4& a, const matrix4x4& b, float within = 1e-5f)
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::abs(a.m[r][c] - b.m[r][c]) > within)
        return false;
  return true;
}

matrix4x4 turn(const vector3d& axis, float angle)
{
  matrix4x4 m;
  m.make_rotate(axis, angle);
  return m;
}
} // namespace

// --- building and showing

TEST_F(hud_parts, the_hud_is_built_in_order_from_the_placement_and_counts_as_shown_while_paused)
{
  // The fixture's HUD goes first, then the placement is written and read, and hud_init() comes
  // last because it places the widgets from what was read. The subtitle line has to exist before
  // it too, to be shown with the HUD.
  the_game->hud_clear();
  disc.write("interface\\global_widgets.fe",
             "widget interface-hero_status pos_x 100 pos_y 200 width 32 height 24 chunkend\n"
             "widget interface-compass pos_x 300 pos_y 250 chunkend\nchunkend\n");
  the_game->read_interface_placement();
  subtitles_init();
  the_game->hud_init();
  const interface_widget& h = hud();
  // The altimeter is made before the compass, yet its position comes from the compass's: x 300 and
  // y 250 - 177 = 73 in units of 640 by 480. It therefore relies on the placement that was read
  // and not on a finished compass.
  std::vector<std::string> names;
  for (const widget* w : h.get_children())
    names.push_back(w->get_name().c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"interface-hero_status", "interface-altimeter", "interface-compass",
                                             "score", "combotext", "combobuttons"}));
  EXPECT_EQ(HERO_HEAD_X_OFFSET, 130.0f);
  EXPECT_EQ(HERO_HEAD_WIDTH, 32.0f);
  EXPECT_FLOAT_EQ(h.get_status().get_x(), 130.0f / 640.0f);
  EXPECT_FLOAT_EQ(h.get_compass().get_x(), 300.0f / 640.0f);
  EXPECT_FLOAT_EQ(h.get_altimeter().get_x(), 300.0f / 640.0f) << "the compass's x - 18 + 18";
  EXPECT_FLOAT_EQ(h.get_altimeter().get_y(), (250.0f - 177.0f) / 480.0f);
  EXPECT_TRUE(h.get_status().is_shown());
  EXPECT_FALSE(h.get_compass().is_shown()) << "until a script turns it on";
  EXPECT_FALSE(h.get_altimeter().is_shown());
  EXPECT_FALSE(h.get_score_text().is_shown()) << "the game's option is off";
  EXPECT_FALSE(h.get_combo_text().is_shown());
  EXPECT_EQ(h.get_text_with_buttons().get_parent(), nullptr) << "drawn by the HUD, not its child";
  EXPECT_EQ(h.get_combo_text().x_align, 2);
  EXPECT_EQ(h.get_score_text().get_string(), stringx("0"));
  EXPECT_EQ(h.get_score_text().get_layer(), 8);
  EXPECT_TRUE(get_subtitle_widget() && get_subtitle_widget()->is_shown()) << "the subtitle line shows with the HUD";
  // Nothing is hidden or shown by a call here; is_shown() takes the pause into account when it is
  // asked. The flag is shared by the tests, so it is put back before the end.
  hud_test::paused = true;
  EXPECT_TRUE(h.is_shown()) << "not hidden during the pause";
  EXPECT_FALSE(h.get_status().is_shown()) << "its children are";
  hud_test::paused = false;
  subtitles_kill();
}

TEST_F(hud_parts, showing_the_hud_follows_the_compass_and_altimeter_flags_and_the_score_option)
{
  interface_widget& h = hud();
  static bool score_on = false;
  g_ui_hooks.shows_score = [] { return score_on; };
  // The flags and the option are just stored; show() is what applies them. The second round
  // reverses all three, so a part left over from the first would be noticed.
  h.compass_on = true;
  score_on = true;
  // The destination is set while the altimeter is hidden, and the first show() leaves it hidden.
  // When the second one shows it, exactly one of the three pointer pictures may appear.
  h.get_altimeter().set_dest({0.0f, 50.0f, 0.0f});
  h.show();
  EXPECT_TRUE(h.get_compass().is_shown());
  EXPECT_FALSE(h.get_altimeter().is_shown());
  EXPECT_TRUE(h.get_score_text().is_shown());
  h.compass_on = false;
  h.altimeter_on = true;
  score_on = false;
  h.show();
  EXPECT_FALSE(h.get_compass().is_shown());
  EXPECT_TRUE(h.get_altimeter().is_shown());
  EXPECT_FALSE(h.get_score_text().is_shown());
  int shown = 0;
  for (int k = 0; k < 3; ++k)
    shown += h.get_altimeter().get_dest_pointer(k)->is_shown() ? 1 : 0;
  EXPECT_EQ(shown, 1) << "the destination pointers placed again: one of the three shows";
}

// --- the hero's status

TEST_F(hud_parts, the_status_pulses_below_40_percent_health_faster_the_lower_it_is)
{
  struct row
  {
    int points;
    float pulse;
  };
  // 0.1 s at a rise rate of 2 times the health's rate: 0.4 / h, at most 3.
  const row rows[] = {{500, 0.0f}, {401, 0.0f}, {400, 0.2f}, {200, 0.4f}, {133, 0.6f}, {1, 0.6f}, {0, 0.6f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.points);
    // The pulse builds up from frame to frame, so a fresh HUD for each row makes it start at 0.
    // The status has to be fetched again afterwards, as the old one went with the old HUD.
    the_game->hud_clear();
    the_game->hud_init();
    set_health(r.points);
    status_widget& s = hud().get_status();
    s.frame_advance(0.1f);
    EXPECT_NEAR(s.get_pulse(), r.pulse, 1e-5f);
  }
  // Goes on from the last row, with no health and a pulse of 0.6. Another 0.6 would make 1.2, so
  // it stops at 1 and turns; falling at half the rate takes 0.3 off.
  status_widget& s = hud().get_status();
  s.frame_advance(0.1f);
  EXPECT_EQ(s.get_pulse(), 1.0f) << "capped at the top";
  EXPECT_FALSE(s.is_rising());
  s.frame_advance(0.1f);
  EXPECT_NEAR(s.get_pulse(), 0.7f, 1e-5f) << "falling at half the rise rate";
  // Back above 40 percent the pulse drops to 0 at once instead of fading, and it is set to rise,
  // ready for the next time health is low.
  set_health(900);
  s.frame_advance(0.1f);
  EXPECT_EQ(s.get_pulse(), 0.0f);
  EXPECT_TRUE(s.is_rising());
}

TEST_F(hud_parts, a_bar_fills_between_its_slanted_ends_and_a_negative_scale_mirrors_it)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  // A widget that does nothing but draw upper_bar, so the bar's shape can be tested without a
  // status around it. The place is in fractions of the 640 by 448 picture: 0.5 and 0.25 give (320,
  // 112).
  struct bars : widget
  {
    using widget::widget;
    float scale = 1.0f;
    float fraction = 1.0f;
    void render() override
    {
      upper_bar.render_at(0.5f, 0.25f, scale, fraction, 500.0f, color{0.0f, 1.0f, 0.0f, 1.0f});
    }
  };
  auto* b = new bars("bars", &root, 0.0f, 0.0f);
  root.show();
  // Anchored at (320, 112): top edge from 391 to 467 at y 143, bottom edge to 458 at y 153.
  draw(root);
  const gx::color green{0, 255, 0, 255};
  EXPECT_TRUE(near_color(at(395, 144), green, 2)) << "the start";
  EXPECT_TRUE(near_color(at(464, 144), green, 2)) << "the top row reaches 467";
  EXPECT_TRUE(near_color(at(462, 152), background, 0)) << "the bottom row ends at 458";
  EXPECT_TRUE(near_color(at(455, 152), green, 2));
  EXPECT_TRUE(near_color(at(388, 148), background, 0)) << "nothing before the start";
  // The top edge starts 71 pixels right of the anchor and ends 147 right of it. Mirrored, it runs
  // from 249 down to 173, which takes in 245 and leaves 395 empty.
  b->scale = -1.0f;
  draw(root);
  EXPECT_TRUE(near_color(at(245, 144), green, 2)) << "mirrored left of the anchor";
  EXPECT_TRUE(near_color(at(395, 144), background, 0));
  b->scale = 1.0f;
  // Half of the 76 pixels is 38, so the top edge now ends at 391 + 38 = 429, between the two
  // points looked at.
  b->fraction = 0.5f;
  draw(root);
  EXPECT_TRUE(near_color(at(425, 144), green, 2));
  EXPECT_TRUE(near_color(at(435, 144), background, 0)) << "half of 76";
  b->fraction = 0.0f;
  draw(root);
  EXPECT_TRUE(near_color(at(392, 148), background, 0)) << "an empty bar draws no width";
}

TEST_F(hud_parts, the_webbing_bar_shows_the_hero_goals_fluid_or_nothing)
{
  EXPECT_EQ(webbing_fraction(hero), 0.0f) << "no brain";
  tarnokX_ai_goal* goal = give_hero_brain();
  EXPECT_EQ(webbing_fraction(hero), 1.0f) << "full at 100 of 0 to 100";
  goal->webbing = 30.0f;
  goal->min_webbing = 10.0f;
  // The fluid is measured from the minimum: (30 - 10) / (100 - 10).
  EXPECT_FLOAT_EQ(webbing_fraction(hero), 20.0f / 90.0f);
  // With both bounds at 10 the range is 0, and the answer has to be 0 instead of a division by it.
  goal->max_webbing = 10.0f;
  EXPECT_EQ(webbing_fraction(hero), 0.0f) << "no room between the bounds";
  float h = 0.0f;
  // The second argument is the full hit points. At 0 there is no fraction to give, so the function
  // returns false and a caller must not use h.
  set_health(250, 0);
  EXPECT_FALSE(hit_point_fraction(hero, &h)) << "no full hit points";
  EXPECT_FALSE(hit_point_fraction(nullptr, &h));
}

TEST_F(hud_parts, the_status_draws_health_pulsing_and_webbing_over_its_backing)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  give_hero_brain()->webbing = 50.0f;
  set_health(300);
  auto* s = new status_widget("interface-hero_status", &root, 40.0f, 40.0f);
  root.show();
  // A quarter of a second at 300 points brings the pulse to 0.25 * 2 * (0.4 / 0.3), about 0.67, so
  // the picture shows the bar in the middle of a pulse. The webbing is half full.
  s->frame_advance(0.25f);
  draw(root);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_status", 32, 32, 192, 96));
  root.hide();
  // Made without a parent, so the test deletes it itself. The hero is taken out of the world
  // before it is drawn.
  auto* alone = new status_widget("alone", nullptr, 40.0f, 40.0f);
  world->set_hero(0, nullptr);
  alone->show();
  draw(*alone);
  EXPECT_TRUE(near_color(at(115, 77), {60, 60, 60, 255}, 2)) << "without a hero only the backing";
  delete alone;
}

// --- enemy bars

TEST_F(hud_parts, the_enemy_kinds_draw_their_bars_left_of_their_place_until_flipped)
{
  entity* thug = add_entity("THUG", {1.0f, 0.0f, 0.0f});
  thug->create_damage_ifc();
  thug->damage_ifc()->set_max_hit_points(100);
  thug->damage_ifc()->set_hit_points(50);
  widget root("root", nullptr, 0.0f, 0.0f);
  auto* health = new enemy_health_widget("Enemy Health Widget", &root, 300.0f, 40.0f, thug);
  auto* status = new enemy_status_widget("interface-enemy_status", &root, 300.0f, 160.0f, thug);
  auto* one_bar = new one_bar_enemy_status_widget("interface-enemy_status", &root, 300.0f, 280.0f, thug);
  status->set_current_armor(25.0f);
  one_bar->set_current_armor(100.0f);
  // Flipped before drawing, so the one picture holds bars on both sides of their place: the first
  // two widgets extend to the left, this one to the right.
  one_bar->flip_horiz();
  root.show();
  draw(root);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_enemy_bars", 120, 16, 400, 320));
  EXPECT_EQ(health->get_width(), 160.0f / 640.0f);
  EXPECT_EQ(one_bar->get_direction(), 1);
  one_bar->flip_horiz();
  EXPECT_EQ(one_bar->get_direction(), -1);
  // An origin of 1 puts the widget's right edge at its place, which is why it extends to the left
  // as built. The border has its own origin and must be turned back along with it.
  EXPECT_EQ(one_bar->get_origin_x(), 1.0f) << "flipped twice: as built";
  EXPECT_EQ(one_bar->get_border()->get_origin_x(), 1.0f);
}

TEST_F(hud_parts, a_bar_needs_a_live_critter_with_full_hit_points)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  entity* thug = add_entity("THUG", {1.0f, 0.0f, 0.0f});
  auto* w = new enemy_health_widget("Enemy Health Widget", &root, 300.0f, 40.0f, thug);
  root.show();
  // Looks at one point where the empty widget shows {60, 60, 90}; any other colour there counts as
  // a bar. That includes the bare background, so the paused case below compares with the
  // background itself.
  const auto bar_drawn = [&] {
    draw(root);
    return !near_color(at(200, 74), {60, 60, 90, 255}, 2);
  };
  EXPECT_FALSE(bar_drawn()) << "no damage component";
  thug->create_damage_ifc();
  thug->damage_ifc()->set_max_hit_points(100);
  thug->damage_ifc()->set_hit_points(100);
  EXPECT_TRUE(bar_drawn());
  thug->damage_ifc()->set_max_hit_points(0);
  EXPECT_FALSE(bar_drawn()) << "full hit points of 0";
  thug->damage_ifc()->set_max_hit_points(100);
  thug->damage_ifc()->set_hit_points(100);
  w->set_critter(nullptr);
  EXPECT_FALSE(bar_drawn());
  w->set_critter(thug);
  // Something else to draw, so that the frame is drawn afresh.
  new shade_widget("mark", &root, 0.0f, 0.0f, 4.0f, 4.0f, color{1.0f, 1.0f, 1.0f, 1.0f});
  root.show();
  hud_test::paused = true;
  // Without this the pause would hide the widgets before they are asked to draw. Clearing the flag
  // through the whole tree shows that the enemy widget itself draws nothing while paused.
  root.set_flag_recursive(widget::flag_hidden_during_pause, false);
  draw(root);
  EXPECT_TRUE(near_color(at(200, 74), background, 0)) << "nothing at all while paused";
  hud_test::paused = false;
  EXPECT_TRUE(bar_drawn());
  // The widget still has this critter set, since nobody called set_critter(). It has to notice by
  // itself that the entity is gone before reading its hit points.
  g_entity_maker->destroy_entity(thug);
  EXPECT_FALSE(bar_drawn()) << "a destroyed critter";
}

TEST_F(hud_parts, a_second_head_icon_replaces_the_first_and_layers_follow_the_border)
{
  widget root("root", nullptr, 0.0f, 0.0f);
  auto* w = new enemy_status_widget("interface-enemy_status", &root, 300.0f, 40.0f, hero);
  const std::string warned = reports_of([&] { w->set_head_object_scale(2.0f); });
  EXPECT_NE(warned.find("there is no head icon to scale"), std::string::npos) << warned;
  w->set_head_object("interface\\gct\\face");
  w->set_head_object("interface\\gct\\face");
  EXPECT_EQ(w->get_children().size(), 2u) << "the border and one icon";
  // Fetched after the second set_head_object(), because the icon made by the first was replaced.
  bitmap_widget* icon = w->get_head_icon();
  EXPECT_EQ(icon->get_layer(), 3);
  EXPECT_FLOAT_EQ(icon->get_x(), -38.0f / 640.0f);
  w->flip_horiz();
  EXPECT_FLOAT_EQ(icon->get_x(), 38.0f / 640.0f) << "the icon follows the flip";
  w->set_head_object_scale(2.0f);
  EXPECT_EQ(icon->get_scale_x(), 2.0f);
  // The layer is passed on to the parts, with the icon two above the border: 4 and 6 here.
  w->set_layer(4);
  EXPECT_EQ(icon->get_layer(), 6);
  EXPECT_EQ(w->get_border()->get_layer(), 4);
  EXPECT_EQ(w->get_layer(), 0) << "the widget's own layer stays";
}

// --- the compass

namespace
{
// Adds a view camera that look() can turn, and shows the compass, which is hidden until it is
// turned on. The tests advance it by 0 seconds: its pose follows from the hero, the camera and the
// destination and needs no time to pass.
class compass_test : public hud_parts
{
protected:
  compass_test()
  {
    camera = add_entity("CAMERA", {0.0f, 2.0f, -5.0f});
    hud_test::view_camera = camera;
    hud().get_compass().show();
  }
  // The camera's axes: right along +x, forward as given (normalised).
  void look(const vector3d& forward) const
  {
    const float n = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    const vector3d f{forward.x / n, forward.y / n, forward.z / n};
    const vector3d right{1.0f, 0.0f, 0.0f};
    const vector3d up{f.y * right.z - f.z * right.y, f.z * right.x - f.x * right.z, f.x * right.y - f.y * right.x};
    po p(right, up, f, camera->get_abs_position());
    camera->set_rel_po(p);
    camera->dirty_family(false);
    camera->po_changed();
  }
  tarnok_compass_widget& compass() const { return hud().get_compass(); }
  // The arrow's turn about x after its rest pose.
  matrix4x4 arrow_for(float heading) const { return turn({1.0f, 0.0f, 0.0f}, heading - pi / 2.0f); }
  matrix4x4 frame_for(float tilt) const
  {
    // The two turns do not commute, so their order is part of what is checked. The tilt is added
    // to the quarter turn about x.
    return turn({0.0f, 1.0f, 0.0f}, -pi / 2.0f) * turn({1.0f, 0.0f, 0.0f}, pi / 2.0f + tilt);
  }

  entity* camera;
};
} // namespace

TEST_F(compass_test, the_arrow_turns_toward_the_destination_across_the_cameras_right_axis)
{
  ASSERT_NE(compass().get_arrow_ent(), nullptr);
  look({0.0f, 0.0f, 1.0f});
  struct row
  {
    vector3d dest;
    float heading;
  };
  // Headings are measured from the hero and not from the camera, which stands at z -5: seen from
  // there, {5, 0, 0} would lie at pi / 4. Height does not count, as {-5, 3, 0} shows, and a
  // destination straight below gives the same heading as straight ahead.
  const row rows[] = {{{5.0f, 0.0f, 0.0f}, 0.0f},        {{-5.0f, 3.0f, 0.0f}, pi},
                      {{0.0f, 0.0f, 5.0f}, pi / 2.0f},   {{0.0f, 0.0f, -5.0f}, -pi / 2.0f},
                      {{0.0f, -9.0f, 0.0f}, pi / 2.0f},  {{3.0f, 0.0f, 3.0f}, pi / 4.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dest);
    compass().set_dest(r.dest);
    compass().frame_advance(0.0f);
    EXPECT_TRUE(same(compass().get_arrow_ent()->get_rel_po(), arrow_for(r.heading), 1e-4f));
    EXPECT_TRUE(same(compass().get_blue_arrow_ent()->get_rel_po(), arrow_for(r.heading), 1e-4f));
  }
  EXPECT_EQ(compass().get_arrow_ent()->get_rel_po().get_position(), (vector3d{0.0f, 0.0f, 0.0f}))
      << "the members' translations are zeroed";
}

TEST_F(compass_test, the_frame_tilts_with_the_camera_but_never_above_minus_35_degrees)
{
  struct row
  {
    vector3d forward;
    float tilt;
  };
  // -0.610865 is -35 degrees in radians. The second row has length 2 and a y of -0.866 once
  // normalised, which is -60 degrees and is kept; level and upward views are held at -35.
  const row rows[] = {{{0.0f, 0.0f, 1.0f}, -0.610865f},
                      {{0.0f, -std::sqrt(3.0f), 1.0f}, -pi / 3.0f},
                      {{0.0f, 1.0f, 1.0f}, -0.610865f},
                      {{0.0f, -1.0f, 0.0f}, -pi / 2.0f}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.forward);
    look(r.forward);
    compass().frame_advance(0.0f);
    EXPECT_TRUE(same(compass().get_frame()->get_rotation_matrix(), frame_for(r.tilt), 1e-4f));
  }
}

TEST_F(compass_test, without_a_hero_or_a_view_camera_the_compass_keeps_its_pose)
{
  look({0.0f, 0.0f, 1.0f});
  compass().set_dest({5.0f, 0.0f, 0.0f});
  compass().frame_advance(0.0f);
  const matrix4x4 kept = compass().get_arrow_ent()->get_rel_po();
  // Moved to the opposite side, so that an arrow turned after all would be half a turn away from
  // the kept pose.
  compass().set_dest({-5.0f, 0.0f, 0.0f});
  hud_test::view_camera = nullptr;
  compass().frame_advance(0.0f);
  EXPECT_TRUE(same(compass().get_arrow_ent()->get_rel_po(), kept));
  // The camera is put back, so that the missing hero is the one reason left for the pose to stay.
  hud_test::view_camera = camera;
  world->set_hero(0, nullptr);
  compass().frame_advance(0.0f);
  EXPECT_TRUE(same(compass().get_arrow_ent()->get_rel_po(), kept));
}

TEST_F(compass_test, the_blue_arrow_shows_near_the_destination_inside_its_regions)
{
  load_terrain();
  look({0.0f, 0.0f, 1.0f});
  place(hero, {0.5f, 1.0f, 0.0f});
  // The hero's room is worked out anew after the move, because the blue arrow depends on whether
  // that room is among the destination's regions.
  hero->compute_sector(*world->get_the_terrain(), false);
  // The distances are written straight into the fields, without the ordering that the script
  // functions keep, so a minimum above the maximum is possible. They are set before set_dest() and
  // frame_advance(), so both work with the new values.
  const auto blue_after = [&](const vector3d& dest, float min_dist, float max_dist) {
    compass().min_dist = min_dist;
    compass().max_dist = max_dist;
    compass().set_dest(dest);
    compass().frame_advance(0.0f);
    return compass().get_blue_arrow_ent()->is_visible();
  };
  EXPECT_TRUE(blue_after({-0.5f, 1.0f, 0.0f}, 1.0f, 15.0f)) << "exactly at the minimum distance, both rooms listed";
  EXPECT_FALSE(compass().get_regions().empty());
  EXPECT_FALSE(blue_after({-0.5f, 1.0f, 0.0f}, 0.99f, 15.0f)) << "just past it";
  // The hero is 1 away, well inside the minimum of 5, so distance does not hide the arrow here.
  // With a maximum of 0.2 the regions around the destination no longer reach the hero's room.
  EXPECT_FALSE(blue_after({-0.5f, 1.0f, 0.0f}, 5.0f, 0.2f)) << "the hero's room is not listed";
  // With an empty list the room is not asked about, and the distance alone decides: about 40,
  // inside the minimum of 50.
  EXPECT_TRUE(blue_after({0.5f, 1.0f, 40.0f}, 50.0f, 0.2f)) << "outside the world: no regions listed";
  EXPECT_TRUE(compass().get_regions().empty());
}

TEST_F(compass_test, the_compass_is_drawn_as_its_model)
{
  look({0.0f, -1.0f, 1.0f});
  compass().set_dest({5.0f, 0.0f, 5.0f});
  compass().move_to(320.0f, 240.0f);
  compass().frame_advance(0.0f);
  draw(compass());
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_compass", 240, 144, 160, 160));
}

// --- the altimeter

TEST_F(hud_parts, the_altimeter_steps_the_heros_height_in_cells_with_end_caps)
{
  give_hero_brain();
  locomotion->min_height = 0.0f;
  locomotion->max_height = 100.0f;
  tarnok_altimeter_widget& a = hud().get_altimeter();
  a.show();
  struct row
  {
    float y;
    int cell;
    int pointer;
    bool mirrored;
  };
  // The scale is 146 of 448 pixels high inside its margins: 24.3 cells, at most 23.
  const row rows[] = {{100.0f, 0, 2, false}, {150.0f, 0, 2, false}, {95.0f, 1, 1, false}, {50.0f, 12, 0, false},
                      {7.5f, 22, 1, true},   {0.0f, 23, 2, true},   {-40.0f, 23, 2, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.y);
    place(hero, {0.0f, r.y, 0.0f});
    a.frame_advance(0.0f);
    EXPECT_EQ(a.get_hero_cell(), r.cell);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(a.get_hero_pointer(k)->is_shown(), k == r.pointer) << k;
    EXPECT_EQ(a.get_hero_pointer(r.pointer)->get_corner_map(0), r.mirrored ? 3 : 0) << "mirrored both ways";
  }
  // The hero is still below the range from the last row. The mirroring must be set and not
  // toggled, or a second frame would undo it.
  a.frame_advance(0.0f);
  EXPECT_EQ(a.get_hero_pointer(2)->get_corner_map(0), 3) << "a second frame at the bottom flips nothing again";
  const float top = a.get_scale_top()->get_y();
  place(hero, {0.0f, 50.0f, 0.0f});
  a.frame_advance(0.0f);
  // A cell is 6 of the 448 lines high. The pointer stands 12 cells below the top of the scale,
  // plus a fixed 7 lines.
  EXPECT_FLOAT_EQ(a.get_hero_pointer(0)->get_y(), 12.0f * 6.0f / 448.0f + top + 7.0f / 448.0f);
}

TEST_F(hud_parts, the_destination_pointer_is_placed_unclamped_and_a_range_without_room_tops_it)
{
  give_hero_brain();
  locomotion->min_height = 0.0f;
  locomotion->max_height = 100.0f;
  tarnok_altimeter_widget& a = hud().get_altimeter();
  // set_dest() places the pointer at once, without a frame_advance().
  a.set_dest({0.0f, -500.0f, 0.0f});
  EXPECT_EQ(a.get_dest_cell(), 23);
  a.set_dest({0.0f, 500.0f, 0.0f});
  EXPECT_EQ(a.get_dest_cell(), 0);
  // Both bounds are now 0. The same destination gave the lowest cell before, so a result of 0
  // comes from the empty range and not from the height.
  locomotion->max_height = 0.0f;
  a.set_dest({0.0f, -500.0f, 0.0f});
  EXPECT_EQ(a.get_dest_cell(), 0) << "the maximum does not exceed the minimum";
  // The locomotion belongs to the AI and goes with it, so the member pointer must not be used from
  // here on. At 50 of the fallback range the cell is 0.5 * 24.3 = 12.2, cut to 12.
  hero->destroy_ai_ifc();
  a.set_dest({0.0f, 50.0f, 0.0f});
  EXPECT_EQ(a.get_dest_cell(), 12) << "without the hero locomotion the range is 0 to 100";
}

TEST_F(hud_parts, the_altimeter_is_drawn_with_both_pointers)
{
  give_hero_brain();
  locomotion->min_height = 0.0f;
  locomotion->max_height = 100.0f;
  tarnok_altimeter_widget& a = hud().get_altimeter();
  a.move_to(300.0f, 100.0f);
  place(hero, {0.0f, 70.0f, 0.0f});
  // The destination's pointer is placed here, at cell 19 for a height of 20; the hero's follows in
  // frame_advance(), at cell 7 for 70. The two are far enough apart not to share a cell in the
  // picture.
  a.set_dest({0.0f, 20.0f, 0.0f});
  a.show();
  a.frame_advance(0.0f);
  draw(a);
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_altimeter", 280, 80, 100, 200));
}
