/*
 * Builds texture files as byte strings from pictures that are read from PNG, drawn as patterns or
 * made by halving another. write_texture starts from a 32-byte header, encodes one level after
 * another, then completes the header and puts any palette behind the pixels. Compressed levels go
 * block by block through compress_block, indexed ones through make_palette and index_level, and
 * the rest through gx::encode_level. Both texture writers answer a refused request with an empty
 * string, which callers must test for before saving.
 */
#include "tools/texture_writer.h"

#include "console/byte_order.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace gx = console::gx;

namespace {

constexpr std::size_t header_size = 32;

// The colour as one map key, so {1, 2, 3, 4} becomes 0x01020304. Alpha is part of it: two colours
// that differ in alpha alone take separate palette entries.
std::uint32_t packed(gx::color c)
{
  return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}

// Squared distance over all four channels. It is only compared, so no root is needed, and its
// largest value, 4 * 255 * 255 = 260100, fits an int.
int distance(gx::color a, gx::color b)
{
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da;
}

// The fields known before encoding; the other bytes stay zero. Type 2 has 32-bit sizes at 8 and
// 12, while type 3 has 16-bit sizes at 16 and 18 and leaves 12 for the pixel byte count, which its
// callers fill in.
std::string header(int type, int width, int height)
{
  std::string h(header_size, '\0');
  std::memcpy(h.data(), "GCNT", 4);
  put_be_u32(&h[4], static_cast<std::uint32_t>(type));
  if (type == 2) {
    put_be_u32(&h[8], static_cast<std::uint32_t>(width));
    put_be_u32(&h[12], static_cast<std::uint32_t>(height));
  } else {
    put_be_u16(&h[8], static_cast<std::uint16_t>(header_size));
    put_be_u16(&h[16], static_cast<std::uint16_t>(width));
    put_be_u16(&h[18], static_cast<std::uint16_t>(height));
  }
  return h;
}

void compress_level(const texture_image& image, unsigned char* out)
{
  for (int y = 0; y < image.height; y += 4)
    for (int x = 0; x < image.width; x += 4) {
      gx::color block[16];
      // Texels past the right or bottom edge repeat the last column or row, so a 6-wide level
      // fills its second block with columns 4, 5, 5, 5.
      for (int i = 0; i < 16; ++i)
        block[i] = image.at(std::min(x + i % 4, image.width - 1), std::min(y + i / 4, image.height - 1));
      compress_block(block, out + gx::block_offset(image.width, x, y));
    }
}

void index_level(int width, int height, const std::uint16_t* indices, unsigned format, unsigned char* out)
{
  // Must come first: the 4-bit case below ORs two texels into each byte and relies on it starting
  // at zero.
  std::memset(out, 0, gx::level_size(width, height, format));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint16_t index = indices[static_cast<std::size_t>(y) * width + x];
      unsigned char* p = out + gx::texel_offset(format, width, x, y);
      // Even x goes into the high half of the byte, odd x into the low half: indices 3 then 10
      // give 0x3A.
      if (format == gx::tex_c4)
        *p = static_cast<unsigned char>(*p | ((index & 0xF) << ((x & 1) ? 0 : 4)));
      else if (format == gx::tex_c8)
        *p = static_cast<unsigned char>(index);
      else
        put_be_u16(p, static_cast<std::uint16_t>(index & 0x3FFF));
    }
}

// The image's distinct colours as a palette, and each texel's index into it; false when
// there are more colours than the format's palette holds.
bool make_palette(const texture_image& image, unsigned format, std::vector<gx::color>& palette,
                  std::vector<std::uint16_t>& indices)
{
  std::map<std::uint32_t, std::uint16_t> seen;
  for (const gx::color& c : image.texels) {
    // emplace leaves a known colour's entry alone, so indices follow first appearance: red, blue,
    // red into an empty palette gives 0, 1, 0.
    auto [it, added] = seen.emplace(packed(c), static_cast<std::uint16_t>(palette.size()));
    if (added) {
      // Tested before the colour is added, so the palette never grows past what the format can
      // address.
      if (palette.size() >= static_cast<std::size_t>(gx::palette_entries(format)))
        return false;
      palette.push_back(c);
    }
    indices.push_back(it->second);
  }
  return true;
}

