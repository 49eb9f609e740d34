#include "object_lib_fixture.h"

#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "script/script.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "scriptlib/scriptlib_hooks.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// X_PRESSED of the first controller raises the numbered signal 7, which a third thread
// waits on. Statics: 0 the frame number (counted by the script) in which signal 7 woke its
// thread; 4 the frame count; 8 set when the second controller signals; 12
// is_button_pressed(10) and 16 is_right_pressed() of the second controller, each frame.
const char controller_script[] = R"sx(object _objects global
static 20
function _objects()
psh obj script_controller CONTROLLER_1
psh objsig script_controller::X_PRESSED
sevt func _objects on_x
psh obj script_mfg MFG
psh objsig script_mfg::SIGNAL_7
sevt func _objects on_seven
psh obj script_controller CONTROLLER_2
psh objsig script_controller::X_PRESSED
sevt func _objects on_second
spn func _objects count
ret
end
function on_x()
psh obj script_mfg MFG
psh imm 7
bsl script_mfg "raise_signal(num)"
ret
end
function on_seven()
psh static _objects 4
pop static _objects 0
ret
end
function on_second()
psh imm 1
pop static _objects 8
ret
end
function count()
psh imm 0
pop static _objects 4
again:
psh static _objects 4
psh imm 1
add
pop static _objects 4
psh obj script_controller CONTROLLER_2
psh imm 10
bsl script_controller "is_button_pressed(num)"
pop static _objects 12
psh obj script_controller CONTROLLER_2
bsl script_controller "is_right_pressed()"
pop static _objects 16
bsl "wait_frame()"
bra again
ret
end
)sx";

bool menu_level_now = false;
bool paused_now = false;

// A device of a given id whose axes the test sets.
class test_pad : public input_device
{
public:
  explicit test_pad(device_id_t id_in) { set_id(id_in); }
  stringx get_name() const override { return stringx("test pad"); }
  stringx get_name(int) const override { return get_name(); }
  device_id_t get_id() const override { return id; }
  int get_axis_count() const override { return axis_total; }
  int get_axis_id(int axis) const override { return axis; }
  float get_axis_state(int axis, int) const override { return at(now, axis); }
  float get_axis_old_state(int axis, int) const override { return at(before, axis); }
  float get_axis_delta(int axis, int a) const override { return get_axis_state(axis, a) - get_axis_old_state(axis, a); }
  void poll() override {}
  void vibrate(float) override {}
  void vibrate(int, int, int, int) override {}
  void stop_vibration() override {}
  bool is_vibrator_present() const override { return false; }

  void press(int axis, float value)
  {
    before = now;
    now[static_cast<std::size_t>(axis)] = value;
  }
  void hold() { before = now; }

private:
  static constexpr int axis_total = 23;
  static float at(const std::array<float, axis_total>& a, int axis)
  {
    return axis >= 0 && axis < axis_total ? a[static_cast<std::size_t>(axis)] : 0.0f;
  }
  std::array<float, axis_total> now{};
  std::array<float, axis_total> before{};
};

class script_controller_test : public object_lib_level
{
protected:
  script_controller_test()
  {
    console::vi::init();
    console::os::set_deterministic_time(true);
    console::pad::unplug_all();
    construct_script_controllers();
    menu_level_now = false;
    paused_now = false;
    g_scriptlib_hooks.menu_level = [] { return menu_level_now; };
    g_scriptlib_hooks.controllers_may_signal = [] { return !paused_now; };
  }
  ~script_controller_test() override
  {
    g_scriptlib_hooks.menu_level = nullptr;
    g_scriptlib_hooks.controllers_may_signal = nullptr;
    destruct_script_controllers();
    console::input_file::clear();
    console::pad::unplug_all();
    console::os::set_deterministic_time(false);
  }

