#pragma once

#include <functional>
#include <utility>

// Values a goal or action class keeps once for the whole class, shared by every character
// with that goal. Each registers how it starts over, so tests begin from one known state.
void register_class_wide_reset(std::function<void()> reset);
// Puts every class-wide value back to its starting value.
void reset_class_wide_values();

template <class T>
class class_wide_value
{
public:
  explicit class_wide_value(T initial) : initial_(initial), value_(initial)
  {
    register_class_wide_reset([this] { value_ = initial_; });
  }
  class_wide_value(const class_wide_value&) = delete;
  class_wide_value& operator=(const class_wide_value&) = delete;

  T& get() { return value_; }
  const T& get() const { return value_; }
  class_wide_value& operator=(T v)
  {
    value_ = std::move(v);
    return *this;
  }

private:
  const T initial_;
  T value_;
};
