#include "world/collide_grid.h"

#include "entity/entity.h"
#include "geometry/collision_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
// Ascending, by insertion for the few indices a search mostly finds, which mostly come in
// order already.
void sort_indices(std::vector<int>& v)
{
  if (v.size() > 32)
  {
    std::sort(v.begin(), v.end());
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i)
  {
    const int x = v[i];
    std::size_t j = i;
    for (; j > 0 && v[j - 1] > x; --j)
      v[j] = v[j - 1];
    v[j] = x;
  }
}

// Ascending by a bit an index below `bound`, read back in order: quicker than sorting once
// the answer holds as many indices as there are words of bits, as a crowd's searches do.
// `bits` is all clear on entry and left so. An index found twice sets no second bit, so such
// an answer is sorted instead.
bool order_by_bits(std::vector<int>& v, std::size_t bound, std::vector<std::uint64_t>& bits)
{
  const std::size_t words = (bound + 63) / 64;
  if (words > v.size())
    return false;
  if (bits.size() < words)
    bits.resize(words);
  std::uint64_t* const all = bits.data();
  bool twice = false;
  for (const int i : v)
  {
    const auto u = static_cast<std::size_t>(i);
    const std::uint64_t bit = std::uint64_t{1} << (u & 63);
    twice |= (all[u >> 6] & bit) != 0;
    all[u >> 6] |= bit;
  }
  if (twice)
  {
    std::fill_n(all, words, 0);
    return false;
  }
  int* out = v.data();
  for (std::size_t w = 0; w < words; ++w)
  {
    for (std::uint64_t b = all[w]; b; b &= b - 1)
      *out++ = static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(b)));
    all[w] = 0;
  }
  return true;
}

// Most answers come in list order already; those are spared the call. Every index is below
// `bound`.
void order_indices(std::vector<int>& v, std::size_t bound, std::vector<std::uint64_t>& bits)
{
  if (!std::is_sorted(v.begin(), v.end()) && !order_by_bits(v, bound, bits))
    sort_indices(v);
}

// Coordinates beyond this keep no cell; such candidates are always visited.
constexpr double far_coordinate = 1e7;
// At most this many cells per candidate, and a few more for small lists.
constexpr std::int64_t cells_per_candidate = 4;
constexpr std::int64_t spare_cells = 256;

// The sets of kinds, as bits, that hold none of the kinds `leave_out` names.
unsigned kind_sets_without(unsigned leave_out)
{
  static constexpr auto sets = [] {
    std::array<unsigned, 8> out{};
    for (unsigned left = 0; left < 8; ++left)
      for (unsigned k = 0; k < 8; ++k)
        if (!(k & left))
          out[left] |= 1u << k;
    return out;
  }();
  return sets[leave_out & 7];
}

// Finite and within reach of the cells: no NaN or infinity compares below the limit.
bool moderate(double v) { return std::fabs(v) < far_coordinate; }