  // A pass as the game makes it: the devices are polled, the first controller updates,
  // the input manager rescans, then the world runs its frame.
  void game_frame()
  {
    console::vi::wait_for_retrace();
    input.poll_devices();
    script_controller* first = get_script_controller(0);
    first->raised[0] = first->raised[1] = 0;
    update_first_script_controller();
    input.scan_devices();
    frame();
  }
  script_controller& first() { return *get_script_controller(0); }

  script_mfg mfg;
};

// The pad in port 0: A and B go down together in frame 5 and up in 7; the stick goes fully
// right in 9 and back in 11; START in 13 while time runs at half speed.
const char presses[] = "0  0 -     0 0 0 0 0 0\n"
                       "5  0 A+B   0 0 0 0 0 0\n"
                       "7  0 -     0 0 0 0 0 0\n"
                       "9  0 -   127 0 0 0 0 0\n"
                       "11 0 -     0 0 0 0 0 0\n"
                       "13 0 START 0 0 0 0 0 0\n";

TEST_F(script_controller_test, presses_from_the_input_file_wake_threads_through_controller_and_numbered_signals)
{
  std::string fault;
  ASSERT_TRUE(console::input_file::parse(presses, "presses", fault)) << fault;
  load(controller_script, "");
  ASSERT_TRUE(script::gso) << reports;
  std::array<bool, 16> pressed_a{};
  std::array<bool, 16> right_held{};
  bool start_seen = false;
  for (int f = 1; f < 16; ++f)
  {
    if (f == 13)
      world->set_global_time_dilation(0.5f);
    game_frame();
    pressed_a[static_cast<std::size_t>(f)] = num(12) == 1.0f;
    right_held[static_cast<std::size_t>(f)] = num(16) == 1.0f;
    const bool x_pressed = first().signal_raised(0);
    if (x_pressed)
    {
      EXPECT_FLOAT_EQ(num(0), num(4)) << "signal 7 woke its thread in the pass of the press";
      EXPECT_FALSE(first().signal_raised(6)) << "B, tested after A, is not signalled";
    }
    start_seen = start_seen || first().signal_raised(24);
    if (first().signal_raised(24))
      EXPECT_FLOAT_EQ(world->get_global_time_dilation(), 1.0f) << "START puts time back to normal";
  }
  EXPECT_TRUE(start_seen);
  EXPECT_NE(num(0), 0.0f) << "the press was signalled";
  EXPECT_NE(num(8), 1.0f) << "the second controller never raises";
  int a_frames = 0;
  int right_frames = 0;
  for (int f = 1; f < 16; ++f)
  {
    a_frames += pressed_a[static_cast<std::size_t>(f)];
    right_frames += right_held[static_cast<std::size_t>(f)];
  }
  EXPECT_EQ(a_frames, 1) << "is_button_pressed only in the frame the button went down";
  EXPECT_EQ(right_frames, 2) << "is_right_pressed while the stick is held";
}

TEST_F(script_controller_test, in_a_menu_level_any_pad_signals_and_becomes_the_active_one)
{
  load(controller_script, "");
  test_pad third(3);
  input.insert_device(&third);
  menu_level_now = true;
  third.press(13, 1.0f);
  update_first_script_controller();
  EXPECT_TRUE(first().signal_raised(2)) << "X is SQUARE_PRESSED";
  EXPECT_EQ(input.get_current_pad(), 3);
  third.hold();
  // Holding at exactly 0.8 right signals the press on arrival and no release after.
  third.press(2, 0.8f);
  first().raised[0] = first().raised[1] = 0;
  update_first_script_controller();
  EXPECT_TRUE(first().signal_raised(18));
  third.hold();
  first().raised[0] = first().raised[1] = 0;
  update_first_script_controller();
  EXPECT_FALSE(first().signal_raised(19));
  // While paused nothing is signalled.
  paused_now = true;
  third.press(10, 1.0f);
  first().raised[0] = first().raised[1] = 0;
  update_first_script_controller();
  EXPECT_FALSE(first().signal_raised(0));
}
} // namespace