// Picks texels instead of averaging them, because an average could be a colour that the larger
// picture does not have.
texture_image nearest_half_size(const texture_image& image)
{
  const int w = std::max(image.width / 2, 1), h = std::max(image.height / 2, 1);
  texture_image out{w, h, std::vector<gx::color>(static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.texels[static_cast<std::size_t>(y) * w + x] = image.at(std::min(2 * x, image.width - 1), std::min(2 * y, image.height - 1));
  return out;
}

void put_palette(std::string& file, const std::vector<gx::color>& palette, unsigned format, unsigned palette_format)
{
  // The block always has the format's full number of 2-byte entries. Unused ones stay zero, and
  // colours beyond that number are dropped.
  std::string entries(static_cast<std::size_t>(gx::palette_entries(format)) * 2, '\0');
  for (std::size_t i = 0; i < palette.size() && i * 2 < entries.size(); ++i)
    put_be_u16(&entries[i * 2], palette_entry(palette[i], palette_format));
  file += entries;
}

}

texture_image solid_image(int width, int height, gx::color c)
{
  return {width, height, std::vector<gx::color>(static_cast<std::size_t>(width) * height, c)};
}

// The sum of the two cell numbers decides the colour: with cell 2, texel (3, 0) has 1 + 0, odd,
// and takes b, while (3, 2) has 1 + 1 and takes a.
texture_image checker_image(int width, int height, int cell, gx::color a, gx::color b)
{
  texture_image image = solid_image(width, height, a);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((x / cell + y / cell) % 2)
        image.texels[static_cast<std::size_t>(y) * width + x] = b;
  return image;
}

texture_image gradient_image(int width, int height)
{
  texture_image image = solid_image(width, height, {0, 0, 0, 0});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Dividing by width - 1 makes the last column exactly 255; a single column or row has no
      // such divisor and takes 0.
      const auto r = static_cast<std::uint8_t>(width > 1 ? 255 * x / (width - 1) : 0);
      const auto g = static_cast<std::uint8_t>(height > 1 ? 255 * y / (height - 1) : 0);
      // The value of x + y at the bottom-right corner, where alpha therefore reaches 0. It is 0
      // for a 1x1 picture, which stays opaque.
      const int span = width + height - 2;
      const auto a = static_cast<std::uint8_t>(span > 0 ? 255 - 255 * (x + y) / span : 255);
      image.texels[static_cast<std::size_t>(y) * width + x] = {r, g, 0x40, a};
    }
  return image;
}

