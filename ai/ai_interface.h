#pragma once

#include "entity/generic_interface.h"

#include <cstdint>

class chunk_file;
class path_graph;

// The AI brain of an entity; so far only what entities ask of it.
class ai_interface : public entity_interface
{
public:
  explicit ai_interface(entity* owner) : entity_interface(owner) {}

  bool get_flag(uint32_t f) const { return (flags & f) != 0; }
  void set_flag(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }

  void push_disable() { ++disable_count; }
  void pop_disable()
  {
    if (disable_count > 0)
      --disable_count;
  }
  int32_t get_disable_count() const { return disable_count; }

  // Reads the "ai:" section; its contents belong to the brain.
  void read_data(chunk_file& f);
  // Takes over a template brain's data.
  void copy(const ai_interface* from) { flags = from->flags; }

  // The graph the brain's searches and patrols use; the world owns it.
  void set_current_path_graph(path_graph* g) { current_path_graph = g; }
  path_graph* get_current_path_graph() const { return current_path_graph; }

  uint32_t flags = 0;

private:
  int32_t disable_count = 0;
  path_graph* current_path_graph = nullptr;
};
