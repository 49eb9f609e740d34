#include "game/world_summary.h"

#include "entity/entity.h"
#include "script/vm_executable.h"
#include "world/world_dynamics_system.h"

#include <cstring>

namespace {

class fnv1a
{
public:
  void add(const void* data, std::size_t bytes)
  {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
      value ^= p[i];
      value *= 0x100000001b3ull;
    }
  }
  template <class T>
  void add(const T& v)
  {
    add(&v, sizeof v);
  }
  void add_block(so_data_block& block)
  {
    const int size = block.get_size();
    add(size);
    if (size > 0)
      add(block.at(0, size), static_cast<std::size_t>(size));
  }
  std::uint64_t get() const { return value; }

private:
  std::uint64_t value = 0xcbf29ce484222325ull;
};

}

world_summary summarize_world(world_dynamics_system& world)
{
  world_summary summary;
  fnv1a hash;
  hash.add(g_level_time);
  for (entity* e : world.get_entities()) {
    if (!e)
      continue;
    ++summary.entities;
    hash.add(e->get_id().get_numerical_val());
    const vector3d& p = e->get_abs_position();
    hash.add(p.x);
    hash.add(p.y);
    hash.add(p.z);
  }
  for (const auto& object : world.get_script_manager().get_objects()) {
    hash.add_block(object->get_static_block());
    for (const auto& inst : object->get_instances()) {
      hash.add_block(inst->get_data());
      summary.script_threads += static_cast<int>(inst->get_threads().size());
    }
  }
  hash.add(summary.script_threads);
  summary.hash = hash.get();
  return summary;
}
