#include "console/png_file.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace console {

namespace {

struct file_closer
{
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports its errors by jumping back to the setjmp of the writer below.
void quiet_warning(png_structp, png_const_charp) {}

bool write_with_libpng(std::FILE* file, int width, int height, const unsigned char* rgb)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet_warning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The file libpng writes, made in one go: at compression level 1 with its default filters,
// each row takes the filter (none, sub, up, average or Paeth, the earlier on a tie) whose
// bytes, each counted as its distance from 0 read as signed, sum least; the rows are deflated
// at level 1 with the filtered strategy and the stream goes out in IDAT chunks of 8192 bytes.
// Below this many bytes of rows libpng narrows the window, which this does not.
constexpr std::size_t smallest_image = 16385;
constexpr std::size_t idat_size = 8192;

void put_u32(std::vector<unsigned char>& out, std::uint32_t v)
{
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  out.insert(out.end(), b, b + 4);
}

void put_chunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, std::size_t size)
{
  put_u32(out, static_cast<std::uint32_t>(size));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + from, static_cast<uInt>(size + 4))));
}

// Its distance from 0 read as signed: 0 to 128.
unsigned weight(unsigned char v) { return std::min<unsigned>(v, static_cast<unsigned char>(-v)); }

// At most 128 a byte: a row of 2^24 bytes still sums within 32 bits.
std::uint32_t weight_of(const unsigned char* bytes, std::size_t n)
{
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    sum += weight(bytes[i]);
  return sum;
}

// Filters the row (rb bytes, three a pixel) against the one above into `out`, its filter's
// byte first. Each filter is a plain loop of its own, which the compiler can widen.
void filter_row(const unsigned char* row, const unsigned char* above, std::size_t rb, unsigned char* out,
                std::array<std::vector<unsigned char>, 4>& tried)
{
  constexpr std::size_t bpp = 3;
  unsigned char* const sub = tried[0].data();
  unsigned char* const up = tried[1].data();
  unsigned char* const avg = tried[2].data();
  unsigned char* const paeth = tried[3].data();
  const std::size_t first = std::min(bpp, rb);
  for (std::size_t i = 0; i < first; ++i) {
    sub[i] = row[i];
    avg[i] = static_cast<unsigned char>(row[i] - above[i] / 2);
    paeth[i] = static_cast<unsigned char>(row[i] - above[i]);
  }
  for (std::size_t i = 0; i < rb; ++i)
    up[i] = static_cast<unsigned char>(row[i] - above[i]);
  for (std::size_t i = first; i < rb; ++i)
    sub[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
  for (std::size_t i = first; i < rb; ++i)
    avg[i] = static_cast<unsigned char>(row[i] - (row[i - bpp] + above[i]) / 2);
  // Sums and differences within 16 bits, so the loop goes eight bytes a step.
  for (std::size_t i = first; i < rb; ++i) {
    const std::int16_t a = row[i - bpp], b = above[i], c = above[i - bpp];
    const std::int16_t p = static_cast<std::int16_t>(b - c), q = static_cast<std::int16_t>(a - c);
    const std::int16_t pq = static_cast<std::int16_t>(p + q);
    const std::int16_t pa = p < 0 ? static_cast<std::int16_t>(-p) : p, pb = q < 0 ? static_cast<std::int16_t>(-q) : q;
    const std::int16_t pc = pq < 0 ? static_cast<std::int16_t>(-pq) : pq;
    paeth[i] = static_cast<unsigned char>(row[i] - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
  const std::uint32_t sums[5] = {weight_of(row, rb), weight_of(sub, rb), weight_of(up, rb), weight_of(avg, rb),
                               weight_of(paeth, rb)};
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (sums[f] < sums[best])
      best = f;
  out[0] = static_cast<unsigned char>(best);
  std::memcpy(out + 1, best == 0 ? row : tried[static_cast<std::size_t>(best - 1)].data(), rb);
}

// The whole file for the pixels; empty when the deflate stream could not be made.
std::vector<unsigned char> encode(int width, int height, const unsigned char* rgb)
{
  const std::size_t rb = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> filtered((rb + 1) * static_cast<std::size_t>(height));
  std::array<std::vector<unsigned char>, 4> tried;
  for (std::vector<unsigned char>& t : tried)
    t.resize(rb);
  const std::vector<unsigned char> none_above(rb, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rgb + static_cast<std::size_t>(y) * rb;
    filter_row(row, y > 0 ? row - rb : none_above.data(), rb, filtered.data() + static_cast<std::size_t>(y) * (rb + 1),
               tried);
  }
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
    return {};
  std::vector<unsigned char> stream(deflateBound(&z, static_cast<uLong>(filtered.size())));
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  const int done = deflate(&z, Z_FINISH);
  const std::size_t length = stream.size() - z.avail_out;
  deflateEnd(&z);
  if (done != Z_STREAM_END)
    return {};
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char header[13] = {};
  for (int k = 0; k < 4; ++k) {
    header[k] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * k));
    header[4 + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * k));
  }
  header[8] = 8;
  header[9] = 2;
  put_chunk(out, "IHDR", header, sizeof header);
  for (std::size_t at = 0; at < length; at += idat_size)
    put_chunk(out, "IDAT", stream.data() + at, std::min(idat_size, length - at));
  put_chunk(out, "IEND", nullptr, 0);
  return out;
}

bool fast_encoding = true;

// The last file made, for the same pixels again: a run that dumps every frame meets many.
struct last_image
{
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> file;
};

}

bool write_rgb_png(const std::string& path, int width, int height, const unsigned char* rgb)
{
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "wb"));
  if (!file)
    return false;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (width <= 0 || height <= 0 || bytes + static_cast<std::size_t>(height) < smallest_image || !fast_encoding) {
    if (!write_with_libpng(file.get(), width, height, rgb))
      return false;
    return std::fflush(file.get()) == 0;
  }
  static last_image last;
  if (last.width != width || last.height != height || last.rgb.size() != bytes ||
      std::memcmp(last.rgb.data(), rgb, bytes) != 0) {
    last.file = encode(width, height, rgb);
    last.rgb.assign(rgb, rgb + bytes);
    last.width = width;
    last.height = height;
  }
  if (last.file.empty()) {
    last.width = 0;
    return false;
  }
  return std::fwrite(last.file.data(), 1, last.file.size(), file.get()) == last.file.size() &&
         std::fflush(file.get()) == 0;
}

void set_fast_png_encoding(bool on) { fast_encoding = on; }

}
