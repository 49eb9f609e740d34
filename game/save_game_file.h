#pragma once

#include <array>
#include <cstdint>

class pstring;

// Seven signed 16-bit values: year, month, day of week, day, hour, minute, second.
struct sys_time_stuct {
  std::int16_t year = 2000;
  std::int16_t month = 1;
  std::int16_t day_of_week = 7;
  std::int16_t day = 1;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
};

// How a named setting is stored in a record.
enum class game_data_type { flag, int16, int32, real };

struct game_data_key {
  const char* name;
  game_data_type type;
  int offset;
};

// One progress record, kept in its big-endian file layout of 592 bytes; every field is
// read and written through that layout.
class game_data
{
public:
  static constexpr int size = 592;
  static constexpr int hero_name_size = 32;
  static constexpr int option_count = 14;
  static constexpr int difficulty_count = 5;
  static constexpr int bonus_count = 104;
  static constexpr int key_count = 199;

  // The record defaults; developer options are read now.
  game_data();
  ~game_data() = default;
  game_data(const game_data&) = default;
  // Every field; padding keeps what it held.
  game_data& operator=(const game_data& other);

  void clear() { bytes.fill(0); }
  void set_defaults();
  void set_move_and_training_defaults();

  std::int32_t get_level() const;
  void set_level(std::int32_t level);
  bool is_used() const { return bytes[4] != 0; }
  void set_used(bool used) { bytes[4] = used ? 1 : 0; }
  bool is_at_last_level() const { return bytes[5] != 0; }
  void set_at_last_level(bool last) { bytes[5] = last ? 1 : 0; }
  // Difficulties are 0 to 4 and options 0 to 13; another index is reported, reads 0 and
  // writes nothing.
  std::int32_t get_highest_level(int difficulty) const;
  void set_highest_level(int difficulty, std::int32_t level);
  float get_option(int index) const;
  void set_option(int index, float value);
  void get_hero_name(char (&name)[hero_name_size + 1]) const;
  // Cut to 31 characters so that the field keeps its terminator.
  void set_hero_name(const char* name);

  std::int32_t get_total_bonus_points() const;

  // Named values by field layout.
  float get_value(const game_data_key& key) const;
  void set_value(const game_data_key& key, float value);
  // The named settings in lookup order; null for an unknown name.
  static const game_data_key* find_key(const pstring& name);
  static const std::array<game_data_key, key_count>& keys();

  const std::uint8_t* data() const { return bytes.data(); }
  std::uint8_t* data() { return bytes.data(); }

private:
  std::array<std::uint8_t, size> bytes{};
};

// The image of "tarnokvg.sav": a checksum, the version text, eight records, the slot written
// last and the save date, 4,792 big-endian bytes.
class save_game_file
{
public:
  static constexpr int size = 4792;
  static constexpr int slot_count = 8;
  static constexpr int version_size = 26;
  static constexpr char file_name[] = "tarnokvg.sav";
  static constexpr char version_text[] = "07:58:41";

  // A new image.
  save_game_file() { make_new(); }
  save_game_file(const save_game_file&) = default;
  // Every field; padding keeps what it held.
  save_game_file& operator=(const save_game_file& other);

  // All zero but the version text and no last slot.
  void make_new();

  std::uint16_t get_checksum() const;
  std::uint16_t compute_checksum() const;
  void store_checksum();
  bool version_matches() const;
  // The sum of all bytes, checksum included: it tells whether a card's file changed.
  std::int32_t get_storage_id() const;

  // Slots are 0 to 7; another is reported, reads as an unused record and writes nothing.
  game_data get_slot(int slot) const;
  void set_slot(int slot, const game_data& record);
  bool is_slot_used(int slot) const;
  std::int32_t get_slot_level(int slot) const;
  void mark_slot_unused(int slot);

  std::int32_t get_last_slot() const;
  void set_last_slot(std::int32_t slot);
  sys_time_stuct get_date() const;
  void set_date(const sys_time_stuct& date);

  // Judges a read of the given result: -3 when bytes came but the checksum is wrong.
  // A valid file loses its slots of impossible levels, an invalid one all of them.
  std::int32_t validate(std::int32_t read_result, std::int32_t num_levels, bool& valid);

  const std::uint8_t* data() const { return bytes.data(); }
  std::uint8_t* data() { return bytes.data(); }

private:
  static constexpr int slots_at = 32;
  static constexpr int last_slot_at = 4768;
  static constexpr int date_at = 4772;

  std::array<std::uint8_t, size> bytes{};
};
