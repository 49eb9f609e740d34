/*
 * Follows a button from the pad in the first port through the input manager and the registered
 * controls to the hero goal's button records. The fixture registers and maps the controls and
 * supplies settings through a hook, so a test can change the scheme or layout and call
 * remap_controls. The tests check the control table, the values read, the ids each record ends up
 * with, and what a remap does to a button that is held down.
 */
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "core/error.h"
#include "core/pstring.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pad = console::pad;

namespace
{
// Stands in for the game's settings. It outlives a single test, so the fixture clears it each
// time.
std::map<std::string, float> settings;

// A name that is absent returns false and leaves value untouched, so the caller's own default
// stands.
bool read_setting(const pstring& name, float& value)
{
  for (const auto& [key, v] : settings)
    if (pstring(key.c_str()) == name)
    {
      value = v;
      return true;
    }
  return false;
}

pad::status pressed(std::uint16_t buttons)
{
  pad::status s;
  s.err = pad::err_none;
  s.button = buttons;
  return s;
}

// The pad in the first port, the hero and menu controls registered and mapped as the game
// sets them up, and a hero goal without a brain.
class tarnok_controls : public testing::Test
{
protected:
  // Controls are registered before they are mapped, and one frame then runs with nothing pressed.
  // The report counts are reset last, so that setting up adds nothing to the warnings a test
  // counts.
  tarnok_controls()
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    pad::unplug_all();
    pad::set_status(0, pressed(0));
    register_tarnok_controls();
    register_menu_controls();
    map_menu_controls();
    map_tarnok_controls();
    frame();
    settings.clear();
    g_hero_hooks = {read_setting, nullptr};
    reset_report_counts();
  }
  // The hooks, the pads and the clock mode are global and would otherwise carry over into later
  // tests.
  ~tarnok_controls() override
  {
    g_hero_hooks = {};
    pad::unplug_all();
    console::os::set_deterministic_time(false);
  }
  // Scanning comes before polling, so a pad found in this frame is also read in it.
  void frame()
  {
    manager.scan_devices();
    manager.poll_devices();
    console::vi::wait_for_retrace();
  }
  // Lists the control id of each record in slot order, for comparison with a whole layout at once.
  std::vector<int> ids() const
  {
    std::vector<int> out;
    for (const game_button& b : goal.buttons)
      out.push_back(b.control);
    return out;
  }

  pad_input_mgr pads;
  input_mgr manager;
  // With no brain behind it, the goal can be used here only for its settings and button records.
  tarnokX_ai_goal goal{nullptr, false, false, false};
};

TEST_F(tarnok_controls, registration_types_and_default_mapping)
{
  // Marks a control that is registered but has no axis.
  constexpr int none = -1;
  const struct
  {
    int id;
    control_t type;
    int axis;
  } rows[] = {
      {184, CT_DIGITAL, 10}, {185, CT_DIGITAL, 13}, {186, CT_DIGITAL, 11}, {187, CT_DIGITAL, 14},
      {188, CT_DIGITAL, 15}, {189, CT_DIGITAL, 15}, {190, CT_DIGITAL, none}, {191, CT_DIGITAL, 19},
      {192, CT_DIGITAL, 18}, {193, CT_DIGITAL, 15}, {194, CT_ANALOG, 5},    {195, CT_ANALOG, 4},
      {196, CT_ANALOG, 8},   {197, CT_ANALOG, 7},   {198, CT_ANALOG, 1},    {199, CT_ANALOG, 0},
      {200, CT_ANALOG, 3},   {201, CT_ANALOG, 2},   {202, CT_DIGITAL, 20},  {203, CT_DIGITAL, none},
      // The other configurations are registered, never mapped.
      {204, CT_DIGITAL, none}, {214, CT_ANALOG, none}, {237, CT_ANALOG, none}, {263, CT_DIGITAL, none},
      // The menu controls.
      {168, CT_DIGITAL, 10}, {169, CT_DIGITAL, 11}, {170, CT_DIGITAL, 14}, {171, CT_DIGITAL, 13},
      {172, CT_DIGITAL, 16}, {173, CT_DIGITAL, 18}, {174, CT_DIGITAL, 6},  {175, CT_DIGITAL, 17},
      {176, CT_DIGITAL, 19}, {177, CT_DIGITAL, 9},  {178, CT_ANALOG, 3},   {179, CT_ANALOG, 2},
      {180, CT_DIGITAL, 20}, {181, CT_DIGITAL, 21}, {182, CT_ANALOG, 8},   {183, CT_ANALOG, 7},
  };
  for (const auto& r : rows)
  {
    const game_control* c = manager.get_control(r.id);
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(c->type, r.type) << r.id;
    // An ASSERT, because axes[0] is read below and must exist.
    ASSERT_EQ(c->axes.size(), r.axis == none ? 0u : 1u) << r.id;
    if (r.axis != none)
    {
      EXPECT_EQ(c->axes[0].device, 1) << r.id;
      EXPECT_EQ(c->axes[0].axis, r.axis) << r.id;
    }
  }
  // The ids run from 168 to 263: 16 menu controls, then four configurations of 20 from 184 on.
  // These two lie just outside.
  EXPECT_EQ(manager.get_control(167), nullptr);
  EXPECT_EQ(manager.get_control(264), nullptr);
}

