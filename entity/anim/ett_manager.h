#pragma once

#include "entity/anim/entity_track_tree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // As load of the path as a string, without making one.
  bool load_path(std::string_view path);
  // Whether a load of any path whose last part is this file name followed by the track-tree
  // extension finds its animation cached already, and so does nothing.
  bool holds_file(std::string_view file_name) const;
  entity_track_tree* acquire(const stringx& name);
  void release_tree(const entity_track_tree* tree);

  void* ett_malloc(int size);
  void ett_free(void* p);

  // Looked up without counting a use; null when the name was never loaded.
  const ett_node* find(const stringx& name) const;

private:
  // The cache's key of a path: its file name without directory or extension, upper-cased.
  // The view lives in key_text until the next key is made.
  std::string_view key_of(const stringx& name) const;
  std::string_view key_of_name(std::string_view name_part) const;
  bool load_file(std::string_view name, std::size_t name_start, std::string_view key);
  bool in_pool(const void* p) const;
  void* take_slot(int first, int count, int slot_size);

  // Hashed as views, so a key is looked up where it was made.
  struct key_hash
  {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  std::unordered_map<std::string, ett_node, key_hash, std::equal_to<>> nodes;
  mutable std::string key_text;
  // The names load_file makes, kept so their room is made once.
  std::string file_text;
  std::string dir_text;
  std::string asked_text;
  unsigned char* pool = nullptr;
};
