#pragma once

#include "ai/ai_cue.h"
#include "core/vector.h"

class ai_interface;
class chunk_file;
class entity;
class stringx;
class entity;

// A periodic timer's step: the countdown runs down by dt and, at 0 or below, the period is
// added back until it is above 0 (it stays 0 for a period of 0); a negative period stops it.
void run_periodic_countdown(float& countdown, float period, float dt);

// A brain's sight or hearing: its ranges and arcs, a detection that runs on its own period,
// and the tests of one target now. The level's cues are not offered to it yet, so a
// detection finds nothing.
class ai_sense
{
public:
  ai_sense(ai_interface* owner_in, float min, float arc) : min_range(min), xz_arc(arc), owner(owner_in) {}
  virtual ~ai_sense() = default;
  ai_sense(const ai_sense&) = delete;
  ai_sense& operator=(const ai_sense&) = delete;

  // True when something was detected this frame.
  bool frame_advance_detection(float dt);
  // The settings of another sense of the same kind.
  virtual void copy(const ai_sense& from);
  // The sense's "eyes:" or "ears:" block up to its "chunkend", each word lower-cased and
  // handed to handle_chunk.
  void read_data(chunk_file& f);
  // One keyword of the block; it reads its value itself, and an unknown one is ignored.
  virtual void handle_chunk(chunk_file& f, const stringx& keyword);
  // Whether the point, widened by `extra`, is sensed now: always inside the minimum range,
  // never beyond the maximum range scaled by the source brain's visibility, otherwise
  // within the horizontal arc (narrowed for a barely visible source).
  virtual bool check_pos(const vector3d& p, float extra, const entity* source) const;
  // The same for a visible entity at its position.
  virtual bool check_ent(const entity* e, float extra) const;

  float min_range;
  float max_range = 20.0f;
  float xz_arc;
  float detection_period = 0.5f;
  float detection_countdown = 0.0f;
  ai_cue detected_cue;

protected:
  // 1, or for the eyes the source brain's visibility values unless it is the owner's threat.
  virtual float visibility_of(const entity* source) const;
  // The range and horizontal arc tests; `d` is the point less the eyes' position.
  bool in_range_and_arc(const vector3d& d, float extra, float v) const;
  const entity* eye() const;

  ai_interface* owner;
};

// The eyes add a vertical arc and a line of sight through the terrain and other entities.
class ai_sight_sense : public ai_sense
{
public:
  explicit ai_sight_sense(ai_interface* owner_in);
  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  void copy(const ai_sense& from) override;
  bool check_pos(const vector3d& p, float extra, const entity* source) const override;
  bool check_ent(const entity* e, float extra) const override;

  float y_arc = 0.785398f;

protected:
  float visibility_of(const entity* source) const override;

private:
  // The vertical arc; then, unless near, the line of sight; `target` (or null) may be hit.
  bool seen(const vector3d& p, float extra, float v, const entity* target) const;
};

class ai_sound_sense : public ai_sense
{
public:
  explicit ai_sound_sense(ai_interface* owner_in) : ai_sense(owner_in, 0.0f, 6.2831853f) {}
};
