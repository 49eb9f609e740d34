// Checks of what a window run showed and played, for the window tests:
//   window_checks picture SHOT.xwd FRAME.png   the screenshot shows the frame image, scaled at
//                                              4:3 into the window and letterboxed
//   window_checks sound DEVICE.raw MIX.wav     the audio device got the mix's samples, in order
//                                              (silence where it ran dry aside)
// Exit status 0 when it holds, 1 (with what differs) when not, 2 when a file is unreadable.
#include "tools/texture_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_file(const char* path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at)
{
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// A screenshot as the X window dump writes it: a big-endian header of 25 words, the
// window's name, the colour map, then the pixels (here 32 bits a pixel, true colour).
struct shot
{
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
};

bool read_shot(const char* path, shot& out, std::string& fault)
{
  const std::vector<unsigned char> b = read_file(path);
  if (b.size() < 100)
    return fault = "too short for a window dump", false;
  const std::uint32_t header = be32(b, 0), format = be32(b, 8), width = be32(b, 16), height = be32(b, 20);
  const std::uint32_t byte_order = be32(b, 28), bits = be32(b, 44), line = be32(b, 48);
  const std::uint32_t masks[3] = {be32(b, 56), be32(b, 60), be32(b, 64)};
  const std::uint32_t colours = be32(b, 76);
  if (format != 2 || bits != 32 || width == 0 || height == 0 || width > 8192 || height > 8192)
    return fault = "not a 32-bit true-colour picture", false;
  const std::uint64_t start = std::uint64_t{header} + std::uint64_t{colours} * 12;
  if (line < width * 4 || start + std::uint64_t{line} * height > b.size())
    return fault = "the pixels reach past the end of the file", false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgb.resize(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &b[start + std::uint64_t{y} * line + std::uint64_t{x} * 4];
      const std::uint32_t v = byte_order == 0 ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
                                              : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
      std::uint32_t c = 0;
      for (std::uint32_t mask : masks) {
        int shift = 0;
        while (mask && !((mask >> shift) & 1))
          ++shift;
        c = (c << 8) | (((v & mask) >> shift) & 0xff);
      }
      out.rgb[std::size_t{y} * width + x] = c;
    }
  return true;
}

int check_picture(const char* shot_path, const char* png_path)
{
  shot s;
  std::string fault;
  texture_image frame;
  if (!read_shot(shot_path, s, fault) || !read_png_image(png_path, frame, fault)) {
    std::fprintf(stderr, "window_checks: %s\n", fault.c_str());
    return 2;
  }
  auto frame_pixel = [&](int x, int y) {
    x = std::min(std::max(x, 0), frame.width - 1);
    y = std::min(std::max(y, 0), frame.height - 1);
    const console::gx::color c = frame.at(x, y);
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  };
  // The largest 4:3 rectangle in the window, centred; black around it.
  const int w = std::min(s.width, s.height * 4 / 3), h = std::min(s.height, s.width * 3 / 4);
  const int x0 = (s.width - w) / 2, y0 = (s.height - h) / 2;
  long wrong = 0, lit = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t got = s.rgb[static_cast<std::size_t>(y) * s.width + x];
      if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) {
        wrong += got != 0;
        continue;
      }
      lit += got != 0;
      // The frame pixel under this one, or a neighbour where a scaler rounds otherwise.
      const int fx = (x - x0) * frame.width / w, fy = (y - y0) * frame.height / h;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = frame_pixel(fx + dx, fy + dy) == got;
      wrong += !found;
    }
  if (wrong > 0 || lit == 0) {
    std::printf("the %dx%d screenshot differs from the frame at %ld pixels (%ld lit)\n", s.width, s.height, wrong, lit);
    return 1;
  }
  std::printf("the %dx%d screenshot shows the frame\n", s.width, s.height);
  return 0;
}

// The samples of a stereo 16-bit stream with the silent sample pairs left out.
std::vector<std::uint32_t> sounding(const std::vector<unsigned char>& b, std::size_t from)
{
  std::vector<std::uint32_t> pairs;
  for (std::size_t i = from; i + 4 <= b.size(); i += 4) {
    const std::uint32_t v = std::uint32_t{b[i]} | std::uint32_t{b[i + 1]} << 8 | std::uint32_t{b[i + 2]} << 16 |
                            std::uint32_t{b[i + 3]} << 24;
    if (v != 0)
      pairs.push_back(v);
  }
  return pairs;
}

int check_sound(const char* raw_path, const char* wav_path)
{
  const std::vector<unsigned char> raw = read_file(raw_path), wav = read_file(wav_path);
  if (wav.size() < 44) {
    std::fprintf(stderr, "window_checks: %s is not a WAV file\n", wav_path);
    return 2;
  }
  const std::vector<std::uint32_t> played = sounding(raw, 0), mixed = sounding(wav, 44);
  if (mixed.empty() || played != mixed) {
    std::size_t same = 0;
    while (same < played.size() && same < mixed.size() && played[same] == mixed[same])
      ++same;
    std::printf("the device played %zu sounding samples, the mix holds %zu; the first %zu agree\n", played.size(),
                mixed.size(), same);
    return 1;
  }
  std::printf("the device played the mix's %zu sounding samples\n", mixed.size());
  return 0;
}

}

int main(int argc, char** argv)
{
  const std::string what = argc == 4 ? argv[1] : "";
  if (what == "picture")
    return check_picture(argv[2], argv[3]);
  if (what == "sound")
    return check_sound(argv[2], argv[3]);
  std::fprintf(stderr, "usage: window_checks picture SHOT.xwd FRAME.png | sound DEVICE.raw MIX.wav\n");
  return 2;
}
