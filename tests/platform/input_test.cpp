/*
 * Drives simulated controller ports and checks what comes out of the input manager: axis values,
 * control states, changes between polls and motor commands. A test sets a port's status, runs a
 * frame to scan and poll, then reads the manager by control id. Controls map to axes of device 1,
 * which picks its port during a frame, so the tests run one before expecting live values. Pad
 * state, the command log and the clock live outside the fixture, which therefore unplugs the pads
 * and switches the time mode around each test.
 */
#include "platform/input/input_mgr.h"

#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "platform/input/joypad_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pad = console::pad;

namespace {

// Builds the status of a connected pad, at rest by default; a default-constructed status, by
// contrast, reads as no controller. Stick values must fit a signed byte, -128 to 127.
pad::status plugged(std::uint16_t buttons = 0, int sx = 0, int sy = 0)
{
  pad::status s;
  s.err = pad::err_none;
  s.button = buttons;
  s.stick_x = static_cast<std::int8_t>(sx);
  s.stick_y = static_cast<std::int8_t>(sy);
  return s;
}

class input_test : public testing::Test
{
protected:
  input_test()
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    pad::unplug_all();
  }
  ~input_test() override
  {
    pad::unplug_all();
    console::os::set_deterministic_time(false);
  }
  // Pads as the game's frame finds them: a scan, then a poll.
  void frame()
  {
    manager.scan_devices();
    manager.poll_devices();
    // The retrace moves time on between polls, and the motor patterns are timed against it.
    console::vi::wait_for_retrace();
  }
  // Registers before mapping, because a mapping for an unknown id is ignored. Several axes on one
  // control add up.
  void control(int id, control_t type, std::vector<int> axes)
  {
    game_control c;
    c.id = id;
    c.type = type;
    manager.register_control(c);
    for (int axis : axes)
      manager.map_control(id, 1, axis);
  }

  // Declared before the manager, so it is built first and destroyed last.
  pad_input_mgr pads;
  input_mgr manager;
};

}  // namespace

TEST(joypad_axes, each_axis_reads_its_part_of_the_status)
{
  struct row {
    pad::status s;
    int axis;
    float value;
  };
  // The trigger range runs from 30 to 180: 105 gives (105 - 30) / 150 = 0.5. The main stick
  // reaches full scale at 80, so 24 gives 0.3, and the substick at 61. The status left unconnected
  // makes axis 22 read 1.
  pad::status trig_low = plugged(), trig_mid = plugged(), trig_high = plugged(), subs = plugged(), missing;
  trig_low.trigger_left = 30;
  trig_mid.trigger_left = 105;
  trig_mid.trigger_right = 105;
  trig_high.trigger_right = 180;
  subs.substick_x = 61;
  subs.substick_y = -30;
  const row rows[] = {
      {plugged(pad::button_left | pad::button_right), 0, -1.0f},  // left wins
      {plugged(pad::button_right), 0, 1.0f},
      {plugged(pad::button_up | pad::button_down), 1, 1.0f},      // down wins
      {plugged(pad::button_up), 1, -1.0f},
      {plugged(pad::button_left, 72), 2, -1.0f},                  // the d-pad's -1 beats 0.9
      {plugged(0, 24), 2, 0.3f},
      {plugged(pad::button_down, 0, 80), 3, 1.0f},                // tie: the d-pad's
      {plugged(0, 80), 4, 1.0f},
      {plugged(0, 127), 4, 1.0f},
      {plugged(0, -40), 4, -0.5f},
      {plugged(0, 0, 40), 5, -0.5f},                              // pushing up reads negative
      {plugged(0, 0, -128), 5, 1.0f},
      {subs, 7, 1.0f},
      {subs, 8, 30.0f / 61.0f},
      {plugged(pad::button_a), 10, 1.0f},
      {plugged(pad::button_b), 11, 1.0f},
      {plugged(pad::button_x), 13, 1.0f},
      {plugged(pad::button_y), 14, 1.0f},
      {trig_low, 15, 0.0f},
      {trig_mid, 15, 0.5f},
      {trig_mid, 18, 0.5f},
      {trig_high, 18, 1.0f},
      {plugged(pad::trigger_l), 16, 1.0f},
      {plugged(pad::trigger_r), 17, 1.0f},
      {plugged(pad::trigger_z), 19, 1.0f},
      {plugged(pad::button_start), 20, 1.0f},
      {plugged(0xFFFF, 100, 100), 6, 0.0f},
      {plugged(0xFFFF, 100, 100), 21, 0.0f},
      {missing, 22, 1.0f},
      {plugged(), 22, 0.0f},
      {plugged(0xFFFF), 23, 0.0f},
  };
  for (const row& r : rows)
    EXPECT_FLOAT_EQ(joypad_device::axis_value(r.s, r.axis), r.value) << "axis " << r.axis;
}

