// Tubes and camera-facing ribbons built straight into a scratch mesh of the frame's list.
#include "entity/polytube.h"

#include "visual/geometry_manager.h"
#include "platform/gfx/vrx_scratch.h"
#include "visual/material.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

bool g_render_polytubes = true;

namespace
{
// render_polytube clamps the side count to this, which keeps fill_side_tables within the arrays.
constexpr int max_tube_sides = 60;
// Shared by all tubes and refilled for each, so two tubes must not be built at the same time.
float side_sin[max_tube_sides];
float side_cos[max_tube_sides];

vector3d unit(const vector3d& v)
{
  const float l2 = v.length2();
  // A vector shorter than about 0.00001 comes back unchanged, which avoids a division by zero;
  // callers may thus get a result that is not of unit length.
  return l2 > 1e-10f ? v / std::sqrt(l2) : v;
}

// Texture v brought back near 0 once it strays far, so its precision holds.
float rewound(float v)
{
  // Taking off whole numbers keeps the place in a repeating texture: 17.25 becomes 0.25 and -17.5
  // becomes -0.5.
  if (std::fabs(v) <= 16.0f)
    return v;
  if (v > 1.0f)
    return v - std::floor(v);
  return v + std::floor(std::fabs(v));
}

vector3d view_camera_position()
{
  if (g_world_hooks.current_view_camera)
    if (const entity* c = g_world_hooks.current_view_camera(0))
      return c->get_abs_position();
  return geometry_manager::instance ? geometry_manager::instance->get_eye_position() : vector3d(0.0f, 0.0f, 0.0f);
}

void vertex(const vector3d& p, const vector3d& n, unsigned int c, float u, float v)
{
  vrxScratchAddVertexPNCUV(p.x, p.y, p.z, n.x, n.y, n.z, c, u, v);
}

// What the segment loops hand on: vertices written, the texture v, the last end reached.
struct strip_state
{
  int written = 0;
  float v = 0.0f;
  vector3d end{0.0f, 0.0f, 0.0f};
};

strip_state build_ribbon(const std::vector<vector3d>& points, float r, unsigned int c, float tiles,
                         const po& where, float max_length, float v)
{
  strip_state out{0, v, points.front()};
  // The points are in the tube's frame, so the camera is brought there too. Dot products with the
  // axes do this only while the axes are perpendicular and of unit length.
  const vector3d d = view_camera_position() - where.get_position();
  const vector3d cam(dot(where.get_x_facing(), d), dot(where.get_y_facing(), d), dot(where.get_z_facing(), d));
  float drawn = 0.0f;
  bool have_previous = false;
  vector3d previous_side{0.0f, 0.0f, 0.0f};
  vector3d previous_s{0.0f, 0.0f, 0.0f};
  for (std::size_t i = 1; i < points.size(); ++i)
  {
    if (max_length >= 0.0f && drawn >= max_length)
      break;
    vector3d a = points[i - 1];
    float length = (points[i] - a).length();
    if (length <= 0.0f)
      continue;
    const vector3d dir = (points[i] - a) / length;
    bool clipped = false;
    // With a limit of 5 and 4 already drawn, a segment of 3 is cut to 1, before any overlap is
    // added below.
    if (max_length >= 0.0f && drawn + length > max_length)
    {
      length = max_length - drawn;
      clipped = true;
    }
    // Perpendicular to both the segment and the line to the camera, so the flat quad faces the
    // viewer. Seen exactly end on, the segment gets next to no width.
    const vector3d side = unit(cross(dir, a - cam));
    // Above 0.7 the sides differ by less than about 45 degrees, and the quad starts on the
    // previous quad's end edge, leaving no gap. A sharper turn starts its own edge.
    const bool joins = have_previous && !clipped && dot(previous_side, side) > 0.7f;
    if (!joins)
    {
      // Hides the gap a turn would leave between two quads.
      a = a - dir * (0.05f * r);
      length += 0.1f * r;
    }
    const vector3d b = a + dir * length;
    const vector3d s = side * r;
    const vector3d e = joins ? previous_s : s;
    const float v2 = out.v + length * tiles;
    vertex(a + e, s, c, 0.0f, out.v);
    vertex(a - e, s, c, 1.0f, out.v);
    vertex(b + s, s, c, 0.0f, v2);
    vertex(a - e, s, c, 1.0f, out.v);
    vertex(b - s, s, c, 1.0f, v2);
    vertex(b + s, s, c, 0.0f, v2);
    out.written += 6;
    // Rewound only between segments: within one, both ends must count from the same v or the
    // texture would run backwards across it.
    out.v = rewound(v2);
    out.end = b;
    drawn += length;
    previous_side = side;
    previous_s = s;
    have_previous = true;
  }
  return out;
}

void fill_side_tables(int sides)
{
  for (int k = 0; k < sides; ++k)
  {
    const float angle = static_cast<float>(k) * 2.0f * 3.14159265358979f / static_cast<float>(sides);
    const bool zero = std::fabs(angle) < 1e-4f;
    side_sin[k] = zero ? 0.0f : std::sin(angle);
    side_cos[k] = zero ? 1.0f : std::cos(angle);
  }
}

strip_state build_tube(const std::vector<vector3d>& points, float r, int sides, unsigned int c, float tiles,
                       float max_length, float v)
{
  strip_state out{0, v, points.front()};
  fill_side_tables(sides);
  const float step = 1.0f / static_cast<float>(sides);
  float drawn = 0.0f;
  for (std::size_t i = 1; i < points.size(); ++i)
  {
    if (max_length >= 0.0f && drawn >= max_length)
      break;
    const vector3d a = points[i - 1];
    const float length = (points[i] - a).length();
    if (length <= 0.0f)
      continue;
    const vector3d dir = (points[i] - a) / length;
    // The reference must not be parallel to the segment, or the cross product would vanish. Z
    // serves until the segment is within about 26 degrees of it, then y takes over.
    const vector3d reference = std::fabs(dir.z) >= 0.9f ? vector3d(0.0f, 1.0f, 0.0f) : vector3d(0.0f, 0.0f, 1.0f);
    const vector3d u1 = unit(cross(dir, reference));
    const vector3d u2 = unit(cross(u1, dir));
    // Each segment begins 0.1 radius early and ends 0.1 late, hiding the gaps at bends, since
    // neighbours share no corners. The limit includes this overlap: with 4.5 of 5 drawn, 0.5 is
    // left.
    float extended = length + 0.2f * r;
    if (max_length >= 0.0f && drawn + extended > max_length)
      extended = max_length - drawn;
    const vector3d a2 = a - dir * (0.1f * r);
    const vector3d b2 = a2 + dir * extended;
    const float v2 = out.v + extended * tiles;
    float u = 0.0f;
    for (int k = 0; k < sides; ++k)
    {
      // Wraps the last side back to corner 0 to close the tube, while u runs on to 1 there instead
      // of jumping back to 0.
      const int k2 = (k + 1) % sides;
      const vector3d n = unit(side_cos[k] * u2 + side_sin[k] * u1);
      const vector3d m = unit(side_cos[k2] * u2 + side_sin[k2] * u1);
      vertex(a2 + r * n, n, c, u, out.v);
      vertex(a2 + r * m, m, c, u + step, out.v);
      vertex(b2 + r * n, n, c, u, v2);
      vertex(a2 + r * m, m, c, u + step, out.v);
      vertex(b2 + r * m, m, c, u + step, v2);
      vertex(b2 + r * n, n, c, u, v2);
      u += step;
    }
    out.written += 6 * sides;
    out.v = rewound(v2);
    out.end = b2;
    drawn += extended;
  }
  return out;
}
} // namespace

