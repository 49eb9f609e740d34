#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Disc and memory-card data is big-endian, as the console wrote it. These read and write
// through memcpy so that unaligned pointers into a file image are fine.

inline std::uint16_t be_u16(const void* p)
{
  unsigned char b[2];
  std::memcpy(b, p, 2);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

inline std::uint32_t be_u32(const void* p)
{
  unsigned char b[4];
  std::memcpy(b, p, 4);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

inline std::int16_t be_s16(const void* p) { return static_cast<std::int16_t>(be_u16(p)); }
inline std::int32_t be_s32(const void* p) { return static_cast<std::int32_t>(be_u32(p)); }
inline float be_f32(const void* p) { return std::bit_cast<float>(be_u32(p)); }

inline void put_be_u16(void* p, std::uint16_t v)
{
  const unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  std::memcpy(p, b, 2);
}

inline void put_be_u32(void* p, std::uint32_t v)
{
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  std::memcpy(p, b, 4);
}

inline void put_be_f32(void* p, float v) { put_be_u32(p, std::bit_cast<std::uint32_t>(v)); }
