#pragma once

#include "core/stringx.h"
#include "core/vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class entity;
class entity_track_tree;

// One entity started by a scene animation. The entity is held by handle as well, so that
// one destroyed meanwhile is forgotten rather than touched.
struct scene_anims_info
{
  // Null marks a free record.
  entity* ent = nullptr;
  std::uint32_t handle = 0;
  vector3d y_axis{0.0f, 0.0f, 0.0f};
  unsigned int play_id = 0;
  stringx anim_name;

  // The entity, or null once it is gone (the record is then freed).
  entity* get_entity();
};

// A cut-scene: one ".snmb" file holding a track tree per named entity ("CAMERA" drives the
// scripted camera). Each embedded image is copied into an aligned buffer of its own before it
// is fixed up, so entries may sit at any offset of the file.
class scene_anim
{
public:
  static const char* binary_extension() { return ".snmb"; }
  static constexpr std::uint32_t tag = 0x584D4E53;
  static constexpr std::uint32_t version = 0x20000;
  static constexpr int header_size = 16;
  static constexpr int entry_header_size = 56;
  static constexpr int anim_slot = 13;

  // Archive mode: the memory image of "SNMBRESIDENT" that every play copies into.
  static unsigned char* snmb_resident;
  static int snmb_resident_size;

  scene_anim() = default;
  ~scene_anim();
  scene_anim(const scene_anim&) = delete;
  scene_anim& operator=(const scene_anim&) = delete;

  // ".snm"/".SNM" (the text form) load nothing.
  void load(const stringx& name);
  void binary_load(const stringx& name);
  // Checks the whole file first; a bad tag, version or entry refuses it with the name, and
  // nothing is kept. True when it was taken.
  bool binary_fixup(const unsigned char* image, std::uint32_t size, const char* name);
  // Starts every named entity in its scene slot and records it; AI is disabled only when
  // something started.
  void play(std::vector<scene_anims_info>& records, unsigned int value, unsigned short flags);
  void clear_track_tree();

  bool uses(const entity_track_tree* tree) const;
  const std::map<std::string, entity_track_tree*>& get_trees() const { return trees; }
  bool is_archived() const { return archived; }
  // How many times the data was fixed up.
  int get_fixup_count() const { return fixups; }

private:
  std::map<std::string, entity_track_tree*> trees;
  std::vector<std::vector<std::uint32_t>> images;
  stringx file_name;
  bool archived = false;
  bool archive_ok = false;
  std::uint32_t aram_address = 0;
  std::uint32_t aram_size = 0;
  int fixups = 0;
};
