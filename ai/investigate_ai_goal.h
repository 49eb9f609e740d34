#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

class ai_radio_message;

// Looks into what the character was told about or noticed: a teammate's or a script's radio
// report, where its threat was last seen, a new cue, or its threat. It runs to a point on
// the ground under the stimulus looking at it, searches there when the stimulus calls for
// it, then announces that it is done. A fresh stimulus restarts it at the new place.
class investigate_ai_goal : public ai_goal
{
public:
  // What is being investigated.
  enum reason_t : int
  {
    NOTHING = 0,
    THREAT_REPORT = 1,
    NEW_THREAT_REPORT = 2,
    SCRIPT_REPORT = 3,
    LOST_THREAT = 4,
    THREAT = 5,
    NEW_CUE = 6
  };

  explicit investigate_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  // 0.1 while an investigation is under way or a stimulus waits, else 0; 0 while disabled.
  float calculate_priority(float dt) override;
  // Chooses the point from the first stimulus that applies and runs there.
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;

  bool is_finished() const { return finished; }
  const vector3d& get_investigate_point() const { return investigate_point; }
  bool will_search() const { return search_on_arrival; }
  int get_reason() const { return reason; }

private:
  // Whether the waiting message comes from a brain of this one's non-zero team id.
  bool from_teammate(const ai_radio_message& m) const;
  // A radio report this goal follows: kind 12, or a teammate's kind 4 (or, unless only
  // restarts are asked about, kind 1).
  bool report_waiting(bool restarting) const;
  bool choose_point();
  void ground_point();

  bool finished = true;
  bool entry_frame = false;
  bool search_on_arrival = false;
  // Until the first stimulus the point is wherever the character stands.
  bool had_stimulus = false;
  int reason = NOTHING;
  vector3d investigate_point{0.0f, 0.0f, 0.0f};
};
