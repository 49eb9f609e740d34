#pragma once

#include "core/vector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class bone;
class entity;

// Square cells over x and z: `columns` by `rows` of side `size` from (x0, z0); per_cell is
// 1 / size.
struct grid_cells
{
  double x0 = 0.0, z0 = 0.0, size = 1.0, per_cell = 1.0;
  std::int64_t columns = 0, rows = 0;
  // Cells over the bounds from `start_size` up, doubled until there are at most a few per entry.
  void lay_out(double lo_x, double hi_x, double lo_z, double hi_z, double start_size, std::size_t entries);
  std::int64_t column_of(double x) const;
  std::int64_t row_of(double z) const;
  // The cell holding (x, z), or -1 outside the cells.
  int cell_at(double x, double z) const;
  // The cell holding (x, z), which lies within the bounds the cells were laid out over.
  int cell_within(double x, double z) const
  {
    return static_cast<int>(static_cast<std::int64_t>((z - z0) * per_cell) * columns +
                            static_cast<std::int64_t>((x - x0) * per_cell));
  }

  // Columns c0 to c1 and rows r0 to r1, inclusive; none when c0 > c1 or r0 > r1.
  struct span
  {
    std::int64_t c0, c1, r0, r1;
    bool empty() const { return c0 > c1 || r0 > r1; }
    std::int64_t count() const { return (c1 - c0 + 1) * (r1 - r0 + 1); }
  };
  // The cells over the box from (lo_x, lo_z) to (hi_x, hi_z), whose sides must be moderate.
  span over(double lo_x, double hi_x, double lo_z, double hi_z) const
  {
    const double c0 = (lo_x - x0) * per_cell, c1 = (hi_x - x0) * per_cell;
    const double r0 = (lo_z - z0) * per_cell, r1 = (hi_z - z0) * per_cell;
    // Truncation floors each side at or past the first cells; a high side before them leaves
    // none.
    return {std::max<std::int64_t>(static_cast<std::int64_t>(c0), 0),
            c1 < 0.0 ? -1 : std::min(static_cast<std::int64_t>(c1), columns - 1),
            std::max<std::int64_t>(static_cast<std::int64_t>(r0), 0),
            r1 < 0.0 ? -1 : std::min(static_cast<std::int64_t>(r1), rows - 1)};
  }
};

// A region's collide list bucketed on a grid over x and z, so that a search near a point or
// a segment visits only the candidates near enough to touch it instead of the whole list.
// It is built once a collision pass and kept true while entities move: whatever moves goes
// into the bones' change log, and each search first re-buckets the candidates the log has
// named since the last one. A search the grid cannot answer gives false, and the caller
// walks the whole list, so results stay the same either way.
class collide_grid
{
public:
  // Whether the grid holds `list` as bucketed in collision pass `pass_in` (no slot filled,
  // emptied or added since, which the list's version tells).
  bool holds(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in) const
  {
    return pass == pass_in && version == list_version && list_data == list.data() && list_size == list.size();
  }
  // Buckets `list` at the candidates' present positions; the log is read from `log_start` on.
  void build(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass, std::size_t log_start);
  // Re-buckets the candidates the log has named since the last catch-up.
  void catch_up(const std::vector<const bone*>& log)
  {
    if (log_read < log.size())
      catch_up_from(log);
  }

  // Kinds of candidate a search may leave out of its answer, as bits. A candidate's kinds are
  // read when the grid is built and again as it catches up with what the log names.
  enum kind : unsigned
  {
    boxed = 1,   // a bounding box, and not placed as a companion
    capsule = 2, // a capsule for its geometry
    brain = 4    // the entity of a brain
  };

  // The list indices, in list order, of every candidate that may come within `reach` plus
  // its own extent of `p` on x and on z, but those of the kinds `leave_out` names.
  bool near_point(const vector3d& p, float reach, std::vector<int>& out, unsigned leave_out = 0) const;
  // After a catch-up, adds to `near` (a near_point answer for the same `p`, `reach` and
  // `leave_out`) the candidates past list index `after` that log entries from `log_from` on
  // name and that have come near, keeping it in list order.
  void add_moved_near_point(const vector3d& p, float reach, const std::vector<const bone*>& log, std::size_t log_from,
                            int after, std::vector<int>& near, unsigned leave_out = 0) const;
  // The list indices, in list order, of every candidate that may come within its own extent
  // of the segment from `a` to `b` on x and z, but those of the kinds `leave_out` names.
  bool near_segment(const vector3d& a, const vector3d& b, std::vector<int>& out, unsigned leave_out = 0) const;

private:
  // Each set of kinds has a grid of its own, so that a search leaving kinds out never
  // visits them.
  static constexpr unsigned kind_sets = 8;

  struct slot
  {
    const entity* who = nullptr;
    // Where in `entries` the candidate is bucketed; -1 while it is in `loose`.
    int entry = -1;
    int cell = -1;
    unsigned kinds = 0;
    // Kept by every search: no finite, moderate place or extent. An extent of 0 (none, or
    // less) places a point, which every segment search keeps.
    bool always = false;
    // Where the candidate was when last bucketed, and its extent then.
    float x = 0.0f, z = 0.0f, extent = 0.0f;
  };
  // A bucketed candidate as its searches read it, beside the others of its cell. A candidate
  // that has left its cell stays behind at no place, which no search keeps.
  struct entry
  {
    int index;
    float x, z, extent;
  };

  // Where a candidate stands and how far it reaches, at least 0; not placeable when a cell
  // cannot hold it: a position or extent that is not a finite, moderate number.
  struct candidate_place
  {
    float x, z, extent;
    bool placeable;
  };
  // The candidate's place and kinds, its geometry read once for both.
  static candidate_place place_of(const entity* e, unsigned& kinds);

