#pragma once

#include "core/vector.h"

#include <cstdint>
#include <vector>

// A curve through (or near) control points, with a cache of sample points along it.
// Users change the points and settings, set dirty, and rebuild or let the first query do it.
class spline
{
public:
  // Other values give no samples and leave positions unwritten.
  enum eSplineType : std::int32_t
  {
    STRAIGHT = 0,
    CATMULL_ROM = 1,
    B_SPLINE = 2,
    BEZIER = 3
  };

  // Recomputes the samples from the control points; clears dirty.
  void rebuild() const;
  // Point of segment i at t in 0 to 1, from the control points (the cache is not used).
  // Out of range segments leave out unwritten.
  void compute_spline_pos(int i, float t, vector3d& out) const;
  // Point of Bezier piece `piece` at u = piece + local t.
  void compute_bezier_pos(int piece, float u, vector3d& out) const;
  // Point at that fraction (clamped to 0 to 1) of the sampled curve's length.
  vector3d calc_point_at_percent(float fraction) const;

  std::vector<vector3d> control_pts;
  mutable std::vector<vector3d> samples;
  std::int32_t samples_per_piece = 5;
  // Set by the builders; the spline does not read it.
  std::int32_t pieces = 0;
  eSplineType type = B_SPLINE;
  // Build as if mirrored points lay before the first and after the last control point.
  bool phantom_ends = true;
  mutable bool dirty = true;
};
