#pragma once

#include "core/vector.h"

#include <cstdint>
#include <utility>
#include <vector>

class entity;

// A region's collide list bucketed on a grid over x and z, from the candidates' positions
// at one moment, so that a capsule's search visits only those near enough to touch it
// instead of the whole list. It answers only while no transform has changed since it was
// built; the search falls back to the whole list otherwise, so results stay the same.
class collide_grid
{
public:
  // Builds anew for a pass of the collision pass: from `list` when it or any transform
  // has changed since the last build, at most a few times a pass.
  void prepare(const std::vector<entity*>& list, unsigned pass);
  // The list indices, in list order, of every candidate that may come within `reach` plus
  // its own radius of `p` on x and on z; false when the grid cannot tell.
  bool near(const vector3d& p, float reach, std::vector<int>& out) const;

private:
  static constexpr int builds_per_pass = 4;

  void build(const std::vector<entity*>& list);
  std::int64_t cell_of(double v) const;
  static std::int64_t key(std::int64_t cx, std::int64_t cz);

  unsigned pass = ~0u;
  int builds = 0;
  std::uint64_t built_at = 0;
  bool valid = false;
  const entity* const* list_data = nullptr;
  std::size_t list_size = 0;
  double cell = 1.0;
  float max_radius = 0.0f;
  // (cell key, list index), sorted.
  std::vector<std::pair<std::int64_t, int>> cells;
  // Candidates no cell can hold: a position or radius that is not a finite, moderate number.
  std::vector<int> anywhere;
};
