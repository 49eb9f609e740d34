#include "visual/light_manager.h"

#include "core/error_context.h"
#include "visual/render_tables.h"
#include "world/region.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
color region_ambient(const region* r)
{
  if (!r)
    return light_manager::default_ambient;
  const float* a = r->get_ambient();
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

void light_manager::force_ambient_finish(const region* r)
{
  target = scaled(region_ambient(r), factors, true);
  current = target;
}

void light_manager::frame_advance(const region* r, float dt, bool blend)
{
  ectx where(stringx("light_manager::frame_advance"));
  if (!blend)
  {
    target = scaled(region_ambient(r), factors, false);
    current = target;
    return;
  }
  target = scaled(region_ambient(r), factors, true);
  const color d{target.r - current.r, target.g - current.g, target.b - current.b, target.a - current.a};
  const float length = std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b);
  const float step = blend_speed * dt;
  if (length <= step)
  {
    current = target;
    return;
  }
  const float k = step / length;
  current = {current.r + d.r * k, current.g + d.g * k, current.b + d.b * k, current.a + d.a * k};
}

void initialize_lighting_matrices()
{
  matrix_table = std::make_unique<float[][4][4]>(lighting_matrix_count);
  for (int i = 1; i < lighting_matrix_count; ++i)
    matrix_table[i][3][0] = 1.0f;
}

void release_lighting_matrices() { matrix_table.reset(); }

const float (*lighting_matrices())[4][4] { return matrix_table.get(); }
