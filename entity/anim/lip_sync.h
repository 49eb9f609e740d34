#pragma once

#include "core/stringx.h"
#include "script/script_budget.h"

#include <cstdint>
#include <memory>
#include <vector>

class entity;

// One lip-sync record: a VOQ file of mouth openings (a 6-byte header, "VOQ", a zero, the
// version 0x10 and the sample rate, then one byte 0-255 per sample) for one entity and its
// mouth animation. While it plays, each frame turns the opening into a time of that
// animation.
class LipSyncData
{
public:
  // The entity is kept by handle: one destroyed meanwhile is no longer driven.
  LipSyncData(entity* target, const stringx& anim_name, const stringx& voq_name);
  LipSyncData(const LipSyncData&) = delete;
  LipSyncData& operator=(const LipSyncData&) = delete;

  // Finds and reads the VOQ file, then loads the mouth animation; false, with a warning,
  // when the file is missing or cannot be used.
  bool LoadLipSyncData(int id);
  // Checks the data read; a short file, a wrong mark or version or a rate of 0 is reported
  // and refused.
  bool LoadVOQData();
  // Playback from the first sample.
  void start();
  void SetInActive() { active = false; }
  // One frame of playback; the hero's mouth is never driven.
  void frame_advance(float dt);

  entity* get_entity() const;
  const stringx& get_anim_name() const { return anim_name; }
  const stringx& get_voq_name() const { return voq_name; }
  int get_id() const { return id; }
  int get_sample_rate() const { return sample_rate; }
  int get_sample_count() const { return static_cast<int>(data.size()) - header_size; }
  bool is_found() const { return found; }
  bool is_loaded() const { return loaded; }
  bool is_active() const { return active; }
  float get_time() const { return time; }

  // The last restart of the mouth animation: its time, its flags and how many there were.
  float get_mouth_time() const { return mouth_time; }
  unsigned int get_mouth_flags() const { return mouth_flags; }
  int get_mouth_restarts() const { return mouth_restarts; }

  static constexpr int header_size = 6;
  static constexpr unsigned char version = 0x10;
  // The entity's animation slot the mouth plays in ("ANIM_LIPSYNC_A").
  static constexpr int anim_slot = 14;

private:
  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::lip_sync> made;
  std::uint32_t target_handle;
  stringx voq_name;
  stringx anim_name;
  std::vector<unsigned char> data;
  int sample_rate = 0;
  int id = -1;
  float seconds_per_sample = 0.0f;
  bool found = false;
  bool loaded = false;
  bool active = false;
  float time = 0.0f;
  float mouth_time = 0.0f;
  unsigned int mouth_flags = 0;
  int mouth_restarts = 0;
};

// The world's lip-sync records, identified by their index, advanced early in each frame.
class LipSyncMngr
{
public:
  // Appends a record copying the description's entity and names and loads it: its index,
  // or -1 when loading failed (the record stays).
  int LoadLipSyncData(const LipSyncData& description);
  // Starts a loaded record from its beginning.
  bool PlayLipSync(int id);
  void frame_advance(float dt);

  // The record of an index, or null.
  LipSyncData* get_record(int id) const;
  int get_record_count() const { return static_cast<int>(records.size()); }

private:
  std::vector<std::unique_ptr<LipSyncData>> records;
};