void render_polytube(const std::vector<vector3d>& points, float radius, int sides, const color32& c,
                     mat_fac* material, float tiles_per_meter, const po& where, float max_length,
                     float texture_start, bool)
{
  // The builders read points.front() unchecked, so this test must come before them.
  if (!g_render_polytubes || points.size() < 2 || sides < 1)
    return;
  const bool ribbon = sides <= 2;
  const int tube_sides = std::clamp(sides, 3, max_tube_sides);
  const int segments = static_cast<int>(points.size()) - 1;
  // This is the most the builders can write: 4 points give 18 vertices as a ribbon and 90 as a
  // tube of 5 sides. Segments of no length or past the limit write none, which leaves the rest to
  // be filled below.
  const int capacity = ribbon ? segments * 6 : tube_sides * 6 * segments;
  vrxMesh* mesh = vrxCreateScratchMesh(capacity);
  if (!mesh)
    return;
  vrxScratchAddStrip(3);
  const unsigned int colour = pack_rgba(c);
  const strip_state built =
      ribbon ? build_ribbon(points, radius, colour, tiles_per_meter, where, max_length, texture_start)
             : build_tube(points, radius, tube_sides, colour, tiles_per_meter, max_length, texture_start);
  // The room not drawn into holds triangles of no area.
  for (int i = built.written; i < capacity; ++i)
    vrxScratchAddVertexPC(built.end.x, built.end.y, built.end.z, 0u);
  if (material)
    vrxScratchSetMaterial(&material->record);
  const vector3d centre = 0.5f * (points.front() + points.back());
  float sphere[4] = {centre.x, centre.y, centre.z, 1.0f};
  vrxScratchSetSphere(sphere, (points.front() - centre).length());
  // The vertices were built in the tube's own frame, so its matrix goes along to place them in the
  // world.
  vrxListAddScratchMesh(mesh, where.m, nullptr);
}
