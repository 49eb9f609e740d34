/*
 * Feeds scripted input text to the parser and checks what the pad, disc drive and reset button
 * report as the retrace count advances. Each line takes effect at the retrace it names, so the
 * tests load a script, wait for a retrace and then query the console modules. Those modules hold
 * process-wide state, which the fixture sets up before a test and puts back after it. Further
 * tests cover refused scripts, loading from disk and the query for which retraces hold the
 * picture.
 */
#include "console/input_file.h"

#include "console/dvd.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace pad = console::pad;

namespace {

class input_file_test : public testing::Test
{
protected:
  input_file_test()
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    pad::unplug_all();
  }
  // The drive state, reset button, pads and time mode outlive the fixture, so a test that stops
  // halfway through a script would otherwise pass its state to the next one.
  ~input_file_test() override
  {
    console::input_file::clear();
    pad::unplug_all();
    console::dvd::set_drive_state(console::dvd::drive_ready);
    console::os::set_reset_button(false);
    console::os::set_deterministic_time(false);
  }
  void load(const std::string& text)
  {
    std::string fault;
    // A failed ASSERT returns from this helper only, so the calling test still goes on to its own
    // checks.
    ASSERT_TRUE(console::input_file::parse(text, "test.txt", fault)) << fault;
  }
  static void retraces_to(std::uint32_t count)
  {
    // Returns at once when the count has already been reached, so targets within a test must be
    // given in rising order.
    while (console::vi::get_retrace_count() < count)
      console::vi::wait_for_retrace();
  }
  static pad::status port(int p)
  {
    // pad::read fills in every port, so the array needs room for all of them even though one is
    // wanted.
    pad::status all[pad::port_count];
    pad::read(all);
    return all[p];
  }
};

}  // namespace

TEST_F(input_file_test, each_line_holds_from_its_retrace_on)
{
  // The line for retrace 0 applies as soon as the text is parsed, which is why port 2 is checked
  // before any wait. Comments, blank lines and several lines for the same retrace are all
  // accepted.
  load("# a controller in port 2\n"
       "0 2 A+START+LEFT 10 -20 30 -40 50 255   # pressed at once\n"
       "\n"
       "3 2 -  -128 127 0 0 0 0\n"
       "3 0 error\n"
       "5 2 unplugged\n"
       "5 reset down\n"
       "7 reset up\n"
       "7 disc open\n"
       "9 disc ready\n");
  pad::status s = port(2);
  EXPECT_EQ(s.err, pad::err_none);
  EXPECT_EQ(s.button, pad::button_a | pad::button_start | pad::button_left);
  EXPECT_EQ(s.stick_x, 10);
  EXPECT_EQ(s.stick_y, -20);
  EXPECT_EQ(s.substick_x, 30);
  EXPECT_EQ(s.substick_y, -40);
  EXPECT_EQ(s.trigger_left, 50);
  EXPECT_EQ(s.trigger_right, 255);
  EXPECT_EQ(s.analog_a, 255);  // analog A and B follow their buttons
  EXPECT_EQ(s.analog_b, 0);
  EXPECT_EQ(port(0).err, pad::err_no_controller);  // never named: no controller
  EXPECT_EQ(port(1).err, pad::err_no_controller);

  // Retrace 2 has no line of its own, so the state from retrace 0 still stands. At 3 the '-'
  // releases all buttons and the sticks take their extreme values.
  retraces_to(2);
  EXPECT_EQ(port(2).stick_x, 10);
  retraces_to(3);
  EXPECT_EQ(port(2).button, 0);
  EXPECT_EQ(port(2).stick_x, -128);
  EXPECT_EQ(port(0).err, pad::err_transfer);
  retraces_to(5);
  EXPECT_EQ(port(2).err, pad::err_no_controller);
  EXPECT_TRUE(console::os::get_reset_button_state());
  retraces_to(7);
  EXPECT_FALSE(console::os::get_reset_button_state());
  EXPECT_EQ(console::dvd::get_drive_status(), console::dvd::drive_cover_open);
  EXPECT_FALSE(console::dvd::check_disk());
  retraces_to(9);
  EXPECT_TRUE(console::dvd::check_disk());
}

TEST_F(input_file_test, every_disc_word_sets_its_drive_status)
{
  // The script has to end in 'ready', because the parser refuses one that leaves the disc in an
  // error for good.
  load("1 disc fatal\n2 disc none\n3 disc wrong\n4 disc retry\n5 disc open\n6 disc ready\n");
  const console::dvd::drive_status expected[] = {console::dvd::drive_fatal_error, console::dvd::drive_no_disc,
                                                 console::dvd::drive_wrong_disc, console::dvd::drive_retry,
                                                 console::dvd::drive_cover_open, console::dvd::drive_ready};
  for (std::uint32_t n = 0; n < 6; ++n) {
    // The word at index n is scheduled for retrace n + 1, so index 0 is checked at retrace 1.
    retraces_to(n + 1);
    EXPECT_EQ(console::dvd::get_drive_status(), expected[n]) << n;
  }
}

