#pragma once

#include "ai/ai_goal.h"

#include <cstdint>

// Keeps a character near a leader entity named in its AI file or by a script. Out of service
// it checks every half to one and a half seconds whether the leader is too far or out of
// sight; in service it walks (runs when the leader is far) toward the leader, stops inside
// three quarters of the following distance and keeps its head turned to the leader. The
// leader is held by script handle: one destroyed reads as none and is looked up again by name.
class follow_ai_goal : public ai_goal
{
public:
  explicit follow_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  float frame_advance(float dt) override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // "LEADER": a new name, looked up at the next vote.
  bool set_str(const pstring& name, const stringx& value) override;
  bool get_str(const pstring& name, stringx& value) const override;

  entity* get_leader() const;
  const stringx& get_leader_name() const { return leader_name; }
  float get_check_timer() const { return check_timer; }

  float max_dist = 6.0f;

private:
  // The priority this vote gives.
  float vote(float dt);
  // Where to head for: the leader's position, or for a walker the ground below a leader that
  // does not stand (one unit above it).
  vector3d follow_point(const entity& leader) const;
  bool can_see(const vector3d& p) const;
  // Sends the character toward the point: running at run_dist2 or more, arriving within half
  // the following distance when the leader is seen, within 2 when not.
  void head_for(const vector3d& p, float dist2, bool visible);
  bool leader_too_far() const;

  uint32_t leader = 0;
  stringx leader_name;
  float check_timer = 0.0f;
};
