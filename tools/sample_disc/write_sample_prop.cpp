// Writes the collision mesh of the sample level's prop: a box 1 wide, 1.5 high and 1 deep
// standing on its origin.
#include "tools/world_writer.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_prop COLB\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  const std::string bytes = write_collision_mesh(box_mesh({-0.5f, 0.0f, -0.5f}, {0.5f, 1.5f, 0.5f}));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "write_sample_prop: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
