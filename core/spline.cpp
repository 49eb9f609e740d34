/*
 * Turns control points into curve positions, either directly or by distance along the curve.
 * rebuild samples every piece into a cache that calc_point_at_percent walks by length, while
 * compute_spline_pos and compute_bezier_pos work straight from the control points. The cubic types
 * share evaluate and differ there only in their weights. Whoever changes points or settings must
 * set dirty, or calc_point_at_percent goes on using the old samples.
 */
#include "core/spline.h"

#include <cstddef>

namespace
{
bool is_cubic(spline::eSplineType type)
{
  return type == spline::CATMULL_ROM || type == spline::B_SPLINE || type == spline::BEZIER;
}

// The cubic piece through four points at t; only called for the cubic types.
vector3d evaluate(spline::eSplineType type, const vector3d (&p)[4], float t)
{
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float u = 1.0f - t;
  switch (type)
  {
  // The weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the curve passes through p[1]
  // and p[2].
  case spline::CATMULL_ROM:
    return 0.5f * ((-t3 + 2.0f * t2 - t) * p[0] + (3.0f * t3 - 5.0f * t2 + 2.0f) * p[1] +
                   (-3.0f * t3 + 4.0f * t2 + t) * p[2] + (t3 - t2) * p[3]);
  // At t = 0 the weights are 1/6, 4/6, 1/6 and 0, so the curve is drawn towards p[1] without
  // having to touch it.
  case spline::B_SPLINE:
    return (1.0f / 6.0f) * ((u * u * u) * p[0] + (3.0f * t3 - 6.0f * t2 + 4.0f) * p[1] +
                            (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * p[2] + t3 * p[3]);
  default:
    return (u * u * u) * p[0] + (3.0f * t * u * u) * p[1] + (3.0f * t2 * u) * p[2] + t3 * p[3];
  }
}

vector3d mirror(const vector3d& at, const vector3d& neighbour) { return 2.0f * at - neighbour; }
} // namespace

void spline::rebuild() const
{
  dirty = false;
  samples.clear();
  const int count = static_cast<int>(control_pts.size());
  // Bezier pieces share their end points and take no mirrored ends.
  const bool phantoms = phantom_ends && type != BEZIER;
  const int n = count + (phantoms ? 2 : 0);
  // With mirrored ends two points make n = 4 and are sampled, but a single point is just copied.
  // One sample per piece is not enough either, because the parameter below divides by
  // samples_per_piece - 1.
  if (type == STRAIGHT || n < 4 || samples_per_piece <= 1)
  {
    samples = control_pts;
    return;
  }
  if (!is_cubic(type))
    return;

  // Point k of the sequence, extended by the mirrored ends when they are on.
  auto point = [&](int k) {
    if (!phantoms)
      return control_pts[static_cast<std::size_t>(k)];
    if (k == 0)
      return mirror(control_pts[0], control_pts[1]);
    if (k == n - 1)
      return mirror(control_pts[static_cast<std::size_t>(count - 1)], control_pts[static_cast<std::size_t>(count - 2)]);
    return control_pts[static_cast<std::size_t>(k - 1)];
  };
  const int step = type == BEZIER ? 3 : 1;
  // Seven Bezier points give two pieces, starting at points 0 and 3. Other types slide by one
  // point: five points with mirrored ends make n = 7 and give four pieces.
  const int windows = type == BEZIER ? (count - 1) / 3 : n - 3;
  samples.reserve(static_cast<std::size_t>(windows) * static_cast<std::size_t>(samples_per_piece));
  for (int w = 0; w < windows; ++w)
  {
    const int first = w * step;
    const vector3d p[4] = {point(first), point(first + 1), point(first + 2), point(first + 3)};
    for (int k = 0; k < samples_per_piece; ++k)
      samples.push_back(evaluate(type, p, static_cast<float>(k) / static_cast<float>(samples_per_piece - 1)));
  }
}

void spline::compute_spline_pos(int i, float t, vector3d& out) const
{
  if (type == BEZIER)
  {
    compute_bezier_pos(i, t, out);
    return;
  }
  const int count = static_cast<int>(control_pts.size());
  if (i < 0 || i + 1 >= count)
    return;
  const vector3d& c1 = control_pts[static_cast<std::size_t>(i)];
  const vector3d& c2 = control_pts[static_cast<std::size_t>(i + 1)];
  if (type == STRAIGHT)
  {
    out = c1 + t * (c2 - c1);
    return;
  }
  if (!is_cubic(type))
    return;
  // Mirrored ends are used here whatever the phantom-ends setting says.
  const vector3d p[4] = {i < 1 ? mirror(c1, c2) : control_pts[static_cast<std::size_t>(i - 1)], c1, c2,
                         i >= count - 2 ? mirror(c2, c1) : control_pts[static_cast<std::size_t>(i + 2)]};
  out = evaluate(type, p, t);
}

void spline::compute_bezier_pos(int piece, float u, vector3d& out) const
{
  const int first = 3 * piece;
  if (piece < 0 || first + 3 >= static_cast<int>(control_pts.size()))
    return;
  const vector3d p[4] = {control_pts[static_cast<std::size_t>(first)], control_pts[static_cast<std::size_t>(first + 1)],
                         control_pts[static_cast<std::size_t>(first + 2)], control_pts[static_cast<std::size_t>(first + 3)]};
  // Piece 2 at u = 2.25 is evaluated at a local t of 0.25.
  out = evaluate(BEZIER, p, u - static_cast<float>(piece));
}

vector3d spline::calc_point_at_percent(float fraction) const
{
  if (dirty)
    rebuild();
  // Written as a negated test so that NaN also becomes 0.
  if (!(fraction > 0.0f))
    fraction = 0.0f;
  else if (fraction > 1.0f)
    fraction = 1.0f;
  if (samples.size() < 2)
    return samples.empty() ? ZEROVEC : samples[0];

  float total = 0.0f;
  for (std::size_t k = 1; k < samples.size(); ++k)
    total += (samples[k] - samples[k - 1]).length();
  // With samples at 0, 2 and 6 on a line and a fraction of 0.5, left starts at 3, falls to 1 after
  // the first pair and ends a quarter of the way into the second, at 3.
  float left = fraction * total;
  for (std::size_t k = 1; k < samples.size(); ++k)
  {
    const vector3d& a = samples[k - 1];
    const vector3d piece = samples[k] - a;
    const float length = piece.length();
    if (length >= left)
      // A pair of equal samples gives its point rather than dividing by its zero length.
      return length > 0.0f ? a + (left / length) * piece : a;
    left -= length;
  }
  return samples.back();
}
