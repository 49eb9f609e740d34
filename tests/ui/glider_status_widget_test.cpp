// The glider HUD: made once under the level's HUD, drawn with the HUD with its heat
// bar coloured by the heat (pulsing red while overheated) and the free blade and napalm
// charges; the status bottom the scripts read while the player plays the villain. The crop
// of a drawn frame is kept in golden/ (TARNOK_UPDATE_GOLDEN=1 draws it afresh).
#include "hud_fixture.h"

#include "game/game.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/vm_stack.h"
#include "support/golden_crop.h"
#include "ui/glider_status_widget.h"
#include "ui/picture_widgets.h"
#include "ui/status_widgets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using hud_test::background;
namespace gx = console::gx;
// Differs from the colour behind the HUD, so a pixel check can tell the glider's picture from bare
// screen.
const gx::color glider_back{40, 40, 80, 255};

// Kept at namespace scope because the hook is a plain function without access to the fixture; the
// constructor sets it back to false for each test.
bool grimbo = false;
bool in_grimbo_mode() { return grimbo; }

// The playable villain's goal as far as the glider's heat asks: who he is and his glider.
class villain_goal : public tarnokX_ai_goal
{
public:
  villain_goal(ai_interface* ai, entity* glider) : tarnokX_ai_goal(ai, false, false, false), glider(glider) {}
  bool is_player_grimbo() const override { return true; }
  entity* get_glider() const override { return glider; }

private:
  // Not owned: the test adds the glider to the world and passes the pointer in.
  entity* glider;
};

// Gives the hero a glider locomotion and routes the hooks that make and delete its widget to the
// real functions. Tests then call load_glider_bg_widget, set heat and charges directly on the
// locomotion, and check the drawn pixels, the widget's state or what the scripts see.
class glider_hud : public hud_fixture
{
protected:
  glider_hud()
  {
    disc.write("interface\\gct\\E_Healthbar_glider.gct", write_texture(solid_image(128, 32, glider_back), {}));
    grimbo = false;
    // Needs no restoring here, since the base fixture saved these hooks before this line and puts
    // them back in its destructor.
    g_ui_hooks.grimbo_mode = in_grimbo_mode;
    saved_hero_hooks = g_hero_hooks;
    g_hero_hooks.make_glider_widget = make_glider_widget;
    g_hero_hooks.delete_glider_widget = delete_glider_widget;
    ai_interface* ai = hero->create_ai_ifc();
    ai->set_locomotion(std::make_unique<ai_locomotion_tarnok>(ai));
    // The cast relies on the line above having just installed this very type.
    loco = static_cast<ai_locomotion_tarnok*>(ai->get_locomotion());
    // The pulse is static and outlives a widget, so each test starts it at the top of its range,
    // heading down.
    glider_widget::pulse_red = 0.6f;
    glider_widget::pulse_direction = -1.0f;
  }
  ~glider_hud() override
  {
    // Runs while the glider hooks are still in place and before the base destructor clears the
    // HUD, because the locomotion takes its widget along. A test may already have destroyed the
    // interface, so a second call must do no harm.
    hero->destroy_ai_ifc();
    g_hero_hooks = saved_hero_hooks;
  }

  // Needs load_glider_bg_widget to have run, as the pointer is null until then.
  glider_widget& widget_of() const { return *loco->glider_widget_ptr; }
  // The HUD as the game's interface pass draws it, over the background; the hero's status,
  // which would cover the glider's, hidden.
  void draw_interface() const
  {
    hud().get_status().hide();
    draw(hud());
  }
  // Charges in use: moved from the free list to the running one.
  static void use(std::vector<weapon_timer*>& free, std::vector<weapon_timer*>& running, size_t n)
  {
    for (size_t i = 0; i < n; ++i) {
      running.push_back(free.back());
      free.pop_back();
    }
  }
  float status_bottom()
  {
    // The script stores the function's result in static 0 of g, where num(0) picks it up once pass
    // has run it.
    load_g("bsl \"get_hero_status_widget_bottom()\"\npop static g 0");
    EXPECT_EQ(pass(), "");
    return num(0);
  }

  ai_locomotion_tarnok* loco = nullptr;
  hero_hooks saved_hero_hooks;
};
} // namespace

