/*
 * Turns an animation file read from disc into a structure the game can follow in place. The work
 * has two strictly ordered stages: image_plan walks the big-endian bytes without changing them and
 * records each track it reaches as a region, then fix_node and fix_region rewrite the nodes and
 * those regions in host order. The second stage has no failure path, so a bad image must be
 * refused in the first. Both stages read links in file form, which is why no field may be swapped
 * before its last big-endian read.
 */
#include "entity/anim/entity_track_tree.h"

#include "console/byte_order.h"
#include "core/pstring.h"
#include "entity/anim_id_manager.h"
#include "core/chunk_file.h"
#include "core/error.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>

const char anim_track_flavors[11][16] = {"linfloat", "linvec3", "linquat", "bezfloat", "bezvec3", "bezquat",
                                         "tcbfloat", "tcbvec3", "tcbquat", "prstrack", "sigtrack"};

namespace
{
// Deeper nesting than this is refused: binding recurses once per level.
constexpr int max_depth = 1000;

// The kind selects both the key stride and the way the bytes are swapped, so two users of one
// offset must agree on it. The header region covers the node table too.
enum class region_kind
{
  header,
  prs,
  position,
  rotation,
  scale,
  signals
};

// The end is exclusive; the start is the key of the map that holds the region. Position, rotation
// and scale regions include the track's own 8-byte head.
struct key_region
{
  std::uint32_t end;
  region_kind kind;
};

// Gives 16 bytes for a position key, 12 for a rotation key and 8 for a scale or signal key.
constexpr std::uint32_t key_size(region_kind kind)
{
  switch (kind)
  {
  case region_kind::position:
    return sizeof(linear_key<vector3d>);
  case region_kind::rotation:
    return sizeof(linear_key<quatcomp>);
  case region_kind::scale:
    return sizeof(linear_key<float>);
  default:
    return sizeof(signal_key);
  }
}

// Reads the word as big-endian and stores it in the host's order, so on a big-endian host it
// changes nothing. Applying it twice on a little-endian host would restore the file order, hence
// one swap per word.
void swap32(unsigned char* p)
{
  const std::uint32_t v = be_u32(p);
  std::memcpy(p, &v, 4);
}

void swap16(unsigned char* p)
{
  const std::uint16_t v = be_u16(p);
  std::memcpy(p, &v, 2);
}

// Stores a value already in host order; such a word must not be passed to swap32 afterwards.
void put32(unsigned char* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// Nodes follow the header as one array, so node 2 starts at 32 + 64 * 2 = 160. The sum is 32-bit:
// an index must be known to be below the node count first.
std::uint32_t node_offset(std::uint32_t index) { return entity_track_tree::header_size + entity_track_tree::node_size * index; }

// Every structure the image holds, each checked to lie inside the image and to overlap no other.
// A structure reached twice (a shared track) is kept once, so it is swapped once.
class image_plan
{
public:
  image_plan(const unsigned char* bytes, std::uint32_t size, const char* name) : b(bytes), size(size), name(name) {}
  image_plan(const image_plan&) = delete;
  image_plan& operator=(const image_plan&) = delete;

  bool check();
  const std::pmr::map<std::uint32_t, key_region>& get_regions() const { return regions; }
  std::uint32_t get_num_nodes() const { return num_nodes; }

private:
  // A fresh region still needs the tracks it refers to checked, a shared one was claimed earlier
  // with the same kind and end, and a refused one makes the file bad.
  enum class claimed
  {
    fresh,
    shared,
    refused
  };

  // Reports the reason and returns false, so that a check can report and give up in one statement.
  bool fail(const std::string& what) const
  {
    error("[%s] - bad animation file: %s.", name, what.c_str());
    return false;
  }
  claimed claim(std::uint32_t start, std::uint64_t end, region_kind kind);
  bool check_links();
  bool check_tree_shape(const std::pmr::vector<int>& incoming);
  bool check_prs(std::uint32_t at);
  bool check_key_track(std::uint32_t at, region_kind kind);
  bool check_keys(std::uint32_t first, std::uint32_t keys, std::uint32_t stride, std::uint32_t values);
  bool check_signal_track(std::uint32_t at);
  bool check_aligned_inside(std::uint32_t at, std::uint32_t header, const char* what) const;

  const unsigned char* b;
  std::uint32_t size;
  const char* name;
  std::uint32_t num_nodes = 0;
  // A file's plan is made and dropped at once: its tables take their room from one block,
  // the heap only for a file with more than that holds.
  alignas(std::max_align_t) std::byte room[4096];
  // Declared after the block it uses and before the map that uses it, so the map is destroyed
  // first. The arena points into this object, which is why the plan cannot be copied.
  std::pmr::monotonic_buffer_resource arena{room, sizeof room};
  std::pmr::map<std::uint32_t, key_region> regions{&arena};
};

// Keeps the regions disjoint, so comparing with the nearest neighbour on each side is enough. With
// 96 to 116 held, a claim from 116 passes but one from 112 is refused. The end is narrowed to 32
// bits, so callers must have checked it against the image size.
image_plan::claimed image_plan::claim(std::uint32_t start, std::uint64_t end, region_kind kind)
{
  auto same = regions.find(start);
  if (same != regions.end())
    return same->second.kind == kind && same->second.end == end ? claimed::shared : claimed::refused;
  auto next = regions.lower_bound(start);
  if (next != regions.end() && next->first < end)
    return claimed::refused;
  if (next != regions.begin() && std::prev(next)->second.end > start)
    return claimed::refused;
  regions.emplace(start, key_region{static_cast<std::uint32_t>(end), kind});
  return claimed::fresh;
}

bool image_plan::check_aligned_inside(std::uint32_t at, std::uint32_t header, const char* what) const
{
  if (at % 4 != 0)
    return fail(std::string(what) + " at " + std::to_string(at) + " is not aligned");
  // Added in 64 bits, since an offset near the top of the 32-bit range would wrap: 0xFFFFFFFC + 20
  // would come out as 16 and pass.
  if (std::uint64_t{at} + header > size)
    return fail(std::string(what) + " at " + std::to_string(at) + " lies outside the file");
  return true;
}

bool image_plan::check()
{
  if (size < entity_track_tree::header_size)
    return fail("shorter than its header");
  const std::int32_t top = be_s32(b + 8);
  const std::int32_t count = be_s32(b + 20);
  // Zero nodes are accepted; the loops over nodes then do nothing.
  if (count < 0 || top < 0 || top > count)
    return fail("node counts " + std::to_string(top) + " of " + std::to_string(count));
  num_nodes = static_cast<std::uint32_t>(count);
  // The product needs 64 bits: 67108864 nodes of 64 bytes are exactly 2^32, which would wrap to 0
  // and seem to fit.
  const std::uint64_t nodes_end = node_offset(0) + std::uint64_t{entity_track_tree::node_size} * num_nodes;
  if (nodes_end > size)
    return fail(std::to_string(count) + " nodes do not fit in " + std::to_string(size) + " bytes");
  // This claim comes first and cannot be refused, as the map is still empty. It makes a track
  // offset that points into the header or the nodes count as an overlap.
  claim(0, nodes_end, region_kind::header);
  return check_links();
}

bool image_plan::check_links()
{
  std::pmr::vector<int> incoming(num_nodes, 0, &arena);
  for (std::uint32_t i = 0; i < num_nodes; ++i)
  {
    const unsigned char* node = b + node_offset(i);
    // Slots 32 and 36 are the child and sibling links, held in the file as node indices, while
    // slots 40 and 44 hold byte offsets from the start of the image. Zero means no link in all
    // four, so node 0 can never be linked to.
    for (int slot : {32, 36})
    {
      const std::uint32_t link = be_u32(node + slot);
      if (link == 0)
        continue;
      if (link >= num_nodes)
        return fail("node " + std::to_string(i) + " links to node " + std::to_string(link) + " of " +
                    std::to_string(num_nodes));
      if (++incoming[link] > 1)
        return fail("node " + std::to_string(link) + " is linked more than once");
    }
    const std::uint32_t prs = be_u32(node + 40);
    if (prs && !check_prs(prs))
      return false;
    const std::uint32_t signals = be_u32(node + 44);
    if (signals && !check_signal_track(signals))
      return false;
  }
  return check_tree_shape(incoming);
}

// With each node linked at most once, the nodes form trees exactly when every node can be
// reached from an unlinked one; the rest would be a loop.
bool image_plan::check_tree_shape(const std::pmr::vector<int>& incoming)
{
  std::uint32_t reached = 0;
  std::pmr::vector<std::pair<std::uint32_t, int>> pending(&arena);
  for (std::uint32_t root = 0; root < num_nodes; ++root)
  {
    if (incoming[root])
      continue;
    // Walks with its own stack, so a long sibling chain or deep nesting costs no call depth here.
    // A child is one level deeper, a sibling stays on the same level. No node is pushed twice,
    // because it has at most one link to it.
    pending.emplace_back(root, 0);
    while (!pending.empty())
    {
      const auto [index, depth] = pending.back();
      pending.pop_back();
      ++reached;
      if (depth > max_depth)
        return fail("nodes nest deeper than " + std::to_string(max_depth));
      const unsigned char* node = b + node_offset(index);
      if (const std::uint32_t child = be_u32(node + 32))
        pending.emplace_back(child, depth + 1);
      if (const std::uint32_t sibling = be_u32(node + 36))
        pending.emplace_back(sibling, depth);
    }
  }
  // If nodes 1 and 2 link only to each other, neither is unlinked, so with node 0 alone reached
  // the count is 1 of 3.
  if (reached != num_nodes)
    return fail("its node links form a loop");
  return true;
}

bool image_plan::check_prs(std::uint32_t at)
{
  if (!check_aligned_inside(at, sizeof(PRS_track), "transform track"))
    return false;
  const claimed result = claim(at, std::uint64_t{at} + sizeof(PRS_track), region_kind::prs);
  if (result == claimed::refused)
    return fail("transform track at " + std::to_string(at) + " overlaps other data");
  // The key tracks below this one were checked when it was first claimed.
  if (result == claimed::shared)
    return true;
  constexpr region_kind kinds[] = {region_kind::position, region_kind::rotation, region_kind::scale};
  for (int k = 0; k < 3; ++k)
  {
    const std::uint32_t track = be_u32(b + at + 8 + 4 * k);
    if (track && !check_key_track(track, kinds[k]))
      return false;
  }
  return true;
}

bool image_plan::check_key_track(std::uint32_t at, region_kind kind)
{
  if (!check_aligned_inside(at, 8, "key track"))
    return false;
  const std::uint64_t keys = be_u32(b + at);
  // Three position keys at offset 200 end at 200 + 8 + 3 * 16 = 256. The keys are taken to follow
  // the head directly, and the fix-up writes their offset on the same footing.
  const std::uint64_t end = std::uint64_t{at} + 8 + keys * key_size(kind);
  if (end > size)
    return fail("key track at " + std::to_string(at) + " claims " + std::to_string(keys) + " keys past the end");
  if (claim(at, end, kind) == claimed::refused)
    return fail("key track at " + std::to_string(at) + " overlaps other data");
  // Counts the floats after the time that need a range check. Rotation components are 16-bit
  // integers, so they have none.
  const std::uint32_t values = kind == region_kind::position ? 3 : kind == region_kind::scale ? 1 : 0;
  return check_keys(at + 8, static_cast<std::uint32_t>(keys), key_size(kind), values);
}

// Key times run forward and positions and scales lie within a level's reach; a NaN does neither.
bool image_plan::check_keys(std::uint32_t first, std::uint32_t keys, std::uint32_t stride, std::uint32_t values)
{
  float last = -level_reach;
  for (std::uint32_t k = 0; k < keys; ++k)
  {
    const unsigned char* key = b + first + k * stride;
    const float time = be_f32(key);
    const auto which = [&] { return "key " + std::to_string(k) + " of the track at " + std::to_string(first); };
    // Equal times pass, so two keys may share a moment; only a step backwards is refused.
    if (!within_level_reach(time) || time < last)
      return fail(which() + " has the time " + std::to_string(time) + ", not after the key before it");
    last = time;
    for (std::uint32_t v = 0; v < values; ++v)
      if (!within_level_reach(be_f32(key + 4 + 4 * v)))
        return fail(which() + " holds a number beyond any level's reach");
  }
  return true;
}

bool image_plan::check_signal_track(std::uint32_t at)
{
  if (!check_aligned_inside(at, sizeof(signal_track), "signal track"))
    return false;
  const std::int32_t keys = be_s32(b + at + 8);
  if (keys < 0)
    return fail("signal track at " + std::to_string(at) + " has " + std::to_string(keys) + " keys");
  const std::uint64_t end = std::uint64_t{at} + sizeof(signal_track) + std::uint64_t(keys) * sizeof(signal_key);
  if (end > size)
    return fail("signal track at " + std::to_string(at) + " claims " + std::to_string(keys) + " keys past the end");
  if (claim(at, end, region_kind::signals) == claimed::refused)
    return fail("signal track at " + std::to_string(at) + " overlaps other data");
  // The word after a signal's time is a bit mask, not a float, so only the times are checked.
  return check_keys(at + sizeof(signal_track), static_cast<std::uint32_t>(keys), sizeof(signal_key), 0);
}

// Rewrites one node from file form to host form. The name must be unpacked before the id is
// stored, because the id takes the place of its first bytes.
void fix_node(unsigned char* image, std::uint32_t index)
{
  unsigned char* node = image + node_offset(index);
  const pstring packed = pstring::load_be(node);
  // Packed names unpack in lower case; node names are registered in upper case.
  std::string text = packed.unpack_string();
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A node with an empty name, or one containing FAKEROOT, gets no_id instead of being registered.
  const bool any = text.empty() || text.find("FAKEROOT") != std::string::npos;
  const short id = any ? anim_id_manager::no_id : anim_id_manager::instance->anim_id(text.c_str());
  put32(node, id);
  put32(node + 4, 0);
  const std::int32_t self = static_cast<std::int32_t>(node_offset(index));
  for (int slot : {32, 36})
  {
    const std::uint32_t link = be_u32(node + slot);
    // An index becomes a distance from this node: node 1 at 96 linking to node 3 at 224 stores
    // 128. A link to an earlier node is negative.
    put32(node + slot, link ? static_cast<std::int32_t>(node_offset(link)) - self : 0);
  }
  for (int slot : {40, 44})
  {
    const std::uint32_t at = be_u32(node + slot);
    put32(node + slot, at ? static_cast<std::int32_t>(at) - self : 0);
  }
}

// Swaps one region in place. Loops stop at the recorded end and not at the key count, which may
// already be in host order by then.
void fix_region(unsigned char* image, std::uint32_t at, const key_region& r)
{
  unsigned char* p = image + at;
  switch (r.kind)
  {
  case region_kind::header:
    // The header fields and the nodes are converted by the caller, and a second swap would undo
    // that.
    return;
  case region_kind::prs:
    swap32(p + 4);
    for (int slot : {8, 12, 16})
    {
      const std::uint32_t track = be_u32(p + slot);
      // Offsets from the image start become offsets from the track. A key track at 300 used by a
      // transform track at 400 gives -100: the unsigned difference wraps and the cast brings back
      // the sign.
      put32(p + slot, track ? static_cast<std::int32_t>(track - at) : 0);
    }
    return;
  case region_kind::signals:
    swap32(p + 8);
    put32(p + 12, sizeof(signal_track));
    for (unsigned char* key = p + sizeof(signal_track); key < image + r.end; key += 4)
      swap32(key);
    return;
  case region_kind::rotation:
    swap32(p);
    put32(p + 4, 8);
    // Each key is a 32-bit time and four 16-bit components. Swapping the components as 32-bit
    // words would exchange neighbours, such as w with x.
    for (unsigned char* key = p + 8; key < image + r.end; key += sizeof(linear_key<quatcomp>))
    {
      swap32(key);
      for (int c = 0; c < 4; ++c)
        swap16(key + 4 + 2 * c);
    }
    return;
  case region_kind::position:
  case region_kind::scale:
    swap32(p);
    put32(p + 4, 8);
    // Times and values are all 32-bit floats here, so the keys can be swapped word by word without
    // regard to their stride.
    for (unsigned char* word = p + 8; word < image + r.end; word += 4)
      swap32(word);
    return;
  }
}
}  // namespace

bool entity_track_tree_from_fresh_binary(void* image, std::uint32_t size, const char* name)
{
  // The size is passed on as an int, so a larger one has to be refused before the cast. The length
  // test precedes the tag comparison, which reads four bytes.
  if (size > INT_MAX || size < 4 || std::memcmp(image, "ANMX", 4) != 0)
  {
    error("[%s] - Not an animation file.", name);
    return false;
  }
  return entity_track_tree_from_binary(static_cast<entity_track_tree*>(image), static_cast<int>(size), name);
}

bool entity_track_tree::is_fixed_up() const { return std::memcmp(tag, "ZNMX", 4) == 0; }

bool entity_track_tree_from_binary(entity_track_tree* image, int size, const char* name)
{
  if (!image || size < 4)
  {
    error("[%s] - Not an animation file.", name);
    return false;
  }
  if (image->is_fixed_up())
    return true;
  if (std::memcmp(image->tag, "ANMX", 4) != 0)
  {
    error("[%s] - Not an animation file.", name);
    return false;
  }
  auto* bytes = reinterpret_cast<unsigned char*>(image);
  if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(entity_track_tree) != 0)
  {
    error("[%s] - bad animation file: its image is not aligned.", name);
    return false;
  }
  // Tested before anything is written, because fix_node uses the registry without a check and has
  // no way to report failure.
  if (!anim_id_manager::instance)
  {
    error("[%s] - no animation-id registry to name its nodes.", name);
    return false;
  }
  image_plan plan(bytes, static_cast<std::uint32_t>(size), name);
  if (!plan.check())
    return false;
  const std::uint32_t version = be_u32(bytes + 4);
  // An unexpected version is only reported; the image is still fixed up and the result is still
  // true.
  if (version != entity_track_tree::version_100 && version != entity_track_tree::version_101)
    error("Incorrect version number.  Expected 0x0100 but got %x in %s", version, name);
  // Changes the tag from ANMX to ZNMX, the mark that makes a later call return at once. It is set
  // only after the last check that can refuse the image.
  bytes[0] = 'Z';
  for (int field : {4, 8, 12, 16, 20})
    swap32(bytes + field);
  // The count comes from the plan, which keeps it in host order; the big-endian field in the
  // header has just been swapped.
  for (std::uint32_t i = 0; i < plan.get_num_nodes(); ++i)
    fix_node(bytes, i);
  // A track shared by several nodes appears once in the map, so its words are swapped exactly
  // once.
  for (const auto& [at, r] : plan.get_regions())
    fix_region(bytes, at, r);
  return true;
}
