// Writes the interface pictures of the sample disc into its root: the system dialogs' window
// and six-tile background, the legal page and the loading screen with its meter, the
// reconnect message's backing, and the level script's title card, framed picture and bar
// trough.
#include "tools/texture_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using console::gx::color;

bool write(const std::filesystem::path& path, const texture_image& image)
{
  std::filesystem::create_directories(path.parent_path());
  const std::string bytes = write_texture(image, {});
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out || bytes.empty())
    std::fprintf(stderr, "write_sample_pictures: cannot write %s\n", path.string().c_str());
  return out && !bytes.empty();
}

bool write_tiles(const std::filesystem::path& dir, const std::string& base, int texels,
                 const std::function<color(float, float)>& at)
{
  const std::vector<texture_image> tiles = background_tiles(texels, at);
  bool ok = true;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    ok = write(dir / (base + std::to_string(i) + ".gct"), tiles[i]) && ok;
  return ok;
}

std::uint8_t mix(int a, int b, float t)
{
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0f, 1.0f)));
}

color blend(color a, color b, float t)
{
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

// The loading screen: night blue deepening downward, a lighter band across its middle.
color loading(float, float y)
{
  const color sky = blend({10, 20, 60, 255}, {40, 10, 70, 255}, y);
  return blend(sky, {70, 90, 160, 255}, 1.0f - std::abs(y - 0.55f) * 12.0f);
}

// The dialogs' background: dark teal stripes on the diagonal.
color dialog_background(float x, float y)
{
  return static_cast<int>((x + y) * 24.0f) % 2 ? color{15, 65, 75, 255} : color{10, 50, 60, 255};
}

// The title card: a sunset with a pale band where a title would stand.
color title(float, float y)
{
  if (y > 0.46f && y < 0.6f)
    return {240, 230, 200, 255};
  return blend({250, 130, 40, 255}, {110, 30, 90, 255}, y);
}

// The framed picture: a sun over green hills under a blue sky.
texture_image picture()
{
  texture_image image = solid_image(64, 48, {0, 0, 0, 255});
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const float hill = 30.0f + 5.0f * std::sin(static_cast<float>(x) * 0.15f);
      const float sun = std::hypot(static_cast<float>(x) - 46.0f, static_cast<float>(y) - 12.0f);
      color c = blend({90, 150, 230, 255}, {170, 210, 250, 255}, static_cast<float>(y) / 30.0f);
      if (sun < 7.0f)
        c = {255, 225, 90, 255};
      if (static_cast<float>(y) > hill)
        c = blend({60, 150, 50, 255}, {30, 90, 30, 255}, (static_cast<float>(y) - hill) / 18.0f);
      image.texels[static_cast<std::size_t>(y) * image.width + x] = c;
    }
  return image;
}

// The bar's trough: dark, with a lighter rim.
texture_image bar_trough()
{
  texture_image image = solid_image(32, 8, {30, 30, 35, 255});
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1)
        image.texels[static_cast<std::size_t>(y) * image.width + x] = {130, 130, 140, 255};
  return image;
}

// The loading meter: an orange drop, clear around it.
texture_image meter()
{
  texture_image image = solid_image(32, 32, {0, 0, 0, 0});
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 17.5f) < 13.0f)
        image.texels[static_cast<std::size_t>(y) * image.width + x] = {250, 140, 20, 255};
  return image;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_pictures DISC_DIR\n");
    return 2;
  }
  const std::filesystem::path disc = argv[1];
  bool ok = write(disc / "gct" / "dialog_back.gct", solid_image(16, 16, {30, 40, 80, 230}));
  ok = write(disc / "gct" / "black.gct", solid_image(8, 8, {0, 0, 0, 255})) && ok;
  ok = write_tiles(disc / "M0MENU" / "TGA", "BKG A0", 64, dialog_background) && ok;
  const auto legal = [](float, float) { return color{30, 30, 30, 255}; };
  ok = write_tiles(disc / "interface" / "gct", "legal_0", 16, legal) && ok;
  ok = write_tiles(disc / "LOADTEX", "TKLOAD0", 64, loading) && ok;
  ok = write(disc / "LOADTEX" / "rvessik.gct", meter()) && ok;
  ok = write_tiles(disc / "interface" / "gct", "title", 64, title) && ok;
  ok = write(disc / "interface" / "gct" / "picture.gct", picture()) && ok;
  ok = write(disc / "interface" / "gct" / "bar.gct", bar_trough()) && ok;
  return ok ? 0 : 1;
}
