/*
 * Checks a save file image down to its bytes: a 2-byte checksum, the version text at 2, eight
 * slots of 592 bytes from 32, the last slot's number at 4768 and the date from 4772, 4792 bytes in
 * all. Records are filled through game_data, copied into a slot and sealed with store_checksum(),
 * and validate() then decides whether the image counts. Other tests reach single fields by key
 * name or try indices outside the tables.
 */
#include "game/save_game_file.h"

#include "console/byte_order.h"
#include "core/pstring.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

save_game_file valid_image()
{
  save_game_file image;
  game_data record;
  record.set_level(5);
  record.set_used(true);
  image.set_slot(2, record);
  image.set_last_slot(2);
  image.set_date({2003, 4, 2, 15, 10, 30, 5});
  // The checksum goes in last, as a change made after it would leave the image failing validation.
  image.store_checksum();
  return image;
}

int used_slots(const save_game_file& image)
{
  int used = 0;
  for (int slot = 0; slot < save_game_file::slot_count; ++slot)
    used += image.is_slot_used(slot);
  return used;
}

TEST(save_file, a_new_image_has_the_version_and_no_last_slot)
{
  const save_game_file image;
  const std::uint8_t* bytes = image.data();
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 2), "07:58:41");
  EXPECT_EQ(be_s32(bytes + 4768), -1);
  EXPECT_EQ(used_slots(image), 0);
  for (int at = 32; at < 4768; ++at)
    ASSERT_EQ(bytes[at], 0) << at;
}

TEST(save_file, fields_sit_at_their_big_endian_offsets)
{
  save_game_file image = valid_image();
  const std::uint8_t* bytes = image.data();
  const std::uint8_t* slot2 = bytes + 32 + 592 * 2;
  EXPECT_EQ(be_s32(slot2), 5);
  EXPECT_EQ(slot2[4], 1);
  EXPECT_EQ(be_s32(slot2 + 8), 1);               // highest level unlocked
  EXPECT_EQ(slot2[148], 1);                      // ENABLE_WEB_SHOT
  EXPECT_EQ(slot2[150], 0);                      // ENABLE_ADV_WEB_DOME
  EXPECT_EQ(be_f32(slot2 + 168), 90.0f);         // BASIC_AIR_TIME1
  EXPECT_EQ(be_f32(slot2 + 284), 150.0f);        // VUNK1_TIME3
  EXPECT_EQ(be_s16(slot2 + 504), 2);             // DIFFICULTY
  EXPECT_EQ(be_f32(slot2 + 508), 0.9f);
  EXPECT_EQ(be_f32(slot2 + 528), 200.0f);
  EXPECT_EQ(be_s32(slot2 + 548), 1);             // VIBRATION
  EXPECT_EQ(be_s32(bytes + 4768), 2);
  EXPECT_EQ(be_s16(bytes + 4772), 2003);
  EXPECT_EQ(be_s16(bytes + 4784), 5);
  unsigned sum = 0;
  // The sum starts at 2 to leave out the checksum's own bytes, and just its low 16 bits are
  // stored.
  for (int at = 2; at < 4792; ++at)
    sum += bytes[at];
  EXPECT_EQ(be_u16(bytes), sum & 0xFFFF);
}

TEST(save_file, named_keys_reach_their_fields)
{
  EXPECT_EQ(game_data::keys().size(), 199u);
  game_data record;
  const game_data_key* bowling = game_data::find_key(pstring("BOWLING_BEST"));
  const game_data_key* last_bonus = game_data::find_key(pstring("M4C_BONUS4"));
  const game_data_key* glider = game_data::find_key(pstring("INVERT_GLIDER_CONTROLS"));
  ASSERT_TRUE(bowling && last_bonus && glider);
  EXPECT_EQ(bowling->offset, 288);
  EXPECT_EQ(last_bonus->offset, 290 + 2 * 103);
  EXPECT_EQ(glider->offset, 552);
  EXPECT_EQ(game_data::find_key(pstring("NOT_A_KEY")), nullptr);

  record.set_value(*bowling, 700.0f);
  EXPECT_EQ(record.get_total_bonus_points(), 0);
  record.set_value(*last_bonus, -3.0f);
  // A bonus is 16 bits wide and wraps: 40000 is kept as 40000 - 65536 = -25536, which with -3
  // totals -25539. The 32-bit glider field below stops at its largest value instead.
  record.set_value(*game_data::find_key(pstring("M1A_COMPLETE_BONUS")), 40000.0f);  // low 16 bits
  EXPECT_EQ(record.get_total_bonus_points(), -3 + static_cast<std::int16_t>(40000));
  record.set_value(*glider, 1e30f);
  EXPECT_EQ(record.get_value(*glider), 2147483647.0f);
}