std::vector<texture_image> background_tiles(int texels,
                                            const std::function<console::gx::color(float x, float y)>& at)
{
  // Left edges and widths of the tiles as fractions of the screen, the top row's three first and
  // then the same three for the bottom row.
  constexpr float left[6] = {0.0f, 0.2f, 0.6f, 0.0f, 0.2f, 0.6f};
  constexpr float wide[6] = {0.2f, 0.4f, 0.4f, 0.2f, 0.4f, 0.4f};
  constexpr float row = 8.0f / 15.0f;
  std::vector<texture_image> tiles;
  for (int i = 0; i < 6; ++i) {
    // A fifth of the screen gets half as many columns as rows, two fifths as many as rows: 64
    // texels give tiles of 32x64 and 64x64. With 2 texels, the first texel of tile 4 samples x =
    // 0.2 + 0.4 * 0.25 = 0.3 and y = 8/15 * 1.25 = 0.667.
    const int w = std::max(texels * (wide[i] == 0.2f ? 1 : 2) / 2, 1);
    const int h = std::max(texels, 1);
    texture_image tile = solid_image(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        tile.texels[static_cast<std::size_t>(y) * w + x] =
            at(left[i] + wide[i] * (static_cast<float>(x) + 0.5f) / static_cast<float>(w),
               row * (static_cast<float>(i / 3) + (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
    tiles.push_back(tile);
  }
  return tiles;
}

texture_image half_size(const texture_image& image)
{
  // Sizes round down but not below 1, so 5 texels become 2 and the fifth column is not sampled.
  const int w = std::max(image.width / 2, 1), h = std::max(image.height / 2, 1);
  texture_image out = solid_image(w, h, {0, 0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          // The clamp matters when a side is 1 texel long: that texel is then counted twice in
          // place of a missing neighbour.
          const gx::color c = image.at(std::min(2 * x + dx, image.width - 1), std::min(2 * y + dy, image.height - 1));
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
          sum[3] += c.a;
        }
      // Adding 2 rounds to the nearest value: a sum of 10 gives 3, where plain division would give
      // 2.
      out.texels[static_cast<std::size_t>(y) * w + x] = {
          static_cast<std::uint8_t>((sum[0] + 2) / 4), static_cast<std::uint8_t>((sum[1] + 2) / 4),
          static_cast<std::uint8_t>((sum[2] + 2) / 4), static_cast<std::uint8_t>((sum[3] + 2) / 4)};
    }
  return out;
}

std::uint16_t palette_entry(gx::color c, unsigned palette_format)
{
  switch (palette_format) {
  case gx::pal_ia8:
    // Intensity comes from red alone, so only grey colours keep their look; alpha takes the high
    // byte.
    return static_cast<std::uint16_t>((c.a << 8) | c.r);
  case gx::pal_rgb565:
    return gx::rgb565_value(c);
  default:
    // The top bit marks an opaque entry with 5 bits a channel: {255, 0, 0, 255} gives 0xFC00. Any
    // lower alpha costs colour precision, 3 bits going to alpha and 4 to each channel: {255, 0, 0,
    // 128} gives 0x4F00.
    if (c.a == 255)
      return static_cast<std::uint16_t>(0x8000 | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    return static_cast<std::uint16_t>(((c.a >> 5) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
  }
}

// Takes the brightest and darkest texels as end colours, derives the codes between them, then
// gives each texel the nearest code. The result is two 16-bit colours followed by one byte of
// 2-bit codes per row.
void compress_block(const gx::color block[16], unsigned char out[8])
{
  bool transparent = false;
  int lo = 0, hi = 0;
  auto luma = [&](int i) { return block[i].r * 3 + block[i].g * 6 + block[i].b; };
  for (int i = 0; i < 16; ++i) {
    transparent = transparent || block[i].a < 128;
    if (luma(i) < luma(lo))
      lo = i;
    if (luma(i) > luma(hi))
      hi = i;
  }
  std::uint16_t v0 = gx::rgb565_value(block[hi]), v1 = gx::rgb565_value(block[lo]);
  // Four colours need c0 > c1, three and transparent black c0 <= c1.
  if (transparent ? v0 > v1 : v0 < v1)
    std::swap(v0, v1);
  put_be_u16(out, v0);
  put_be_u16(out + 2, v1);
  // Expanded back from 16 bits, so that texels are matched against the rounded colours the file
  // holds and not the original ones.
  const gx::color c0 = gx::rgb565_color(v0), c1 = gx::rgb565_color(v1);
  auto mix = [](gx::color a, gx::color b, int wa, int wb, int total) {
    auto part = [&](int x, int y) { return static_cast<std::uint8_t>((x * wa + y * wb) / total); };
    return gx::color{part(a.r, b.r), part(a.g, b.g), part(a.b, b.b), 255};
  };
  gx::color codes[4] = {c0, c1, {}, {}};
  // After the swap above, v0 > v1 means that no texel has alpha below 128. Ends of red 255 and 0
  // then give 170 and 85 between them; the other mode gives the midpoint 127. Equal ends, as in a
  // block of one colour, also land in the other mode.
  if (v0 > v1) {
    codes[2] = mix(c0, c1, 2, 1, 3);
    codes[3] = mix(c0, c1, 1, 2, 3);
  } else {
    codes[2] = mix(c0, c1, 1, 1, 2);
    codes[3] = {0, 0, 0, 0};
  }
  // Leaves code 3 out of the search in three-colour mode, so an opaque dark texel cannot turn into
  // the transparent code.
  const int choices = v0 > v1 ? 4 : 3;
  for (int row = 0; row < 4; ++row) {
    unsigned char bits = 0;
    for (int col = 0; col < 4; ++col) {
      const gx::color c = block[row * 4 + col];
      int best = 0;
      if (v0 <= v1 && c.a < 128) {
        best = 3;
      } else {
        for (int k = 1; k < choices; ++k)
          if (distance(c, codes[k]) < distance(c, codes[best]))
            best = k;
      }
      // The leftmost texel takes the top two bits: codes 0, 1, 2, 3 make 0x1B.
      bits = static_cast<unsigned char>(bits | (best << (6 - 2 * col)));
    }
    out[4 + row] = bits;
  }
}

std::string write_texture(const texture_image& image, const texture_options& options)
{
  const unsigned format = options.format;
  const int w = image.width, h = image.height;
  if (!gx::is_texture_format(format) || w < 1 || h < 1 || w > gx::max_texture_size || h > gx::max_texture_size)
    return {};
  if (options.type == 2 && (options.extra_levels != 0 || (format != gx::tex_rgba8 && format != gx::tex_cmpr)))
    return {};
  if (options.type != 2 && options.type != 3)
    return {};
  std::string file = header(options.type, w, h);
  // Type 2 has no format code; this one byte tells compressed pixels from RGBA8.
  if (options.type == 2)
    file[0x10] = format == gx::tex_cmpr ? 1 : 0;
  std::vector<gx::color> palette;
  std::string pixels;
  texture_image level = image;
  // The first level is the picture itself. An 8x4 picture with two extra levels is stored as 8x4,
  // 4x2 and 2x1, largest first.
  for (int l = 0; l <= options.extra_levels; ++l) {
    std::string bytes(gx::level_size(level.width, level.height, format), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    if (gx::uses_palette(format)) {
      std::vector<std::uint16_t> indices;
      if (!make_palette(level, format, palette, indices))
        return {};
      index_level(level.width, level.height, indices.data(), format, out);
    } else if (format == gx::tex_cmpr) {
      compress_level(level, out);
    } else {
      gx::encode_level(level.texels.data(), level.width, level.height, format, out);
    }
    pixels += bytes;
    // Indexed levels keep the palette's colours: each texel is the top-left one of four.
    level = gx::uses_palette(format) ? nearest_half_size(level) : half_size(level);
  }
  if (options.type == 3) {
    // Counts the pixels of all levels but not the header or palette, so the palette starts at 32
    // plus this value.
    put_be_u32(&file[12], static_cast<std::uint32_t>(pixels.size()));
    file[0x14] = static_cast<char>(format);
    file[0x15] = static_cast<char>(options.palette_format);
    file[0x16] = static_cast<char>(options.extra_levels);
  }
  file += pixels;
  if (gx::uses_palette(format))
    put_palette(file, palette, format, options.palette_format);
  return file;
}

std::string write_indexed_texture(int width, int height, const std::vector<std::uint16_t>& indices,
                                  const std::vector<gx::color>& palette, unsigned format, unsigned palette_format)
{
  // Needs exactly one index per texel, since index_level reads width * height of them without a
  // further check.
  if (!gx::uses_palette(format) || indices.size() != static_cast<std::size_t>(width) * height)
    return {};
  std::string file = header(3, width, height);
  std::string pixels(gx::level_size(width, height, format), '\0');
  index_level(width, height, indices.data(), format, reinterpret_cast<unsigned char*>(pixels.data()));
  put_be_u32(&file[12], static_cast<std::uint32_t>(pixels.size()));
  file[0x14] = static_cast<char>(format);
  file[0x15] = static_cast<char>(palette_format);
  file += pixels;
  put_palette(file, palette, format, palette_format);
  return file;
}

std::string write_frame_list(const std::vector<std::string>& names)
{
  // Every name ends with a carriage return and line feed, the last one too; no names give an empty
  // text.
  std::string text;
  for (const std::string& name : names)
    text += name + "\r\n";
  return text;
}

bool read_png_image(const std::string& path, texture_image& image, std::string& error)
{
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    return false;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format. libpng
  // then converts whatever the file holds to 4 bytes a texel.
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means rows packed without gaps, which the 4 * i indexing below relies on.
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    error = png.message;
    png_image_free(&png);
    return false;
  }
  // The caller's picture is changed only from here on, after both reads have succeeded, so a
  // failure leaves it as it was.
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.texels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.texels.size(); ++i)
    image.texels[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
  return true;
}
