/*
 * Fills and searches a small table of alternative meshes keyed by distance. setup_bank has to run
 * before the lod blocks are read, because serial_in looks each mesh up by name in the bank it
 * loads. sort_meshes then puts the slots in ascending range, the order that the search in
 * get_mesh_ptr relies on. The slots hold plain pointers into the bank, so init clears both
 * together.
 */
#include "visual/lod_info.h"

#include "visual/geometry_manager.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "visual/vr_pmesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{
// Close to the largest float, so an empty slot sorts behind the real ranges and no ordinary
// distance exceeds it.
constexpr float no_range = 3.40282e38f;
}

lod_info::lod_info() : bank(std::make_unique<instance_bank<vr_pmesh>>()) { init(); }

lod_info::~lod_info() { bank->purge(); }

void lod_info::init()
{
  std::fill(range, range + slot_count, no_range);
  std::fill(mesh, mesh + slot_count, nullptr);
  count = 0;
  bank->purge();
}

void lod_info::setup_bank(chunk_file& mesh_file)
{
  filespec file_parts(mesh_file.get_name());
  file_parts.name += "L";
  file_parts.ext = ".txtmesh";
  if (file_manager::instance)
    file_parts.path = file_manager::instance->hack_off_root_dir(file_parts.path);
  name = file_parts.name;
  if (!file_manager::instance || !file_manager::instance->file_exists(file_parts, false))
    return;
  chunk_file file;
  file.open(file_parts.name + file_parts.ext, 1);
  if (!file.get_mode())
    return;
  chunk_flavor flavor;
  serial_in(file, &flavor);
  int n = 0;
  if (flavor != chunk_flavor("nomeshes"))
    return;
  serial_in(file, &n);
  // The at_end test ends the loop when the file holds fewer meshes than its count says.
  for (int i = 0; i < n && !file.at_end(); ++i)
  {
    serial_in(file, &flavor);
    if (flavor != CHUNK_MESH)
      error("Expected 'mesh' chunk in lod_info::setup_bank");
    stringx mesh_name;
    serial_in(file, &flavor);
    serial_in(file, &mesh_name);
    if (flavor == chunk_flavor("meshname"))
    {
      // A name already in the bank ends the reading of the whole companion file, not just of this
      // mesh.
      if (bank->find_instance(mesh_name))
        break;
      if (!bank->new_instance(file, mesh_name, 2))
        error("Couldn't create new instance of meshname in lod_info::setup_bank");
    }
    else
      error("Unexpected chunk in lod_info::setup_bank");
    serial_in(file, &flavor);
  }
}

void serial_in(chunk_file& file, lod_info* lod)
{
  float range = no_range;
  stringx name;
  chunk_flavor flavor;
  for (serial_in(file, &flavor); flavor != CHUNK_END && flavor != chunk_flavor(""); serial_in(file, &flavor))
  {
    if (flavor == chunk_flavor("range"))
      serial_in(file, &range);
    else if (flavor == CHUNK_NAME)
      serial_in(file, &name);
    else
      error("unknown chunk parsing lod tag");
  }
  // Tested only after the block has been read, so a fifth block is dropped but the file still
  // stands past it.
  if (lod->count >= lod_info::slot_count)
    return;
  lod->range[lod->count] = range;
  if (name.length())
  {
    lod->mesh[lod->count] = lod->bank->find_instance(name);
    if (!lod->mesh[lod->count])
      error("NULL instance returned in lod tag");
  }
  else
    error("name is empty in lod tag");
  ++lod->count;
}

void lod_info::sort_meshes()
{
  // Range and mesh are sorted as pairs so they stay together. Empty slots carry no_range and sink
  // to the end, which keeps the first count entries valid; the stable sort leaves equal ranges in
  // file order.
  std::array<std::pair<float, vr_pmesh*>, slot_count> slots;
  for (int i = 0; i < slot_count; ++i)
    slots[static_cast<size_t>(i)] = {range[i], mesh[i]};
  std::stable_sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < slot_count; ++i)
    std::tie(range[i], mesh[i]) = slots[static_cast<size_t>(i)];
}

vr_pmesh* lod_info::get_mesh_ptr(const instance_render_info* info) const
{
  if (!info || !geometry_manager::instance)
    return nullptr;
  const vector3d& eye = geometry_manager::instance->get_eye_position();
  const float* p = info->local_to_world.m[3];
  const vector3d d{eye.x - p[0], eye.y - p[1], eye.z - p[2]};
  // The console refined a reciprocal square-root estimate three times, which converges to
  // the float square root; only the last bit's rounding may differ, and with it the mesh
  // chosen exactly at a range boundary.
  const float distance = std::sqrt(d.length2());
  // With ranges 10, 30 and 60, a distance of 5 gives null here, while 45 fails against 60, passes
  // 30 and gives the second mesh. A distance of exactly 10 passes neither test and also gives
  // null.
  if (distance < range[0])
    return nullptr;
  for (int i = count - 1; i >= 0; --i)
    if (distance > range[i])
      return mesh[i];
  return nullptr;
}
