#include "world/collide_grid.h"

#include "entity/entity.h"
#include "world/collision_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// Coordinates beyond this keep no cell; such candidates are always visited.
constexpr double far_coordinate = 1e7;
// At most this many cells per candidate, and a few more for small lists.
constexpr std::int64_t cells_per_candidate = 4;
constexpr std::int64_t spare_cells = 256;

bool moderate(double v) { return std::isfinite(v) && std::fabs(v) < far_coordinate; }

// The floor of a moderate cell coordinate, without a library call.
std::int64_t cell_floor(double v)
{
  const auto t = static_cast<std::int64_t>(v);
  return t - (v < static_cast<double>(t) ? 1 : 0);
}

float extent_of(const entity* e)
{
  const collision_geometry* g = e->get_colgeom();
  return std::max(e->get_radius(), g ? g->get_radius() : 0.0f);
}

} // namespace

void grid_cells::lay_out(double lo_x, double hi_x, double lo_z, double hi_z, double start_size, std::size_t entries)
{
  x0 = lo_x;
  z0 = lo_z;
  size = start_size;
  const std::int64_t most = cells_per_candidate * static_cast<std::int64_t>(entries) + spare_cells;
  for (;;)
  {
    per_cell = 1.0 / size;
    columns = lo_x <= hi_x ? cell_floor((hi_x - lo_x) * per_cell) + 1 : 0;
    rows = lo_z <= hi_z ? cell_floor((hi_z - lo_z) * per_cell) + 1 : 0;
    if (columns * rows <= most)
      return;
    size *= 2.0;
  }
}

unsigned collide_grid::kinds_of(const entity* e)
{
  unsigned kinds = 0;
  if (e->get_bounding_box() && !e->get_ext_flag(EXFLAG_COMPANION_PLACED))
    kinds |= boxed;
  if (capsule_of(e))
    kinds |= capsule;
  return kinds;
}

// A candidate of no extent is visited always: nothing bounds where a segment may hit it.
collide_grid::candidate_place collide_grid::place_of(const entity* e)
{
  const vector3d& at = e->get_abs_position();
  const float extent = extent_of(e);
  return {at.x, at.z, extent,
          moderate(at.x) && moderate(at.z) && std::isfinite(at.y) && std::isfinite(extent) && extent > 0.0f};
}

bool collide_grid::holds(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in) const
{
  return pass == pass_in && version == list_version && list_data == list.data() && list_size == list.size();
}

std::int64_t collide_grid::column_of(double x) const { return cell_floor((x - cells.x0) * cells.per_cell); }

std::int64_t collide_grid::row_of(double z) const { return cell_floor((z - cells.z0) * cells.per_cell); }

int collide_grid::cell_at(double x, double z) const
{
  const std::int64_t c = column_of(x), r = row_of(z);
  if (c < 0 || r < 0 || c >= cells.columns || r >= cells.rows)
    return -1;
  return static_cast<int>(r * cells.columns + c);
}

void collide_grid::build(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in,
                         std::size_t log_start)
{
  pass = pass_in;
  version = list_version;
  list_data = list.data();
  list_size = list.size();
  log_read = log_start;
  slots.assign(list.size(), slot{});
  anywhere.clear();
  const std::size_t table_size = std::bit_ceil(std::max<std::size_t>(2 * list.size(), 16));
  index_cells.assign(table_size, index_cell{});
  index_shift = 64 - static_cast<unsigned>(std::countr_zero(table_size));
  next_same.assign(list.size(), -1);
  max_extent = 0.0f;
  places.resize(list.size());
  double lo_x = far_coordinate, lo_z = far_coordinate, hi_x = -far_coordinate, hi_z = -far_coordinate;
  for (std::size_t i = list.size(); i-- > 0;)
  {
    const entity* e = list[i];
    slots[i].who = e;
    if (!e)
      continue;
    slots[i].kinds = kinds_of(e);
    int& first = first_index_slot(e);
    next_same[i] = first;
    first = static_cast<int>(i);
    const candidate_place& where = places[i] = place_of(e);
    if (!where.placeable)
      continue;
    max_extent = std::max(max_extent, where.extent);
    lo_x = std::min(lo_x, static_cast<double>(where.x));
    hi_x = std::max(hi_x, static_cast<double>(where.x));
    lo_z = std::min(lo_z, static_cast<double>(where.z));
    hi_z = std::max(hi_z, static_cast<double>(where.z));
  }
  // Cells twice as wide as the largest extent, about as wide as a search near a point, so it
  // looks at a few cells; fewer and wider where the candidates lie sparse.
  cells.lay_out(lo_x, hi_x, lo_z, hi_z, 2.0 * std::max(static_cast<double>(max_extent), 0.25), list.size());
  heads.assign(static_cast<std::size_t>(cells.columns * cells.rows), -1);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i])
      place(static_cast<int>(i), places[i]);
}