TEST_F(input_file_test, a_bad_line_is_refused_with_the_file_the_line_and_the_fault)
{
  struct row {
    const char* text;
    const char* fault;
  };
  const row rows[] = {
      {"x 0 -  0 0 0 0 0 0\n", "test.txt line 1: 'x' is not a retrace count"},
      {"-1 0 unplugged\n", "test.txt line 1: '-1' is not a retrace count"},
      {"5 0 unplugged\n# later\n4 0 unplugged\n", "test.txt line 3: retrace 4 comes before the previous line's 5"},
      {"1\n", "test.txt line 1: a port, 'reset' or 'disc' must follow"},
      {"1 4 unplugged\n", "test.txt line 1: '4' is neither a port 0 to 3"},
      {"1 0 A+Q 0 0 0 0 0 0\n", "test.txt line 1: unknown button 'Q'"},
      {"1 0 A+ 0 0 0 0 0 0\n", "test.txt line 1: unknown button ''"},
      {"1 0 a 0 0 0 0 0 0\n", "test.txt line 1: unknown button 'a'"},
      {"1 0 - 128 0 0 0 0 0\n", "test.txt line 1: stick value '128'"},
      {"1 0 - 0 0 0 -129 0 0\n", "test.txt line 1: stick value '-129'"},
      {"1 0 - 0 0 0 0 256 0\n", "test.txt line 1: trigger value '256'"},
      {"1 0 - 0 0 0 0 0\n", "test.txt line 1: a port line is"},
      {"1 0 plugged\n", "test.txt line 1: a port line is"},
      {"1 reset pressed\n", "test.txt line 1: the reset button is 'down' or 'up'"},
      {"1 disc shut\n", "test.txt line 1: unknown disc state 'shut'"},
      {"1 disc open ready\n", "test.txt line 1: 'disc' takes one word"},
      // Nothing would ever end the freeze.
      {"1 disc ready\n2 disc open\n", "test.txt line 2: the disc is never ready again"},
      {"2 disc fatal\n3 reset down\n4 reset up\n", "test.txt line 1: the disc is never ready again"},
      {"2 reset down\n3 disc open\n9 reset up\n", "test.txt line 2: the disc is never ready again"},
  };
  for (const row& r : rows) {
    std::string fault;
    EXPECT_FALSE(console::input_file::parse(r.text, "test.txt", fault)) << r.text;
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the expected text; the rows may leave off its tail.
    EXPECT_EQ(fault.rfind(r.fault, 0), 0u) << fault;
  }
  // A refused file changes nothing.
  EXPECT_EQ(port(0).err, pad::err_no_controller);
  EXPECT_TRUE(console::dvd::check_disk());
}

TEST_F(input_file_test, a_disc_error_may_end_in_a_reset_press)
{
  // The press runs from 3 to 5 and is accepted. The table above refuses one from 3 to 4, and also
  // one that was already down before the disc error began.
  load("2 disc fatal\n3 reset down\n5 reset up\n");
  std::string fault;
  EXPECT_TRUE(console::input_file::parse("2 disc open\n3 disc ready\n", "test.txt", fault));
}

TEST_F(input_file_test, a_file_is_read_from_the_host)
{
  temp_dir dir;
  dir.write("in.txt", "0 1 B 0 0 0 0 0 0\n");
  std::string fault;
  ASSERT_TRUE(console::input_file::load(dir.path() / "in.txt", fault)) << fault;
  EXPECT_EQ(port(1).button, pad::button_b);
  EXPECT_EQ(port(1).analog_b, 255);
  EXPECT_FALSE(console::input_file::load(dir.path() / "missing.txt", fault));
  EXPECT_NE(fault.find("missing.txt: cannot be read"), std::string::npos);
  // A directory gets a fault of its own, distinct from that of a file that cannot be read.
  EXPECT_FALSE(console::input_file::load(dir.path(), fault));
  EXPECT_EQ(fault, dir.path().string() + ": a directory, not a file");
}

TEST_F(input_file_test, only_disc_and_reset_lines_hold_the_picture)
{
  // A range holds the picture when a disc or reset line falls inside it, both ends included. 18 to
  // 22 contains 20 and 49 to 50 ends on 50, but 21 to 29 lies between two lines, and 5 to 15
  // contains only the pad line at 10.
  load("10 1 A 0 0 0 0 0 0\n20 disc open\n30 disc ready\n40 1 - 0 0 0 0 0 0\n50 reset down\n52 reset up\n");
  const struct
  {
    std::uint32_t first, last;
    bool held;
  } cases[] = {{0, 19, false}, {5, 15, false}, {18, 22, true}, {20, 20, true}, {21, 29, false},
               {30, 30, true}, {31, 49, false}, {49, 50, true}, {53, 1000, false}};
  retraces_to(25);  // lines already played count alike
  for (const auto& c : cases)
    EXPECT_EQ(console::input_file::holds_picture(c.first, c.last), c.held) << c.first << " to " << c.last;
  console::input_file::clear();
  EXPECT_FALSE(console::input_file::holds_picture(0, 1000));
}
