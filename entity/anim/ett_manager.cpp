#include "entity/anim/ett_manager.h"

#include "core/aram_mgr.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/memory.h"
#include "core/stash.h"
#include "core/stringx.h"
#include "core/error.h"

#include <cctype>
#include <climits>
#include <cstring>

ett_manager* ett_manager::instance = nullptr;

ett_manager::ett_manager()
{
  pool = static_cast<unsigned char*>(os_malloc32(pool_size));
  if (pool)
    std::memset(pool, 0, pool_size);
  else
    error("Couldn't allocate the animation pool; animations go to the heap.");
  instance = this;
}

ett_manager::~ett_manager()
{
  for (auto& [name, node] : nodes)
    if (!node.from_file && node.tree)
      ett_free(node.tree);
  nodes.clear();
  os_free32(pool);
  if (instance == this)
    instance = nullptr;
}

std::string ett_manager::key_of(const stringx& name)
{
  // The file name without directory or extension, upper-cased as stringx::to_upper does.
  const path_split at = split_path(name);
  std::string key(name.c_str() + at.name_start, static_cast<std::size_t>(at.ext_start - at.name_start));
  for (char& c : key)
    if (static_cast<unsigned char>(c) != 0xFF)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

const ett_node* ett_manager::find(const stringx& name) const
{
  auto found = nodes.find(key_of(name));
  return found == nodes.end() ? nullptr : &found->second;
}


bool ett_manager::load(const stringx& name)
{
  const std::string key = key_of(name);
  if (nodes.count(key))
    return true;
  filespec fspec(name);
  const stringx file = stringx(key.c_str()) + entity_track_tree::extension();
  if (developer_flag(os_developer_options::RUN_FROM_STASHES))
  {
    stash member;
    if (member.open(file.c_str()))
    {
      ett_node node;
      node.aram_address = static_cast<std::uint32_t>(member.get_ptr_temp_file());
      node.size = member.get_size();
      member.close();
      nodes.emplace(key, node);
      return true;
    }
  }
  int size = 0;
  unsigned char* image = nullptr;
  if (file_manager::instance)
    image = file_manager::instance->acquire_memory_image(filespec(fspec.path + file), &size);
  if (!image)
  {
    debug_print("couldn't get memory image for animation file '%s'", name.c_str());
    return false;
  }
  // Reports name the file as it was asked for.
  const stringx asked = name + entity_track_tree::extension();
  if (!entity_track_tree_from_fresh_binary(image, static_cast<std::uint32_t>(size), asked.c_str()))
    return false;
  ett_node node;
  node.from_file = 1;
  node.tree = reinterpret_cast<entity_track_tree*>(image);
  nodes.emplace(key, node);
  return true;
}

entity_track_tree* ett_manager::acquire(const stringx& name)
{
  auto found = nodes.find(key_of(name));
  if (found == nodes.end())
    return nullptr;
  ett_node& node = found->second;
  if (node.from_file || node.tree)
  {
    ++node.ref_count;
    return node.tree;
  }
  if (node.size > INT_MAX)
  {
    error("[%s] - animation of %u bytes is too large.", found->first.c_str(), node.size);
    return nullptr;
  }
  void* copy = ett_malloc(static_cast<int>(node.size));
  if (!copy)
  {
    error("[%s] - no memory for an animation of %u bytes.", found->first.c_str(), node.size);
    return nullptr;
  }
  aram_mgr::aram2mem(reinterpret_cast<unsigned long>(copy), node.aram_address, node.size);
  if (!entity_track_tree_from_fresh_binary(copy, node.size, found->first.c_str()))
  {
    ett_free(copy);
    return nullptr;
  }
  node.tree = static_cast<entity_track_tree*>(copy);
  ++node.ref_count;
  return node.tree;
}

void ett_manager::release_tree(const entity_track_tree* tree)
{
  if (!tree)
    return;
  for (auto& [name, node] : nodes)
  {
    if (node.tree != tree)
      continue;
    --node.ref_count;
    if (!node.from_file && node.ref_count <= 0)
    {
      node.ref_count = 0;
      ett_free(node.tree);
      node.tree = nullptr;
    }
    return;
  }
  debug_print("Could not find entity_track_tree '0x%08X'. Probably part of a scene anim",
              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(tree)));
}

bool ett_manager::in_pool(const void* p) const
{
  const auto* b = static_cast<const unsigned char*>(p);
  return pool && b >= pool && b < pool + pool_size;
}

void* ett_manager::take_slot(int first, int count, int slot_size)
{
  for (int i = 0; i < count; ++i)
  {
    unsigned char* slot = pool + first + i * slot_size;
    std::uint32_t word;
    std::memcpy(&word, slot, 4);
    if (word == 0)
    {
      slot[0] = 1;
      return slot;
    }
  }
  return nullptr;
}

void* ett_manager::ett_malloc(int size)
{
  void* p = nullptr;
  if (pool && size <= small_slot_size)
    p = take_slot(0, small_slot_count, small_slot_size);
  if (pool && !p && size <= large_slot_size)
    p = take_slot(large_region_at, large_slot_count, large_slot_size);
  if (!p && size > 0)
    p = arch_malloc(static_cast<unsigned long>(size));
  return p;
}

void ett_manager::ett_free(void* p)
{
  if (!in_pool(p))
  {
    arch_free(p);
    return;
  }
  const auto at = static_cast<int>(static_cast<unsigned char*>(p) - pool);
  const int slot = at < large_region_at ? at - at % small_slot_size
                                        : at - (at - large_region_at) % large_slot_size;
  std::memset(pool + slot, 0, 4);
}
