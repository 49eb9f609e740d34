// Writes the engine's system font data, a C++ source, from the readable glyph listing.
#include "tools/system_font_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cerr << "usage: write_system_font GLYPHS OUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<font_glyph> glyphs;
  std::string error;
  if (!in || !read_font_glyphs(text.str(), glyphs, error)) {
    // An empty error means the listing could not be opened, as the glyph reader was then not
    // called.
    std::cerr << argv[1] << ": " << (error.empty() ? "cannot be read" : error) << "\n";
    return 1;
  }
  // Opened only after the listing has parsed, so a bad listing leaves an existing output file as
  // it was.
  std::ofstream out(argv[2], std::ios::binary);
  out << system_font_source(build_system_font(glyphs));
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
