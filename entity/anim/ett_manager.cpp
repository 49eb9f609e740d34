/*
 * Caches animation track trees under their upper-cased file name, so paths that differ only in
 * folder, case or extension share one entry and the first load decides its content. A load either
 * notes where a stash member lies in auxiliary RAM or takes an image from the file manager and
 * fixes it up at once. A stash member reaches main memory in acquire, which copies it into a pool
 * slot or the heap, and leaves it when release_tree drops the last use. Each successful acquire
 * therefore needs one release_tree, and a copied tree must not be touched after its last release.
 */
#include "entity/anim/ett_manager.h"

#include "core/aram_mgr.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/memory.h"
#include "core/pstring.h"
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
  // Zeroing marks the slots free, since take_slot reads a zero first word as a free slot.
  if (pool)
    std::memset(pool, 0, pool_size);
  else
    error("Couldn't allocate the animation pool; animations go to the heap.");
  instance = this;
}

ett_manager::~ett_manager()
{
  // The copies go back before the pool does, because ett_free writes into the slot it frees. File
  // images did not come from ett_malloc and are left alone.
  for (auto& [name, node] : nodes)
    if (!node.from_file && node.tree)
      ett_free(node.tree);
  nodes.clear();
  os_free32(pool);
  // A manager constructed later has taken over the pointer, and then it must stay.
  if (instance == this)
    instance = nullptr;
}

namespace
{
// Upper case made once from the C library's mapping, 0xFF kept, as stringx::to_upper does.
struct upper_map
{
  // Filled when the first key is made, so it follows the C locale in force at that moment and
  // ignores later changes.
  upper_map()
  {
    for (int c = 0; c < 256; ++c)
      to[c] = static_cast<char>(c == 0xFF ? c : std::toupper(c));
  }
  char to[256];
};

// Whether each character of the name has a code of its own in a packed name.
bool packs_plainly(std::string_view name)
{
  for (char c : name)
  {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= pstring::ascii_to_pc.size() || pstring::ascii_to_pc[byte] < 0)
      return false;
  }
  return true;
}

// The image acquire_memory_image(filespec(dir + file)) finds. A file name that fits a packed
// name and packs plainly is asked for by name and folder, which packs it the same way without
// splitting a path; any other goes through the filespec, which reports it.
unsigned char* image_of(const std::string& dir, std::string_view key, const std::string& file, int* size)
{
  if (file.size() <= static_cast<std::size_t>(file_manager::max_name_length) && packs_plainly(key))
    return file_manager::instance->acquire_memory_image(file.c_str(), dir.c_str()[0] ? dir.c_str() : nullptr,
                                                        size);
  return file_manager::instance->acquire_memory_image(filespec(stringx(dir.c_str()) + file.c_str()), size);
}
} // namespace

// Lookups write key_text even though they are const, so a second key overwrites the view of the
// first, and two threads cannot look up at the same time.
std::string_view ett_manager::key_of_name(std::string_view name_part) const
{
  static const upper_map upper;
  key_text.assign(name_part);
  for (char& c : key_text)
    c = upper.to[static_cast<unsigned char>(c)];
  return key_text;
}

std::string_view ett_manager::key_of(const stringx& name) const
{
  const path_split at = split_path(name);
  return key_of_name({name.c_str() + at.name_start, static_cast<std::size_t>(at.ext_start - at.name_start)});
}

const ett_node* ett_manager::find(const stringx& name) const
{
  auto found = nodes.find(key_of(name));
  // The pointer survives later loads, as an unordered_map does not move its elements when it
  // grows.
  return found == nodes.end() ? nullptr : &found->second;
}

bool ett_manager::holds_file(std::string_view file_name) const
{
  // The extension that follows the name holds the path's last dot, so the whole name is kept.
  const std::size_t slash = file_name.rfind('\\');
  const std::string_view name_part = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  return nodes.find(key_of_name(name_part)) != nodes.end();
}

bool ett_manager::load(const stringx& name) { return load_path({name.c_str(), static_cast<std::size_t>(name.length())}); }

bool ett_manager::load_path(std::string_view path)
{
  // As split_path splits it: a dot inside the directory part is no extension separator.
  const std::size_t slash = path.rfind('\\');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // In "a.b\walk" the last dot is at 1 and the name starts at 4, so the name runs to the end and
  // the key is WALK.
  const std::size_t ext_start = dot != std::string_view::npos && dot >= name_start ? dot : path.size();
  const std::string_view key = key_of_name(path.substr(name_start, ext_start - name_start));
  if (nodes.find(key) != nodes.end())
    return true;
  return load_file(path, name_start, key);
}

// The key is a view of key_text, so nothing here may make another key before the entry is stored.
// The folder matters only to the file manager; a stash member is sought by key and extension
// alone.
bool ett_manager::load_file(std::string_view name, std::size_t name_start, std::string_view key)
{
  file_text.assign(key).append(entity_track_tree::extension());
  if (developer_flag(os_developer_options::RUN_FROM_STASHES))
  {
    stash member;
    if (member.open(file_text.c_str()))
    {
      ett_node node;
      // Only the member's place and size are noted. The null tree tells acquire that the bytes
      // still have to be copied and fixed up.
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
  {
    dir_text.assign(name.substr(0, name_start));
    image = image_of(dir_text, key, file_text, &size);
  }
  if (!image)
  {
    debug_print("couldn't get memory image for animation file '%.*s'", static_cast<int>(name.size()), name.data());
    return false;
  }
  // Reports name the file as it was asked for.
  asked_text.assign(name).append(entity_track_tree::extension());
  if (!entity_track_tree_from_fresh_binary(image, static_cast<std::uint32_t>(size), asked_text.c_str()))
    return false;
  ett_node node;
  node.from_file = 1;
  // The image was fixed up in place and the entry points into that same memory, so it has to stay
  // put while it is cached.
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
  // A file image, or a copy already in use, is shared: callers get the same pointer and only the
  // count changes.
  if (node.from_file || node.tree)
  {
    ++node.ref_count;
    return node.tree;
  }
  // ett_malloc takes an int, which could not hold a larger size.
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
    // Clears the slot's mark as well, so after a failed fix-up the slot is free and the entry can
    // be tried again.
    ett_free(copy);
    return nullptr;
  }
  node.tree = static_cast<entity_track_tree*>(copy);
  ++node.ref_count;
  return node.tree;
}

void ett_manager::release_tree(const entity_track_tree* tree)
{
  // Archive entries that are not in use have a null tree, so a null argument would match one of
  // them and lower its count.
  if (!tree)
    return;
  for (auto& [name, node] : nodes)
  {
    if (node.tree != tree)
      continue;
    --node.ref_count;
    // The entry keeps its address and size, so the next acquire copies the animation in again.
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
    // The first word of a slot doubles as its in-use mark. The 1 holds the slot until the tree is
    // copied over it; from then on the tree's own first word has to be nonzero for the slot to
    // count as taken.
    if (word == 0)
    {
      slot[0] = 1;
      return slot;
    }
  }
  return nullptr;
}

// Falls through from small slots to large ones to the heap: 0x1800 bytes may land in any of the
// three, 0x3000 in a large slot or the heap, 0x5000 only in the heap.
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
  // Any address within a slot is rounded down to the slot's start. Offset 0x1A100 is 0x2100 into
  // the large region, which lies in its first slot, so the mark at 0x18000 is cleared.
  const auto at = static_cast<int>(static_cast<unsigned char*>(p) - pool);
  const int slot = at < large_region_at ? at - at % small_slot_size
                                        : at - (at - large_region_at) % large_slot_size;
  std::memset(pool + slot, 0, 4);
}
