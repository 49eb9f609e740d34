// Writes the sample level's navigation mesh: half-unit squares over the room's floor, with
// holes where the ledge, the short wall beside it and the prop stand (each with a half unit
// round it, so that a walker's body keeps clear of them).
#include "tools/polypath_writer.h"

#include <cstdio>
#include <fstream>

namespace
{
constexpr float square = 0.5f;
constexpr float room_corner = -5.0f;
constexpr int squares = 20;

struct footprint
{
  float x0, z0, x1, z1;
};

// The ledge, the short wall and the prop, grown by half a unit.
constexpr footprint obstacles[] = {
    {-2.0f, 3.0f, 2.0f, 5.0f},
    {1.7f, 3.3f, 3.0f, 5.0f},
    {1.5f, -1.0f, 3.5f, 1.0f},
};

bool walkable(int i, int j)
{
  const float x0 = room_corner + static_cast<float>(i) * square;
  const float z0 = room_corner + static_cast<float>(j) * square;
  for (const footprint& f : obstacles)
    if (x0 < f.x1 && x0 + square > f.x0 && z0 < f.z1 && z0 + square > f.z0)
      return false;
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_polypath PATH\n");
    return 2;
  }
  const polypath_source mesh = grid_polypath(squares, squares, {room_corner, 0.0f, room_corner}, square, walkable);
  const std::string text = mesh.as_text();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "write_sample_polypath: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
