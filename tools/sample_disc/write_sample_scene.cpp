// Writes a scene animation of the disc (".snmb") from its readable text form.
#include "tools/scene_anim_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: write_sample_scene SOURCE SNMB\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in)
  {
    std::fprintf(stderr, "write_sample_scene: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<scene_anim_desc> desc = parse_scene_anim_desc(text.str());
  // An empty optional means the text did not parse. Stopping before the output is opened keeps an
  // existing SNMB from being truncated by a bad source.
  if (!desc)
  {
    std::fprintf(stderr, "write_sample_scene: %s is not a scene animation text\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> image = write_scene_anim(*desc);
  // Binary mode stops platforms that translate line ends from expanding 0x0A bytes in the image;
  // the cast below only satisfies the stream's char interface.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out)
  {
    std::fprintf(stderr, "write_sample_scene: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
