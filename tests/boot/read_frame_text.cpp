// Reads the summary a frame image of a sample run shows: two lines of the built-in font at
// 1 x 2 from (16, 28) and (16, 56), one glyph every 9 pixels. Prints, for each PNG file of
// the folder in name order, the file name and the lines read joined by two spaces ('?'
// for a cell that is no glyph).
//
// usage: read_frame_text DIR

#include "console/gx_texture.h"
#include "platform/gfx/vrx_font.h"
#include "tools/texture_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int left = 16, cells = 68;

std::vector<std::vector<bool>> glyph_masks()
{
  std::vector<console::gx::color> texels(128 * 128);
  console::gx::decode_level(vrxFont8x12Image + 32, 128, 128, console::gx::tex_i4, nullptr, 0, 0, texels.data());
  std::vector<std::vector<bool>> masks;
  for (int code = 32; code < 128; ++code) {
    const int cell = code - 32, x0 = cell % 14 * 9, y0 = cell / 14 * 13;
    std::vector<bool> mask;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 8; ++x)
        mask.push_back(texels[static_cast<std::size_t>(y0 + y / 2) * 128 + x0 + x].a > 128);
    masks.push_back(mask);
  }
  return masks;
}

std::string read_line(const texture_image& image, const std::vector<std::vector<bool>>& masks, int top)
{
  std::string text;
  for (int c = 0; c < cells && left + 9 * c + 8 <= image.width; ++c) {
    std::vector<bool> seen;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 8; ++x)
        seen.push_back(image.at(left + 9 * c + x, top + y).r > 80);
    const auto found = std::find(masks.begin(), masks.end(), seen);
    text += found == masks.end() ? '?' : static_cast<char>(32 + (found - masks.begin()));
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

}

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_frame_text DIR\n");
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".png")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const auto masks = glyph_masks();
  for (const auto& file : files) {
    texture_image image;
    std::string error;
    if (!read_png_image(file.string(), image, error)) {
      std::fprintf(stderr, "read_frame_text: %s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    const std::string first = read_line(image, masks, 28), second = read_line(image, masks, 56);
    std::printf("%s %s%s%s\n", file.filename().c_str(), first.c_str(), second.empty() ? "" : "  ", second.c_str());
  }
  return 0;
}
