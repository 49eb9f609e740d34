#include "world/collide_grid.h"

#include "entity/entity.h"

#include <algorithm>
#include <cmath>

namespace
{
// Coordinates beyond this keep no cell; such candidates are always visited.
constexpr double far_coordinate = 1e7;
// A search over more cells than this on an axis visits the whole list instead.
constexpr std::int64_t widest_search = 8;

bool moderate(double v) { return std::isfinite(v) && std::fabs(v) < far_coordinate; }
} // namespace

void collide_grid::prepare(const std::vector<entity*>& list, unsigned pass_in)
{
  if (pass_in != pass)
  {
    pass = pass_in;
    builds = 0;
    valid = false;
  }
  const bool same = valid && built_at == bone::transform_changes && list_data == list.data() && list_size == list.size();
  if (same || builds >= builds_per_pass)
    return;
  ++builds;
  build(list);
}

std::int64_t collide_grid::cell_of(double v) const { return static_cast<std::int64_t>(std::floor(v / cell)); }

std::int64_t collide_grid::key(std::int64_t cx, std::int64_t cz) { return cx * (std::int64_t{1} << 32) + cz; }

void collide_grid::build(const std::vector<entity*>& list)
{
  cells.clear();
  anywhere.clear();
  max_radius = 0.0f;
  for (const entity* o : list)
    if (o && std::isfinite(o->get_radius()))
      max_radius = std::max(max_radius, o->get_radius());
  cell = std::max(2.0 * max_radius, 0.5);
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    const entity* o = list[i];
    if (!o)
      continue;
    const vector3d& at = o->get_abs_position();
    if (moderate(at.x) && moderate(at.z) && std::isfinite(at.y) && std::isfinite(o->get_radius()))
      cells.emplace_back(key(cell_of(at.x), cell_of(at.z)), static_cast<int>(i));
    else
      anywhere.push_back(static_cast<int>(i));
  }
  std::sort(cells.begin(), cells.end());
  built_at = bone::transform_changes;
  list_data = list.data();
  list_size = list.size();
  valid = true;
}

bool collide_grid::near(const vector3d& p, float reach, std::vector<int>& out) const
{
  out.clear();
  if (!valid || built_at != bone::transform_changes || !std::isfinite(reach) || !moderate(p.x) || !moderate(p.z) ||
      !std::isfinite(p.y))
    return false;
  // Wide enough that a rounding of the distance never hides a candidate the exact test takes.
  const double half = (static_cast<double>(reach) + max_radius) * 1.01 + 0.01;
  const std::int64_t x0 = cell_of(p.x - half), x1 = cell_of(p.x + half);
  const std::int64_t z0 = cell_of(p.z - half), z1 = cell_of(p.z + half);
  if (x1 - x0 > widest_search || z1 - z0 > widest_search)
    return false;
  for (std::int64_t cx = x0; cx <= x1; ++cx)
    for (auto it = std::lower_bound(cells.begin(), cells.end(), std::pair{key(cx, z0), -1});
         it != cells.end() && it->first <= key(cx, z1); ++it)
      out.push_back(it->second);
  out.insert(out.end(), anywhere.begin(), anywhere.end());
  std::sort(out.begin(), out.end());
  return true;
}
