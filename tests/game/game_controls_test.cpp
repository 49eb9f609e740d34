/*
 * Drives the game's control table through simulated controllers, from the raw status of a port up
 * to the values the game reads. A test sets a port's status and calls frame(), which scans and
 * polls the devices, and then looks at the input manager, at a button or axis record, or at the
 * game itself. A new status shows in the manager's values after the next frame(), so the order of
 * these calls matters. The ports and the clock mode are global, and the fixture puts them back
 * after each test.
 */
#include "game/game_controls.h"

#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/joypad_device.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace pad = console::pad;

namespace {

// Builds the status of a connected controller. The stick values are narrowed to signed bytes, so
// they must lie between -128 and 127.
pad::status plugged(std::uint16_t buttons = 0, int sy = 0, int sub_y = 0)
{
  pad::status s;
  s.err = pad::err_none;
  s.button = buttons;
  s.stick_y = static_cast<std::int8_t>(sy);
  s.substick_y = static_cast<std::int8_t>(sub_y);
  return s;
}

// The game on a console whose controllers the test plugs in and presses.
class game_controls_test : public testing::Test
{
protected:
  game_controls_test()
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    pad::unplug_all();
    // The first frame sees the new controller and the second lets that change pass, since a
    // connection change shows in the disconnect state for a single frame.
    pad::set_status(0, plugged());
    frame();
    frame();
  }
  ~game_controls_test() override
  {
    pad::unplug_all();
    console::os::set_deterministic_time(false);
    g_world_ptr = nullptr;
  }
  void frame()
  {
    manager.scan_devices();
    manager.poll_devices();
    console::vi::wait_for_retrace();
  }

  // Members are built in this order and destroyed in reverse, so the pads and the manager exist
  // for the whole life of the game.
  pad_input_mgr pads;
  input_mgr manager;
  game the_game;
};

}  // namespace

TEST(game_control_table, registers_143_controls_in_their_order_with_the_analog_ones)
{
  int count = 0;
  const int* order = game_control_registration_order(count);
  ASSERT_EQ(count, 143);
  // A set drops duplicates, so its size of 143 proves that no control is registered twice.
  const std::set<int> ids(order, order + count);
  EXPECT_EQ(ids.size(), 143u);
  for (int id = 0; id <= 127; ++id)
    EXPECT_TRUE(ids.count(id)) << id;
  for (int id : {131, 132, 133, 134, 144, 145, 151, 264, 265, 266})
    EXPECT_TRUE(ids.count(id)) << id;
  // The order is not numeric: index 5 holds 5, index 6 jumps to 145, index 12 holds 151 and index
  // 13 returns to 8.
  EXPECT_EQ(order[5], 5);
  EXPECT_EQ(order[6], 145);
  EXPECT_EQ(order[12], 151);
  EXPECT_EQ(order[13], 8);
  EXPECT_EQ(order[count - 8], 131);
  EXPECT_EQ(order[count - 7], 133);
  EXPECT_EQ(order[count - 1], 266);
}

TEST_F(game_controls_test, registration_types_and_default_mapping)
{
  struct row {
    int control;
    control_t type;
    std::size_t axes;  // device 9 has no device, so only main-controller axes are mapped
  };
  const row rows[] = {
    {0, CT_DIGITAL, 1},  {4, CT_DIGITAL, 2}, {8, CT_ANALOG, 1},   {32, CT_ANALOG, 1},  {127, CT_ANALOG, 0},
    {132, CT_DIGITAL, 2}, {134, CT_DIGITAL, 1}, {145, CT_DIGITAL, 0}, {202, CT_DIGITAL, 1}, {263, CT_DIGITAL, 0},
    // The hero's first block on the pad, its analogue offsets 10 to 17, offset 6 and the
    // other blocks without a device.
    {184, CT_DIGITAL, 1}, {188, CT_DIGITAL, 1}, {190, CT_DIGITAL, 0}, {194, CT_ANALOG, 1},  {201, CT_ANALOG, 1},
    {203, CT_DIGITAL, 0}, {214, CT_ANALOG, 0},  {224, CT_DIGITAL, 0},
  };
  // A control without axes is still registered, so a missing control and an empty axis list are
  // told apart; the assertion also guards the reads through c.
  for (const row& r : rows) {
    const game_control* c = manager.get_control(r.control);
    ASSERT_NE(c, nullptr) << r.control;
    EXPECT_EQ(c->type, r.type) << r.control;
    EXPECT_EQ(c->axes.size(), r.axes) << r.control;
  }
  EXPECT_EQ(manager.get_control(135), nullptr);
  EXPECT_EQ(manager.get_control(0)->axes[0].axis, 10);
  EXPECT_EQ(manager.get_control(202)->axes[0].axis, 20);
  // Control 184 shares axis 10 with control 0, so one button drives both.
  EXPECT_EQ(manager.get_control(184)->axes[0].axis, 10);
  EXPECT_EQ(manager.get_control(194)->axes[0].axis, 5);
  EXPECT_EQ(manager.get_control(195)->axes[0].axis, 4);
}