  // Takes the list's entities into the slots and the table of indices.
  void index_list(const std::vector<entity*>& list);
  void catch_up_from(const std::vector<const bone*>& log);
  // Where the placeable slots lie, how far they reach, and which kinds they have.
  struct spread;
  static void take_in(const slot& s, spread& over);
  // Buckets every slot afresh at its noted place: the cells, then the entries of each.
  void bucket_slots();
  // The same, for slots that lie within `over`.
  void bucket_slots_within(const spread& over);
  void note(slot& s, const candidate_place& where);
  // A search over this many cells is quicker as a walk of the list.
  bool too_wide(const grid_cells::span& cells_over) const
  {
    return cells_over.count() * 4 > static_cast<std::int64_t>(list_size);
  }
  // Adds the entries of kinds k in the cells `cells_over` that `keep` takes.
  template <class Keep>
  void scan(const grid_cells::span& cells_over, unsigned k, std::vector<int>& out, const Keep& keep) const;
  // Adds the loose candidates of none of the kinds `leave_out` names that are kept always or
  // that `keep` takes.
  template <class Keep>
  void add_loose(unsigned leave_out, std::vector<int>& out, const Keep& keep) const;
  bool near_point_keeps(const slot& s, const vector3d& p, float reach) const;
  // A segment over x and z.
  struct flat_segment;
  // The cells of `box` that a segment widened by d may cross, a span a row.
  void strip_of(const flat_segment& seg, const grid_cells::span& box, double d,
                std::vector<grid_cells::span>& rows) const;

  unsigned pass = ~0u;
  std::uint64_t version = 0;
  const entity* const* list_data = nullptr;
  std::size_t list_size = 0;
  std::size_t log_read = 0;
  grid_cells cells;
  // The largest reach of a bucketed candidate's own, by kinds: its radius or its geometry's,
  // whichever is more.
  float max_extent[kind_sets] = {};
  std::vector<slot> slots;
  // The entries of kinds k in cell c are entries[starts[k * block + c]] up to the next start,
  // in list order; a row's cells follow one another, and each kinds' block ends in its end.
  std::vector<int> starts;
  std::size_t block = 1;
  std::vector<entry> entries;
  // Bit k: some entry has kinds k.
  unsigned held = 0;
  // Candidates no cell holds, in no order: those kept always, those outside the cells, and
  // those that have left their cells since the grid was bucketed.
  std::vector<int> loose;
  // How many were loose when the slots were last bucketed.
  std::size_t settled_loose = 0;
  // By kinds, in list order: the points in the cells as last bucketed.
  std::vector<int> unbounded[kind_sets];
  // Each candidate's first list index, -1 for a bone the list does not hold; further ones of
  // the same candidate follow in next_same.
  int first_index(const bone* b) const;
  int& first_index_slot(const bone* b);
  std::size_t index_home(const bone* b) const;
  // Open-addressed by bone: linear probing over a power-of-two table at most half full.
  struct index_cell
  {
    const bone* key = nullptr;
    int first = -1;
  };
  std::vector<index_cell> index_cells;
  unsigned index_shift = 64;
  std::vector<int> next_same;
  // The rows of a segment search's cells, kept for the next.
  mutable std::vector<grid_cells::span> strip;
  // A bit a list index, all clear between searches, by which they put their answers in order.
  mutable std::vector<std::uint64_t> order_bits;
};

// A region's boxed entities (its x-sorted list) bucketed on a grid over x and z by their
// boxes, so that a search near a point visits only the boxes near it. Built from the boxes as
// they are at the start of a collision pass: boxes hold still while it runs. A search the grid
// cannot answer gives false, and the caller walks its range of the list.
class box_grid
{
public:
  // An entity's box, if it has one, placeable when a cell can hold it.
  struct footprint
  {
    vector3d lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    bool boxed = false;
    bool placeable = false;
  };

  // Whether the grid holds `list` (in the version `list_version` of its order) as bucketed
  // in collision pass `pass_in`, or as it would bucket it now: the same entities with the same
  // boxes, and then it is taken on into pass `pass_in`.
  bool holds(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in)
  {
    return (pass == pass_in && pass != ~0u && version == list_version && list_data == list.data() &&
            list_size == list.size()) ||
           holds_same_boxes(list, list_version, pass_in);
  }
  void build(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass);
  // The list indices, ascending, of every entry whose box may come within `reach` of `p` on
  // x and on z.
  bool near_point(const vector3d& p, float reach, std::vector<int>& out) const;

private:
  static footprint footprint_of(const entity* e);
  // The whole of `holds`, with each slot's box compared when the pass is a new one.
  bool holds_same_boxes(const std::vector<entity*>& list, std::uint64_t list_version, unsigned pass_in);
  // A bucketed box as a search reads it, beside the others of its cell.
  struct entry
  {
    int index;
    float lo_x, lo_z, hi_x, hi_z;
  };

  unsigned pass = ~0u;
  std::uint64_t version = 0;
  const entity* const* list_data = nullptr;
  std::size_t list_size = 0;
  // Each slot's entity and box as bucketed.
  std::vector<const entity*> whos;
  std::vector<footprint> boxes;
  // Each box sits in the one cell of its low corner; cell k holds entries[starts[k]] up to
  // entries[starts[k + 1]], in list order, and a row's cells follow one another.
  grid_cells cells;
  std::vector<int> starts;
  std::vector<entry> entries;
  // The widest bucketed box on x and on z, by which a search reaches back for low corners.
  double widest_x = 0.0, widest_z = 0.0;
  // Boxes no cell holds: empty, not finite and moderate, or over too many cells.
  std::vector<int> anywhere;
  // A bit a list index, all clear between searches, by which they put their answers in order.
  mutable std::vector<std::uint64_t> order_bits;
};
