#pragma once

#include "core/script_handle.h"

#include <cstdint>

namespace script_handles
{
// A pointer kept as a handle, for holders that must not outlive what they point at: it
// reads null once its object has gone.
template <class T>
class held
{
public:
  held() = default;
  held(T* object) : handle(of(object)) {}
  held& operator=(T* object)
  {
    handle = of(object);
    return *this;
  }
  operator T*() const { return find_as<T>(handle); }
  T* operator->() const { return find_as<T>(handle); }

private:
  std::uint32_t handle = 0;
};
} // namespace script_handles
