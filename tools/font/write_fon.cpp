// Writes a bitmap font from a glyph listing: the ".fon" metrics and the ".gct" texture.
//
// usage: write_fon [--scale N] [--descent D] LISTING OUT.fon OUT.gct

#include "tools/fon_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage()
{
  std::fprintf(stderr, "usage: write_fon [--scale N] [--descent D] LISTING OUT.fon OUT.gct\n");
  return 2;
}

bool write_file(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
  fon_options options;
  int at = 1;
  // Flags are taken in pairs with their values until an argument has no leading dash; exactly
  // three paths must then remain.
  for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
    const std::string flag = argv[at];
    // atoi gives 0 for text that is not a number, and build_fon raises any scale below 1 to 1.
    if (flag == "--scale")
      options.scale = std::atoi(argv[at + 1]);
    else if (flag == "--descent")
      options.descent = static_cast<float>(std::atof(argv[at + 1]));
    else
      return usage();
  }
  if (argc - at != 3)
    return usage();
  std::ifstream in(argv[at], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<fon_glyph> glyphs;
  std::string why;
  if (!in || !read_fon_glyphs(text.str(), glyphs, why)) {
    std::fprintf(stderr, "write_fon: %s: %s\n", argv[at], in ? why.c_str() : "cannot be read");
    return 1;
  }
  const fon_font built = build_fon(glyphs, options);
  const std::string texture = write_texture(built.texture, {});
  // The tests run in order: an empty texture stops before either file is written, and the metrics
  // go first, so a failure on the texture leaves the new ".fon" behind. The width and height come
  // from the built texture because build_fon chooses the height.
  if (texture.empty() ||
      !write_file(argv[at + 1], write_fon_metrics(built.records, built.texture.width, built.texture.height,
                                                  options.ascent, options.descent)) ||
      !write_file(argv[at + 2], texture)) {
    std::fprintf(stderr, "write_fon: cannot write %s or %s\n", argv[at + 1], argv[at + 2]);
    return 1;
  }
  return 0;
}
