#pragma once

#include <cstdint>
#include <vector>

class vm_thread;

// A region of the level, as far as script threads localised to it are concerned: they
// are suspended while the region is inactive.
class region
{
public:
  static constexpr std::uint16_t flag_active = 1;
  static constexpr std::uint16_t flag_locked = 2;

  region() = default;
  ~region();
  region(const region&) = delete;
  region& operator=(const region&) = delete;

  bool is_active() const { return flags & flag_active; }
  std::uint16_t get_flags() const { return flags; }
  void set_flags(std::uint16_t f) { flags = f; }

  void add_local_thread(vm_thread* thread);
  void remove_local_thread(vm_thread* thread);
  void set_active(bool on);
  const std::vector<vm_thread*>& get_local_threads() const { return local_threads; }

private:
  std::uint16_t flags = 0;
  std::vector<vm_thread*> local_threads;
};

// The node by which entities name a region of the terrain's graph.
struct region_node
{
  region* get_data() const { return data; }

  region* data = nullptr;
};
