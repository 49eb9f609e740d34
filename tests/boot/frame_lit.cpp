// Whether a frame image shows a picture rather than a black screen:
//   frame_lit FRAME.png...   each image has at least half its pixels lit (a channel above 16)
// Exit status 0 when every one has, 1 (naming the first that has not) when not, 2 when an
// image is unreadable.
#include "tools/texture_writer.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_lit FRAME.png...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    texture_image frame;
    std::string fault;
    if (!read_png_image(argv[i], frame, fault)) {
      std::fprintf(stderr, "frame_lit: %s: %s\n", argv[i], fault.c_str());
      return 2;
    }
    long lit = 0;
    for (const console::gx::color& c : frame.texels)
      lit += c.r > 16 || c.g > 16 || c.b > 16;
    if (lit * 2 < static_cast<long>(frame.texels.size())) {
      std::printf("%s: %ld of its %zu pixels are lit\n", argv[i], lit, frame.texels.size());
      return 1;
    }
  }
  return 0;
}
