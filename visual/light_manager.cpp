/*
 * Moves the ambient light toward the region's colour, picks the nearest lights from a scan, and
 * owns the lighting matrix table. The target is the region's ambient times the manager's factors;
 * frame_advance walks current toward it, while force_ambient_finish jumps there. The matrix table
 * is separate file-wide state that exists between its initialise and release calls.
 */
#include "visual/light_manager.h"

#include "core/error_context.h"
#include "visual/render_tables.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
color ambient_colour(const float* a)
{
  if (!a)
    return light_manager::default_ambient;
  return {a[0], a[1], a[2], a[3]};
}

color scaled(const color& c, const color& f, bool clamp)
{
  color out{c.r * f.r, c.g * f.g, c.b * f.b, c.a * f.a};
  if (clamp)
    for (float* v : {&out.r, &out.g, &out.b, &out.a})
      *v = std::clamp(*v, 0.0f, 1.0f);
  return out;
}

constexpr int lighting_matrix_count = 81;
std::unique_ptr<float[][4][4]> matrix_table;
} // namespace

void light_manager::force_ambient_finish(const float* region_ambient)
{
  target = scaled(ambient_colour(region_ambient), factors, true);
  current = target;
}

void light_manager::frame_advance(const float* region_ambient, float dt, bool blend)
{
  ectx where(stringx("light_manager::frame_advance"));
  if (!blend)
  {
    // This path does not clamp: an ambient of 0.8 with a factor of 2 gives 1.6, where the blending
    // path stops at 1.
    target = scaled(ambient_colour(region_ambient), factors, false);
    current = target;
    return;
  }
  target = scaled(ambient_colour(region_ambient), factors, true);
  const color d{target.r - current.r, target.g - current.g, target.b - current.b, target.a - current.a};
  // Alpha is left out of the distance but moves by the same fraction as the colour.
  const float length = std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b);
  const float step = blend_speed * dt;
  // Landing on the target avoids overshooting it, and also keeps a length of 0 out of the division
  // below.
  if (length <= step)
  {
    current = target;
    return;
  }
  // With a length of 0.5 and a step of 0.1, k is 0.2 and each channel covers a fifth of what
  // remains.
  const float k = step / length;
  current = {current.r + d.r * k, current.g + d.g * k, current.b + d.b * k, current.a + d.a * k};
}

bool scan_light_context::holds(const light_source* light) const
{
  return std::any_of(lights.begin(), lights.end(), [&](const light_rec& r) { return r.light == light; });
}

void scan_light_context::nearest(int max, std::vector<light_rec>& out) const
{
  out.assign(lights.begin(), lights.end());
  // An insertion sort, stable like std::stable_sort, without its buffer: the lists are short.
  for (std::size_t i = 1; i < out.size(); ++i)
  {
    const light_rec r = out[i];
    std::size_t j = i;
    // The strict comparison keeps lights at equal distance in their scan order.
    for (; j > 0 && r.dist < out[j - 1].dist; --j)
      out[j] = out[j - 1];
    out[j] = r;
  }
  // The cut comes after the sort so that the nearest survive; a negative max counts as 0.
  if (out.size() > static_cast<std::size_t>(std::max(max, 0)))
    out.resize(static_cast<std::size_t>(std::max(max, 0)));
}

void initialize_lighting_matrices()
{
  // make_unique zeroes the table, so matrix 0, which the loop skips, stays all zero. A second call
  // replaces the table and ends the life of pointers to the old one.
  matrix_table = std::make_unique<float[][4][4]>(lighting_matrix_count);
  for (int i = 1; i < lighting_matrix_count; ++i)
    matrix_table[i][3][0] = 1.0f;
}

void release_lighting_matrices() { matrix_table.reset(); }

// Null before the table is initialised and after it is released.
const float (*lighting_matrices())[4][4] { return matrix_table.get(); }
