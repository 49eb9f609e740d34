#include "core/script_handle.h"

#include "core/error.h"

#include <deque>
#include <vector>

const script_handles::detail::slot* script_handles::detail::slots = nullptr;
std::uint32_t script_handles::detail::slot_count = 0;

namespace
{
using script_handles::detail::index_bits;
using script_handles::detail::index_mask;
using script_handles::detail::slot;
constexpr std::uint32_t generation_mask = 0xFFF;
// Index 0 is never handed out, so no handle is 0; the index of the unset pattern is
// never handed out either, so no handle equals it.
constexpr std::uint32_t reserved_index = script_unset_pattern & index_mask;

struct registry
{
  std::vector<slot> slots = std::vector<slot>(1);
  // Oldest freed first, so one index is reused as rarely as possible.
  std::deque<std::uint32_t> free_indices;
  int live = 0;
};

// Never destroyed: objects with handles may outlive every other static.
registry& the_registry()
{
  static registry* r = new registry;
  return *r;
}

std::uint32_t make_handle(std::uint32_t index, std::uint32_t generation)
{
  return (generation << index_bits) | index;
}

// Shows the slots to the inline look-up after they have grown.
void publish(const registry& r)
{
  script_handles::detail::slots = r.slots.data();
  script_handles::detail::slot_count = static_cast<std::uint32_t>(r.slots.size());
}
} // namespace

script_referent::~script_referent() { drop_script_handle(); }

void script_referent::drop_script_handle()
{
  if (!handle)
    return;
  registry& r = the_registry();
  slot& s = r.slots[handle & index_mask];
  s.object = nullptr;
  s.generation = (s.generation + 1) & generation_mask;
  r.free_indices.push_back(handle & index_mask);
  --r.live;
  handle = 0;
}

std::uint32_t script_referent::script_handle()
{
  if (handle)
    return handle;
  registry& r = the_registry();
  std::uint32_t index;
  if (!r.free_indices.empty())
  {
    index = r.free_indices.front();
    r.free_indices.pop_front();
  }
  else
  {
    if (r.slots.size() == reserved_index)
    {
      r.slots.emplace_back();
      publish(r);
    }
    if (r.slots.size() > index_mask)
    {
      error("script handle registry is full");
      return 0;
    }
    index = static_cast<std::uint32_t>(r.slots.size());
    r.slots.emplace_back();
    publish(r);
  }
  r.slots[index].object = this;
  ++r.live;
  handle = make_handle(index, r.slots[index].generation);
  return handle;
}

namespace script_handles
{
script_referent* resolve(std::uint32_t handle)
{
  if (handle == 0 || handle == script_unset_pattern)
    return nullptr;
  script_referent* object = find(handle);
  if (!object)
    error("script handle %08X refers to no live object", static_cast<unsigned>(handle));
  return object;
}

int live_count() { return the_registry().live; }
} // namespace script_handles
