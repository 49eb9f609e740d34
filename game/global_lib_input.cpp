/*
 * Gives scripts the state of the controls, the pressed-button questions, a wait for a key and the
 * rumble commands. Functors with arguments take them off the stack before looking for the game or
 * the input manager, so the stack stays balanced when one is missing; a question that needs it
 * then answers 0 and a command does nothing. Two small base classes hold a member function
 * pointer, which leaves their derived types nothing but a constructor. Only wait_keypress can hold
 * a script up by returning false for a key that has not come.
 */
#include "game/global_lib_input.h"

#include "entity/entity.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"

namespace
{
// The controls that no device is mapped to: the action button and the key press.
constexpr int action_control = 34;
constexpr int keypress_control = 47;

// Without an input manager the change is 0, which fails the comparisons with 1 made by the
// callers.
float control_delta(int control)
{
  return input_mgr::instance ? input_mgr::instance->get_control_delta(control) : 0.0f;
}

// Looked up anew for each command and not kept. The result is null without an input manager, so a
// caller must test it.
rumble_manager* rumble()
{
  return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr;
}

// The answer is fixed at 1 and no device is asked, so a script cannot learn of a missing
// controller from it.
class slf_is_controller_plugged_in_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(1.0f); }
};

class slf_enable_controller_unplugged_msg_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (g_game_ptr)
      g_game_ptr->set_controller_unplugged_msg(on);
    return true;
  }
};

class slf_is_action_button_down_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
    // Only a change of exactly 1 counts, and a frozen hero or a suspended hero entity blocks it. A
    // missing game or hero does not block: its part of the test is false, and its negation lets
    // the press through.
    const bool down = control_delta(action_control) == 1.0f && !(g_game_ptr && g_game_ptr->is_hero_frozen()) &&
                      !(hero && hero->get_flag(EFLAG_SUSPENDED));
    return stack.push_num(slf::truth(down));
  }
};

// One of the game's pressed-button questions.
class game_button_question : public global_function
{
public:
  // Stores which const method of game to ask, not a game. The functor can therefore be built
  // before the game exists, and each call asks whichever game g_game_ptr then points to.
  game_button_question(const char* signature, bool (game::*question_in)() const)
    : global_function(signature), question(question_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    return stack.push_num(slf::truth(g_game_ptr && (g_game_ptr->*question)()));
  }

private:
  bool (game::*question)() const;
};

// The question is fixed in the constructor, which leaves the signature as the only parameter, as
// with the other functors in the table.
class slf_was_start_pressed_t : public game_button_question
{
public:
  explicit slf_was_start_pressed_t(const char* signature) : game_button_question(signature, &game::was_start_pressed) {}
};

class slf_was_A_pressed_t : public game_button_question
{
public:
  explicit slf_was_A_pressed_t(const char* signature) : game_button_question(signature, &game::was_A_pressed) {}
};

class slf_was_B_pressed_t : public game_button_question
{
public:
  explicit slf_was_B_pressed_t(const char* signature) : game_button_question(signature, &game::was_B_pressed) {}
};

// Asks for the state of the control, while get_control_trigger below asks for its trigger and the
// action button and key press go by the change. The three are separate questions to the input
// manager.
class slf_get_control_state_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int control = slf::to_int(stack.pop_num());
    return stack.push_num(input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f);
  }
};

class slf_get_control_trigger_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int control = slf::to_int(stack.pop_num());
    return stack.push_num(input_mgr::instance ? input_mgr::instance->get_control_trigger(control) : 0.0f);
  }
};

// Waits without state: the interpreter puts the text back on the stack for each repeat.
class slf_wait_keypress_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The text itself is not used, but each try has to pop it again. Without an input manager the
    // change stays 0 and the wait goes on.
    stack.pop_handle();
    return control_delta(keypress_control) == 1.0f;
  }
};

class slf_vibrate_controller_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // For vibrate_controller(0.5, 2, 0.1, 0.3, 4, 1) the pops give pause 1, repeats 4, ramp down
    // 0.3, ramp up 0.1, duration 2 and intensity 0.5. The call to vibrate then restores the
    // script's order, so swapping two pops would mix up values without a type error.
    const float pause = stack.pop_num();
    const unsigned int repeats = slf::to_unsigned(stack.pop_num());
    const float ramp_down = stack.pop_num();
    const float ramp_up = stack.pop_num();
    const float duration = stack.pop_num();
    const float intensity = stack.pop_num();
    if (rumble_manager* r = rumble())
      r->vibrate(intensity, duration, ramp_up, ramp_down, repeats, pause);
    return true;
  }
};

