#pragma once

#include "core/transform.h"
#include "core/vector.h"

#include <cstdint>

class entity;

// What a behaviour asks about its target many times a frame, each answer computed once
// until its owner clears the valid bits. Every query recomputes when force is set or
// its bit is clear.
class target_info
{
public:
  enum valid_bit : uint32_t
  {
    DISTANCE_SQ = 0x1,
    DISTANCE = 0x2,
    UNIT_VECTOR = 0x4,
    ROTATION_TO_SELF = 0x8,
    ROTATION_TO_TARGET = 0x10,
    LINE_OF_SIGHT = 0x20,
    COS_FACINGS = 0x40
  };

  explicit target_info(entity* self_entity) : self(self_entity) {}

  float distance_to_target_sq(bool force);
  float distance_to_target(bool force);
  // Target height minus own height; never cached.
  float y_distance_to_target(bool) const;
  // Zero when both stand at one point.
  const vector3d* unit_vector_self_to_target(bool force);
  vector3d vector_self_to_target(bool) const;
  float cos_angle_between_facings(bool force);
  // Signed turn from own facing to the target, and from the target's facing to self.
  float xz_rotation_to_target(bool force);
  float xz_rotation_to_self(bool force);
  // True when the segment between the two positions hits nothing of the query flags.
  bool has_los_to_target(bool force, int query_flags);

  uint32_t valid = 0;
  entity* self = nullptr;
  entity* target = nullptr;

private:
  bool fresh(uint32_t bit, bool force) const { return !force && (valid & bit); }

  float dist_sq = 0.0f;
  float dist = 0.0f;
  vector3d unit{0.0f, 0.0f, 0.0f};
  float rot_to_target = 0.0f;
  float rot_to_self = 0.0f;
  float cos_facings = 0.0f;
  bool los = false;
};

// Signed angles in [-pi, pi] of a direction relative to an entity's corrected axes (or a
// transform's rows): 0 ahead, pi behind, the sign telling the side about the up axis
// (XZ) or the right axis (YZ). The one-direction forms measure from the forward axis.
float calculate_xz_angle_relative_to_local_po(entity* e, const vector3d& dir);
float calculate_xz_angle_relative_to_local_po(entity* e, const vector3d& from, const vector3d& to);
float calculate_xz_angle_relative_to_local_po(const po& p, const vector3d& from, const vector3d& to);
float calculate_yz_angle_relative_to_local_po(entity* e, const vector3d& dir);
float calculate_yz_angle_relative_to_local_po(entity* e, const vector3d& from, const vector3d& to);

// Where a character's eyes are: the capsule's upper (or front) end, else above the position
// for a brain; (0, 0, 0) for no entity.
vector3d calculate_eye_pos(const entity* e, bool use_capsule);
// Halfway between the capsule's centre and the eyes, else somewhat above the position.
vector3d calculate_chest_pos(const entity* e, bool use_capsule);
