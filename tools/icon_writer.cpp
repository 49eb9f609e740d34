/*
 * Builds a texture file in memory in two passes: the first works out where headers, palettes and
 * pixels go, the second writes them into a string of the final size. Both passes must agree on the
 * order of the image data. Pixels and palettes get a counting pattern, not a real picture.
 */
#include "tools/icon_writer.h"

#include "console/byte_order.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::uint32_t header_size = 12;
constexpr std::uint32_t table_entry_size = 8;
constexpr std::uint32_t image_header_size = 12;
constexpr std::uint32_t palette_header_size = 12;
constexpr std::uint32_t palette_size = 512;
// The card's comment block comes first, so image data never starts before this.
constexpr std::uint32_t least_data_offset = 64;

struct image
{
  std::uint16_t width, height;
};

// Overwrites bytes in place and never grows the string, which must already reach past the value.
void put_u32(std::string& out, std::uint32_t at, std::uint32_t value)
{
  put_be_u32(&out[at], value);
}
} // namespace

std::string write_icon_file(bool banner, int icons, bool palette)
{
  std::vector<image> images;
  if (banner)
    images.push_back({96, 32});
  // A negative count gives no icons and one above eight gives eight.
  for (int i = 0; i < std::clamp(icons, 0, 8); ++i)
    images.push_back({32, 32});
  const auto count = static_cast<std::uint32_t>(images.size());
  const std::uint32_t headers_at = header_size + table_entry_size * count;
  const std::uint32_t palettes_at = headers_at + image_header_size * count;
  // Rounds up to a multiple of 32, then applies the minimum. A banner and one icon with palettes
  // end their headers at 28 + 24 + 24 = 76, so data starts at 96; one icon alone without a palette
  // ends at 32, which is raised to 64.
  const std::uint32_t data_at =
      std::max(least_data_offset, (palettes_at + (palette ? palette_header_size * count : 0) + 31) / 32 * 32);

  // Image data in the card's order: banner, banner palette, icons, shared icon palette.
  std::vector<std::uint32_t> data_offsets;
  std::uint32_t end = data_at;
  for (std::size_t n = 0; n < images.size(); ++n)
  {
    data_offsets.push_back(end);
    end += std::uint32_t(images[n].width) * images[n].height * (palette ? 1 : 2);
    if (palette && banner && n == 0)
      end += palette_size;
  }
  const std::uint32_t shared_palette_at = end;
  // The shared palette takes room only when there is at least one icon besides the banner.
  if (palette && count > (banner ? 1u : 0u))
    end += palette_size;

  std::string out(end, '\0');
  put_u32(out, 0, 0x0020AF30);
  put_u32(out, 4, count);
  put_u32(out, 8, header_size);
  for (std::uint32_t n = 0; n < count; ++n)
  {
    const std::uint32_t header = headers_at + image_header_size * n;
    // Zero stands in the table for an image without a palette.
    const std::uint32_t palette_header = palette ? palettes_at + palette_header_size * n : 0;
    put_u32(out, header_size + table_entry_size * n, header);
    put_u32(out, header_size + table_entry_size * n + 4, palette_header);
    put_be_u16(&out[header], images[n].height);
    put_be_u16(&out[header + 2], images[n].width);
    put_u32(out, header + 4, palette ? 9 : 5);
    put_u32(out, header + 8, data_offsets[n]);
    if (palette)
    {
      const bool banner_palette = banner && n == 0;
      // The banner's palette follows its 96 * 32 index bytes, matching the room left in the first
      // pass. The palette header's first eight bytes keep the zeros the string was filled with.
      put_u32(out, palette_header + 8, banner_palette ? data_offsets[n] + 96 * 32 : shared_palette_at);
    }
  }
  // Starts at data_at so the headers survive; the cast keeps the low byte of the product.
  for (std::uint32_t at = data_at; at < end; ++at)
    out[at] = static_cast<char>(at * 7);
  return out;
}
