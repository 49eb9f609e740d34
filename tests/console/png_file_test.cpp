#include "console/png_file.h"

#include "support/temp_dir.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Pixels that give every filter its turn: flat runs, gradients across and down, noise, a
// repeated tile and hard edges, in bands down the image.
std::vector<unsigned char> banded_image(int width, int height, std::uint32_t seed)
{
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k)
      {
        state = state * 1103515245u + 12345u;
        const int band = (y * 6 / height + (x > width / 2 ? 1 : 0)) % 6;
        const int values[6] = {40 + 7 * k,
                               (x * 3 + k * 20) & 255,
                               (y * 5 + x + k) & 255,
                               static_cast<int>(state >> 16) & 255,
                               ((x / 4 + y / 4) % 2 ? 230 : 20) + k,
                               ((x % 16) * 16 + (y % 8) * 2 * k) & 255};
        rgb[(static_cast<std::size_t>(y) * width + x) * 3 + k] = static_cast<unsigned char>(values[band]);
      }
  return rgb;
}

// The pixels libpng's reader finds in the file, three bytes each.
std::vector<unsigned char> pixels_read(const std::string& path)
{
  texture_image image;
  std::string error;
  EXPECT_TRUE(read_png_image(path, image, error)) << error;
  std::vector<unsigned char> rgb;
  for (const console::gx::color t : image.texels)
    rgb.insert(rgb.end(), {t.r, t.g, t.b});
  return rgb;
}

std::vector<unsigned char> written_and_read(const std::string& path, int width, int height,
                                            const std::vector<unsigned char>& rgb, bool fast)
{
  console::set_fast_png_encoding(fast);
  const bool ok = console::write_rgb_png(path, width, height, rgb.data());
  console::set_fast_png_encoding(true);
  EXPECT_TRUE(ok) << path;
  return pixels_read(path);
}
} // namespace

// The files made in one go read back through libpng as the pixels written, the same pixels
// as libpng's own files, at every size and when the same pixels come again after others.
TEST(png_files, the_fast_encoding_writes_the_pixels_libpng_writes)
{
  temp_dir dir;
  const std::string path = (dir.path() / "frame.png").string();
  struct image_case
  {
    int width, height;
    std::uint32_t seed;
  };
  const image_case cases[] = {{640, 448, 1}, {640, 448, 2}, {640, 448, 1}, {97, 61, 3},
                              {5, 2049, 4},  {2049, 3, 5},  {1, 1, 6},     {30, 30, 7}};
  for (const image_case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.seed));
    const std::vector<unsigned char> rgb = banded_image(c.width, c.height, c.seed);
    const std::vector<unsigned char> by_libpng = written_and_read(path, c.width, c.height, rgb, false);
    const std::vector<unsigned char> fast = written_and_read(path, c.width, c.height, rgb, true);
    EXPECT_TRUE(by_libpng == rgb);
    EXPECT_TRUE(fast == rgb);
  }
}

TEST(png_files, a_file_that_cannot_be_opened_is_refused)
{
  temp_dir dir;
  const std::vector<unsigned char> rgb = banded_image(640, 448, 9);
  EXPECT_FALSE(console::write_rgb_png((dir.path() / "no" / "such" / "frame.png").string(), 640, 448, rgb.data()));
}