TEST(save_file, copies_leave_padding_alone)
{
  game_data from;
  from.data()[6] = 0xAB;
  from.set_level(9);
  game_data to;
  // Assigned in a separate step, since a single declaration would test the copy constructor
  // instead.
  to = from;
  EXPECT_EQ(to.get_level(), 9);
  EXPECT_EQ(to.data()[6], 0);
}

TEST(save_file, validation_accepts_only_a_whole_file_of_this_version)
{
  bool valid = false;
  save_game_file image = valid_image();
  EXPECT_EQ(image.validate(4792, 24, valid), 4792);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(image.is_slot_used(2));

  // Flipping 0x10 in a summed byte shifts the total by 16 either way, so it cannot match the
  // stored checksum; at 0 and 1 the stored checksum itself is changed. A refused image also loses
  // its slots.
  for (int offset : {2, 31, 32 + 592 * 2 + 100, 4768, 4791, 0, 1}) {
    save_game_file changed = valid_image();
    changed.data()[offset] ^= 0x10;
    EXPECT_EQ(changed.validate(4792, 24, valid), -3) << offset;
    EXPECT_FALSE(valid);
    EXPECT_EQ(used_slots(changed), 0);
  }

  save_game_file other = valid_image();
  other.data()[3] = '8';
  // The new checksum lets the changed version text past the checksum test, so the size comes back
  // even though the image is refused. A caller has to look at valid and not only at the result.
  other.store_checksum();
  EXPECT_EQ(other.validate(4792, 24, valid), 4792);
  EXPECT_FALSE(valid);
  EXPECT_EQ(used_slots(other), 0);

  save_game_file short_read = valid_image();
  EXPECT_EQ(short_read.validate(0, 24, valid), 0);
  EXPECT_FALSE(valid);
}

TEST(save_file, slots_of_impossible_levels_count_as_unused)
{
  // The image stays valid and only the slot is dropped. Level 24 is refused although it equals the
  // 24 passed to validate().
  for (int level : {0, -1, 24, 30}) {
    save_game_file image;
    game_data record;
    record.set_used(true);
    record.set_level(level);
    image.set_slot(0, record);
    image.store_checksum();
    bool valid = false;
    image.validate(4792, 24, valid);
    EXPECT_TRUE(valid);
    EXPECT_FALSE(image.is_slot_used(0)) << level;
  }
}

TEST(save_file, the_storage_id_counts_the_checksum_bytes)
{
  save_game_file image = valid_image();
  const std::int32_t id = image.get_storage_id();
  image.data()[0] ^= 1;
  EXPECT_NE(image.get_storage_id(), id);
}

}  // namespace

TEST(save_file, indices_outside_their_tables_are_reported_and_touch_nothing)
{
  save_game_file image = valid_image();
  game_data record = image.get_slot(2);
  const save_game_file image_before = image;
  const game_data record_before = record;
  game_data filled;
  filled.set_used(true);
  filled.set_level(7);
  testing::internal::CaptureStderr();
  for (int bad : {-1, 14, 1000}) {
    record.set_option(bad, 9.0f);
    EXPECT_EQ(record.get_option(bad), 0.0f);
  }
  for (int bad : {-1, 5}) {
    record.set_highest_level(bad, 9);
    EXPECT_EQ(record.get_highest_level(bad), 0);
  }
  // Slot 8 would begin at 32 + 8 * 592 = 4768, on top of the last slot's number, so a write let
  // through there would show in the final comparison.
  for (int bad : {-1, 8, 100}) {
    image.set_slot(bad, filled);
    image.mark_slot_unused(bad);
    EXPECT_FALSE(image.is_slot_used(bad));
    EXPECT_EQ(image.get_slot_level(bad), 0);
    EXPECT_FALSE(image.get_slot(bad).is_used());
  }
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("save file: option 14 is not one of 0 to 13"), std::string::npos) << reports;
  EXPECT_NE(reports.find("save file: difficulty 5 is not one of 0 to 4"), std::string::npos) << reports;
  EXPECT_NE(reports.find("save file: slot 8 is not one of 0 to 7"), std::string::npos) << reports;
  EXPECT_EQ(std::memcmp(record.data(), record_before.data(), game_data::size), 0);
  EXPECT_EQ(std::memcmp(image.data(), image_before.data(), save_game_file::size), 0);
}
