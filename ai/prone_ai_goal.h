#pragma once

#include "ai/ai_goal.h"

// Keeps a character that a reaction left prone lying on the ground for its time, then gets
// it up; a hit while it lies cuts the wait short. Wound reactions wait meanwhile.
class prone_ai_goal : public ai_goal
{
public:
  explicit prone_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const prone_ai_goal& from);
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  float prone_time = 1.25f;
  float prone_time_var = 0.25f;
  float get_prone_timer() const { return prone_timer; }

private:
  float prone_timer = 0.0f;
  bool saved_gravity = true;
};