std::size_t collide_grid::index_home(const bone* b) const
{
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b));
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> index_shift);
}

int collide_grid::first_index(const bone* b) const
{
  if (index_cells.empty())
    return -1;
  const std::size_t mask = index_cells.size() - 1;
  for (std::size_t at = index_home(b); index_cells[at].key; at = (at + 1) & mask)
    if (index_cells[at].key == b)
      return index_cells[at].first;
  return -1;
}

// The table is made at least twice the list's size, so a free cell is always found.
int& collide_grid::first_index_slot(const bone* b)
{
  const std::size_t mask = index_cells.size() - 1;
  std::size_t at = index_home(b);
  while (index_cells[at].key && index_cells[at].key != b)
    at = (at + 1) & mask;
  index_cells[at].key = b;
  return index_cells[at].first;
}

void collide_grid::place(int index, const candidate_place& where)
{
  slot& s = slots[static_cast<std::size_t>(index)];
  s.cell = -1;
  if (where.placeable && where.extent <= max_extent)
  {
    s.cell = cell_at(where.x, where.z);
    s.x = where.x;
    s.z = where.z;
    s.extent = where.extent;
  }
  if (s.cell < 0)
  {
    anywhere.push_back(index);
    return;
  }
  s.next = heads[static_cast<std::size_t>(s.cell)];
  heads[static_cast<std::size_t>(s.cell)] = index;
}

// A candidate still in its cell keeps its place there; only where it is is noted.
bool collide_grid::replace_in_cell(int index, const candidate_place& where)
{
  slot& s = slots[static_cast<std::size_t>(index)];
  if (s.cell < 0 || !where.placeable || where.extent > max_extent || cell_at(where.x, where.z) != s.cell)
    return false;
  s.x = where.x;
  s.z = where.z;
  s.extent = where.extent;
  return true;
}

void collide_grid::unplace(int index)
{
  slot& s = slots[static_cast<std::size_t>(index)];
  if (s.cell < 0)
  {
    anywhere.erase(std::find(anywhere.begin(), anywhere.end(), index));
    return;
  }
  int* link = &heads[static_cast<std::size_t>(s.cell)];
  while (*link != index)
    link = &slots[static_cast<std::size_t>(*link)].next;
  *link = s.next;
}

void collide_grid::catch_up(const std::vector<const bone*>& log)
{
  for (; log_read < log.size(); ++log_read)
  {
    for (int i = first_index(log[log_read]); i >= 0; i = next_same[static_cast<std::size_t>(i)])
    {
      const candidate_place where = place_of(slots[static_cast<std::size_t>(i)].who);
      if (!replace_in_cell(i, where))
      {
        unplace(i);
        place(i, where);
      }
    }
  }
}

template <class Keep>
bool collide_grid::gather(double lo_x, double hi_x, double lo_z, double hi_z, unsigned leave_out,
                          std::vector<int>& out, const Keep& keep) const
{
  out.clear();
  if (!moderate(lo_x) || !moderate(hi_x) || !moderate(lo_z) || !moderate(hi_z))
    return false;
  const std::int64_t c0 = std::max<std::int64_t>(column_of(lo_x), 0);
  const std::int64_t c1 = std::min(column_of(hi_x), cells.columns - 1);
  const std::int64_t r0 = std::max<std::int64_t>(row_of(lo_z), 0), r1 = std::min(row_of(hi_z), cells.rows - 1);
  // A search over a good part of the list is quicker as a walk of it.
  if (c0 <= c1 && r0 <= r1 && (c1 - c0 + 1) * (r1 - r0 + 1) * 4 > static_cast<std::int64_t>(list_size))
    return false;
  for (std::int64_t r = r0; r <= r1; ++r)
    for (std::int64_t c = c0; c <= c1; ++c)
    {
      const std::size_t cell = static_cast<std::size_t>(r * cells.columns + c);
      for (int i = heads[cell]; i >= 0; i = slots[static_cast<std::size_t>(i)].next)
      {
        const slot& s = slots[static_cast<std::size_t>(i)];
        if (!(s.kinds & leave_out) && keep(s))
          out.push_back(i);
      }
    }
  for (const int i : anywhere)
    if (!(slots[static_cast<std::size_t>(i)].kinds & leave_out))
      out.push_back(i);
  std::sort(out.begin(), out.end());
  return true;
}

// Margins wide enough that a rounding of the distance never hides a candidate the exact test
// takes.
static double point_margin(float reach, double extent) { return (static_cast<double>(reach) + extent) * 1.01 + 0.01; }

