// Writes a memory-card image holding a damaged save file into a directory, for runs of
// the program with --card.
#include "support/card_images.h"

#include <cstdio>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_card_image DIR\n");
    return 2;
  }
  if (!insert_card_image(0, argv[1], card_image_kind::damaged_save)) {
    std::fprintf(stderr, "write_card_image: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
