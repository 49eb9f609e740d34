#pragma once

#include <cstdint>
#include <typeinfo>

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
  // The handle given out so far goes stale, as though the object had died: for objects that
  // are used again as something else. The next use makes a new one.
  void drop_script_handle();

private:
  std::uint32_t handle = 0;
};

namespace script_handles
{
namespace detail
{
constexpr int index_bits = 20;
constexpr std::uint32_t index_mask = (1u << index_bits) - 1;

struct slot
{
  script_referent* object = nullptr;
  std::uint32_t generation = 0;
};

// The registry's slots as they are now; they move when the registry grows.
extern const slot* slots;
extern std::uint32_t slot_count;
} // namespace detail

// The object behind a handle, without a report, for holders that expect their object may
// be gone.
inline script_referent* find(std::uint32_t handle)
{
  const std::uint32_t index = handle & detail::index_mask;
  if (index >= detail::slot_count)
    return nullptr;
  const detail::slot& s = detail::slots[index];
  return s.generation == (handle >> detail::index_bits) ? s.object : nullptr;
}

// The object behind a handle. 0 and the unset pattern give null quietly; a handle that is
// stale or was never made gives null with a report.
script_referent* resolve(std::uint32_t handle);

// The search of the class hierarchy, kept out of the callers of `as`.
template <class T>
[[gnu::noinline]] T* as_by_search(script_referent* object)
{
  return dynamic_cast<T*>(object);
}

// The object as a T, or null. An object of exactly the type T is known without a search of
// its class hierarchy.
template <class T>
[[gnu::always_inline]] inline T* as(script_referent* object)
{
  if constexpr (requires(script_referent* p) { static_cast<T*>(p); })
    if (object && &typeid(*object) == &typeid(T))
      return static_cast<T*>(object);
  return object ? as_by_search<T>(object) : nullptr;
}

// find and resolve for an object of type T; one of another type gives null too (find_as
// makes no report, for holders that expect their object may be gone).
template <class T>
[[gnu::always_inline]] inline T* find_as(std::uint32_t handle)
{
  return as<T>(find(handle));
}

template <class T>
T* get(std::uint32_t handle)
{
  return as<T>(resolve(handle));
}

inline std::uint32_t of(script_referent* object) { return object ? object->script_handle() : 0; }

// Objects that currently have a handle.
int live_count();
} // namespace script_handles
