#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// The retired combat goals. Each class warns once per run, when its first goal is made, that
// it is no longer valid, and still works. They all fight the brain's current threat.

// Walks up to the threat and punches it every one to three seconds, turning to face it.
class slugger_ai_goal : public ai_goal
{
public:
  explicit slugger_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  // 1.0 for a new threat this frame, 0.75 while the threat lives, else 0.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

  float get_punch_timer() const { return punch_timer; }

  // Whether this class's warning has been given in this run.
  static inline bool warned = false;

private:
  float punch_timer = 0.0f;
};

// Circles the threat at the distance it had on entering service, changing sense at random
// every three to five seconds. Entered without a threat it holds still until one comes,
// and measures its orbit from that.
class moving_shooter_ai_goal : public ai_goal
{
public:
  explicit moving_shooter_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // As the slugger's.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

  const vector3d& get_orbit_offset() const { return orbit_offset; }
  float get_orbit_direction() const { return orbit_direction; }

  // Stored only.
  float accuracy = 0.5f;
  static inline bool warned = false;

private:
  void take_orbit(const entity& threat);

  float orbit_angle = 0.0f;
  float orbit_direction = 1.0f;
  float direction_timer = 0.0f;
  vector3d orbit_offset{0.0f, 0.0f, 0.0f};
  bool has_orbit = false;
};

// Stands its ground facing the threat, stepping back to a random side every one to three
// seconds; it closes in only when the threat is more than 15 m away.
class moving_shooter2_ai_goal : public ai_goal
{
public:
  explicit moving_shooter2_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // As the slugger's.
  float calculate_priority(float dt) override;
  // The step countdown runs on across service periods.
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

  float get_step_timer() const { return step_timer; }

  float accuracy = 0.5f;
  static inline bool warned = false;

private:
  void step_back(const entity& me);

  float step_timer = 0.0f;
};

// Stops where it stands with a live threat, in its combat idle, and keeps turning to face it.
class camper_ai_goal : public ai_goal
{
public:
  explicit camper_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // 1.0 while the threat lives, else 0.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  float accuracy = 0.5f;
  static inline bool warned = false;
};
