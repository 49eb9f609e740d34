#pragma once

#include "core/spline.h"
#include "core/transform.h"
#include "entity/entity.h"

#include <cstdint>
#include <vector>

class mat_fac;

// A tube entity drawn along a curve through its control points (the hero's web lines);
// so far the control points and how the curve is built.
class polytube : public entity
{
public:
  polytube(const entity_id& id, unsigned int flags);

  // Samples per piece and curve type; a Bezier curve gets (points - 1) / 3 pieces, any
  // other 1. Marks the tube for rebuilding and rebuilds the curve.
  void build(int subdivisions, spline::eSplineType type);
  // Indices outside the control points change nothing.
  void set_control_pt(int index, const vector3d& point);

  spline& get_curve() { return curve; }
  // 1 while the tube's geometry must be rebuilt before it is next drawn.
  std::uint8_t get_rebuild_mark() const { return rebuild_mark; }

private:
  spline curve;
  std::uint8_t rebuild_mark = 0;
};

// A tube along the points with the radius, sides, colour, material (none allowed) and
// transform. Nothing is drawn until the graphics library draws meshes.
void render_polytube(const std::vector<vector3d>& points, float radius, int sides, const color32& c,
                     mat_fac* material, float tiles_per_meter, const po& where, float max_length,
                     float texture_start, bool additive);
