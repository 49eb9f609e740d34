#include "console/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <emmintrin.h>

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

// The rows, each behind its filter byte (2, up): its bytes less those above, the first row's its
// own; 16 bytes a step, which the compiler leaves to a byte at a time.
void filter_up(int width, int height, const unsigned char* rgb, std::vector<unsigned char>& filtered)
{
  const std::size_t rb = static_cast<std::size_t>(width) * 3;
  filtered.resize((rb + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rgb + static_cast<std::size_t>(y) * rb;
    unsigned char* out = filtered.data() + static_cast<std::size_t>(y) * (rb + 1);
    out[0] = 2;
    if (y == 0) {
      std::memcpy(out + 1, row, rb);
      continue;
    }
    const unsigned char* above = row - rb;
    std::size_t i = 0;
    for (; i + 16 <= rb; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i), _mm_sub_epi8(here, there));
    }
    for (; i < rb; ++i)
      out[1 + i] = static_cast<unsigned char>(row[i] - above[i]);
  }
}

// A deflate stream at level 1 and the buffers of the last file, kept from file to file: a
// run that dumps every frame would otherwise take fresh pages for each. A reset stream
// deflates as a new one does.
struct encoder
{
  z_stream z{};
  bool ready = false;
  std::vector<unsigned char> filtered, stream;

  ~encoder()
  {
    if (ready)
      deflateEnd(&z);
  }
  bool start()
  {
    if (ready)
      return deflateReset(&z) == Z_OK;
    ready = deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return ready;
  }
};

// The whole file for the pixels, made in one go and far cheaper than libpng's: every row
// takes the up filter rather than the best of five tried, and the rows are deflated at level 1
// into one IDAT chunk. Rendered frames come out about as small, and the same pixels still give
// the same bytes. Empty when the deflate stream could not be made.
void encode(int width, int height, const unsigned char* rgb, std::vector<unsigned char>& out)
{
  static encoder e;
  out.clear();
  filter_up(width, height, rgb, e.filtered);
  if (!e.start())
    return;
  z_stream& z = e.z;
  e.stream.resize(deflateBound(&z, static_cast<uLong>(e.filtered.size())));
  z.next_in = e.filtered.data();
  z.avail_in = static_cast<uInt>(e.filtered.size());
  z.next_out = e.stream.data();
  z.avail_out = static_cast<uInt>(e.stream.size());
  const int done = deflate(&z, Z_FINISH);
  const std::size_t length = e.stream.size() - z.avail_out;
  if (done != Z_STREAM_END)
    return;
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char header[13] = {};
  for (int k = 0; k < 4; ++k) {
    header[k] = static_cast<unsigned char>(static_cast<std::uint32_t>(width) >> (24 - 8 * k));
    header[4 + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(height) >> (24 - 8 * k));
  }
  header[8] = 8;
  header[9] = 2;
  put_chunk(out, "IHDR", header, sizeof header);
  put_chunk(out, "IDAT", e.stream.data(), length);
  put_chunk(out, "IEND", nullptr, 0);
}

bool fast_encoding = true;

// One IDAT chunk holds under 2 GiB, and zlib takes under 4 GiB in one call: images whose
// rows pass 1 GiB go through libpng, which deflates and writes them a piece at a time.
bool fits_one_chunk(int width, int height)
{
  const std::size_t row = static_cast<std::size_t>(width) * 3 + 1;
  return row * static_cast<std::size_t>(height) <= (std::size_t{1} << 30);
}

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
  if (width <= 0 || height <= 0 || !fast_encoding || !fits_one_chunk(width, height)) {
    if (!write_with_libpng(file.get(), width, height, rgb))
      return false;
    return std::fflush(file.get()) == 0;
  }
  static last_image last;
  if (last.width != width || last.height != height || last.rgb.size() != bytes ||
      std::memcmp(last.rgb.data(), rgb, bytes) != 0) {
    encode(width, height, rgb, last.file);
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