TEST_F(glider_hud, it_is_made_once_under_the_hud_over_its_background)
{
  loco->load_glider_bg_widget();
  ASSERT_NE(loco->glider_widget_ptr, nullptr);
  glider_widget& w = widget_of();
  EXPECT_EQ(w.get_name(), stringx("interface-glider_status"));
  EXPECT_EQ(w.get_parent(), &hud()) << "beside the hero's status";
  EXPECT_TRUE(w.is_shown());
  EXPECT_EQ(w.get_background()->get_name(), stringx("glider_bomb_icon"));
  EXPECT_TRUE(w.get_background()->is_open());
  EXPECT_EQ(w.get_background()->get_layer(), 0);
  // Hiding it first lets the second load show that it leaves an existing widget's state alone as
  // well as not making another.
  w.hide();
  loco->load_glider_bg_widget();
  EXPECT_EQ(loco->glider_widget_ptr, &w) << "no second widget";
  EXPECT_FALSE(w.is_shown()) << "nor shown again";
}

TEST_F(glider_hud, the_heat_colour_runs_from_green_through_yellow_to_red)
{
  struct shade
  {
    float h;
    // The samples fit red rising from 0.25 to 0.5 and green falling from 0.75 to 1, with yellow
    // between. At 0.375 red is halfway, 0.5 x 0.6 = 0.3.
    color c;
  } cases[] = {
      {0.0f, {0.0f, 0.6f, 0.0f, 1.0f}},   {0.2499f, {0.0f, 0.6f, 0.0f, 1.0f}}, {0.25f, {0.0f, 0.6f, 0.0f, 1.0f}},
      {0.375f, {0.3f, 0.6f, 0.0f, 1.0f}}, {0.5f, {0.6f, 0.6f, 0.0f, 1.0f}},    {0.75f, {0.6f, 0.6f, 0.0f, 1.0f}},
      {0.875f, {0.6f, 0.3f, 0.0f, 1.0f}}, {1.0f, {0.6f, 0.0f, 0.0f, 1.0f}},
  };
  for (const shade& s : cases) {
    const color c = glider_heat_color(s.h);
    EXPECT_NEAR(c.r, s.c.r, 1e-5f) << s.h;
    EXPECT_NEAR(c.g, s.c.g, 1e-5f) << s.h;
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
  }
}

TEST_F(glider_hud, the_overheat_pulse_swings_between_its_bounds)
{
  // The pulse moves 0.7 a second: 0.6 - 0.07 = 0.53. A whole second would take it below zero, so
  // it stops at 0.3 and turns, and the way up mirrors this with a stop at 0.6.
  EXPECT_NEAR(advance_glider_pulse(0.1f), 0.53f, 1e-5f);
  EXPECT_NEAR(advance_glider_pulse(1.0f), 0.3f, 1e-5f) << "held at the bottom";
  EXPECT_EQ(glider_widget::pulse_direction, 1.0f) << "and turned";
  EXPECT_NEAR(advance_glider_pulse(0.1f), 0.37f, 1e-5f);
  EXPECT_NEAR(advance_glider_pulse(1.0f), 0.6f, 1e-5f);
  EXPECT_EQ(glider_widget::pulse_direction, -1.0f);
}

TEST_F(glider_hud, the_interface_pass_draws_the_heat_and_the_free_charges_over_the_background)
{
  loco->load_glider_bg_widget();
  hud().show();
  loco->glider_heat = 50.0f;
  // Leaves 6 of 8 blades and 3 of 6 napalm charges free, so the two bars end at different places
  // and a mix-up would show.
  use(loco->free_blade_timers, loco->running_blade_timers, 2);
  use(loco->free_napalm_timers, loco->running_napalm_timers, 3);
  draw_interface();
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "hud_glider", 0, 48, 136, 40));
  EXPECT_TRUE(near_color(at(30, 70), glider_back, 2)) << "the background";
  EXPECT_TRUE(near_color(at(70, 57), {153, 153, 0, 255}, 3)) << "heat at half: yellow";
  EXPECT_TRUE(near_color(at(70, 65), {130, 102, 140, 255}, 3)) << "blades";
  EXPECT_TRUE(near_color(at(70, 73), {214, 107, 0, 255}, 3)) << "napalm";
  EXPECT_TRUE(near_color(at(110, 65), glider_back, 2)) << "six of eight blades";
  EXPECT_TRUE(near_color(at(100, 73), glider_back, 2)) << "three of six bombs";

  loco->glider_heat = 250.0f;
  use(loco->free_blade_timers, loco->running_blade_timers, 6);
  draw_interface();
  EXPECT_TRUE(near_color(at(118, 57), {153, 0, 0, 255}, 3)) << "beyond the maximum: full and red";
  EXPECT_TRUE(near_color(at(67, 65), glider_back, 2)) << "every blade in use: empty";
  // The charge is handed back by hand because no frame is advanced here. One free of eight fills
  // the bar past x = 67 but not as far as 74.
  loco->running_blade_timers.front()->time_left = 0.0f;
  loco->free_blade_timers.push_back(loco->running_blade_timers.front());
  loco->running_blade_timers.erase(loco->running_blade_timers.begin());
  draw_interface();
  EXPECT_TRUE(near_color(at(67, 65), {130, 102, 140, 255}, 3)) << "one back: an eighth";
  EXPECT_TRUE(near_color(at(74, 65), glider_back, 2));
}

