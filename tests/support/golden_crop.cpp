/*
 * Reads a rectangle of the embedded frame buffer into packed RGB, then either writes it out as the
 * new golden image or compares it with the one on disk. The frame must be drawn and still in that
 * buffer when the call is made.
 */
#include "support/golden_crop.h"

#include "console/gx.h"
#include "console/png_file.h"
#include "tools/texture_writer.h"

#include <cstdlib>
#include <vector>

::testing::AssertionResult matches_golden_crop(const std::string& dir, const std::string& name, int x0, int y0,
                                               int width, int height)
{
  std::vector<unsigned char> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const console::gx::color c = console::gx::peek_color(x0 + x, y0 + y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  const std::string path = dir + "/" + name + ".png";
  // The variable's presence decides, not its value: even "0" rewrites the image, and nothing is
  // compared in that run.
  if (std::getenv("TARNOK_UPDATE_GOLDEN")) {
    if (!console::write_rgb_png(path, width, height, rgb.data()))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  texture_image kept;
  std::string why;
  if (!read_png_image(path, kept, why))
    return ::testing::AssertionFailure() << path << ": " << why;
  if (kept.width != width || kept.height != height)
    return ::testing::AssertionFailure() << path << " is " << kept.width << " x " << kept.height;
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      const console::gx::color k = kept.at(x, y);
      differing += std::abs(p[0] - k.r) > 3 || std::abs(p[1] - k.g) > 3 || std::abs(p[2] - k.b) > 3;
    }
  // The integer division rounds the allowance down: a 256 x 224 crop may have 286 differing
  // pixels, and a crop under 200 pixels none.
  if (differing > width * height / 200)
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
  return ::testing::AssertionSuccess();
}
