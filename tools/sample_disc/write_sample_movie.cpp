// Writes the sample disc's short movie: a square moving over a gradient for two seconds,
// with a falling two-note tone at 48 kHz.
#include "tools/movie_writer.h"
#include "tools/sound_bank_writer.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_movie OUT.h4m\n");
    return 2;
  }
  movie_source m;
  m.width = 320;
  m.height = 224;
  m.frame_us = 16683;
  m.rate = 48000;
  m.pictures = make_movie_pictures(m.width, m.height, 120);
  m.left = make_tone({660.0f}, 2.1f, m.rate, 9000.0f, 1.0f);
  m.right = make_tone({440.0f}, 2.1f, m.rate, 9000.0f, 1.0f);
  const std::string bytes = write_movie(m);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
