#pragma once

#include "ai/ai_goal.h"
#include "core/transform.h"

class entity;

// Takes over a character whose entity is no longer alive: silences it, says its death line,
// stops it, plays the death its way of dying calls for (a script, a fall, its hit's own
// reaction, or "DEATH"), tells the others by radio, then fades the body out and raises
// FADED_OUT. When the entity lives again it restores the body and may start a script.
class death_ai_goal : public ai_goal
{
public:
  explicit death_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void copy_data(const death_ai_goal& from);
  float calculate_priority(float dt) override;
  void going_into_service() override;
  float frame_advance(float dt) override;
  void going_out_of_service() override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // FADE, NON_COLLISION and PRIORITY_MOD only.
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;
  // DEATH_SCRIPT and RESURRECT_SCRIPT.
  bool set_str(const pstring& name, const stringx& value) override;
  bool get_str(const pstring& name, stringx& value) const override;

  bool fade = true;
  float fade_time = 1.0f;
  bool non_collision = false;
  stringx death_script;
  stringx resurrect_script;

private:
  void play_chosen_death(entity& e);
  void choose_landing();

  float fade_timer = 0.0f;
  color32 saved_color{255, 255, 255, 255};
  bool saved_character_collisions = true;
  bool saved_terrain_collisions = true;
  bool landing_pending = false;
  bool faded_out_raised = false;
};

// Stands the body upright where it is, facing along its forward axis (its up axis when that
// points nearly straight up or down).
void stand_body_upright(entity& e);
