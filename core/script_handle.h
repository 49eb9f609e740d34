#pragma once

#include <cstdint>

// Scripts hold objects as 32-bit handles in their 4-byte stack slots: an index into one
// registry plus a generation count, so a handle that outlives its object reads as null.
constexpr std::uint32_t script_unset_pattern = 0x7BAD05CF;

// Base of every object a script value can refer to. Its handle is made on first use and
// dies with the object.
class script_referent
{
public:
  script_referent() = default;
  script_referent(const script_referent&) {}
  script_referent& operator=(const script_referent&) { return *this; }
  virtual ~script_referent();

  std::uint32_t script_handle();

private:
  std::uint32_t handle = 0;
};

namespace script_handles
{
// The object behind a handle. 0 and the unset pattern give null quietly; a handle that is
// stale or was never made gives null with a report.
script_referent* resolve(std::uint32_t handle);

// The same without a report, for holders that expect their object may be gone.
script_referent* find(std::uint32_t handle);

template <class T>
T* get(std::uint32_t handle)
{
  return dynamic_cast<T*>(resolve(handle));
}

// The object of class T behind a handle, without a report; null when gone or of another class.
template <class T>
T* find_as(std::uint32_t handle)
{
  return dynamic_cast<T*>(find(handle));
}

inline std::uint32_t of(script_referent* object) { return object ? object->script_handle() : 0; }

// Objects that currently have a handle.
int live_count();
} // namespace script_handles