TEST_F(glider_hud, overheated_the_heat_bar_pulses_red)
{
  loco->load_glider_bg_widget();
  hud().show();
  loco->glider_heat = 100.0f;
  loco->glider_overheated = true;
  // Starts below 0.6, the red of an ordinary full bar, so a bar that ignored the overheat would
  // come out too bright.
  glider_widget::pulse_red = 0.4f;
  draw_interface();
  const gx::color c = at(70, 57);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
  EXPECT_LT(glider_widget::pulse_red, 0.6f);
  // Compared with the value after drawing and not with 0.4, since the pulse may have moved during
  // the frames.
  EXPECT_NEAR(c.r, glider_widget::pulse_red * 255.0f, 3.0f) << "the pulse's red";
}

TEST_F(glider_hud, playing_the_villain_the_status_bottom_is_the_glider_backgrounds_when_there_is_one)
{
  const float status = hud().get_status().get_backing()->get_bottom();
  grimbo = true;
  EXPECT_FLOAT_EQ(status_bottom(), status) << "no glider widget: the hero status's";
  loco->load_glider_bg_widget();
  EXPECT_FLOAT_EQ(status_bottom(), widget_of().get_background()->get_bottom());
  // Makes sure the two bottoms differ; otherwise the check above could pass with the wrong widget.
  EXPECT_NE(widget_of().get_background()->get_bottom(), status);
  grimbo = false;
  EXPECT_FLOAT_EQ(status_bottom(), status);
}

TEST_F(glider_hud, the_widget_and_its_locomotion_each_outlive_the_other_safely)
{
  loco->load_glider_bg_widget();
  the_game->hud_clear();
  EXPECT_EQ(loco->glider_widget_ptr, nullptr) << "gone with the HUD, forgotten";
  // The second half needs a HUD again, both for the new widget to hang under and for hud() to
  // return.
  the_game->hud_init();
  loco->load_glider_bg_widget();
  ASSERT_NE(loco->glider_widget_ptr, nullptr);
  // Counted with the glider widget in place, so exactly one child must go with the locomotion.
  const size_t children = hud().get_children().size();
  hero->destroy_ai_ifc();
  EXPECT_EQ(hud().get_children().size(), children - 1) << "the locomotion takes its widget along";
}

TEST_F(glider_hud, overheating_and_cooling_down_start_the_villains_glider_scripts)
{
  // Each function leaves its own mark, 1 at offset 0 and 2 at offset 4, so the test can tell which
  // one ran.
  const std::string heard = load_g("", "function plr_glider_overheat_start(entity)\npsh imm 1\npop static g 0\nret\nend\n"
                                       "function plr_glider_overheat_stop(entity)\npsh imm 2\npop static g 4\nret\nend\n");
  EXPECT_EQ(heard, "");
  script::gso = world->get_script_manager().find_object(stringx("g"));
  ASSERT_NE(script::gso, nullptr);
  script::gsoi = script::gso->find_instance(stringx("__auto"));
  ASSERT_NE(script::gsoi, nullptr);
  entity* glider = add_entity("GLIDER", {0.0f, 0.0f, 0.0f});
  ai_interface* ai = hero->ai_ifc();
  // The interface takes ownership of the goal; the locomotion keeps a plain pointer to it.
  loco->hero_goal = static_cast<tarnokX_ai_goal*>(ai->add_goal(std::make_unique<villain_goal>(ai, glider)));
  loco->load_glider_bg_widget();
  loco->glider_guns_firing = true;
  // One short of the full heat of 100, so a single short frame of firing crosses it.
  loco->glider_heat = 99.0f;
  loco->frame_advance(0.1f);
  EXPECT_TRUE(loco->glider_overheated);
  pass();
  EXPECT_EQ(num(0), 1.0f) << "started as it overheated";
  EXPECT_EQ(num(4), 0.0f);
  loco->glider_guns_firing = false;
  loco->frame_advance(0.1f);
  // Long enough to cool fully in one step, which ends the overheat and starts the stop script.
  loco->frame_advance(20.0f);
  EXPECT_FALSE(loco->glider_overheated);
  pass();
  EXPECT_EQ(num(4), 2.0f) << "stopped when cool";
  // These globals point into this test's world and would dangle for whatever runs next.
  script::gso = nullptr;
  script::gsoi = nullptr;
}
