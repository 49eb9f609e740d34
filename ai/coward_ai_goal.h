#pragma once

#include "ai/ai_goal.h"

// A frightened character runs for cover or cowers on the spot. Its fear is the brain's fear
// and pain together; what it does is decided once, on entering service.
class coward_ai_goal : public ai_goal
{
public:
  explicit coward_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // 1.1 while afraid enough to run or cower, or still on the way to cover; else 0.
  float calculate_priority(float dt) override;
  // Between the thresholds it looks for cover and runs there; at the cowering threshold, or
  // without cover, it cowers (or does nothing below it).
  void going_into_service() override;
  void going_out_of_service() override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  bool has_found_cover() const { return found_cover; }
  bool is_cowering() const { return cowering; }

  float min_fear_cower = 100.0f;
  float min_fear_run = 50.0f;

private:
  float fear() const;
  // Cover from the attacker or the hit's position after a hit, else from where it stands.
  bool seek_cover(vector3d& out) const;
  void set_immovable(bool on) const;

  bool found_cover = false;
  bool cowering = false;
};
