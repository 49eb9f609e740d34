#pragma once

#include "core/vector.h"

#include <cstdint>

// An animation file is an image of these structures, big-endian on the disc. The one fix-up
// pass swaps it to host order and turns every stored index or offset into an offset from the
// structure that holds it, so that links stay 32-bit and are followed without a side table.

namespace anim_image
{
// The structure rel bytes from self, or null for 0.
template <class T>
const T* link(const void* self, std::int32_t rel)
{
  return rel ? reinterpret_cast<const T*>(static_cast<const unsigned char*>(self) + rel) : nullptr;
}
}  // namespace anim_image

// The track kinds of the authoring format; the runtime plays only the linear ones.
extern const char anim_track_flavors[11][16];

struct quatcomp
{
  std::int16_t w, x, y, z;
};

template <class T>
struct linear_key
{
  float time;
  T value;
};

static_assert(sizeof(linear_key<vector3d>) == 16);
static_assert(sizeof(linear_key<quatcomp>) == 12);
static_assert(sizeof(linear_key<float>) == 8);

template <class T>
class linear_track
{
public:
  int get_num_keys() const { return static_cast<int>(num_keys); }
  const linear_key<T>* get_keys() const { return anim_image::link<linear_key<T>>(this, keys_at); }

  std::uint32_t num_keys;
  std::int32_t keys_at;
};

static_assert(sizeof(linear_track<float>) == 8);

class PRS_track
{
public:
  static constexpr std::uint32_t root_motion_bit = 1;

  // A key track without keys counts as absent.
  const linear_track<vector3d>* get_position_track() const { return keyed<vector3d>(position_at); }
  const linear_track<quatcomp>* get_rotation_track() const { return keyed<quatcomp>(rotation_at); }
  const linear_track<float>* get_scale_track() const { return keyed<float>(scale_at); }
  bool moves_root() const { return (track_flags & root_motion_bit) != 0; }

  std::uint32_t unused;
  std::uint32_t track_flags;
  std::int32_t position_at;
  std::int32_t rotation_at;
  std::int32_t scale_at;

private:
  template <class T>
  const linear_track<T>* keyed(std::int32_t rel) const
  {
    const auto* track = anim_image::link<linear_track<T>>(this, rel);
    return track && track->num_keys ? track : nullptr;
  }
};

static_assert(sizeof(PRS_track) == 20);

struct signal_key
{
  float time;
  std::uint32_t mask;
};

static_assert(sizeof(signal_key) == 8);

class signal_track
{
public:
  int get_num_keys() const { return num_keys; }
  const signal_key* get_keys() const { return anim_image::link<signal_key>(this, keys_at); }

  std::uint32_t unused[2];
  std::int32_t num_keys;
  std::int32_t keys_at;
};

static_assert(sizeof(signal_track) == 16);

class entity_track_node
{
public:
  short get_anim_id() const { return static_cast<short>(anim_id); }
  const entity_track_node* get_first_child() const { return anim_image::link<entity_track_node>(this, child_at); }
  const entity_track_node* get_next_sibling() const { return anim_image::link<entity_track_node>(this, sibling_at); }
  const PRS_track* get_prs_track() const { return anim_image::link<PRS_track>(this, prs_at); }
  // A signal track without keys counts as absent.
  const signal_track* get_signal_track() const
  {
    const auto* track = anim_image::link<signal_track>(this, signal_at);
    return track && track->num_keys > 0 ? track : nullptr;
  }

  // The packed name in the file; the id after fix-up.
  std::int32_t anim_id;
  std::uint32_t owns_tracks;
  unsigned char name_rest[24];
  std::int32_t child_at;
  std::int32_t sibling_at;
  std::int32_t prs_at;
  std::int32_t signal_at;
  unsigned char unused[16];
};

static_assert(sizeof(entity_track_node) == 64);

class entity_track_tree
{
public:
  static constexpr std::uint32_t version_100 = 0x100;
  static constexpr std::uint32_t version_101 = 0x101;
  static constexpr int header_size = 32;
  static constexpr int node_size = 64;

  static const char* extension() { return ".anmb"; }

  bool is_fixed_up() const;
  int get_num_nodes() const { return num_nodes; }
  int get_num_top_nodes() const { return num_top_nodes; }
  float get_duration() const { return duration; }
  float get_floor_offset() const { return floor_offset; }
  const entity_track_node* get_node(int index) const { return reinterpret_cast<const entity_track_node*>(this + 1) + index; }

  char tag[4];
  std::uint32_t version;
  std::int32_t num_top_nodes;
  float floor_offset;
  float duration;
  std::int32_t num_nodes;
  unsigned char unused[8];
};

static_assert(sizeof(entity_track_tree) == entity_track_tree::header_size);

// Checks every count, offset and link against the size bytes of the image, then swaps and
// fixes it up in place, once: an image already marked "ZNMX" is left as it is. A bad image is
// reported with the name and left untouched; the result says whether the image may be used.
// The image must be 4-byte aligned.
bool entity_track_tree_from_binary(entity_track_tree* image, int size, const char* name);
// Fixes up an image straight from the disc, which must still carry the file tag: one already
// marked as fixed up would skip every check.
bool entity_track_tree_from_fresh_binary(void* image, std::uint32_t size, const char* name);
