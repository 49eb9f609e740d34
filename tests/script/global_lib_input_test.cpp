// Game controls, key presses and rumble through the input manager's stand-ins, run by
// assembled scripts.
#include "library_fixture.h"

#include "core/pstring.h"
#include "entity/entity.h"
#include "game/game_settings.h"
#include "platform/input/rumble_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// What the test callbacks answer for each control in the current poll.
std::array<float, 256> states{};
// How far each control moved in its latest poll. It is kept apart from the state because a held
// button has a state of 1 but a change of 0.
std::array<float, 256> deltas{};

// A control outside the table reads as 0 instead of indexing past its end. The callbacks are plain
// functions and cannot carry a fixture, so the tables are globals.
float state_of(int control) { return control >= 0 && control < 256 ? states[static_cast<std::size_t>(control)] : 0.0f; }
float delta_of(int control) { return control >= 0 && control < 256 ? deltas[static_cast<std::size_t>(control)] : 0.0f; }

// Control `control` moves to `value` in this poll.
void poll(int control, float value)
{
  // The change is taken before the state is overwritten; the other way round it would come out as
  // 0. From 0 to 1 it is 1, a second `poll(5, 1)` makes it 0, and letting go makes it -1. Nothing
  // clears the change between passes: until the control is polled again, further passes see the
  // same press.
  auto& state = states[static_cast<std::size_t>(control)];
  deltas[static_cast<std::size_t>(control)] = value - state;
  state = value;
}
} // namespace

class input_functions : public library_fixture
{
protected:
  // The tables outlive a test, so a control left pressed by one would still be pressed in the
  // next.
  input_functions()
  {
    states.fill(0.0f);
    deltas.fill(0.0f);
  }
  // Left to the tests to call, because some of them check what happens without the callbacks.
  void use_test_callbacks()
  {
    input.set_control_state_monkey_callback(state_of);
    input.set_control_delta_monkey_callback(delta_of);
  }
  // Goes through the fixture's own `input` and not `input_mgr::instance`, so it still works while
  // a test has set the instance to null.
  rumble_manager& rumble() { return *input.get_rumble_manager(); }
};

// Each pass reads control 5's state and trigger into statics 0 and 4.
const char read_control_5[] = "spn func g reader";
// Goes round once a pass, since `wait_frame()` ends its turn. The script is therefore loaded once,
// and each later `poll()` and `pass()` gives a fresh reading.
const char reader[] = "function reader()\nloop:\npsh imm 5\nbsl \"get_control_state(num)\"\npop static g 0\n"
                      "psh imm 5\nbsl \"get_control_trigger(num)\"\npop static g 4\nbsl \"wait_frame()\"\nbra loop\n"
                      "ret\nend\n";

TEST_F(input_functions, a_trigger_fires_only_in_the_poll_it_changed_in)
{
  use_test_callbacks();
  load_g(read_control_5, reader);
  poll(5, 1.0f);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 1.0f);
  // The same value again: the state stays 1 and the change becomes 0.
  poll(5, 1.0f);
  pass();
  EXPECT_EQ(num(0), 1.0f) << "still held";
  EXPECT_EQ(num(4), 0.0f);
  // The change is -1 here, yet the trigger reads 0, because the control has come to rest at 0.
  poll(5, 0.0f);
  pass();
  EXPECT_EQ(num(4), 0.0f) << "a release is no trigger";
  // Also a change of -1, but this time away from rest, so it counts as a trigger and keeps its
  // sign.
  poll(5, -1.0f);
  pass();
  EXPECT_EQ(num(4), -1.0f);
}

TEST_F(input_functions, without_the_test_callbacks_no_control_moves)
{
  load_g(std::string(read_control_5) + "\nbsl \"is_action_button_down()\"\npop static g 8", reader);
  // Fills the tables as if both controls were pressed. Nothing asks them, so the readings stay 0.
  poll(5, 1.0f);
  poll(34, 1.0f);
  pass();
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 0.0f);
}

