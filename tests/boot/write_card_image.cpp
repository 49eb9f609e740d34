// Writes a memory-card image into a directory, for runs of the program with --card: by
// default one holding a damaged save file, with "blank" a freshly formatted card.
#include "support/card_images.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  const std::string kind = argc == 3 ? argv[2] : "damaged";
  if ((argc != 2 && argc != 3) || (kind != "damaged" && kind != "blank")) {
    std::fprintf(stderr, "usage: write_card_image DIR [damaged|blank]\n");
    return 2;
  }
  if (!insert_card_image(0, argv[1], kind == "blank" ? card_image_kind::blank : card_image_kind::damaged_save)) {
    std::fprintf(stderr, "write_card_image: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
