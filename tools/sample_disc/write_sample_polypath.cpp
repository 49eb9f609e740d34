// Writes a level's navigation mesh: squares over its floor, with holes where its obstacles stand
// (each grown so that a walker's body keeps clear of them).
// The sample level's "sample": half-unit squares over the room's floor, with holes where the
// ledge, the short wall beside it and the prop stand, each with a half unit round it.
// The gang level's "gang": unit squares over the yard, with a hole where the wall across it
// stands, a unit round it.
// The factory level's "factory": unit squares over its whole bare floor.
// The grimbo air level's "grimbo_air": unit squares over the terrace of the grimbo hall.
#include "tools/polypath_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
struct footprint
{
  float x0, z0, x1, z1;
};

struct level_floor
{
  const char* name;
  vector3d corner;
  float square;
  int columns, rows;
  std::vector<footprint> obstacles;
};

const level_floor grids[] = {
    {"sample",
     {-5.0f, 0.0f, -5.0f},
     0.5f,
     20,
     20,
     {{-2.0f, 3.0f, 2.0f, 5.0f}, {1.7f, 3.3f, 3.0f, 5.0f}, {1.5f, -1.0f, 3.5f, 1.0f}}},
    {"gang", {-12.0f, 0.0f, -16.0f}, 1.0f, 24, 32, {{-5.0f, -1.0f, 5.0f, 2.0f}}},
    {"factory", {-20.0f, 0.0f, -20.0f}, 1.0f, 40, 40, {}},
    {"grimbo_air", {-16.0f, 1.0f, -14.0f}, 1.0f, 32, 34, {}},
};

bool walkable(const level_floor& g, int i, int j)
{
  const float x0 = g.corner.x + static_cast<float>(i) * g.square;
  const float z0 = g.corner.z + static_cast<float>(j) * g.square;
  return std::none_of(g.obstacles.begin(), g.obstacles.end(), [&](const footprint& f) {
    return x0 < f.x1 && x0 + g.square > f.x0 && z0 < f.z1 && z0 + g.square > f.z0;
  });
}
} // namespace

int main(int argc, char** argv)
{
  const level_floor* g = argc == 3 ? std::find_if(std::begin(grids), std::end(grids),
                                                  [&](const level_floor& k) { return std::strcmp(argv[1], k.name) == 0; })
                                  : std::end(grids);
  if (g == std::end(grids)) {
    std::fprintf(stderr, "usage: write_sample_polypath sample|gang|factory|grimbo_air PATH\n");
    return 2;
  }
  const polypath_source mesh = grid_polypath(g->columns, g->rows, g->corner, g->square,
                                             [g](int i, int j) { return walkable(*g, i, j); });
  const std::string text = mesh.as_text();
  std::ofstream out(argv[2], std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "write_sample_polypath: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
