#include "script/global_lib_support.h"

#include "core/error.h"
#include "script/script_manager.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

global_function::global_function(script_library_class* type, const char* signature)
  : function(type, signature),
    type_name(type && type != slc_global ? std::string(type->get_name().c_str()) + "::" : std::string())
{
}

void global_function::report(vm_stack& stack, const std::string& what) const
{
  const std::string text = type_name + get_signature() + ": " + what;
  if (vm_thread* t = stack.get_owner())
    t->slf_error(text);
  else
    error("%s", text.c_str());
}

const stringx* global_function::pop_str(vm_stack& stack) const
{
  auto* s = script_handles::find_as<script_string>(stack.pop_handle());
  if (!s)
    report(stack, "the str argument is null, unset or stale");
  return s ? &s->text : nullptr;
}

std::uint32_t global_function::pop_handle(vm_stack& stack) { return stack.pop_handle(); }

constant_function::constant_function(const char* signature, float value_in)
  : global_function(signature), value(value_in)
{
}

bool constant_function::operator()(vm_stack& stack, entry_t) { return stack.push_num(value); }

namespace slf
{
std::uint32_t to_unsigned(float f)
{
  if (!(f > 0.0f))
    return 0;
  if (f >= 4294967296.0f)
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(f);
}

vector3d pop_vector(vm_stack& stack)
{
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  char bytes[12];
  if (stack.pop(bytes, 12))
    std::memcpy(xyz, bytes, 12);
  return {xyz[0], xyz[1], xyz[2]};
}

void push_vector(vm_stack& stack, const vector3d& v)
{
  const float xyz[3] = {v.x, v.y, v.z};
  char bytes[12];
  std::memcpy(bytes, xyz, 12);
  stack.push(bytes, 12);
}

float pass_frame_time() { return script_manager::get_pass_frame_time(); }

waiting_state::waiting_state(vm_stack& stack, int slots) : bytes(stack.scratch(4 * slots)) {}

float waiting_state::get(int slot) const
{
  float v;
  std::memcpy(&v, bytes + 4 * slot, 4);
  return v;
}

void waiting_state::set(int slot, float value) { std::memcpy(bytes + 4 * slot, &value, 4); }

std::uint32_t waiting_state::get_word(int slot) const
{
  std::uint32_t v;
  std::memcpy(&v, bytes + 4 * slot, 4);
  return v;
}

void waiting_state::set_word(int slot, std::uint32_t value) { std::memcpy(bytes + 4 * slot, &value, 4); }

bool timed_transition(waiting_state& state, entry_t entry, float duration, std::span<const float> targets,
                      int elapsed_slot, int start_slot, const std::function<void(std::span<float>)>& read_current,
                      const std::function<void(std::span<const float>)>& apply)
{
  constexpr std::size_t most = 9;
  const std::size_t n = std::min(targets.size(), most);
  // A negative or NaN duration would extrapolate, or wait for ever applying NaN.
  if (!(duration > 0.0f))
  {
    apply(targets.first(n));
    return true;
  }
  std::array<float, most> values{};
  if (!entry)
  {
    read_current(std::span<float>(values.data(), n));
    state.set(elapsed_slot, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
      state.set(start_slot + static_cast<int>(i), values[i]);
    return false;
  }
  const float elapsed = state.get(elapsed_slot) + pass_frame_time();
  state.set(elapsed_slot, elapsed);
  const float t = std::min(elapsed / duration, 1.0f);
  for (std::size_t i = 0; i < n; ++i)
  {
    const float start = state.get(start_slot + static_cast<int>(i));
    values[i] = start + t * (targets[i] - start);
  }
  apply(std::span<const float>(values.data(), n));
  return elapsed >= duration;
}
} // namespace slf
