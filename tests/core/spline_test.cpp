/*
 * Compares the spline's stored samples and computed positions with curves worked out separately
 * from basis matrices. The make helper sets the public fields and then calls rebuild, which turns
 * control points into samples; reference gives the expected point for four control points and a
 * parameter t. The parameterised test covers types, point counts and phantom ends, and the later
 * tests cover straight copies, direct position queries and walking along the length. Direct
 * queries read the control points and the current type, so tests change the type without
 * rebuilding, while calc_point_at_percent uses the samples and rebuilds them when dirty is set.
 */
#include "core/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The four curves in their basis-matrix form, [t^3 t^2 t 1] M [P0 P1 P2 P3]: written
// independently of the engine's polynomial form.
vector3d reference(spline::eSplineType type, const vector3d (&p)[4], float t)
{
  // Rows go with falling powers of t and columns with the control points. At t = 0 only the last
  // row counts, so Catmull-Rom gives P1 there, and at t = 1 the columns add up to 0, 0, 1, 0,
  // which is P2.
  static const float catmull_rom[4][4] = {{-0.5f, 1.5f, -1.5f, 0.5f}, {1.0f, -2.5f, 2.0f, -0.5f},
                                          {-0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
  static const float b_spline[4][4] = {{-1.0f / 6, 3.0f / 6, -3.0f / 6, 1.0f / 6},
                                       {3.0f / 6, -6.0f / 6, 3.0f / 6, 0.0f},
                                       {-3.0f / 6, 0.0f, 3.0f / 6, 0.0f},
                                       {1.0f / 6, 4.0f / 6, 1.0f / 6, 0.0f}};
  static const float bezier[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
  // Anything that is neither Catmull-Rom nor B-spline is treated as Bezier here, so callers must
  // not pass STRAIGHT.
  const float(*m)[4] = type == spline::CATMULL_ROM ? catmull_rom : type == spline::B_SPLINE ? b_spline : bezier;
  const float powers[4] = {t * t * t, t * t, t, 1.0f};
  vector3d out{0, 0, 0};
  for (int j = 0; j < 4; ++j)
  {
    float w = 0.0f;
    for (int i = 0; i < 4; ++i)
      w += powers[i] * m[i][j];
    out += w * p[j];
  }
  return out;
}

// Compares each axis within 1e-4, since the two ways of writing the polynomials round differently.
void expect_near(const vector3d& got, const vector3d& want, const char* what)
{
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

spline make(spline::eSplineType type, std::vector<vector3d> points, int per_piece, bool phantoms)
{
  spline s;
  s.type = type;
  s.control_pts = std::move(points);
  // Set before rebuild, like the other fields, because the samples are made from whatever the
  // fields hold at that call.
  s.samples_per_piece = per_piece;
  s.phantom_ends = phantoms;
  s.rebuild();
  return s;
}

const std::vector<vector3d> zigzag = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}, {7, 3, 2}, {9, 2, 2},
                                      {10, 0, 0}};

// Takes the first n points of the zigzag, so n must not exceed its eight.
std::vector<vector3d> first(size_t n) { return {zigzag.begin(), zigzag.begin() + static_cast<std::ptrdiff_t>(n)}; }

// The expected pieces follow from the points. Catmull-Rom and B-spline give n - 3, or n - 1 with
// phantom ends, so 5 points give 4. Bezier gives (n - 1) / 3 rounded down, so 7 and 8 points both
// give 2.
struct sampling_case
{
  spline::eSplineType type;
  size_t points;
  bool phantoms;
  int pieces;
};

class spline_sampling : public testing::TestWithParam<sampling_case>
{
};

// Each piece's samples follow its formula at k / (per piece - 1), ends included, so the
// joint of two pieces is stored twice.
TEST_P(spline_sampling, samples_follow_the_formula_piece_by_piece)
{
  const sampling_case c = GetParam();
  const int per_piece = 4;
  const spline s = make(c.type, first(c.points), per_piece, c.phantoms);
  ASSERT_EQ(s.samples.size(), static_cast<size_t>(c.pieces * per_piece));
  EXPECT_FALSE(s.dirty);

  std::vector<vector3d> seq = first(c.points);
  // Bezier curves ignore the phantom flag. For the others each end is mirrored: with points (0, 0,
  // 0) and (1, 2, 0) the added start is 2 * first - second = (-1, -2, 0).
  if (c.phantoms && c.type != spline::BEZIER)
  {
    seq.insert(seq.begin(), 2.0f * seq[0] - seq[1]);
    seq.push_back(2.0f * seq.back() - seq[seq.size() - 2]);
  }
  // Bezier pieces share just their end point, so the next one starts three points on; the other
  // curves slide along by one point.
  const size_t step = c.type == spline::BEZIER ? 3 : 1;
  for (int piece = 0; piece < c.pieces; ++piece)
  {
    const size_t at = static_cast<size_t>(piece) * step;
    const vector3d p[4] = {seq[at], seq[at + 1], seq[at + 2], seq[at + 3]};
    for (int k = 0; k < per_piece; ++k)
      expect_near(s.samples[static_cast<size_t>(piece * per_piece + k)],
                  reference(c.type, p, static_cast<float>(k) / (per_piece - 1)), "sample");
  }
  if (c.pieces > 1)
    expect_near(s.samples[per_piece - 1], s.samples[per_piece], "the joint is sampled twice");
}

INSTANTIATE_TEST_SUITE_P(types, spline_sampling,
                         testing::Values(sampling_case{spline::CATMULL_ROM, 2, true, 1},
                                         sampling_case{spline::CATMULL_ROM, 4, false, 1},
                                         sampling_case{spline::CATMULL_ROM, 5, true, 4},
                                         sampling_case{spline::B_SPLINE, 4, false, 1},
                                         sampling_case{spline::B_SPLINE, 6, true, 5},
                                         sampling_case{spline::BEZIER, 4, false, 1},
                                         sampling_case{spline::BEZIER, 7, false, 2},
                                         sampling_case{spline::BEZIER, 8, false, 2},
                                         sampling_case{spline::BEZIER, 7, true, 2}));

TEST(spline, interpolating_curves_run_between_the_points_they_should)
{
  // With mirrored ends the curve runs from the first point to the last, a straight line
  // between just two.
  spline two = make(spline::CATMULL_ROM, {{0, 0, 0}, {4, 2, 0}}, 5, true);
  ASSERT_EQ(two.samples.size(), 5u);
  for (size_t k = 0; k < 5; ++k)
    expect_near(two.samples[k], vector3d(1.0f, 0.5f, 0.0f) * static_cast<float>(k), "straight");
  // Without them, from the second to the one before last.
  spline four = make(spline::CATMULL_ROM, first(4), 3, false);
  expect_near(four.samples.front(), zigzag[1], "second point");
  expect_near(four.samples.back(), zigzag[2], "third point");
}

TEST(spline, copies_its_points_when_there_is_no_curve_to_sample)
{
  // Straight type, one sample per piece, or too few points.
  for (const spline& s : {make(spline::STRAIGHT, first(5), 10, true), make(spline::B_SPLINE, first(5), 1, true),
                          make(spline::CATMULL_ROM, first(3), 10, false), make(spline::BEZIER, first(3), 10, true)})
    EXPECT_EQ(s.samples.size(), s.control_pts.size());
  // An unknown type differs from the cases above: it does not fall back to copying the control
  // points.
  EXPECT_TRUE(make(static_cast<spline::eSplineType>(7), first(5), 10, true).samples.empty())
      << "an unknown type has no samples";
}

TEST(spline, positions_come_from_the_control_points_with_mirrored_ends)
{
  // The phantom flag is false here, yet the first and last segments below still expect mirrored
  // neighbours.
  spline s = make(spline::CATMULL_ROM, first(4), 5, false);
  const std::vector<vector3d>& c = s.control_pts;
  vector3d out{0, 0, 0};
  // Mirrored ends at both ends, whatever the flag says.
  s.compute_spline_pos(0, 0.3f, out);
  expect_near(out, reference(spline::CATMULL_ROM, {2.0f * c[0] - c[1], c[0], c[1], c[2]}, 0.3f), "first segment");
  // Segment i runs from point i to point i + 1, so the middle one has real neighbours on both
  // sides and needs no mirroring.
  s.compute_spline_pos(1, 0.6f, out);
  expect_near(out, reference(spline::CATMULL_ROM, {c[0], c[1], c[2], c[3]}, 0.6f), "middle segment");
  s.compute_spline_pos(2, 0.5f, out);
  expect_near(out, reference(spline::CATMULL_ROM, {c[1], c[2], c[3], 2.0f * c[3] - c[2]}, 0.5f), "last segment");

  s.type = spline::B_SPLINE;
  s.compute_spline_pos(0, 0.0f, out);
  // At t = 0 a B-spline weighs its points 1, 4, 1 over 6. With the mirrored point 2 * c[0] - c[1]
  // in front, c[1] cancels out and the curve starts exactly at c[0].
  expect_near(out, (2.0f * c[0] - c[1] + 4.0f * c[0] + c[1]) / 6.0f, "b-spline at a mirrored end");

  s.type = spline::STRAIGHT;
  s.compute_spline_pos(2, 0.25f, out);
  expect_near(out, c[2] + 0.25f * (c[3] - c[2]), "straight");

  // Outside the points, and for an unknown type, nothing is written.
  const vector3d untouched{-7, -7, -7};
  // Four points make segments 0 to 2. Segment 3 would start at the last point and have nothing to
  // run to.
  for (int segment : {-1, 3})
  {
    out = untouched;
    s.compute_spline_pos(segment, 0.5f, out);
    expect_near(out, untouched, "segment out of range");
  }
  s.type = static_cast<spline::eSplineType>(9);
  out = untouched;
  s.compute_spline_pos(1, 0.5f, out);
  expect_near(out, untouched, "unknown type");
}

TEST(spline, bezier_positions_count_pieces_in_the_parameter)
{
  spline s = make(spline::BEZIER, first(7), 5, false);
  vector3d out{0, 0, 0};
  // The whole part of the parameter repeats the piece number: 1.25 in piece 1 means t = 0.25 on
  // points 3 to 6.
  s.compute_bezier_pos(1, 1.25f, out);
  expect_near(out, reference(spline::BEZIER, {zigzag[3], zigzag[4], zigzag[5], zigzag[6]}, 0.25f), "piece 1");
  const vector3d untouched{-7, -7, -7};
  out = untouched;
  // Seven points make two pieces; a third would need points 6 to 9.
  s.compute_bezier_pos(2, 2.5f, out);
  expect_near(out, untouched, "there is no third piece");
}

TEST(spline, point_at_percent_walks_the_sampled_length)
{
  // A polyline 3 long: 1 along x, then 2 up.
  spline s = make(spline::STRAIGHT, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 5, true);
  // Set by hand although make has just rebuilt the spline, to show that a query brings the samples
  // up to date and clears the flag.
  s.dirty = true;
  const struct
  {
    float fraction;
    vector3d want;
  } cases[] = {{0.0f, {0, 0, 0}}, {-2.0f, {0, 0, 0}}, {1.0f, {1, 2, 0}}, {5.0f, {1, 2, 0}},
               {0.5f, {1, 0.5f, 0}}, {1.0f / 6.0f, {0.5f, 0, 0}}};
  // Fractions below 0 or above 1 are held at the ends. Half of the length 3 is 1.5: 1 along the
  // first edge and 0.5 up the second, giving (1, 0.5, 0). One sixth is 0.5, still on the first
  // edge.
  for (const auto& c : cases)
    expect_near(s.calc_point_at_percent(c.fraction), c.want, "fraction");
  EXPECT_FALSE(s.dirty) << "the first query rebuilt it";

  // Without points the result is the origin, and with a single point it is that point, since
  // neither has a length to walk.
  spline empty;
  expect_near(empty.calc_point_at_percent(0.5f), {0, 0, 0}, "no points");
  spline single = make(spline::STRAIGHT, {{3, 4, 5}}, 5, true);
  expect_near(single.calc_point_at_percent(0.5f), {3, 4, 5}, "one point");
}

TEST(spline, equal_samples_give_their_point_rather_than_dividing_by_zero)
{
  // The first pair has length 0, so finding how far along it the target lies would divide 0 by 0.
  spline repeated = make(spline::STRAIGHT, {{2, 0, 0}, {2, 0, 0}, {4, 0, 0}}, 5, true);
  expect_near(repeated.calc_point_at_percent(0.0f), {2, 0, 0}, "zero-length first pair");
  spline collapsed = make(spline::STRAIGHT, {{1, 1, 1}, {1, 1, 1}}, 5, true);
  // Here the total length is 0 as well, so every fraction asks for distance 0 and must give the
  // shared point.
  const vector3d p = collapsed.calc_point_at_percent(0.7f);
  EXPECT_FALSE(std::isnan(p.x));
  expect_near(p, {1, 1, 1}, "zero total length");
}
} // namespace
