#pragma once

#include <cstdint>

// A cell of the level's space; so far only what entity searches read.
class region
{
public:
  static constexpr uint32_t ACTIVE = 0x1;

  bool is_active() const { return (flags & ACTIVE) != 0; }

  uint32_t flags = 0;
};

// The node by which entities name a region of the terrain's graph.
struct region_node
{
  region* get_data() const { return data; }

  region* data = nullptr;
};
