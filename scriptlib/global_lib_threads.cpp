/*
 * Lets scripts tie their thread to a region, wait for time to pass, and read or change the world's
 * time dilation. A function that waits returns false to be called again and true when it is done:
 * entry is 0 on the first call, when the waiting_state is set up, and non-zero on later ones, when
 * progress is measured. Arguments are popped anew on each call, while values that must outlast a
 * frame live in the waiting_state. The delays differ in their clock: script pass time, the game
 * clock, or pass time scaled by the dilation.
 */
#include "scriptlib/global_lib_threads.h"

#include "core/error.h"
#include "platform/gfx/hw_rasta.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

namespace
{
// Goes from point to sector to region node to region, and gives null as soon as a step finds
// nothing: no world, no terrain, a point in no sector, or a sector without a node.
region* region_at(const vector3d& p)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  const sector* s = t ? t->find_sector(p) : nullptr;
  return s && s->node ? *s->node->get_data() : nullptr;
}

// Null for an unknown name as well as for a missing world or terrain, so callers can't tell these
// apart.
region* region_named(const stringx& name)
{
  terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  region_node* node = t ? t->find_region(name) : nullptr;
  return node ? *node->get_data() : nullptr;
}

// Either pointer may be null, which lets callers pass a lookup's result straight in; a region that
// was not found leaves the thread as it was.
void localize(vm_thread* thread, region* r)
{
  if (thread && r)
    r->add_local_thread(thread);
}

// The low 32 bits of the game clock's tick count.
std::uint32_t clock_ticks() { return static_cast<std::uint32_t>(game_clock::get_ticks()); }

// A tick is 0.0001 s, so 25,000 ticks give 2.5 s. The unsigned subtraction stays right when the
// counter wraps: from 0xFFFFFF00 to 0x00000100 is 0x200, or 512 ticks. That holds for spans below
// 2^32 ticks, about 429,000 s.
float seconds_since(std::uint32_t start)
{
  return static_cast<float>(clock_ticks() - start) * 0.0001f;
}

float world_frame_time() { return g_world_ptr ? g_world_ptr->get_frame_time() : 0.0f; }

// Without a world the factor is 1, which leaves a dilated delay running at the plain pass time.
float global_dilation() { return g_world_ptr ? g_world_ptr->get_global_time_dilation() : 1.0f; }

class slf_allow_suspend_thread_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool allow = slf::is_true(stack.pop_num());
    // The argument is already off the stack here, so a stack without an owner stays balanced and
    // the setting is merely dropped.
    if (vm_thread* t = stack.get_owner())
      t->set_may_suspend(allow);
    return true;
  }
};

class slf_localize_thread_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    localize(stack.get_owner(), region_at(slf::pop_vector(stack)));
    return true;
  }
};

// Passes its own report kind and text to the base, where freeze_universe takes over the base
// constructors as they are.
class slf_localize_thread_to_character_t : public retired_function
{
public:
  explicit slf_localize_thread_to_character_t(const char* signature)
    : retired_function(signature, report_kind::error, "This script function is out of date")
  {
  }
};

class slf_localize_thread_region_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (const stringx* name = pop_str(stack))
      localize(stack.get_owner(), region_named(*name));
    return true;
  }
};

class slf_globalize_thread_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    vm_thread* t = stack.get_owner();
    // The removal goes through the region that holds the thread; a thread that is not localized is
    // left alone.
    if (t && t->get_local_region())
      t->get_local_region()->remove_local_thread(t);
    return true;
  }
};

// The first call has entry 0 and returns false, and the next has a non-zero entry and returns
// true. It needs no waiting_state, since entry alone tells the two apart.
class slf_wait_frame_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack&, entry_t entry) override { return entry != 0; }
};

// Pushes the script pass's frame time, the same step that delay adds up, whereas get_time_inc
// pushes the world's.
class slf_time_inc_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(slf::pass_frame_time()); }
};

// Counts the script passes' frame times: it stops while the thread does not run.
class slf_delay_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state elapsed(stack, 1);
    const float seconds = stack.pop_num();
    if (!elapsed)
      return true;
    // The first call only starts the count, so even delay(0) waits for a second call. With passes
    // of 0.25 s, delay(1) returns false here, then counts 0.25, 0.5, 0.75 and 1.0, and finishes on
    // the fifth call.
    if (!entry)
    {
      elapsed.set(0, 0.0f);
      return false;
    }
    elapsed.set(0, elapsed.get(0) + slf::pass_frame_time());
    return elapsed.get(0) >= seconds;
  }
};

// Counts the game clock, which runs on while the thread is suspended or the game paused.
class slf_abs_delay_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state start(stack, 1);
    const float seconds = stack.pop_num();
    if (!start)
      return true;
    if (!entry)
    {
      // Stored as a whole 32-bit word, because a float is exact only up to 2^24 ticks, about 28
      // minutes, and would round later start times.
      start.set_word(0, clock_ticks());
      return false;
    }
    return seconds_since(start.get_word(0)) >= seconds;
  }
};