TEST_F(input_test, the_pad_is_the_first_port_with_a_working_controller_and_stays_chosen)
{
  pad::status broken;
  broken.err = pad::err_transfer;
  // Port 2 comes first in port order, so it wins although the pad on port 3 reads without error.
  pad::set_status(2, broken);
  pad::set_status(3, plugged(pad::button_a));
  // Device 1 exists before any port has been chosen.
  ASSERT_NE(manager.get_device(1), nullptr);
  EXPECT_FALSE(manager.is_pad_chosen());
  frame();
  ASSERT_TRUE(manager.is_pad_chosen());
  const auto* chosen = dynamic_cast<const joypad_device*>(manager.get_device(1));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->get_port(), 2);  // a transfer error still counts as a controller
  EXPECT_EQ(chosen->get_id(), 1);
  // Ports 0 and 1 had no controller: they were reset.
  const std::vector<pad::log_entry> log = pad::log_since(0);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].kind, pad::command_kind::reset);
  EXPECT_EQ(log[0].port, 0);
  EXPECT_EQ(log[1].port, 1);

  // A pad appearing on a lower port must not take the device away from port 2.
  pad::set_status(0, plugged());
  frame();
  EXPECT_EQ(dynamic_cast<const joypad_device*>(manager.get_device(1))->get_port(), 2);
}

TEST_F(input_test, digital_controls_threshold_and_sum_their_axes)
{
  pad::set_status(0, plugged());
  frame();
  control(1, CT_DIGITAL, {10, 11});
  control(2, CT_DIGITAL, {4});
  control(3, CT_ANALOG, {4, 10});
  control(4, CT_DIGITAL, {99});  // past the axis table: reads 0
  manager.map_control(9, 1, 10);  // not registered: ignored
  manager.map_control(1, 7, 10);  // no such device: ignored
  EXPECT_EQ(manager.get_control(1)->axes.size(), 2u);
  EXPECT_EQ(manager.get_control(9), nullptr);

  // 60 / 80 is 0.75, which a digital control still treats as released; 61 / 80 is past it and
  // gives a full 1 with the stick's sign. The analog control adds 0.75 and the button's 1.
  pad::set_status(0, plugged(pad::button_a | pad::button_b, 60));  // stick at exactly 0.75
  frame();
  EXPECT_FLOAT_EQ(manager.get_control_state(1), 2.0f);  // sums are not clamped
  EXPECT_FLOAT_EQ(manager.get_control_state(2), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_state(3), 1.75f);
  EXPECT_FLOAT_EQ(manager.get_control_state(4), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_state(77), 0.0f);
  pad::set_status(0, plugged(0, -61));
  frame();
  EXPECT_FLOAT_EQ(manager.get_control_state(2), -1.0f);
  // Clearing removes the links to axes but keeps the registered controls, so the state falls to 0
  // while the lookup still succeeds.
  manager.clear_mapping();
  EXPECT_FLOAT_EQ(manager.get_control_state(2), 0.0f);
  EXPECT_NE(manager.get_control(2), nullptr);
}

TEST_F(input_test, deltas_and_triggers_follow_the_change_since_the_last_poll)
{
  pad::set_status(0, plugged());
  frame();
  control(1, CT_DIGITAL, {10});
  control(2, CT_ANALOG, {4});
  // A neutral poll after mapping gives the next one a zero to be measured from.
  frame();
  pad::set_status(0, plugged(pad::button_a, 40));
  frame();
  EXPECT_FLOAT_EQ(manager.get_control_delta(1), 1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_trigger(1), 1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_delta(2), 0.5f);
  frame();  // held
  EXPECT_FLOAT_EQ(manager.get_control_delta(1), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_trigger(1), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_state(1), 1.0f);
  // The stick swings from 0.5 to -0.5, a delta of -1. Releasing the button also gives -1, but
  // leaves the trigger at 0.
  pad::set_status(0, plugged(0, -40));
  frame();
  EXPECT_FLOAT_EQ(manager.get_control_delta(1), -1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_trigger(1), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_delta(2), -1.0f);
}