bool collide_grid::near_point_keeps(const slot& s, const vector3d& p, float reach) const
{
  const double dx = s.x - p.x, dz = s.z - p.z, m = point_margin(reach, s.extent);
  return s.cell < 0 || dx * dx + dz * dz <= m * m;
}

bool collide_grid::near_point(const vector3d& p, float reach, std::vector<int>& out, unsigned leave_out) const
{
  if (!std::isfinite(reach) || !std::isfinite(p.y))
  {
    out.clear();
    return false;
  }
  const double half = point_margin(reach, max_extent);
  return gather(p.x - half, p.x + half, p.z - half, p.z + half, leave_out, out,
                [&](const slot& s) { return near_point_keeps(s, p, reach); });
}

void collide_grid::add_moved_near_point(const vector3d& p, float reach, const std::vector<const bone*>& log,
                                        std::size_t log_from, int after, std::vector<int>& near,
                                        unsigned leave_out) const
{
  for (std::size_t k = log_from; k < log.size(); ++k)
  {
    for (int i = first_index(log[k]); i >= 0; i = next_same[static_cast<std::size_t>(i)])
    {
      const slot& s = slots[static_cast<std::size_t>(i)];
      if (i <= after || (s.kinds & leave_out) || !near_point_keeps(s, p, reach))
        continue;
      const auto at = std::lower_bound(near.begin(), near.end(), i);
      if (at == near.end() || *at != i)
        near.insert(at, i);
    }
  }
}

bool collide_grid::near_segment(const vector3d& a, const vector3d& b, std::vector<int>& out,
                               unsigned leave_out) const
{
  if (!std::isfinite(a.y) || !std::isfinite(b.y))
  {
    out.clear();
    return false;
  }
  const auto margin = [](double extent) { return extent * 1.01 + 0.01; };
  const double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
  const double lo_z = std::min(a.z, b.z), hi_z = std::max(a.z, b.z);
  const double pad = margin(max_extent);
  return gather(lo_x - pad, hi_x + pad, lo_z - pad, hi_z + pad, leave_out, out, [&](const slot& s) {
    const double m = margin(s.extent);
    return s.x >= lo_x - m && s.x <= hi_x + m && s.z >= lo_z - m && s.z <= hi_z + m;
  });
}

namespace
{
// A box wider than this many cells on x or z is visited always.
constexpr double widest_bucketed_box = 4.0;

double widest_side(const box_grid::footprint& f)
{
  return std::max(static_cast<double>(f.hi.x) - f.lo.x, static_cast<double>(f.hi.z) - f.lo.z);
}
} // namespace

box_grid::footprint box_grid::footprint_of(const entity* e)
{
  const entity::bounding_box* b = e ? e->get_bounding_box() : nullptr;
  if (!b)
    return {};
  footprint out{b->vmin, b->vmax, true, false};
  out.placeable = moderate(out.lo.x) && moderate(out.hi.x) && moderate(out.lo.z) && moderate(out.hi.z) &&
                  out.lo.x <= out.hi.x && out.lo.z <= out.hi.z;
  return out;
}

bool box_grid::same_footprint(const footprint& a, const footprint& b)
{
  // Bit for bit, so that a box at no finite place is the same as itself.
  return a.boxed == b.boxed && std::memcmp(&a.lo, &b.lo, sizeof a.lo) == 0 &&
         std::memcmp(&a.hi, &b.hi, sizeof a.hi) == 0;
}

bool box_grid::holds(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in)
{
  if (version != list_version || list_data != list.data() || list_size != list.size() || pass == ~0u)
    return false;
  if (pass == pass_in)
    return true;
  // Between passes the boxes may have changed: the grid holds while each slot has the same
  // entity with the same footprint.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] != whos[i] || (list[i] && !same_footprint(footprint_of(list[i]), boxes[i])))
      return false;
  pass = pass_in;
  return true;
}