TEST_F(tarnok_controls, the_pad_reads_through_its_controls_and_the_silent_menu_axes_read_0)
{
  pad::set_status(0, pressed(pad::button_a | pad::button_b | pad::button_x | pad::button_y | pad::button_start |
                             pad::trigger_z));
  frame();
  // One button can feed two controls: 168 and 184 both sit on axis 10, so the menu and the hero
  // read it alike.
  for (int id : {168, 169, 170, 171, 176, 180, 184, 185, 186, 187, 191, 202})
    EXPECT_EQ(manager.get_control_state(id), 1.0f) << id;
  // 174, 177 and 181 are mapped yet read 0. The others have no axis, or belong to the
  // configurations of other players.
  for (int id : {174, 177, 181, 190, 203, 204, 224})
    EXPECT_EQ(manager.get_control_state(id), 0.0f) << id;
}

TEST_F(tarnok_controls, the_right_stick_tables_name_each_configurations_c_stick)
{
  for (int player = 0; player < 4; ++player)
  {
    // Each player's controls lie 20 above the previous player's, so player 3 has 257 and 256.
    EXPECT_EQ(player_r_lr_ctrl[player], 197 + 20 * player);
    EXPECT_EQ(player_r_ud_ctrl[player], 196 + 20 * player);
  }
}

TEST_F(tarnok_controls, the_records_follow_player_scheme_and_layout)
{
  // Offsets in the player's configuration, slots 0 to 7.
  using offsets = std::vector<int>;
  // Layout 1 exchanges slots 0 and 3, layout 2 exchanges slots 1 and 2, and layout 3 does both.
  // The classic scheme changes only slots 5 to 7.
  const struct
  {
    bool classic;
    int config;
    offsets want;
  } layouts[] = {
      {false, 0, {3, 2, 1, 0, 4, 5, 9, 5}}, {false, 1, {0, 2, 1, 3, 4, 5, 9, 5}},
      {false, 2, {3, 1, 2, 0, 4, 5, 9, 5}}, {false, 3, {0, 1, 2, 3, 4, 5, 9, 5}},
      {true, 0, {3, 2, 1, 0, 4, 7, 7, 4}},  {true, 1, {0, 2, 1, 3, 4, 7, 7, 4}},
      {true, 2, {3, 1, 2, 0, 4, 7, 7, 4}},  {true, 3, {0, 1, 2, 3, 4, 7, 7, 4}},
  };
  // The base is 184 + 20 * player. An index outside 0 to 3 falls back to player 0 and is stored as
  // 0.
  const struct
  {
    int player;
    int base;
    int stored;
  } players[] = {{0, 184, 0}, {1, 204, 1}, {2, 224, 2}, {3, 244, 3}, {4, 184, 0}, {-1, 184, 0}};
  // One goal goes through all 48 combinations, so each remap has to start from the default order;
  // exchanges made on top of the last layout would pile up. Player 2 with layout 1 starts 224,
  // 226, 225, 227.
  for (const auto& p : players)
    for (const auto& l : layouts)
    {
      settings["CLASSIC_CONTROLS"] = l.classic ? 1.0f : 0.0f;
      settings["CONTROL_CONFIG"] = static_cast<float>(l.config);
      goal.player_index = p.player;
      goal.remap_controls();
      std::vector<int> want;
      for (int o : l.want)
        want.push_back(p.base + o);
      EXPECT_EQ(ids(), want) << "player " << p.player << " classic " << l.classic << " config " << l.config;
      EXPECT_EQ(goal.player_index, p.stored);
      EXPECT_EQ(goal.classic_controls_cache, l.classic);
      EXPECT_EQ(goal.control_config_cache, l.config);
    }
  EXPECT_EQ(reported_warnings(), 0);
}