TEST_F(input_functions, the_action_button_needs_a_fresh_press_and_a_free_hero)
{
  use_test_callbacks();
  entity* hero = add_entity("HERO", {0.0f, 0.0f, 0.0f}, true);
  // Asks twice in one script, to show that reading the button does not use up the press.
  const std::string ask = "bsl \"is_action_button_down()\"\npop static g 0\nbsl \"is_action_button_down()\"\npop static g 4";
  poll(34, 1.0f);
  load_g(ask);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 1.0f) << "twice in one poll, the same answer";
  poll(34, 1.0f);
  load_g(ask);
  pass();
  EXPECT_EQ(num(0), 0.0f) << "held since the last poll";
  // Release and press without a pass in between: the scripts see just the second poll, whose
  // change is 1 again.
  poll(34, 0.0f);
  poll(34, 1.0f);
  // The press from the poll above still stands through the next three scripts. What changes their
  // answer is the hero's condition alone.
  the_game->freeze_hero(true);
  load_g(ask);
  pass();
  EXPECT_EQ(num(0), 0.0f) << "the hero is frozen";
  the_game->freeze_hero(false);
  hero->set_flag(EFLAG_SUSPENDED, true);
  load_g(ask);
  pass();
  EXPECT_EQ(num(0), 0.0f) << "the hero is suspended";
  hero->set_flag(EFLAG_SUSPENDED, false);
  load_g(ask);
  pass();
  // No new poll was made, so this is the same press as before, accepted now that the hero is
  // neither frozen nor suspended.
  EXPECT_EQ(num(0), 1.0f);
}

TEST_F(input_functions, a_key_press_ends_the_wait_only_through_the_test_callback)
{
  // Static 0 is set after the wait, so it stays 0 for as long as the script is held up.
  load_g("psh str \"any\"\nbsl \"wait_keypress(str)\"\npsh imm 1\npop static g 0");
  poll(47, 1.0f);
  for (int i = 0; i < 5; ++i)
    pass();
  EXPECT_EQ(num(0), 0.0f) << "no device is mapped to control 47";
  // The script is not loaded again; the one already waiting now gets its answers from the tables.
  use_test_callbacks();
  // Lets go first. The control was put at 1 above, so another `poll(47, 1)` would give a change of
  // 0 and no fresh press.
  poll(47, 0.0f);
  pass();
  EXPECT_EQ(num(0), 0.0f);
  poll(47, 1.0f);
  pass();
  EXPECT_EQ(num(0), 1.0f);
  // Pressed already in the poll of the first call: it returns in the same pass.
  load_g("psh str \"any\"\nbsl \"wait_keypress(str)\"\npsh imm 1\npop static g 0");
  poll(47, 0.0f);
  poll(47, 1.0f);
  pass();
  EXPECT_EQ(num(0), 1.0f);
}

TEST_F(input_functions, fixed_answers)
{
  load_g("bsl \"is_controller_plugged_in()\"\npop static g 0\nbsl \"was_start_pressed()\"\npop static g 4\n"
         "bsl \"was_A_pressed()\"\npop static g 8\nbsl \"was_B_pressed()\"\npop static g 12\n"
         "psh imm 1\nbsl \"enable_controller_unplugged_msg(num)\"");
  pass();
  EXPECT_EQ(num(0), 1.0f);
  EXPECT_EQ(num(4), 0.0f);
  EXPECT_EQ(num(8), 0.0f);
  EXPECT_EQ(num(12), 0.0f);
  EXPECT_TRUE(the_game->get_controller_unplugged_msg());
}

TEST_F(input_functions, rumble_starts_stops_and_resumes)
{
  // With one argument the rumble is constant and has no duration to run out.
  load_g("psh imm 0.5\nbsl \"vibrate_controller(num)\"");
  pass();
  EXPECT_TRUE(rumble().is_playing());
  EXPECT_TRUE(rumble().get_current().constant);
  EXPECT_EQ(rumble().get_current().intensity, 0.5f);
  // An intensity of 1.5 is cut to 1, while the duration of 2 is taken as it is. The timed rumble
  // replaces the constant one, which is saved with its 0.5.
  load_g("psh imm 1.5\npsh imm 2\nbsl \"vibrate_controller(num,num)\"");
  pass();
  EXPECT_FALSE(rumble().get_current().constant);
  EXPECT_EQ(rumble().get_current().intensity, 1.0f);
  EXPECT_EQ(rumble().get_current().duration, 2.0f);
  EXPECT_EQ(rumble().get_current().repeat_count, 1);
  EXPECT_TRUE(rumble().is_resume_pending()) << "the constant rumble is kept to come back";
  EXPECT_EQ(rumble().get_saved().intensity, 0.5f);
  // In order: intensity, duration, ramp up, ramp down, repeat count and pause.
  load_g("psh imm 0.25\npsh imm 3\npsh imm 0.1\npsh imm 0.2\npsh imm -4\npsh imm 0.5\n"
         "bsl \"vibrate_controller(num,num,num,num,num,num)\"");
  pass();
  EXPECT_EQ(rumble().get_current().ramp_up, 0.1f);
  EXPECT_EQ(rumble().get_current().ramp_down, 0.2f);
  EXPECT_EQ(rumble().get_current().repeat_count, 0) << "a negative count saturates at 0";
  EXPECT_EQ(rumble().get_current().pause, 0.5f);
  EXPECT_EQ(rumble().get_current().level, 0.0f) << "a ramp up starts from 0";
  // Stops the rumble even though a constant one had been saved earlier to come back.
  load_g("bsl \"stop_vibration()\"");
  pass();
  EXPECT_FALSE(rumble().is_playing());
}