// The short form fills in the rest itself: no ramps, one repeat and no pause.
class slf_vibrate_controller2_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float duration = stack.pop_num();
    const float intensity = stack.pop_num();
    if (rumble_manager* r = rumble())
      r->vibrate(intensity, duration, 0.0f, 0.0f, 1, 0.0f);
    return true;
  }
};

class slf_vibrate_controller3_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float intensity = stack.pop_num();
    // This is another overload of vibrate, taking an intensity and a flag, so the script gives no
    // duration.
    if (rumble_manager* r = rumble())
      r->vibrate(intensity, true);
    return true;
  }
};

// A rumble manager operation without arguments.
class rumble_command : public global_function
{
public:
  // Built like game_button_question, but with a pointer to a non-const method, since a command
  // changes the manager.
  rumble_command(const char* signature, void (rumble_manager::*command_in)())
    : global_function(signature), command(command_in)
  {
  }
  bool operator()(vm_stack&, entry_t) override
  {
    // The parentheses around r->*command are required: a call binds tighter than ->*, and the line
    // would not compile without them.
    if (rumble_manager* r = rumble())
      (r->*command)();
    return true;
  }

private:
  void (rumble_manager::*command)();
};

class slf_stop_vibration_t : public rumble_command
{
public:
  explicit slf_stop_vibration_t(const char* signature) : rumble_command(signature, &rumble_manager::stop_vibration) {}
};

class slf_disable_vibrator_t : public rumble_command
{
public:
  explicit slf_disable_vibrator_t(const char* signature) : rumble_command(signature, &rumble_manager::disable_vibration) {}
};

class slf_enable_vibrator_t : public rumble_command
{
public:
  explicit slf_enable_vibrator_t(const char* signature) : rumble_command(signature, &rumble_manager::enable_vibration) {}
};

// Separate from enable_vibrator and disable_vibrator: it hands its argument on to
// set_vibration_allowed.
class slf_set_vibration_resume_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = slf::is_true(stack.pop_num());
    if (rumble_manager* r = rumble())
      r->set_vibration_allowed(on);
    return true;
  }
};

// The name vibrate_controller stands here three times and is told apart by the argument list
// alone. Each form needs its own functor, because each pops a different number of values.
const global_function_entry input_function_entries[] = {
  {"is_controller_plugged_in()", "num", make_global_function<slf_is_controller_plugged_in_t>},
  {"enable_controller_unplugged_msg(num)", "", make_global_function<slf_enable_controller_unplugged_msg_t>},
  {"is_action_button_down()", "num", make_global_function<slf_is_action_button_down_t>},
  {"was_start_pressed()", "num", make_global_function<slf_was_start_pressed_t>},
  {"was_A_pressed()", "num", make_global_function<slf_was_A_pressed_t>},
  {"was_B_pressed()", "num", make_global_function<slf_was_B_pressed_t>},
  {"vibrate_controller(num,num,num,num,num,num)", "", make_global_function<slf_vibrate_controller_t>},
  {"vibrate_controller(num,num)", "", make_global_function<slf_vibrate_controller2_t>},
  {"vibrate_controller(num)", "", make_global_function<slf_vibrate_controller3_t>},
  {"stop_vibration()", "", make_global_function<slf_stop_vibration_t>},
  {"set_vibration_resume(num)", "", make_global_function<slf_set_vibration_resume_t>},
  {"disable_vibrator()", "", make_global_function<slf_disable_vibrator_t>},
  {"enable_vibrator()", "", make_global_function<slf_enable_vibrator_t>},
  {"get_control_trigger(num)", "num", make_global_function<slf_get_control_trigger_t>},
  {"get_control_state(num)", "num", make_global_function<slf_get_control_state_t>},
  {"wait_keypress(str)", "", make_global_function<slf_wait_keypress_t>},
};
} // namespace

std::span<const global_function_entry> global_input_functions() { return input_function_entries; }