class slf_dilated_delay_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state remaining(stack, 1);
    const float seconds = stack.pop_num();
    if (!remaining)
      return true;
    if (!entry)
    {
      remaining.set(0, seconds);
      return false;
    }
    // Counts down, reading the dilation anew on each call, so a change takes effect in the middle
    // of a wait. With a dilation of 0.5 and passes of 0.25 s each call takes off 0.125, and
    // dilated_delay(1) needs eight of them after the first.
    remaining.set(0, remaining.get(0) - slf::pass_frame_time() * global_dilation());
    return remaining.get(0) <= 0.0f;
  }
};

class slf_vo_delay_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 2);
    // Drops the last three of the four nums, 4 bytes each, unread. The first num lies beneath them
    // and is the delay in seconds.
    stack.pop(nullptr, 12);
    const float seconds = stack.pop_num();
    if (!state)
      return true;
    if (!entry)
    {
      state.set(0, 0.0f);
      // The length is fixed on the first call: later calls still pop the argument to clear the
      // stack, but compare against this stored value.
      state.set(1, seconds);
      return false;
    }
    state.set(0, state.get(0) + slf::pass_frame_time());
    return state.get(0) >= state.get(1);
  }
};

class slf_get_time_inc_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(world_frame_time()); }
};

class slf_get_cur_time_inc_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(world_frame_time()); }
};

class slf_get_global_time_dilation_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(global_dilation()); }
};

class slf_set_global_time_dilation_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The factor is checked before the world, so a bad one is reported even when there is no world
    // to change, and the current dilation stays.
    const float factor = stack.pop_num();
    // A NaN factor is refused with the others.
    if (!(factor > 0.0f))
      error("Cannot set time dilation to less than or equal to zero.");
    else if (g_world_ptr)
      g_world_ptr->set_global_time_dilation(factor);
    return true;
  }
};

class slf_wait_set_global_time_dilation_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state state(stack, 2);
    // The signature's second num, the duration, comes off first; the target lies beneath it. The
    // target is an array of one because timed_transition works on spans of values.
    const float duration = stack.pop_num();
    const float target[] = {stack.pop_num()};
    if (!state || !g_world_ptr)
      return true;
    // The first lambda reads the current dilation and the second writes a new one. Both use
    // g_world_ptr without a test of their own and rely on the check above.
    return slf::timed_transition(
      state, entry, duration, target, 0, 1, [](std::span<float> v) { v[0] = g_world_ptr->get_global_time_dilation(); },
      [](std::span<const float> v) { g_world_ptr->set_global_time_dilation(v[0]); });
  }
};

class slf_freeze_universe_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_wait_fps_test_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    slf::waiting_state start(stack, 1);
    // Skips the two vector3d arguments, 12 bytes each. Of the two nums beneath, the second is the
    // time to wait and the first is popped only to clear the stack.
    stack.pop(nullptr, 24);
    const float seconds = stack.pop_num();
    stack.pop_num();
    if (!start)
      return true;
    if (!entry)
    {
      start.set_word(0, clock_ticks());
      return false;
    }
    if (!(seconds_since(start.get_word(0)) >= seconds))
      return false;
    // The result is pushed only on the call that finishes; a call that returns false to go on
    // waiting pushes nothing.
    return stack.push_num(1.0f);
  }
};

// The signatures also fix the byte counts used above: vo_delay's 12 is three nums and
// wait_fps_test's 24 is two vectors. A changed argument list needs a matching change in the class.
const global_function_entry thread_function_entries[] = {
  {"allow_suspend_thread(num)", "", make_global_function<slf_allow_suspend_thread_t>},
  {"localize_thread(vector3d)", "", make_global_function<slf_localize_thread_t>},
  {"localize_thread_to_character(character)", "", make_global_function<slf_localize_thread_to_character_t>},
  {"localize_thread_region(str)", "", make_global_function<slf_localize_thread_region_t>},
  {"globalize_thread()", "", make_global_function<slf_globalize_thread_t>},
  {"wait_frame()", "", make_global_function<slf_wait_frame_t>},
  {"time_inc()", "num", make_global_function<slf_time_inc_t>},
  {"delay(num)", "", make_global_function<slf_delay_t>},
  {"abs_delay(num)", "", make_global_function<slf_abs_delay_t>},
  {"dilated_delay(num)", "", make_global_function<slf_dilated_delay_t>},
  {"vo_delay(num,num,num,num)", "", make_global_function<slf_vo_delay_t>},
  {"get_time_inc()", "num", make_global_function<slf_get_time_inc_t>},
  {"get_cur_time_inc()", "num", make_global_function<slf_get_cur_time_inc_t>},
  {"get_global_time_dilation()", "num", make_global_function<slf_get_global_time_dilation_t>},
  {"set_global_time_dilation(num)", "", make_global_function<slf_set_global_time_dilation_t>},
  {"wait_set_global_time_dilation(num,num)", "", make_global_function<slf_wait_set_global_time_dilation_t>},
  {"freeze_universe(num)", "", make_global_function<slf_freeze_universe_t>},
  {"wait_fps_test(num,num,vector3d,vector3d)", "num", make_global_function<slf_wait_fps_test_t>},
};
} // namespace

std::span<const global_function_entry> global_thread_functions() { return thread_function_entries; }