TEST_F(input_functions, rumble_is_refused_while_resume_is_off_or_rumble_disabled)
{
  // Switching resume off also refuses new rumbles, not just the return of a saved one.
  load_g("psh imm 0\nbsl \"set_vibration_resume(num)\"\npsh imm 1\npsh imm 2\nbsl \"vibrate_controller(num,num)\"");
  pass();
  EXPECT_FALSE(rumble().is_playing());
  // Resume is allowed again first, so that the refusal can come from `disable_vibrator()` alone.
  // Both the timed and the constant form are tried.
  load_g("psh imm 1\nbsl \"set_vibration_resume(num)\"\nbsl \"disable_vibrator()\"\npsh imm 1\npsh imm 2\n"
         "bsl \"vibrate_controller(num,num)\"\npsh imm 1\nbsl \"vibrate_controller(num)\"");
  pass();
  EXPECT_FALSE(rumble().is_playing());
  EXPECT_TRUE(input.is_rumble_disabled());
  // The player's option keeps rumble off; allowed again, it comes back on.
  the_game->get_gamefile()->set_num(pstring("VIBRATION"), 0.0f);
  // The script's request yields to the option: with `VIBRATION` at 0 rumble stays disabled.
  load_g("bsl \"enable_vibrator()\"");
  pass();
  EXPECT_TRUE(input.is_rumble_disabled());
  the_game->get_gamefile()->set_num(pstring("VIBRATION"), 1.0f);
  // Changing the option is followed by a new `enable_vibrator()`, and the rumble after it is
  // accepted.
  load_g("bsl \"enable_vibrator()\"\npsh imm 1\npsh imm 2\nbsl \"vibrate_controller(num,num)\"");
  pass();
  EXPECT_FALSE(input.is_rumble_disabled());
  EXPECT_TRUE(rumble().is_playing());
}

TEST_F(input_functions, the_level_complete_screens_stop_rumble_and_allow_it_again)
{
  // Leaves a constant rumble running and resume switched off, so the last call has both to undo.
  load_g("psh imm 1\nbsl \"vibrate_controller(num)\"\npsh imm 0\nbsl \"set_vibration_resume(num)\"\n"
         "bsl \"begin_level_complete_screens()\"");
  pass();
  EXPECT_FALSE(rumble().is_playing());
  EXPECT_TRUE(rumble().is_vibration_allowed());
  EXPECT_TRUE(the_game->is_level_complete());
}

TEST_F(input_functions, without_an_input_manager_nothing_happens)
{
  // The functions look the manager up through this pointer. The fixture's `input` itself still
  // exists, which lets `rumble()` be checked below.
  input_mgr::instance = nullptr;
  load_g("psh imm 1\nbsl \"vibrate_controller(num)\"\npsh imm 1\npsh imm 2\nbsl \"vibrate_controller(num,num)\"\n"
         "bsl \"stop_vibration()\"\nbsl \"disable_vibrator()\"\nbsl \"enable_vibrator()\"\npsh imm 1\n"
         "bsl \"set_vibration_resume(num)\"\npsh imm 5\nbsl \"get_control_state(num)\"\npop static g 0\n"
         "bsl \"begin_level_complete_screens()\"\npsh imm 1\npop static g 4");
  // The calls are skipped without a report, and static 4 shows that the script reached its end.
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 1.0f);
  EXPECT_FALSE(rumble().is_playing());
  // Put back for whatever uses the manager after this test. The checks above are expectations,
  // which do not leave the function, so this line is reached even if one fails.
  input_mgr::instance = &input;
}