TEST_F(input_test, an_unplugged_pad_keeps_its_last_good_values_is_reset_and_comes_back)
{
  pad::set_status(0, plugged());
  frame();
  control(1, CT_DIGITAL, {10});
  pad::set_status(0, plugged(pad::button_a));
  frame();
  // Two polls with the button held make both the current and the previous value 1 before the pad
  // goes.
  frame();
  const std::size_t logged = pad::log_since(0).size();
  pad::set_status(0, pad::status{});
  frame();
  input_device* device = manager.get_device(1);
  EXPECT_FLOAT_EQ(device->get_axis_state(22, 22), 1.0f);
  EXPECT_FLOAT_EQ(device->get_axis_old_state(10, 10), 1.0f);
  frame();
  frame();
  EXPECT_FLOAT_EQ(device->get_axis_old_state(10, 10), 1.0f);  // the last good read
  const std::vector<pad::log_entry> resets = pad::log_since(logged);
  ASSERT_EQ(resets.size(), 1u);  // reset at every poll, logged once
  EXPECT_EQ(resets[0].kind, pad::command_kind::reset);

  // The button is down on return as it was at the last good read, so the delta is 0 and no new
  // press is seen.
  pad::set_status(0, plugged(pad::button_a));
  frame();
  EXPECT_FLOAT_EQ(device->get_axis_state(22, 22), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_state(1), 1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_delta(1), 0.0f);
}

TEST_F(input_test, the_test_callbacks_replace_every_device)
{
  pad::set_status(0, plugged(pad::button_a));
  frame();
  control(1, CT_DIGITAL, {10});
  // From here the callbacks answer for control ids: 192 reads as held without being registered,
  // and control 1 reads 0 although its button is down.
  register_vessik_monkey();
  EXPECT_FLOAT_EQ(manager.get_control_state(192), 1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_delta(192), 1.0f);
  EXPECT_FLOAT_EQ(manager.get_control_state(1), 0.0f);
  EXPECT_FLOAT_EQ(manager.get_control_delta(191), 0.0f);
}

TEST_F(input_test, the_motor_plays_the_pattern_of_its_intensity)
{
  pad::set_status(0, plugged());
  frame();
  auto* device = dynamic_cast<joypad_device*>(manager.get_device(1));
  ASSERT_NE(device, nullptr);
  struct row {
    float intensity;
    const std::uint32_t* pattern;
  };
  // The rows fit bands of a fifth: 0.7 / 0.2 = 3.5 selects speed 3, while 1.0 gives 5 and is held
  // to 4. Negative and NaN intensities fall to speed 0.
  for (const row& r : {row{0.5f, pad_motor_speed2}, row{1.0f, pad_motor_speed4}, row{-1.0f, pad_motor_speed0},
                       row{0.19f, pad_motor_speed0}, row{0.2f, pad_motor_speed1}, row{0.7f, pad_motor_speed3},
                       row{std::nanf(""), pad_motor_speed0}}) {
    device->vibrate(r.intensity);
    EXPECT_EQ(device->get_motor().list, r.pattern) << r.intensity;
  }

  // Speed 0: 33 ms of rumble, then 132 ms hard stopped, over and over (at 60 frames a second).
  device->vibrate(0.1f);
  const std::size_t from = pad::log_since(0).size();
  // One cycle takes 165 ms, about ten frames, so 24 frames see at least two starts and two stops.
  for (int n = 0; n < 24; ++n)
    frame();
  std::vector<pad::motor_command> commands;
  std::vector<std::uint32_t> at;
  for (const pad::log_entry& e : pad::log_since(from))
    if (e.kind == pad::command_kind::motor) {
      commands.push_back(e.motor);
      at.push_back(e.retrace);
    }
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0], pad::motor_rumble);
  EXPECT_EQ(commands[1], pad::motor_stop_hard);
  EXPECT_EQ(commands[2], pad::motor_rumble);
  // A step ends at the first poll after its time: 33 ms, then 132 ms, in 16.7 ms frames.
  EXPECT_NEAR(static_cast<double>(at[1] - at[0]), 2.5, 0.5);
  // 132 ms is 7.9 frames, so 8 or 9 retraces are accepted; the 33 ms step allows 2 or 3.
  EXPECT_NEAR(static_cast<double>(at[2] - at[1]), 8.5, 0.5);

  device->stop_vibration();
  EXPECT_EQ(pad::get_motor(0), pad::motor_stop_hard);
  // Once stopped, a further poll must not send another motor command.
  const std::size_t stopped = pad::log_since(0).size();
  frame();
  EXPECT_EQ(pad::log_since(stopped).size(), 0u);
  // The four-argument form restarts the pattern it had.
  device->vibrate(0, 0, 0, 0);
  frame();
  EXPECT_EQ(pad::get_motor(0), pad::motor_rumble);
}
