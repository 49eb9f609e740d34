#pragma once

#include "ai/ai_goal.h"

// Takes over a character that has been falling freely for a moment: plays a fall, and on
// landing deals damage by the height fallen and plays a landing (a dead one when the fall
// killed it, leaving the body prone). Its fall timer and start height are kept every frame.
class falling_ai_goal : public ai_goal
{
public:
  explicit falling_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const falling_ai_goal& from);
  void critical_processing(float dt) override;
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  // A height of 0 or below is refused with a warning naming the entity; the old one stays.
  void set_kill_height(float height);
  float get_kill_height() const { return kill_height; }
  float get_fall_timer() const { return fall_timer; }

  bool zero_damage = false;
  float max_fall_time = 0.35f;

private:
  void land(entity& e);
  void apply_fall_damage(entity& e, float drop) const;

  float fall_timer = 0.0f;
  float fall_start_height = -9999.0f;
  float kill_height = 20.0f;
  bool falling = false;
  bool landed = false;
  bool land_anim_played = false;
};