TEST_F(game_controls_test, digital_controls_sum_their_axes_and_analog_ones_read_the_value)
{
  // With both sticks at full range, control 4 adds up two axes to 2, while control 8 has a single
  // axis and stays at 1. The sign is left out of the comparison.
  pad::set_status(0, plugged(0, 127, 127));
  frame();
  EXPECT_EQ(std::fabs(manager.get_control_state(4)), 2.0f);  // main stick and second stick
  EXPECT_EQ(std::fabs(manager.get_control_state(8)), 1.0f);
  // 40 of 127 is about 0.31: too little for the digital control, which reads 0, while the analogue
  // one still passes on a value.
  pad::set_status(0, plugged(0, 40, 0));
  frame();
  EXPECT_EQ(manager.get_control_state(4), 0.0f);  // not past 0.75
  const float analog = std::fabs(manager.get_control_state(8));
  EXPECT_GT(analog, 0.0f);
  EXPECT_LT(analog, 0.75f);
}

TEST_F(game_controls_test, a_button_record_times_how_long_it_is_held)
{
  game_button a(0);
  const float dt = 1.0f / 60.0f;
  struct step {
    std::uint16_t buttons;
    bool down, pressed, released;
    float held;
  };
  // Held time starts at 0 on the frame of the press and grows by dt on each later frame held: 0,
  // dt, 2 * dt. The release frame adds nothing, and the frame after it goes back to 0.
  const step steps[] = {
    {0, false, false, false, 0.0f},
    {pad::button_a, true, true, false, 0.0f},
    {pad::button_a, true, false, false, dt},
    {pad::button_a, true, false, false, 2 * dt},
    {0, false, false, true, 2 * dt},  // kept on the release frame
    {0, false, false, false, 0.0f},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    pad::set_status(0, plugged(steps[i].buttons));
    frame();
    a.update(dt);
    EXPECT_EQ(a.down, steps[i].down) << i;
    EXPECT_EQ(a.pressed, steps[i].pressed) << i;
    EXPECT_EQ(a.released, steps[i].released) << i;
    EXPECT_FLOAT_EQ(a.held_time, steps[i].held) << i;
  }
}

TEST_F(game_controls_test, an_axis_record_knows_its_dead_zone)
{
  // With a dead zone of 0.5, a stick at 40 of 127 lies inside and one at 127 outside.
  game_axis vertical(8, 0.5f);
  pad::set_status(0, plugged(0, 40));
  frame();
  vertical.update(0.0f);
  EXPECT_TRUE(vertical.in_dead_zone);
  pad::set_status(0, plugged(0, 127));
  frame();
  vertical.update(0.0f);
  EXPECT_FALSE(vertical.in_dead_zone);
  EXPECT_NE(vertical.delta, 0.0f);
}

TEST_F(game_controls_test, pulling_a_controller_out_and_back_gives_the_disconnect_states)
{
  // 5 is none of the expected states, so the 0 read next must have been written by the call.
  float state = 5.0f;
  the_game.get_disconnect_state(&state);
  EXPECT_EQ(state, 0.0f);
  pad::unplug_all();
  frame();
  the_game.get_disconnect_state(&state);
  EXPECT_EQ(state, 1.0f);
  // With the port empty START reads pressed through "no controller".
  EXPECT_EQ(manager.get_control_state(132), 1.0f);
  EXPECT_EQ(manager.get_control_delta(132), 1.0f);
  // Nothing changed since the last frame, so the state falls back to 0 although the port is still
  // empty.
  frame();
  the_game.get_disconnect_state(&state);
  EXPECT_EQ(state, 0.0f);
  pad::set_status(0, plugged());
  frame();
  the_game.get_disconnect_state(&state);
  EXPECT_EQ(state, -1.0f);
  EXPECT_EQ(manager.get_control_state(132), 0.0f);
}

TEST_F(game_controls_test, on_the_front_end_a_press_on_another_controller_makes_it_the_main_one)
{
  joypad_device& third = pads.get_device(2);
  // The device at index 2 reads port 2 but carries id 3, and the id is what get_current_pad()
  // returns below.
  third.set_id(3);
  manager.insert_device(&third);
  pad::set_status(2, plugged());
  frame();
  ASSERT_TRUE(the_game.is_front_end());
  EXPECT_FALSE(the_game.is_button_pressed(20));
  pad::set_status(2, plugged(pad::button_start));
  frame();
  EXPECT_TRUE(the_game.is_button_pressed(20));
  EXPECT_EQ(manager.get_current_pad(), 3);
  EXPECT_EQ(manager.get_control_state(132), 1.0f);  // START now reads the third port
}

TEST_F(game_controls_test, mapping_again_after_an_insertion_keeps_one_axis_per_mapping)
{
  // Controls 132 and 0 had two axes and one before this call; appending to the old mappings would
  // give four and two.
  the_game.reset_control_mappings();
  EXPECT_EQ(manager.get_control(132)->axes.size(), 2u);
  EXPECT_EQ(manager.get_control(0)->axes.size(), 1u);
}

TEST_F(game_controls_test, the_a_button_or_start_skips_the_logo_page)
{
  EXPECT_FALSE(the_game.skip_button_check());
  // There is no frame() between the new status and the check, so the check picks up the status by
  // itself. It compares with its own previous call: A gives true once, then false while held.
  pad::set_status(0, plugged(pad::button_a));
  EXPECT_TRUE(the_game.skip_button_check());
  EXPECT_FALSE(the_game.skip_button_check()) << "held, not pressed again";
  pad::set_status(0, plugged());
  EXPECT_FALSE(the_game.skip_button_check());
  pad::set_status(0, plugged(pad::button_start));
  EXPECT_TRUE(the_game.skip_button_check());
}
