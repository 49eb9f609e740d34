/*
 * Loads cut-scene files and plays them by starting one stored animation on each named entity.
 * Loading takes one of two paths: from a plain file the trees are fixed up at once and stay ready,
 * while from a stash only the member's address and size are kept, and each play copies it into the
 * shared resident buffer and fixes it up anew. binary_fixup first plans all entries, then copies
 * every image into storage the scene owns, so the trees don't point into the source. play then
 * frees each target from its seat or control parent, starts its tree and fills a record in the
 * caller's list.
 */
#include "entity/anim/scene_anim.h"

#include "entity/brain_hooks.h"
#include "console/byte_order.h"
#include "core/aram_mgr.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "core/stash.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "platform/input/input_mgr.h"
#include "entity/running_world.h"
#include "entity/world_hooks.h"

#include <cctype>
#include <cstring>

unsigned char* scene_anim::snmb_resident = nullptr;
int scene_anim::snmb_resident_size = 0;

namespace
{
std::string upper(const std::string& s)
{
  std::string out = s;
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

struct entry_span
{
  std::string name;
  std::uint32_t at;
  std::uint32_t size;
};

// Every entry, checked against the file; empty with a report when one does not fit.
bool plan_entries(const unsigned char* image, std::uint32_t size, const char* name, std::vector<entry_span>& out)
{
  if (size < scene_anim::header_size)
  {
    error("supposed SNMX file %s is %u bytes, shorter than its header", name, size);
    return false;
  }
  if (be_u32(image) != scene_anim::tag)
  {
    error("supposed SNMX file %s has invalid header tag", name);
    return false;
  }
  if (be_u32(image + 4) != scene_anim::version)
  {
    error("unsupported SNMX version in %s (%d)", name, be_s32(image + 4));
    return false;
  }
  const std::int32_t count = be_s32(image + 8);
  if (count < 0)
  {
    error("SNMX file %s has a negative entry count (%d)", name, count);
    return false;
  }
  // The first entry begins at offset 0, so its first 16 bytes are the file header and its name
  // sits at 16, its image size at 48 and its image at 56. With a first image of 100 bytes the next
  // entry begins at 156 and its image at 212. The offset is kept in 64 bits so that a huge image
  // size can't wrap round and pass the check.
  std::uint64_t at = 0;
  for (std::int32_t k = 0; k < count; ++k)
  {
    if (at + scene_anim::entry_header_size > size)
    {
      error("SNMX file %s: entry %d of %d lies outside the file", name, k, count);
      return false;
    }
    const auto* entry = image + at;
    const std::uint32_t image_size = be_u32(entry + 48);
    if (at + scene_anim::entry_header_size + image_size > size)
    {
      error("SNMX file %s: entry %d's animation of %u bytes lies outside the file", name, k, image_size);
      return false;
    }
    out.push_back({pstring::load_be(entry + 16).unpack_string(), static_cast<std::uint32_t>(at + 56), image_size});
    at += scene_anim::entry_header_size + std::uint64_t{image_size};
  }
  return true;
}
} // namespace

entity* scene_anims_info::get_entity()
{
  // A stale pointer is dropped for good here, which is also what turns the record into one
  // free_record can reuse.
  if (ent && !script_handles::find(handle))
    ent = nullptr;
  return ent;
}

scene_anim::~scene_anim() { clear_track_tree(); }

void scene_anim::load(const stringx& name)
{
  const filespec file_parts(name);
  if (file_parts.ext == ".snm" || file_parts.ext == ".SNM")
    return;
  binary_load(name);
}

void scene_anim::binary_load(const stringx& name)
{
  const filespec file_parts(name);
  const stringx file = file_parts.path + file_parts.name + binary_extension();
  file_name = file_parts.name + binary_extension();
  if (developer_flag(os_developer_options::RUN_FROM_STASHES))
  {
    // Set even if the open fails: play then sees archive_ok false, drops its trees and starts
    // nothing.
    archived = true;
    stash member;
    archive_ok = member.open(file_name.c_str());
    if (archive_ok)
    {
      aram_address = static_cast<std::uint32_t>(member.get_ptr_temp_file());
      aram_size = member.get_size();
      member.close();
    }
    else
      error("scene animation %s is not in the level archive", file_name.c_str());
    int size = 0;
    snmb_resident = file_manager::instance ? file_manager::instance->acquire_memory_image(filespec("SNMBRESIDENT"), &size)
                                           : nullptr;
    snmb_resident_size = snmb_resident ? size : 0;
    if (!snmb_resident)
      error("couldn't get memory image for SNMBRESIDENT");
    return;
  }
  int size = 0;
  const unsigned char* image =
    file_manager::instance ? file_manager::instance->acquire_memory_image(filespec(file), &size) : nullptr;
  if (!image)
  {
    error("couldn't get memory image for %s", file.c_str());
    return;
  }
  binary_fixup(image, static_cast<std::uint32_t>(size), file.c_str());
}

bool scene_anim::binary_fixup(const unsigned char* image, std::uint32_t size, const char* name)
{
  // The old trees go before the new data is checked, so a refused file leaves the scene empty
  // rather than with its former animations.
  clear_track_tree();
  std::vector<entry_span> entries;
  if (!plan_entries(image, size, name, entries))
    return false;
  ++fixups;
  std::map<std::string, entity_track_tree*> fixed;
  for (const entry_span& e : entries)
  {
    // Rounded up to whole words plus one, all zero: 10 bytes get 4 words, and an empty image still
    // gets one word to point at. Later growth of images moves the inner vectors but not their heap
    // storage, so tree pointers taken earlier stay valid.
    std::vector<std::uint32_t>& copy = images.emplace_back((e.size + 3) / 4 + 1, 0u);
    std::memcpy(copy.data(), image + e.at, e.size);
    auto* tree = reinterpret_cast<entity_track_tree*>(copy.data());
    if (!entity_track_tree_from_fresh_binary(tree, e.size, name))
    {
      error("SNMX file %s: the animation of '%s' is bad; the scene is refused", name, e.name.c_str());
      images.clear();
      return false;
    }
    // Of two entries with the same name the later one wins; the earlier image stays in images with
    // no name leading to it.
    fixed[e.name] = tree;
  }
  trees = std::move(fixed);
  return true;
}

void scene_anim::clear_track_tree()
{
  // The trees are bare pointers into images, so both are emptied together.
  trees.clear();
  images.clear();
}

bool scene_anim::uses(const entity_track_tree* tree) const
{
  for (const auto& [name, t] : trees)
    if (t == tree)
      return true;
  return false;
}

namespace
{
// The archive copy, brought into the resident buffer and fixed up; false when it cannot be.
bool fill_resident(std::uint32_t address, std::uint32_t size, const char* file)
{
  if (!scene_anim::snmb_resident)
  {
    error("scene animation %s: there is no SNMBRESIDENT buffer to play it from", file);
    return false;
  }
  if (size > static_cast<std::uint32_t>(scene_anim::snmb_resident_size))
  {
    error("scene animation %s of %u bytes is larger than the SNMBRESIDENT buffer of %d bytes", file, size,
          scene_anim::snmb_resident_size);
    return false;
  }
  // Every archived scene shares this buffer, so the copy overwrites what the last one left. Trees
  // fixed up earlier don't suffer, since binary_fixup gave each its own memory.
  aram_mgr::aram2mem(reinterpret_cast<unsigned long>(scene_anim::snmb_resident), address, size);
  return true;
}

entity* scene_target(const std::string& name)
{
  // Upper-casing makes the camera test and the entity lookup independent of the case used in the
  // file.
  const std::string id = upper(name);
  if (id == "CAMERA")
  {
    if (!running_world::exists())
      return nullptr;
    if (g_world_hooks.enable_jorby_cam)
      g_world_hooks.enable_jorby_cam(true, true, -1000.0f, 0.0f);
    else
      running_world::enable_jorby_cam(true, -1000.0f);
    entity* cam = running_world::get_jorby_camera_entity();
    cam->set_flag(EFLAG_EXTERNALLY_CONTROLLED, true);
    return cam;
  }
  // Scenes often name entities a level leaves out; those are skipped without a report.
  return entity_manager::instance ? entity_manager::instance->find_entity(entity_id(id.c_str()), IGNORE_FLAVOR, true)
                                  : nullptr;
}

void hand_to_scene(entity& target)
{
  // A rider gets off and on again, which resets both riding idles, and the scene moves it
  // free of its seat.
  if (ai_interface* ai = target.ai_ifc(); ai && g_brain_hooks.vehicle_slave(ai))
  {
    g_brain_hooks.remount(ai);
    entity_set_abs_parent(&target, nullptr);
  }
  if (physical_interface* p = target.physical_ifc())
    p->set_control_parent(nullptr);
}

// Takes the first record whose entity is gone, else appends one. Appending may move the vector's
// contents, so the reference holds only until the next call.
scene_anims_info& free_record(std::vector<scene_anims_info>& records)
{
  for (scene_anims_info& r : records)
    if (!r.get_entity())
      return r;
  return records.emplace_back();
}
} // namespace

void scene_anim::play(std::vector<scene_anims_info>& records, unsigned int value, unsigned short flags)
{
  if (archived)
  {
    clear_track_tree();
    if (!archive_ok || !fill_resident(aram_address, aram_size, file_name.c_str()))
      return;
    binary_fixup(snmb_resident, aram_size, "SNMBRESIDENT-UNKNOWN");
  }
  // The world's hand-back enables AI once, when the last scene entity is released, so the
  // disable is pushed once too: when this play starts the first entity of no scene already
  // playing. A push for every play (or for a play that starts nothing) would never be undone.
  bool started = false;
  for (scene_anims_info& r : records)
    started = started || r.get_entity();
  const bool already_disabled = started;
  for (const auto& [name, tree] : trees)
  {
    entity* target = scene_target(name);

    if (!target)
      continue;
    hand_to_scene(*target);
    entity_anim_tree* anim = target->play_anim(anim_slot, stringx(), *tree, 0.0f, flags, -1);
    // Nothing below happens for an entity whose animation did not start: no suspension, no flag
    // and no record.
    if (!anim)
      continue;
    // With no live record and trees for A, B and C, where A fails to start, the push comes at B
    // and is not repeated at C.
    if (!started && !already_disabled && g_brain_hooks.push_disable_all)
      g_brain_hooks.push_disable_all(false);
    started = true;
    if (physical_interface* p = target->physical_ifc())
      p->set_flag(physical_interface::SUSPENDED, true);
    target->invalidate_frame_delta();
    target->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, true);
    if (input_mgr::instance)
      input_mgr::instance->set_scene_anim_playing(true);
    scene_anims_info& r = free_record(records);
    r.ent = target;
    r.handle = script_handles::of(target);
    // Row 1 of the absolute matrix is the entity's y axis at this moment; normalizing takes out
    // any scale. A row of almost no length is stored as it is, since it has no usable direction.
    const float* row = target->get_abs_po().m[1];
    r.y_axis = vector3d(row[0], row[1], row[2]);
    if (r.y_axis.length2() > 1e-10f)
      r.y_axis.normalize();
    r.play_id = value;
    r.anim_name = anim->get_name();
  }
}
