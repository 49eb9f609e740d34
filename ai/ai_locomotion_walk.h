#pragma once

#include "ai/ai_locomotion.h"

// Walks and runs on the ground where it faces, steering toward the target. A target far off
// its facing makes it stop and turn first; one that keeps it within its stuck distance asks
// for paths and at last gives up; without physics it keeps its height over the ground.
class ai_locomotion_walk : public ai_locomotion
{
public:
  explicit ai_locomotion_walk(ai_interface* owner) : ai_locomotion(owner, WALK) {}

  ai_locomotion* make_copy(ai_interface* to) const override;
  // Plays "RUN" or "WALK" ("CROUCH_" first when crouched) at the speed modifier, and
  // measures the height over the ground.
  void going_into_service() override;
  void going_out_of_service() override;
  bool process_movement(float dt) override;
  bool set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force) override;
  // Follows the cell under a standing character step by step, then the base's work.
  void update_path_cell(float dt) override;
  // Snaps back onto the ground after the mesh limit moved it.
  void correct_limited_movement() override;
  // Over the navigation mesh when the straight line leaves it.
  float path_distance(const vector3d& target) override;
  float path_distance2(const vector3d& target) override;
  float abs_path_distance(const vector3d& target) override;
  float abs_path_distance2(const vector3d& target) override;

  float get_ground_offset() const { return ground_offset; }
  // Seconds spent within the stuck distance, and path requests since the destination.
  float get_stuck_time() const { return stuck_time; }
  int get_path_requests() const { return path_requests; }

private:
  // Where the ground lies below the entity, from its primary region.
  bool ground_below(float& ground_y, unsigned int flags) const;
  // One step toward the target; true when arrived or given up.
  bool walk(float dt);
  // Leaves service to turn first when the target lies too far off the facing.
  bool face_first();
  // Counts the time without progress; true when the walker gives up.
  bool stuck(float dt);
  // Without physics, onto the ground below by the query flags.
  void snap_to_ground(unsigned int flags);
  // The mesh measure asked for, else the straight distance (squared when asked).
  float walk_distance(const vector3d& target, int measure, bool squared);

  float ground_offset = 0.0f;
  bool first_step = true;
};
