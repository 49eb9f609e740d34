#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// Keeps the character near its path graph: a few times a second it measures how far it is
// from the nearest node, and beyond the tether distance it takes over and runs back there.
// A character without a path graph, or with one that has no node, is never pulled back.
class tether_ai_goal : public ai_goal
{
public:
  explicit tether_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // 1.4 out of bounds or on the way back, 0.9 within half the distance of the node, 0 once
  // there; only out of service are the timed checks made.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // Whether the character stands at least the tether distance from its node; out of
  // service the node is chosen afresh, and only once the check is due.
  bool out_of_bounds();

  const vector3d& get_tether_point() const { return tether_point; }
  float get_check_countdown() const { return check_countdown; }

  float tether_distance = 15.0f;
  float check_period = 0.25f;
  float check_period_var = 0.1f;

private:
  float next_check_time() const;
  float distance2_to_node() const;

  float check_countdown;
  vector3d tether_point{0.0f, 0.0f, 0.0f};
};
