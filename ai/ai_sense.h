#pragma once

#include "ai/ai_cue.h"
#include "core/vector.h"

class ai_interface;
class chunk_file;
class stringx;
class entity;

// A periodic timer's step: the countdown runs down by dt and, at 0 or below, the period is
// added back until it is above 0 (it stays 0 for a period of 0); a negative period stops it.
void run_periodic_countdown(float& countdown, float period, float dt);

// A brain's sight or hearing: its ranges and arcs, and a detection that runs on its own
// period. No target is tested yet, so a detection finds nothing.
class ai_sense
{
public:
  explicit ai_sense(ai_interface* owner_in) : owner(owner_in) {}
  virtual ~ai_sense() = default;
  ai_sense(const ai_sense&) = delete;
  ai_sense& operator=(const ai_sense&) = delete;

  // True when something was detected this frame.
  bool frame_advance_detection(float dt);
  // The settings of another sense of the same kind.
  void copy(const ai_sense& from);
  // The sense's "eyes:" or "ears:" block up to its "chunkend", each word lower-cased and
  // handed to handle_chunk.
  void read_data(chunk_file& f);
  // One keyword of the block; it reads its value itself, and an unknown one is ignored.
  virtual void handle_chunk(chunk_file& f, const stringx& keyword);
  // Whether the point lies within the ranges, each widened by `extra`, with nothing but the
  // ignored entity between the owner's eyes and it. The arcs are not tested yet.
  virtual bool check_pos(const vector3d& p, float extra, const entity* ignore) const;

  float min_range = 0.0f;
  float max_range = 0.0f;
  float xz_arc = 0.0f;
  float detection_period = 0.5f;
  float detection_countdown = 0.0f;
  ai_cue detected_cue;

protected:
  ai_interface* owner;
};

class ai_sight_sense : public ai_sense
{
public:
  using ai_sense::ai_sense;
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  float y_arc = 0.0f;
};

class ai_sound_sense : public ai_sense
{
public:
  using ai_sense::ai_sense;
};
