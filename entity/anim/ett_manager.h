#pragma once

#include "entity/anim/entity_track_tree.h"

#include <cstdint>
#include <map>
#include <string>

class stringx;

// One cached animation. Archive entries stay in auxiliary RAM until someone plays them.
struct ett_node
{
  // 1: a file-manager image, fixed up at load; 0: a member of the level archive.
  std::uint8_t from_file = 0;
  std::int32_t ref_count = 0;
  std::uint32_t aram_address = 0;
  std::uint32_t size = 0;
  entity_track_tree* tree = nullptr;
};

// The level's cache of animation track trees, with a pool of fixed-size slots that receives
// archive animations while they are in use, so that paging them does not fragment the heap.
class ett_manager
{
public:
  static constexpr int pool_size = 0x38000;
  static constexpr int small_slot_size = 0x2000;
  static constexpr int small_slot_count = 12;
  static constexpr int large_slot_size = 0x4000;
  static constexpr int large_slot_count = 8;
  static constexpr int large_region_at = 0x18000;

  // The level's cache; null when there is none.
  static ett_manager* instance;

  ett_manager();
  ~ett_manager();
  ett_manager(const ett_manager&) = delete;
  ett_manager& operator=(const ett_manager&) = delete;

  bool load(const stringx& name);
  entity_track_tree* acquire(const stringx& name);
  void release_tree(const entity_track_tree* tree);

  void* ett_malloc(int size);
  void ett_free(void* p);

  // Looked up without counting a use; null when the name was never loaded.
  const ett_node* find(const stringx& name) const;

private:
  static std::string key_of(const stringx& name);
  bool in_pool(const void* p) const;
  void* take_slot(int first, int count, int slot_size);

  std::map<std::string, ett_node> nodes;
  unsigned char* pool = nullptr;
};