TEST_F(tarnok_controls, the_goal_starts_on_the_default_ids_and_a_forced_off_scheme_ignores_the_setting)
{
  // Before any remap the records already hold player 0's modern layout 0: 184 plus 3, 2, 1, 0, 4,
  // 5, 9, 5.
  EXPECT_EQ(ids(), (std::vector<int>{187, 186, 185, 184, 188, 189, 193, 189}));
  settings["CLASSIC_CONTROLS"] = 1.0f;
  EXPECT_TRUE(goal.classic_controls_enabled());
  goal.classic_controls_off = true;
  EXPECT_FALSE(goal.classic_controls_enabled());
  goal.remap_controls();
  EXPECT_FALSE(goal.classic_controls_cache);
  // 193 is 184 + 9, the modern look control; the classic scheme would give 184 + 7 = 191.
  EXPECT_EQ(goal.buttons[tarnok_button::look].control, 193);
}

TEST_F(tarnok_controls, an_invalid_layout_warns_once_and_exchanges_nothing)
{
  // The values just outside the valid range of 0 to 3.
  for (int config : {-1, 4})
  {
    reset_report_counts();
    settings["CONTROL_CONFIG"] = static_cast<float>(config);
    goal.remap_controls();
    EXPECT_EQ(reported_warnings(), 1) << config;
    EXPECT_EQ(goal.control_config_cache, config) << "kept, so the goal does not remap again";
    EXPECT_EQ(ids(), (std::vector<int>{187, 186, 185, 184, 188, 189, 193, 189})) << config;
  }
}

TEST_F(tarnok_controls, a_button_held_through_a_remap_is_not_pressed_again)
{
  const float dt = 1.0f / 60.0f;
  game_button& jump = goal.buttons[tarnok_button::jump];
  goal.remap_controls();
  pad::set_status(0, pressed(pad::button_a));
  frame();
  jump.update(dt);
  EXPECT_TRUE(jump.pressed);
  frame();
  // The press itself came in the first update; these further ones build up the held time.
  jump.update(dt);
  jump.update(dt);
  EXPECT_GT(jump.held_time, 0.0f);

  // The web goes on A: the web record now reads the held button.
  settings["CONTROL_CONFIG"] = 1.0f;
  goal.remap_controls();
  game_button& web = goal.buttons[tarnok_button::web];
  EXPECT_EQ(web.control, 184);
  // The remap clears the record's state, so nothing remains from the button it read before.
  EXPECT_FALSE(web.down);
  EXPECT_EQ(web.held_time, 0.0f);
  frame();
  web.update(dt);
  EXPECT_TRUE(web.down);
  // The first update after a remap takes a button that is already down as held, not as a new
  // press, so changing the layout cannot set off an action.
  EXPECT_FALSE(web.pressed);
  EXPECT_EQ(web.held_time, 0.0f);
  // Held time counts from the second update on, so it is exactly one dt here.
  web.update(dt);
  EXPECT_FLOAT_EQ(web.held_time, dt);
  pad::set_status(0, pressed(0));
  frame();
  web.update(dt);
  // Letting go is still reported, even though this record never saw the press.
  EXPECT_TRUE(web.released);
}
} // namespace