// The floor of a moderate cell coordinate, without a library call.
std::int64_t cell_floor(double v)
{
  const auto t = static_cast<std::int64_t>(v);
  return t - (v < static_cast<double>(t) ? 1 : 0);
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

// A candidate of no extent is placed as a point; nothing bounds where a segment may hit it.
collide_grid::candidate_place collide_grid::place_of(const entity* e, unsigned& kinds)
{
  const collision_geometry* g = e->get_colgeom();
  kinds = 0;
  if (e->get_bounding_box() && !e->get_ext_flag(EXFLAG_COMPANION_PLACED))
    kinds |= boxed;
  if (g && g->get_kind() == collision_geometry::CAPSULE)
    kinds |= capsule;
  if (e->has_ai_ifc())
    kinds |= brain;
  const vector3d& at = e->get_abs_position();
  const float extent = std::max(e->get_radius(), g ? g->get_radius() : 0.0f);
  return {at.x, at.z, extent > 0.0f ? extent : 0.0f,
          moderate(at.x) && moderate(at.z) && std::isfinite(at.y) && std::isfinite(extent)};
}

std::int64_t grid_cells::column_of(double x) const { return cell_floor((x - x0) * per_cell); }

std::int64_t grid_cells::row_of(double z) const { return cell_floor((z - z0) * per_cell); }

int grid_cells::cell_at(double x, double z) const
{
  const std::int64_t c = column_of(x), r = row_of(z);
  if (c < 0 || r < 0 || c >= columns || r >= rows)
    return -1;
  return static_cast<int>(r * columns + c);
}

void collide_grid::note(slot& s, const candidate_place& where)
{
  s.x = where.x;
  s.z = where.z;
  s.extent = where.extent;
  s.always = !where.placeable;
}

struct collide_grid::spread
{
  double lo_x = far_coordinate, hi_x = -far_coordinate, lo_z = far_coordinate, hi_z = -far_coordinate;
  float largest = 0.0f;
  float max_extent[kind_sets] = {};
  // Bit k: some placeable slot has kinds k.
  unsigned placed = 0;
};

void collide_grid::build(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in,
                         std::size_t log_start)
{
  // The same list as the last pass's keeps its table of indices.
  const bool same_list = slots.size() == list.size() &&
                         std::equal(list.begin(), list.end(), slots.begin(),
                                    [](const entity* e, const slot& s) { return e == s.who; });
  pass = pass_in;
  version = list_version;
  list_data = list.data();
  list_size = list.size();
  log_read = log_start;
  if (!same_list)
    index_list(list);
  // The places are read in a sweep of their own, whose calls leave the bounds' sweep none.
  for (slot& s : slots)
    if (s.who)
      note(s, place_of(s.who, s.kinds));
  bucket_slots();
}

void collide_grid::index_list(const std::vector<entity*>& list)
{
  slots.assign(list.size(), slot{});
  const std::size_t table_size = std::bit_ceil(std::max<std::size_t>(2 * list.size(), 16));
  index_cells.assign(table_size, index_cell{});
  index_shift = 64 - static_cast<unsigned>(std::countr_zero(table_size));
  next_same.assign(list.size(), -1);
  for (std::size_t i = list.size(); i-- > 0;)
  {
    const entity* e = list[i];
    slots[i].who = e;
    if (!e)
      continue;
    int& first = first_index_slot(e);
    next_same[i] = first;
    first = static_cast<int>(i);
  }
}

void collide_grid::take_in(const slot& s, spread& over)
{
  if (s.always)
    return;
  over.placed |= 1u << s.kinds;
  over.max_extent[s.kinds] = std::max(over.max_extent[s.kinds], s.extent);
  over.largest = std::max(over.largest, s.extent);
  over.lo_x = std::min(over.lo_x, static_cast<double>(s.x));
  over.hi_x = std::max(over.hi_x, static_cast<double>(s.x));
  over.lo_z = std::min(over.lo_z, static_cast<double>(s.z));
  over.hi_z = std::max(over.hi_z, static_cast<double>(s.z));
}

void collide_grid::bucket_slots()
{
  spread extent_of_slots;
  for (const slot& s : slots)
    if (s.who)
      take_in(s, extent_of_slots);
  bucket_slots_within(extent_of_slots);
}

void collide_grid::bucket_slots_within(const spread& over)
{
  std::copy(std::begin(over.max_extent), std::end(over.max_extent), std::begin(max_extent));
  const unsigned placed = over.placed;
  // Cells twice as wide as the largest extent, about as wide as a search near a point, so it
  // looks at a few cells; fewer and wider where the candidates lie sparse.
  cells.lay_out(over.lo_x, over.hi_x, over.lo_z, over.hi_z, 2.0 * std::max(static_cast<double>(over.largest), 0.25),
                slots.size());
  const auto cell_count = static_cast<std::size_t>(cells.columns * cells.rows);
  block = cell_count + 1;
  // Only the blocks of kinds some candidate has are counted; no search reads the others.
  starts.resize(kind_sets * block);
  for (unsigned k = 0; k < kind_sets; ++k)
    if (placed & (1u << k))
      std::fill_n(starts.begin() + static_cast<std::ptrdiff_t>(k * block), block, 0);
  loose.clear();
  for (std::vector<int>& points : unbounded)
    points.clear();
  // The slot walks read the layout and write the counts through locals, which the slots'
  // stores cannot be taken to change.
  const grid_cells layout = cells;
  int* const cell_counts = starts.data();
  const std::size_t per_kinds = block;
  unsigned kinds_held = 0;
  for (std::size_t i = 0, n = slots.size(); i < n; ++i)
  {
    slot& s = slots[i];
    s.entry = -1;
    s.cell = -1;
    if (!s.who)
      continue;
    if (s.always)
    {
      loose.push_back(static_cast<int>(i));
      continue;
    }
    s.cell = layout.cell_within(s.x, s.z);
    ++cell_counts[s.kinds * per_kinds + static_cast<std::size_t>(s.cell)];
    kinds_held |= 1u << s.kinds;
    if (s.extent == 0.0f)
      unbounded[s.kinds].push_back(static_cast<int>(i));
  }
  held = kinds_held;
  settled_loose = loose.size();
  // Each cell's start is first its end; the cell then fills from its end back, the list
  // from its end back, so that it holds its candidates in list order.
  int total = 0;
  for (unsigned k = 0; k < kind_sets; ++k)
  {
    if (!(held & (1u << k)))
      continue;
    int* counts = starts.data() + k * block;
    for (std::size_t c = 0; c < cell_count; ++c)
      counts[c] = total += counts[c];
    counts[cell_count] = total;
  }
  entries.resize(static_cast<std::size_t>(total));
  entry* const filled = entries.data();
  for (std::size_t i = slots.size(); i-- > 0;)
  {
    slot& s = slots[i];
    if (s.cell < 0)
      continue;
    s.entry = --cell_counts[s.kinds * per_kinds + static_cast<std::size_t>(s.cell)];
    filled[static_cast<std::size_t>(s.entry)] = {static_cast<int>(i), s.x, s.z, s.extent};
  }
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

// A candidate still in its cell keeps its entry there with its new place; one that has left
// it leaves a placeless entry behind and waits loose. Past a few loose candidates, which every
// search reads, the slots are bucketed afresh.
void collide_grid::catch_up_from(const std::vector<const bone*>& log)
{
  for (; log_read < log.size(); ++log_read)
  {
    for (int i = first_index(log[log_read]); i >= 0; i = next_same[static_cast<std::size_t>(i)])
    {
      slot& s = slots[static_cast<std::size_t>(i)];
      unsigned kinds = 0;
      const candidate_place where = place_of(s.who, kinds);
      note(s, where);
      // A new shape may change the kinds, which the candidate's block stands for.
      const bool same_kinds = kinds == s.kinds;
      s.kinds = kinds;
      if (s.entry < 0)
        continue;
      entry& at = entries[static_cast<std::size_t>(s.entry)];
      // A point's entry is listed as one for segment searches: it stays one.
      const bool same_bounds = (s.extent == 0.0f) == (at.extent == 0.0f);
      if (!s.always && same_kinds && same_bounds && s.extent <= max_extent[s.kinds] &&
          cells.cell_at(s.x, s.z) == s.cell)
      {
        at.x = s.x;
        at.z = s.z;
        at.extent = s.extent;
        continue;
      }
      at.x = std::numeric_limits<float>::quiet_NaN();
      s.entry = -1;
      s.cell = -1;
      loose.push_back(i);
    }
  }
  // Those kept always are loose however the slots are bucketed.
  if (loose.size() > settled_loose + 8 + slots.size() / 32)
    bucket_slots();
}

template <class Keep>
void collide_grid::scan(const grid_cells::span& cells_over, unsigned k, std::vector<int>& out,
                        const Keep& keep) const
{
  // Through locals: the answer's stores cannot be taken to leave the grid alone.
  const int* row = starts.data() + k * block + cells_over.r0 * cells.columns;
  const entry* const all = entries.data();
  const std::int64_t columns = cells.columns;
  for (std::int64_t r = cells_over.r0; r <= cells_over.r1; ++r, row += columns)
  {
    const entry* e = all + row[cells_over.c0];
    const entry* const end = all + row[cells_over.c1 + 1];
    // Every entry is written and only those kept are kept: a crowd's keeps come and go too
    // unevenly for a branch.
    const std::size_t from = out.size();
    out.resize(from + static_cast<std::size_t>(end - e));
    int* to = out.data() + from;
    for (; e != end; ++e)
    {
      *to = e->index;
      to += keep(*e) ? 1 : 0;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
  }
}

template <class Keep>
void collide_grid::add_loose(unsigned leave_out, std::vector<int>& out, const Keep& keep) const
{
  for (const int i : loose)
  {
    const slot& s = slots[static_cast<std::size_t>(i)];
    if (!(s.kinds & leave_out) && (s.always || keep(s.x, s.z, s.extent)))
      out.push_back(i);
  }
}

// Margins wide enough that a rounding of the distance never hides a candidate the exact test
// takes.
static double point_margin(float reach, double extent) { return (static_cast<double>(reach) + extent) * 1.01 + 0.01; }

static bool near_point_takes(float x, float z, float extent, const vector3d& p, float reach)
{
  const double dx = x - p.x, dz = z - p.z, m = point_margin(reach, extent);
  return dx * dx + dz * dz <= m * m;
}

bool collide_grid::near_point_keeps(const slot& s, const vector3d& p, float reach) const
{
  return s.always || near_point_takes(s.x, s.z, s.extent, p, reach);
}

bool collide_grid::near_point(const vector3d& p, float reach, std::vector<int>& out, unsigned leave_out) const
{
  out.clear();
  const double x = p.x, z = p.z;
  const unsigned kinds_searched = held & kind_sets_without(leave_out);
  // A search of some kinds finds the place moderate, and with it finite.
  if (!std::isfinite(reach) || !std::isfinite(p.y) || (!kinds_searched && (!std::isfinite(x) || !std::isfinite(z))))
    return false;
  for (unsigned searched = kinds_searched; searched; searched &= searched - 1)
  {
    const auto k = static_cast<unsigned>(std::countr_zero(searched));
    const double d = point_margin(reach, max_extent[k]);
    // Both sides of the square are moderate when the farther one is.
    if (!moderate(std::fabs(x) + d) || !moderate(std::fabs(z) + d))
      return false;
    const grid_cells::span cells_over = cells.over(x - d, x + d, z - d, z + d);
    if (cells_over.empty())
      continue;
    if (too_wide(cells_over))
      return false;
    scan(cells_over, k, out, [&](const entry& e) { return near_point_takes(e.x, e.z, e.extent, p, reach); });
  }
  if (!loose.empty())
    add_loose(leave_out, out, [&](float sx, float sz, float extent) { return near_point_takes(sx, sz, extent, p, reach); });
  order_indices(out, list_size, order_bits);
  return true;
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

static double segment_margin(double extent) { return extent * 1.01 + 0.01; }

// The segment from a to b over x and z, and the squared distance of a point from it there,
// which is never more than the distance in space.
struct collide_grid::flat_segment
{
  double ax, az, dx, dz, length2;
  flat_segment(const vector3d& a, const vector3d& b)
      : ax(a.x), az(a.z), dx(static_cast<double>(b.x) - a.x), dz(static_cast<double>(b.z) - a.z),
        length2(dx * dx + dz * dz)
  {
  }
  double distance2(double x, double z) const
  {
    double px = x - ax, pz = z - az;
    if (length2 > 0.0)
    {
      const double t = std::clamp((px * dx + pz * dz) / length2, 0.0, 1.0);
      px -= t * dx;
      pz -= t * dz;
    }
    return px * px + pz * pz;
  }
  // Where on x the part of the segment between z = lo and z = hi lies, widened by d; false
  // when no part of it does.
  bool x_span(double lo, double hi, double d, double& x0, double& x1) const
  {
    double t0 = 0.0, t1 = 1.0;
    if (dz != 0.0)
    {
      t0 = (lo - az) / dz;
      t1 = (hi - az) / dz;
      if (t0 > t1)
        std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t0 > t1)
        return false;
    }
    else if (az < lo || az > hi)
      return false;
    x0 = std::min(ax + t0 * dx, ax + t1 * dx) - d;
    x1 = std::max(ax + t0 * dx, ax + t1 * dx) + d;
    return true;
  }
};

void collide_grid::strip_of(const flat_segment& seg, const grid_cells::span& box, double d,
                            std::vector<grid_cells::span>& rows) const
{
  rows.clear();
  // Past any rounding of the band's and the span's ends.
  const double slack = 1e-6 * (cells.size + std::fabs(cells.x0) + std::fabs(cells.z0)) + 1e-6;
  for (std::int64_t r = box.r0; r <= box.r1; ++r)
  {
    const double lo = cells.z0 + static_cast<double>(r) * cells.size - d - slack;
    double x0 = 0.0, x1 = 0.0;
    if (!seg.x_span(lo, lo + cells.size + 2.0 * (d + slack), d + slack, x0, x1))
      continue;
    const grid_cells::span along = cells.over(x0, x1, 0.0, 0.0);
    const std::int64_t c0 = std::max(along.c0, box.c0), c1 = std::min(along.c1, box.c1);
    if (c0 <= c1)
      rows.push_back({c0, c1, r, r});
  }
}

bool collide_grid::near_segment(const vector3d& a, const vector3d& b, std::vector<int>& out,
                               unsigned leave_out) const
{
  out.clear();
  const double lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
  const double lo_z = std::min(a.z, b.z), hi_z = std::max(a.z, b.z);
  const unsigned kinds_searched = held & kind_sets_without(leave_out);
  // A search of some kinds finds the sides moderate, and with them finite.
  if (!std::isfinite(a.y) || !std::isfinite(b.y) ||
      (!kinds_searched &&
       (!std::isfinite(lo_x) || !std::isfinite(hi_x) || !std::isfinite(lo_z) || !std::isfinite(hi_z))))
    return false;
  const flat_segment seg(a, b);
  // A point is kept wherever it lies; its entries in the cells are passed over here.
  const auto takes = [&](float x, float z, float extent) {
    const double m = segment_margin(extent);
    return extent == 0.0f ||
           (x >= lo_x - m && x <= hi_x + m && z >= lo_z - m && z <= hi_z + m && seg.distance2(x, z) <= m * m);
  };
  for (unsigned searched = kinds_searched; searched; searched &= searched - 1)
  {
    const auto k = static_cast<unsigned>(std::countr_zero(searched));
    const double d = segment_margin(max_extent[k]);
    if (!moderate(lo_x - d) || !moderate(hi_x + d) || !moderate(lo_z - d) || !moderate(hi_z + d))
      return false;
    const grid_cells::span cells_over = cells.over(lo_x - d, hi_x + d, lo_z - d, hi_z + d);
    if (cells_over.empty())
      continue;
    // Only the cells along the segment: a long one across the cells spares the rest of its box.
    strip_of(seg, cells_over, d, strip);
    std::int64_t count = 0;
    for (const grid_cells::span& row : strip)
      count += row.count();
    if (count * 4 > static_cast<std::int64_t>(list_size))
      return false;
    for (const grid_cells::span& row : strip)
      scan(row, k, out, [&](const entry& e) { return e.extent > 0.0f && takes(e.x, e.z, e.extent); });
  }
  for (unsigned sets = kind_sets_without(leave_out); sets; sets &= sets - 1)
    for (const int i : unbounded[std::countr_zero(sets)])
      if (slots[static_cast<std::size_t>(i)].entry >= 0)
        out.push_back(i);
  if (!loose.empty())
    add_loose(leave_out, out, takes);
  order_indices(out, list_size, order_bits);
  return true;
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

bool box_grid::holds_same_boxes(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in)
{
  if (version != list_version || list_data != list.data() || list_size != list.size() || pass == ~0u)
    return false;
  if (pass == pass_in)
    return true;
  // Between passes the boxes may have changed: the grid holds while each slot has the same
  // entity with the same box, bit for bit, so that a box at no finite place is the same as
  // itself.
  const entity* const* const bucketed = whos.data();
  const footprint* const bucketed_boxes = boxes.data();
  for (std::size_t i = 0, n = list.size(); i < n; ++i)
  {
    const entity* e = list[i];
    if (e != bucketed[i])
      return false;
    if (!e)
      continue;
    const entity::bounding_box* b = e->get_bounding_box();
    const footprint& f = bucketed_boxes[i];
    if (!b ? f.boxed
           : !f.boxed || std::memcmp(&b->vmin, &f.lo, sizeof f.lo) != 0 || std::memcmp(&b->vmax, &f.hi, sizeof f.hi) != 0)
      return false;
  }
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
  widest_x = 0.0;
  widest_z = 0.0;
  std::erase_if(held, [&](int i) {
    const footprint& f = boxes[static_cast<std::size_t>(i)];
    if (widest_side(f) > widest_bucketed_box * start_size)
    {
      anywhere.push_back(i);
      return true;
    }
    lo_x = std::min(lo_x, static_cast<double>(f.lo.x));
    hi_x = std::max(hi_x, static_cast<double>(f.lo.x));
    lo_z = std::min(lo_z, static_cast<double>(f.lo.z));
    hi_z = std::max(hi_z, static_cast<double>(f.lo.z));
    widest_x = std::max(widest_x, static_cast<double>(f.hi.x) - f.lo.x);
    widest_z = std::max(widest_z, static_cast<double>(f.hi.z) - f.lo.z);
    return false;
  });
  // Past any rounding of the low corners' cells.
  widest_x += 1e-3;
  widest_z += 1e-3;
  std::sort(anywhere.begin(), anywhere.end());
  cells.lay_out(lo_x, hi_x, lo_z, hi_z, start_size, list.size());
  const auto cell_of = [&](const footprint& f) {
    const std::int64_t c = std::clamp<std::int64_t>(cell_floor((f.lo.x - cells.x0) * cells.per_cell), 0, cells.columns - 1);
    const std::int64_t r = std::clamp<std::int64_t>(cell_floor((f.lo.z - cells.z0) * cells.per_cell), 0, cells.rows - 1);
    return static_cast<std::size_t>(r * cells.columns + c);
  };
  starts.assign(static_cast<std::size_t>(cells.columns * cells.rows) + 1, 0);
  for (const int i : held)
    ++starts[cell_of(boxes[static_cast<std::size_t>(i)]) + 1];
  for (std::size_t k = 1; k < starts.size(); ++k)
    starts[k] += starts[k - 1];
  entries.resize(held.size());
  std::vector<int> filled(starts.begin(), starts.end() - 1);
  for (const int i : held)
  {
    const footprint& f = boxes[static_cast<std::size_t>(i)];
    entries[static_cast<std::size_t>(filled[cell_of(f)]++)] = {i, f.lo.x, f.lo.z, f.hi.x, f.hi.z};
  }
}

bool box_grid::near_point(const vector3d& p, float reach, std::vector<int>& out) const
{
  out.clear();
  // Padded past any rounding of the float comparisons the exact test makes.
  const double pad = std::fabs(static_cast<double>(reach)) * 1.001 +
                     (std::fabs(static_cast<double>(p.x)) + std::fabs(static_cast<double>(p.z))) * 1e-5 + 1e-3;
  const double lo_x = p.x - pad, hi_x = p.x + pad, lo_z = p.z - pad, hi_z = p.z + pad;
  if (!moderate(lo_x) || !moderate(hi_x) || !moderate(lo_z) || !moderate(hi_z))
    return false;
  // A box reaches the search when its low corner lies within its width before it.
  const grid_cells::span cells_over = cells.over(lo_x - widest_x, hi_x, lo_z - widest_z, hi_z);
  if (!cells_over.empty())
  {
    // A search over a good part of the list is quicker as a walk of it.
    if (cells_over.count() * 4 > static_cast<std::int64_t>(list_size))
      return false;
    // Through locals: the answer's stores cannot be taken to leave the grid alone.
    const entry* const all = entries.data();
    const std::int64_t columns = cells.columns;
    const int* row = starts.data() + cells_over.r0 * columns;
    for (std::int64_t r = cells_over.r0; r <= cells_over.r1; ++r, row += columns)
    {
      const entry* end = all + row[cells_over.c1 + 1];
      for (const entry* e = all + row[cells_over.c0]; e != end; ++e)
        if (e->hi_x >= lo_x && e->lo_x <= hi_x && e->hi_z >= lo_z && e->lo_z <= hi_z)
          out.push_back(e->index);
    }
  }
  out.insert(out.end(), anywhere.begin(), anywhere.end());
  order_indices(out, list_size, order_bits);
  return true;
}