void box_grid::build(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in)
{
  pass = pass_in;
  version = list_version;
  list_data = list.data();
  list_size = list.size();
  anywhere.clear();
  taken.assign(list.size(), 0);
  search = 0;
  whos.assign(list.begin(), list.end());
  boxes.assign(list.size(), footprint{});
  std::vector<int> held;
  std::vector<double> sides;
  for (std::size_t i = 0; i < list.size(); ++i)
  {
    // An emptied slot stays empty until the list is sorted again.
    if (!list[i])
      continue;
    boxes[i] = footprint_of(list[i]);
    if (!boxes[i].placeable)
      anywhere.push_back(static_cast<int>(i));
    else
    {
      held.push_back(static_cast<int>(i));
      sides.push_back(widest_side(boxes[i]));
    }
  }
  // Cells as wide as the median box, fewer and wider where the boxes lie sparse.
  double median_side = 0.0;
  if (!sides.empty())
  {
    std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
    median_side = sides[sides.size() / 2];
  }
  const double start_size = std::max(median_side, 0.25);
  double lo_x = far_coordinate, lo_z = far_coordinate, hi_x = -far_coordinate, hi_z = -far_coordinate;
  std::erase_if(held, [&](int i) {
    const footprint& f = boxes[static_cast<std::size_t>(i)];
    if (widest_side(f) > widest_bucketed_box * start_size)
    {
      anywhere.push_back(i);
      return true;
    }
    lo_x = std::min(lo_x, static_cast<double>(f.lo.x));
    hi_x = std::max(hi_x, static_cast<double>(f.hi.x));
    lo_z = std::min(lo_z, static_cast<double>(f.lo.z));
    hi_z = std::max(hi_z, static_cast<double>(f.hi.z));
    return false;
  });
  std::sort(anywhere.begin(), anywhere.end());
  cells.lay_out(lo_x, hi_x, lo_z, hi_z, start_size, list.size());
  starts.assign(static_cast<std::size_t>(cells.columns * cells.rows) + 1, 0);
  const auto each_cell = [&](int i, const auto& visit) {
    const footprint& f = boxes[static_cast<std::size_t>(i)];
    std::int64_t c0, c1, r0, r1;
    bucket_range(f.lo.x, f.hi.x, f.lo.z, f.hi.z, c0, c1, r0, r1);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c)
        visit(static_cast<std::size_t>(r * cells.columns + c));
  };
  for (int i : held)
    each_cell(i, [&](std::size_t cell) { ++starts[cell + 1]; });
  for (std::size_t k = 1; k < starts.size(); ++k)
    starts[k] += starts[k - 1];
  entries.assign(static_cast<std::size_t>(starts.back()), 0);
  std::vector<int> filled(starts.begin(), starts.end() - 1);
  for (int i : held)
    each_cell(i, [&](std::size_t cell) { entries[static_cast<std::size_t>(filled[cell]++)] = i; });
}

// The cells over the box, clamped to the grid; false when none is.
bool box_grid::bucket_range(double lo_x, double hi_x, double lo_z, double hi_z, std::int64_t& c0, std::int64_t& c1,
                            std::int64_t& r0, std::int64_t& r1) const
{
  c0 = std::max<std::int64_t>(cell_floor((lo_x - cells.x0) * cells.per_cell), 0);
  c1 = std::min(cell_floor((hi_x - cells.x0) * cells.per_cell), cells.columns - 1);
  r0 = std::max<std::int64_t>(cell_floor((lo_z - cells.z0) * cells.per_cell), 0);
  r1 = std::min(cell_floor((hi_z - cells.z0) * cells.per_cell), cells.rows - 1);
  return c0 <= c1 && r0 <= r1;
}

bool box_grid::near_point(const vector3d& p, float reach, std::vector<int>& out)
{
  out.clear();
  // Padded past any rounding of the float comparisons the exact test makes.
  const double pad = std::fabs(static_cast<double>(reach)) * 1.001 +
                     (std::fabs(static_cast<double>(p.x)) + std::fabs(static_cast<double>(p.z))) * 1e-5 + 1e-3;
  const double lo_x = p.x - pad, hi_x = p.x + pad, lo_z = p.z - pad, hi_z = p.z + pad;
  if (!moderate(lo_x) || !moderate(hi_x) || !moderate(lo_z) || !moderate(hi_z))
    return false;
  std::int64_t c0, c1, r0, r1;
  if (bucket_range(lo_x, hi_x, lo_z, hi_z, c0, c1, r0, r1))
  {
    // A search over a good part of the list is quicker as a walk of it.
    if ((c1 - c0 + 1) * (r1 - r0 + 1) * 4 > static_cast<std::int64_t>(list_size))
      return false;
    if (++search == 0)
    {
      std::fill(taken.begin(), taken.end(), 0);
      search = 1;
    }
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c)
      {
        const std::size_t cell = static_cast<std::size_t>(r * cells.columns + c);
        for (int k = starts[cell]; k < starts[cell + 1]; ++k)
        {
          const int i = entries[static_cast<std::size_t>(k)];
          if (taken[static_cast<std::size_t>(i)] != search)
          {
            taken[static_cast<std::size_t>(i)] = search;
            out.push_back(i);
          }
        }
      }
  }
  std::sort(out.begin(), out.end());
  out.insert(out.end(), anywhere.begin(), anywhere.end());
  std::inplace_merge(out.begin(), out.end() - static_cast<std::ptrdiff_t>(anywhere.size()), out.end());
  return true;
}
