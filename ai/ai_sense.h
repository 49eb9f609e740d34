#pragma once

#include "ai/ai_cue.h"
#include "core/vector.h"

#include <cstdint>
#include <deque>
#include <memory>

class ai_interface;
class chunk_file;
class entity;
class scanner;
class stringx;

// A periodic timer's step: the countdown runs down by dt and, at 0 or below, the period is
// added back until it is above 0 (it stays 0 for a period of 0); a negative period stops it.
void run_periodic_countdown(float& countdown, float period, float dt);

// A brain's sight or hearing: its ranges and arcs, an update on its own timer that offers the
// level's cues to it, and the tests of one target now. The sense keeps the single most
// intense cue it has perceived (the nearer at equal intensity) until that cue dies. Its
// sensing node is held by script handle: a node that is gone, out of the world or not
// animated makes an update sense from the character itself.
class ai_sense
{
public:
  // The update timer starts at a random fraction of the period, so that senses made
  // together do not update in one frame.
  ai_sense(ai_interface* owner, float min, float arc, float freq);
  // Leaves the deferred-sense queue.
  virtual ~ai_sense();
  ai_sense(const ai_sense&) = delete;
  ai_sense& operator=(const ai_sense&) = delete;

  // One keyword of the block, lower case; it reads its value itself, an unknown one is ignored.
  virtual void handle_chunk(chunk_file& f, const stringx& keyword);
  // Ages the own cue; when the update is due, offers the level's cues. True when a cue was
  // taken this update.
  virtual bool frame_advance_detection(float dt);
  // Takes the cue as the own cue when it is at least as intense (and as near at equal
  // intensity), intense enough and perceived; whether it was taken.
  virtual bool check_cue(const ai_cue& c);
  virtual bool is_sight_sense() const { return false; }
  virtual bool is_sight_radar() const { return false; }
  virtual bool is_sound_sense() const { return false; }
  // Whether the point, widened by the radius, is sensed now: always inside the minimum
  // range, never beyond the maximum range scaled by the source's visibility, otherwise
  // within the horizontal arc (narrowed for a barely visible source).
  virtual bool check_pos(const vector3d& point, float radius, const entity* source) const;
  // The same for a visible entity at its position.
  virtual bool check_ent(const entity* e, float radius) const;

  // The sense's "eyes:" or "ears:" block up to its "chunkend", each word lower-cased and
  // handed to handle_chunk.
  void read_data(chunk_file& f);
  // The settings of another sense of the same kind; its node is mapped to this character's
  // member of the same name. Scanner settings are not copied.
  void copy_settings(const ai_sense& from);
  // Runs only the update timer, as a brain that does not perceive does.
  void keep_timer(float dt) { run_periodic_countdown(update_timer, update_freq, dt); }

  entity* get_my_entity() const;
  float get_max_dist() const { return max_dist; }
  ai_interface* get_owner() const { return owner; }
  entity* get_node() const;
  void set_node(entity* e);
  // The node the last update sensed from.
  entity* get_eye() const;
  // The last other brain the sight sweep of the last update accepted, or null.
  ai_interface* get_last_seen_ai() const;

  // The deferred-sense queue, made with the first brain and freed with the last; the brains'
  // driver serves its front for one frame, then takes it out.
  static void init_que();
  static void destroy_que();
  static void serve_que_front();
  static void end_que_frame();
  // Takes the sense out of the queue (and out of service when it is being served).
  void leave_que();
  static inline std::unique_ptr<std::deque<ai_sense*>> sense_que;
  static inline ai_sense* cur_queued_sense = nullptr;
  bool queued = false;

  float min_dist;
  float max_dist = 20.0f;
  float xz_arc;
  float update_freq;
  float update_timer = 0.0f;
  float min_intensity = 0.0f;
  ai_cue cue;
  bool detected = false;
  bool inverse_facing = false;

protected:
  // The timer and the node of an update; false when the update is not due.
  bool update_due(float dt);
  // 1, or for non-radar eyes the source brain's visibility unless it is the owner's threat.
  float visibility_of(const entity* source) const;
  // The distance and horizontal arc tests from the eye of d = point less the eye's position.
  bool in_range_and_arc(const vector3d& d, float radius, float v) const;
  // The eye's entity: the node the last update chose, else the character.
  entity* eye_entity() const;
  // Offers every live cue of the level with one of the flags.
  void offer_cues(uint8_t flag);

  ai_interface* owner;
  uint32_t node = 0;
  uint32_t eye = 0;
  uint32_t last_seen_ai = 0;
};

// The eyes add a vertical arc, lines of sight through the terrain and the entities, a sweep
// over the other brains that sees the nearest hostile one, and an optional scanner that acts
// as a radar or as the only way of seeing.
class ai_sight_sense : public ai_sense
{
public:
  explicit ai_sight_sense(ai_interface* owner);
  // Gives back a scanner it made.
  ~ai_sight_sense() override;

  void handle_chunk(chunk_file& f, const stringx& keyword) override;
  bool frame_advance_detection(float dt) override;
  bool is_sight_sense() const override { return true; }
  bool is_sight_radar() const override { return radar; }
  bool check_pos(const vector3d& point, float radius, const entity* source) const override;
  bool check_ent(const entity* e, float radius) const override;

  void copy(const ai_sight_sense& from);
  // The scanner serving as radar (held by script handle), or null.
  scanner* get_radar_scanner() const;
  void set_radar_scanner(scanner* s);
  bool owns_radar_scanner() const { return owns_scanner; }

  bool scanner_only = false;
  // Where the scanner aims, a unit direction in the owner's frame, and its offset from the
  // owner along the world axes; the scanner reads both every frame.
  vector3d scanner_lookat{0.0f, -0.19611613f, 0.98058068f};
  vector3d scanner_offset{0.0f, 1.0f, 0.0f};
  float y_arc = 0.785398f;
  bool radar = false;

private:
  // The vertical arc, then (unless a radar) the two casts; `target` may be hit, else an
  // entity standing exactly on the point.
  bool seen(const vector3d& point, float radius, float v, const entity* target) const;
  void sweep_brains();
  void create_scanner();

  uint32_t radar_scanner = 0;
  bool owns_scanner = false;
};

class ai_sound_sense : public ai_sense
{
public:
  explicit ai_sound_sense(ai_interface* owner);

  bool frame_advance_detection(float dt) override;
  bool is_sound_sense() const override { return true; }

  void copy(const ai_sound_sense& from) { copy_settings(from); }
};
