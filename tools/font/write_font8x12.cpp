// Writes the built-in font "font8x12" as the C++ source of its texture image: the glyphs
// of font8x12.txt on the 9 x 13 grid of a 128 x 128 texture in the 4-bit intensity
// format, behind a type-3 "GCNT" header: 8,224 bytes.
//
// usage: write_font8x12 font8x12.txt out.cpp

#include "console/byte_order.h"
#include "console/gx_texture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int size = 128;
constexpr int first_code = 32;
constexpr int glyph_count = 96;

// Returns false on every call, so read_glyphs can print its reason and give up in one statement.
bool fail(const std::string& why)
{
  std::fprintf(stderr, "write_font8x12: %s\n", why.c_str());
  return false;
}

bool read_glyphs(const char* path, std::vector<console::gx::color>& texels)
{
  std::ifstream in(path);
  if (!in)
    return fail(std::string("cannot read ") + path);
  std::vector<bool> seen(glyph_count, false);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#')
      continue;
    int code = 0;
    if (std::sscanf(line.c_str(), "code %d", &code) != 1 || code < first_code || code >= first_code + glyph_count)
      return fail("line " + std::to_string(line_number) + ": expected \"code N\" with N from 32 to 127");
    const int cell = code - first_code;
    // Fourteen cells of 9 texels take 126 of the 128 columns. Code 65 is cell 33: 33 % 14 = 5
    // gives x0 45, and 33 / 14 = 2 gives y0 26.
    const int x0 = cell % 14 * 9, y0 = cell / 14 * 13;
    for (int row = 0; row < 12; ++row) {
      // Rows are read here, past the comment test above, so a row may begin with '#' as a pixel.
      // Blank lines inside a glyph are refused for their length.
      if (!std::getline(in, line) || line.size() != 8)
        return fail("glyph " + std::to_string(code) + ": expected 12 rows of 8 pixels");
      ++line_number;
      for (int col = 0; col < 8; ++col) {
        const std::uint8_t v = line[col] == '#' ? 255 : 0;
        texels[static_cast<std::size_t>(y0 + row) * size + x0 + col] = {v, v, v, v};
      }
    }
    seen[static_cast<std::size_t>(cell)] = true;
  }
  // Codes may come in any order, but each of the 96 must have been there.
  for (int i = 0; i < glyph_count; ++i)
    if (!seen[static_cast<std::size_t>(i)])
      return fail("no glyph for code " + std::to_string(first_code + i));
  return true;
}

}

int main(int argc, char** argv)
{
  if (argc != 3) {
    fail("usage: write_font8x12 font8x12.txt out.cpp");
    return 2;
  }
  // Starting from zero leaves the ninth column and thirteenth row of each cell blank, since
  // read_glyphs writes only 8 x 12 texels of it.
  std::vector<console::gx::color> texels(size * size, console::gx::color{0, 0, 0, 0});
  if (!read_glyphs(argv[1], texels))
    return 1;
  const std::size_t pixels = console::gx::level_size(size, size, console::gx::tex_i4);
  // The header takes 32 bytes and the pixels 128 x 128 / 2 = 8,192. The zero fill covers the
  // header bytes not set below.
  std::vector<unsigned char> image(32 + pixels, 0);
  std::memcpy(image.data(), "GCNT", 4);
  put_be_u32(&image[4], 3);
  put_be_u16(&image[8], 32);
  put_be_u32(&image[12], static_cast<std::uint32_t>(pixels));
  put_be_u16(&image[16], size);
  put_be_u16(&image[18], size);
  image[20] = console::gx::tex_i4;
  console::gx::encode_level(texels.data(), size, size, console::gx::tex_i4, &image[32]);

  std::ostringstream out;
  out << "// Written by tools/font/write_font8x12 from tools/font/font8x12.txt.\n"
      << "#include \"platform/gfx/vrx_font.h\"\n\n"
      << "const unsigned char vrxFont8x12Image[" << image.size() << "] = {\n";
  // Breaks the line after 24 numbers and leaves the comma off the last one.
  for (std::size_t i = 0; i < image.size(); ++i)
    out << static_cast<int>(image[i]) << (i + 1 == image.size() ? "\n" : (i % 24 == 23 ? ",\n" : ","));
  out << "};\n";
  // Opened only now, so a bad listing leaves an earlier output file as it was.
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  if (!(file << out.str())) {
    fail(std::string("cannot write ") + argv[2]);
    return 1;
  }
  return 0;
}
