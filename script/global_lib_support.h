#pragma once

#include "core/script_handle.h"
#include "core/vector.h"
#include "script/script_library_class.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>

class entity;
class stringx;
class vm_stack;

// Base of the global script functions: arguments read as the library's conventions say,
// with bad object arguments reported through the calling thread.
class global_function : public script_library_class::function
{
public:
  using function::function;
  // A member function of `type`; its reports name the type too.
  global_function(script_library_class* type, const char* signature);

protected:
  // Reports through the calling thread's error report, naming this function.
  void report(vm_stack& stack, const std::string& what) const;
  // The text of a str argument; null (reported) when the slot is null, unset or stale.
  const stringx* pop_str(vm_stack& stack) const;
  // The handle in the argument's slot.
  static std::uint32_t pop_handle(vm_stack& stack);
  // The entity of an entity argument; null (reported) when the slot is null, unset or stale.
  // Entities stand above the interpreter: this compiles where the caller knows the class.
  template <class E = entity>
  E* pop_entity(vm_stack& stack) const
  {
    auto* e = script_handles::find_as<E>(pop_handle(stack));
    if (!e)
      report(stack, "the entity argument is null, unset or stale");
    return e;
  }

private:
  std::string type_name;
};

// Takes nothing and pushes a fixed number.
class constant_function : public global_function
{
public:
  constant_function(const char* signature, float value);
  bool operator()(vm_stack& stack, entry_t) override;

private:
  float value;
};

namespace slf
{
// A number used as a whole number: truncated toward zero, saturating (a NaN gives the most
// negative integer), as the console's conversion does.
inline std::int32_t to_int(float f)
{
  if (std::isnan(f))
    return std::numeric_limits<std::int32_t>::min();
  if (f >= 2147483648.0f)
    return std::numeric_limits<std::int32_t>::max();
  if (f <= -2147483648.0f)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(f);
}
// A number used as unsigned: truncated, saturating; negative numbers and NaN give 0.
std::uint32_t to_unsigned(float f);
inline float truth(bool b) { return b ? 1.0f : 0.0f; }
inline bool is_true(float f) { return f != 0.0f; }

vector3d pop_vector(vm_stack& stack);
void push_vector(vm_stack& stack, const vector3d& v);

// The frame time of the current script pass, not scaled by time dilation.
float pass_frame_time();

// The per-call state of a waiting function: 4-byte slots starting where its arguments end.
// Made before the arguments are taken off; without room above them the stack is faulted,
// which ends the thread with a report, and the state is empty.
class waiting_state
{
public:
  waiting_state(vm_stack& stack, int slots);
  explicit operator bool() const { return bytes != nullptr; }
  float get(int slot) const;
  void set(int slot, float value);
  std::uint32_t get_word(int slot) const;
  void set_word(int slot, std::uint32_t value);

private:
  char* bytes;
};

// The shared timed transition, one call of it: `targets` are the values to reach and the
// last argument the duration. The state holds the elapsed time at `elapsed_slot` and the
// start values from `start_slot` on. A duration that is not above 0 applies the targets
// within the call. True when the transition is over.
bool timed_transition(waiting_state& state, entry_t entry, float duration, std::span<const float> targets,
                      int elapsed_slot, int start_slot, const std::function<void(std::span<float>)>& read_current,
                      const std::function<void(std::span<const float>)>& apply);
} // namespace slf
