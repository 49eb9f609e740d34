#pragma once

#include "core/stringx.h"
#include "game/save_game_file.h"

#include <array>
#include <cstdint>

class pstring;

// Process-wide values the settings own.
extern int g_num_levels;
extern int g_status_health_point;
extern int g_status_webbing_point;
extern bool g_inside_widescreen;

// The fourteen option values, applied to and read from the running systems.
void set_options(int index, float value);
float get_options(int index);

// The player's progress and options while the game runs, and their way to and from the
// memory card's "tarnokvg.sav".
class game_settings
{
public:
  static constexpr int unit_count = 9;
  static constexpr int unlockable_count = 26;

  // Whether a number names a storage unit, and a save slot of one.
  static bool valid_unit(int unit) { return unit >= 0 && unit < unit_count; }
  static bool valid_slot(int slot) { return slot >= 0 && slot < save_game_file::slot_count; }

  game_settings();
  ~game_settings();
  game_settings(const game_settings&) = delete;
  game_settings& operator=(const game_settings&) = delete;

  void init_data();
  void prepare_new_game(bool full);
  void set_num_levels(int count) { g_num_levels = count; }

  bool get_num(const pstring& key, float& value) const;
  bool set_num(const pstring& key, float value);
  bool get_str(const pstring& key, stringx& value) const;
  bool set_str(const pstring& key, const stringx& value);

  void collect_game_settings();

  // The highest level unlocked at the current difficulty (the setting "DIFFICULTY"). A
  // difficulty outside the table is reported: it reads 0 and is not written.
  int get_max_level_unlocked() const;
  void set_max_level_unlocked(int level);

  void reload_storage_unit(int unit);
  void release_storage_units();
  bool format_storage_unit(int unit);
  int get_storage_free_blocks(int unit);
  int get_total_save_game_blocks(int unit);
  bool is_storage_harddrive(int unit);
  bool is_mountable(int) const { return true; }
  const char* get_storage_name(int) const { return nullptr; }
  const char* get_storage_name2(int) const { return nullptr; }
  const char* get_storage_name3(int) const { return nullptr; }
  const char* get_location_name(int) const { return nullptr; }
  int get_storage_info(int unit);
  int get_storage_unit_status(int unit);
  bool does_storage_out_of_space(int unit);
  bool does_save_game_exist();
  int check_for_storage_space();

  int load_file(int unit);
  int get_storage_id(int unit);
  int update_storage_id_selection(int unit);
  int get_num_saved_games(int unit);
  const stringx& get_next_saved_game(int) const { return next_saved_game_name; }
  int get_game_level(int slot) const;
  // False when nothing was loaded, including a file that is damaged, of another build or
  // unreadable; the unit's status then tells which.
  bool load_game_settings(int unit, int slot);
  int save_settings(int unit, int slot);
  int load_most_recent_game();
  int save_settings_to_last();
  int check_to_save(int unit, int slot);
  static int get_older_system_time(const sys_time_stuct& a, const sys_time_stuct& b);
  void save_original_settings() {}
  void restore_original_settings() {}

  void set_disk_space_check(int value) { disk_space_check = value; }
  int get_disk_space_check() const { return disk_space_check; }

  // The rows of the unlockables table (game/unlockables.h); a number outside the table is
  // reported, reads as an empty row and switches nothing.
  void reset_bc() { unlockable_states.fill(0); }
  bool bonus_get_state(int row) const;
  void bonus_set_state(int row, bool on);
  bool cheat_get_state(int row) const { return bonus_get_state(row); }
  // A costume row switched on dresses the hero in its costume and switches the others off.
  void cheat_set_state(int row, bool on);
  // The next row after `row` that is bought with points (or has a cheat code); -1 when none,
  // -1 starts the list.
  int bonus_get_next(int row) const;
  int cheat_get_next(int row) const;
  int bonus_count() const;
  int bonus_get_required_point(int row) const;
  int bonus_get_group(int row) const;
  stringx bonus_get_name(int row) const;
  stringx bonus_get_description(int row) const;
  stringx cheat_get_code(int row) const;
  // The row's internal name: for a costume row, the costume it dresses the hero in.
  stringx bonus_get_desc(int row) const;
  stringx cheat_get_desc(int row) const;
  std::int32_t bonus_get_total() const { return current.get_total_bonus_points(); }
  // Whether the row may be switched on yet: by level progress or by bonus points.
  bool bonus_is_active(int row) const;
  // The hint shown for a row that is not open yet.
  stringx bonus_get_passive_desc(int row) const;
  // -1 takes the costume off; a row only a code gives leaves none on. Another number is
  // reported and changes nothing.
  void set_costume(int row);
  // The costume row bought with points that is on, or -1.
  int get_costume() const;

  const game_data& get_current() const { return current; }
  game_data& get_current() { return current; }
  const save_game_file& get_save_image() const { return image; }
  int get_last_slot() const { return last_slot; }
  int get_last_unit() const { return last_unit; }
  void forget_last_save() { last_slot = last_unit = -1; last_storage_id = 0; }

private:
  // The current difficulty, or -1 (reported) when it lies outside the table.
  int current_difficulty() const;
  bool unit_present(int unit) const;
  bool unit_has_file(int unit) const;
  bool unit_state_ok(int unit);
  // The slot just loaded becomes the game's state.
  void adopt_current();
  void apply_options();
  // Rumble on or off as the record's VIBRATION says.
  void apply_vibration();
  void take_pending_status();
  void switch_costumes_off();

  save_game_file image;
  game_data current;
  std::array<std::int32_t, unit_count> invalid_marks{};
  std::int32_t last_slot = -1;
  std::int32_t last_unit = -1;
  std::int32_t last_storage_id = 0;
  stringx next_saved_game_name;
  std::int32_t remembered_storage_id = 0;
  std::array<std::uint8_t, unlockable_count> unlockable_states{};
  std::int32_t disk_space_check = 0;
};
