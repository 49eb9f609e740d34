/*
 * Tests the pad command log, which records motor, recalibrate and reset commands with the retrace
 * they were given at. The tests issue commands and read the log back by position.
 */
#include "console/pad.h"

#include "console/vi.h"

#include <gtest/gtest.h>

#include <vector>

namespace pad = console::pad;

namespace {

class pad_test : public testing::Test
{
protected:
  pad_test()
  {
    // The tests expect both the retrace count and the log to begin at zero, so each one starts
    // from a fresh state.
    console::vi::init();
    pad::unplug_all();
  }
  ~pad_test() override { pad::unplug_all(); }
};

}  // namespace

TEST_F(pad_test, commands_are_logged_with_their_retrace)
{
  pad::control_motor(1, pad::motor_rumble);
  console::vi::wait_for_retrace();
  console::vi::wait_for_retrace();
  // The mask has one bit per port from the top down, so this logs four entries, ports 0 to 3. With
  // the two valid motor commands that makes six; port 7 adds none.
  pad::recalibrate(0xF0000000u);
  pad::control_motor(1, pad::motor_stop_hard);
  pad::control_motor(7, pad::motor_rumble);  // no such port
  EXPECT_EQ(pad::get_motor(1), pad::motor_stop_hard);
  EXPECT_EQ(pad::get_motor(0), pad::motor_stop);

  const std::vector<pad::log_entry> log = pad::log_since(0);
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].kind, pad::command_kind::motor);
  EXPECT_EQ(log[0].retrace, 0u);
  EXPECT_EQ(log[0].motor, pad::motor_rumble);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(log[1 + p].kind, pad::command_kind::recalibrate);
    EXPECT_EQ(log[1 + p].port, p);
    EXPECT_EQ(log[1 + p].retrace, 2u);
  }
  EXPECT_EQ(log[5].motor, pad::motor_stop_hard);
  EXPECT_EQ(pad::log_since(5).size(), 1u);
  EXPECT_TRUE(pad::log_since(6).empty());
}

TEST_F(pad_test, an_empty_port_reset_again_is_logged_once_until_something_is_plugged_in)
{
  for (int poll = 0; poll < 50; ++poll)
    pad::reset(pad::chan0_bit >> 2);
  EXPECT_EQ(pad::log_since(0).size(), 1u);
  pad::status s;
  s.err = pad::err_none;
  // Plugging something in makes the next reset count again, while the repeat after it adds
  // nothing: 1 + 1 = 2.
  pad::set_status(2, s);
  pad::reset(pad::chan0_bit >> 2);
  pad::reset(pad::chan0_bit >> 2);
  EXPECT_EQ(pad::log_since(0).size(), 2u);
}

TEST_F(pad_test, the_log_keeps_its_latest_entries_and_counts_every_one)
{
  for (int n = 0; n < 70000; ++n)
    pad::control_motor(0, n % 2 ? pad::motor_rumble : pad::motor_stop);
  const std::vector<pad::log_entry> all = pad::log_since(0);
  EXPECT_EQ(all.size(), 65536u);
  EXPECT_EQ(all.back().motor, pad::motor_rumble);
  // Positions go on counting entries that were dropped. Of 70,000 commands the last 65,536 are
  // kept, yet 69,999 still names the final one, which is odd and therefore a rumble.
  EXPECT_EQ(pad::log_since(69999).size(), 1u);
  EXPECT_TRUE(pad::log_since(70000).empty());
}
