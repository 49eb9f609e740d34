/*
 * Drives an entity's mouth from a file of sampled openings. LipSyncMngr appends a record, which
 * reads and checks its file; PlayLipSync then starts it, and the manager's frame_advance moves
 * each active record on until its samples run out. A record restarts the mouth animation on each
 * frame at a time computed from the opening, rather than letting it run by itself. The entity is
 * looked up by handle at each use, so it may disappear between frames.
 */
#include "entity/anim/lip_sync.h"

#include "core/error.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/script_handle.h"
#include "entity/anim/anim.h"
#include "entity/entity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

LipSyncData::LipSyncData(entity* target, const stringx& anim_name_in, const stringx& voq_name_in)
  : target_handle(script_handles::of(target)), voq_name(voq_name_in), anim_name(anim_name_in)
{
}

entity* LipSyncData::get_entity() const { return dynamic_cast<entity*>(script_handles::find(target_handle)); }

bool LipSyncData::LoadLipSyncData(int id_in)
{
  id = id_in;
  file_manager* files = file_manager::instance;
  const int handle = files ? files->acquire_file(filespec(voq_name)) : -1;
  if (handle < 0)
  {
    warning("LipSyncData : Unable to find %s", voq_name.c_str());
    return false;
  }
  // Set once the file opens, before its content is checked, so PlayLipSync can tell a missing file
  // from an unusable one.
  found = true;
  const int size = std::max(files->get_file_size(handle), 0);
  // Disc reads go into 32-byte aligned buffers.
  std::vector<unsigned char> raw(static_cast<std::size_t>(size) + 32);
  // Skips up to 31 bytes, which the 32 extra ones make room for: an address 5 past a boundary
  // moves on by 27, an aligned one by 0.
  unsigned char* aligned = raw.data() + (32 - reinterpret_cast<std::uintptr_t>(raw.data()) % 32) % 32;
  const int read = size > 0 ? files->read_file(handle, aligned, size) : 0;
  files->release_file(handle);
  data.assign(aligned, aligned + std::max(read, 0));
  // A short or failed read is refused before the header is looked at.
  if (read != size || !LoadVOQData())
  {
    warning("LipSyncData : Unable to Load %s", voq_name.c_str());
    return false;
  }
  if (entity* e = get_entity())
    e->load_anim(anim_name);
  return true;
}

// A file too short for its header, with a wrong mark or version, or with a rate of 0 is
// refused: its samples would be read from the wrong place, or never timed.
bool LipSyncData::LoadVOQData()
{
  // Comparing 4 bytes includes the zero that ends the literal, so the mark must be followed by a
  // zero byte.
  if (data.size() < header_size || std::memcmp(data.data(), "VOQ", 4) != 0)
  {
    error("%s not valid voq file", voq_name.c_str());
    return false;
  }
  if (data[4] != version)
  {
    error("%s not version 1.00", voq_name.c_str());
    return false;
  }
  sample_rate = data[5];
  if (sample_rate == 0)
  {
    error("LipSync: Sample Rate set to zero on VOQ file [%s]", voq_name.c_str());
    return false;
  }
  // A rate of 20 gives 0.05 seconds per sample.
  seconds_per_sample = 1.0f / static_cast<float>(sample_rate);
  loaded = true;
  return true;
}

void LipSyncData::start()
{
  time = 0.0f;
  active = true;
}

void LipSyncData::frame_advance(float dt)
{
  time += dt;
  const float at = time / seconds_per_sample;
  const int samples = get_sample_count();
  // Blending needs sample i + 1, so playback ends on reaching the last sample: three samples at a
  // rate of 10 last 0.2 seconds. With one sample or none it ends on the first frame.
  if (!(at < static_cast<float>(samples - 1)))
  {
    active = false;
    return;
  }
  const int i = static_cast<int>(at);
  const unsigned char* sample = data.data() + header_size;
  const int a = sample[i];
  const int b = sample[i + 1];
  const float f = (time - static_cast<float>(i) * seconds_per_sample) / seconds_per_sample;
  const int opening = static_cast<int>(static_cast<float>(a) + f * static_cast<float>(b - a));
  entity* e = get_entity();
  // The time has already moved on, so a record with nobody to drive still runs out and becomes
  // inactive.
  if (!e || e->is_hero())
    return;
  // A closed mouth, 0, gives time 0.99 and a fully open one, 255, gives 0.49. Opening wider thus
  // means going back in the animation, which is why a larger next sample sets the reverse flag.
  mouth_time = 0.99f - 0.5f * static_cast<float>(opening) / 255.0f;
  mouth_flags = ANIM_TWEEN | ANIM_SKIP_ROOT | (b > opening ? static_cast<unsigned int>(ANIM_REVERSE) : 0u);
  ++mouth_restarts;
  e->play_anim(anim_slot, anim_name, mouth_time, mouth_flags, -1);
}

int LipSyncMngr::LoadLipSyncData(const LipSyncData& description)
{
  // Records are only appended and a failed one keeps its place, so an index handed out earlier
  // stays valid.
  const int index = static_cast<int>(records.size());
  records.push_back(
    std::make_unique<LipSyncData>(description.get_entity(), description.get_anim_name(), description.get_voq_name()));
  return records.back()->LoadLipSyncData(index) ? index : -1;
}

bool LipSyncMngr::PlayLipSync(int id)
{
  LipSyncData* record = get_record(id);
  if (!record)
  {
    vrxPrintf("LipSync: Invalid ID specified for LipSync Playback - id#%d\n", id);
    return false;
  }
  if (!record->is_found())
  {
    vrxPrintf("LipSync: LipSync data was invalid, most likely was unable to find the file\n");
    return false;
  }
  if (!record->is_loaded())
  {
    vrxPrintf("LipSync: LipSync File not loaded, unable to use for playback - id#%d\n", id);
    return false;
  }
  // A record that is already playing starts over.
  record->start();
  return true;
}

void LipSyncMngr::frame_advance(float dt)
{
  for (const auto& record : records)
    if (record->is_active())
      record->frame_advance(dt);
}

LipSyncData* LipSyncMngr::get_record(int id) const
{
  // The -1 of a failed load yields null here, so PlayLipSync reports it as an invalid ID.
  return id >= 0 && id < get_record_count() ? records[static_cast<std::size_t>(id)].get() : nullptr;
}
