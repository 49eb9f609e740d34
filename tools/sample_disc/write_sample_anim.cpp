// Writes an animation of the disc (".anmb") from its readable text form.
#include "tools/anim_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_sample_anim SOURCE ANMB\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "write_sample_anim: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  // An empty source puts nothing into the text, so the parser is handed an empty string.
  text << in.rdbuf();
  const std::optional<anim_desc> desc = parse_anim_desc(text.str());
  if (!desc) {
    std::fprintf(stderr, "write_sample_anim: %s is not an animation text\n", argv[1]);
    return 1;
  }
  const std::vector<unsigned char> image = write_anim(*desc);
  // Opened only after the source has parsed, so a bad source leaves an existing output file as it
  // was. Binary mode keeps newline bytes untranslated.
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // One test covers opening and writing, since a stream that failed to open stays failed.
  if (!out) {
    std::fprintf(stderr, "write_sample_anim: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
