#pragma once

#include "ai/ai_goal.h"
#include "core/vector.h"

// Walks the character from patrol point to patrol point of its locomotion's path graph, each
// next point chosen at random among the edges that do not lead straight back, while it idles
// as the idle goal does. Without a graph it only idles.
class patrol_ai_goal : public idle_ai_goal
{
public:
  explicit patrol_ai_goal(ai_interface* owner);

  ai_goal* make_copy(ai_interface* owner) const override;
  void handle_chunk(chunk_file& f, stringx& keyword) override;
  // Always 0.02, above the guard's.
  float calculate_priority(float dt) override;
  void going_into_service() override;
  void going_out_of_service() override;
  float frame_advance(float dt) override;
  bool set_num(const pstring& name, float value) override;
  bool get_num(const pstring& name, float& value) const override;

  const vector3d& get_target_point() const { return target_point; }
  const vector3d& get_current_point() const { return current_point; }
  const vector3d& get_previous_point() const { return previous_point; }

  bool force_run = false;
  // Wins over force_run.
  bool force_walk = false;

private:
  // Chooses the next point and orders the walk there.
  void next_point(float radius);

  vector3d previous_point{0.0f, 0.0f, 0.0f};
  vector3d current_point{0.0f, 0.0f, 0.0f};
  vector3d target_point{0.0f, 0.0f, 0.0f};
  bool first_step = false;
};
