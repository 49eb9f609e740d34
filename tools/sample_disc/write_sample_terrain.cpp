// Writes the sample level's terrain: one room, open inside [-5, 5] x [0, 4] x [-5, 5], with a
// ledge 2 high along the middle of its north wall and a wall standing beside it. Both reach
// below the floor, as a block of terrain standing on it does.
#include "tools/world_writer.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_terrain TERX\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  const std::vector<solid_block> blocks = {
      {{-1.5f, -1.0f, 3.5f}, {1.5f, 2.0f, 5.0f}},
      {{2.2f, -1.0f, 3.8f}, {2.5f, 2.8f, 5.0f}},
  };
  const std::string text = blocked_room_terrain(blocks).items().as_text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "write_sample_terrain: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
