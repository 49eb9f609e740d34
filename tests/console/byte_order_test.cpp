/*
 * Reads known bytes at odd offsets and writes values back, so that neither host byte order nor
 * alignment may matter.
 */
#include "console/byte_order.h"

#include <gtest/gtest.h>

TEST(byte_order, reads_big_endian_at_unaligned_offsets)
{
  const unsigned char bytes[] = {0xEE, 0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00};
  EXPECT_EQ(be_u16(bytes + 1), 0x1234u);
  EXPECT_EQ(be_u32(bytes + 1), 0x12345678u);
  // 0xFFFE as a signed 16-bit value is 65534 - 65536 = -2.
  EXPECT_EQ(be_s16(bytes + 5), -2);
  EXPECT_EQ(be_s32(bytes + 5), static_cast<std::int32_t>(0xFFFE3F80u));
  EXPECT_EQ(be_f32(bytes + 7), 1.0f);
}

TEST(byte_order, writers_round_trip_and_put_high_byte_first)
{
  unsigned char out[11] = {};
  put_be_u16(out + 1, 0xABCD);
  put_be_u32(out + 3, 0x01020304u);
  // -2.5f is 0xC0200000 in IEEE form, hence 0xC0 then 0x20 below.
  put_be_f32(out + 7, -2.5f);
  EXPECT_EQ(out[1], 0xAB);
  EXPECT_EQ(out[2], 0xCD);
  EXPECT_EQ(out[3], 0x01);
  EXPECT_EQ(out[6], 0x04);
  EXPECT_EQ(out[7], 0xC0);
  EXPECT_EQ(out[8], 0x20);
  EXPECT_EQ(be_u16(out + 1), 0xABCDu);
  EXPECT_EQ(be_u32(out + 3), 0x01020304u);
  EXPECT_EQ(be_f32(out + 7), -2.5f);
}
