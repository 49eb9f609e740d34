// Writes the sample level's terrain: one room, open inside [-5, 5] x [0, 4] x [-5, 5].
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
  const std::string text = box_room_terrain().items().as_text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "write_sample_terrain: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
