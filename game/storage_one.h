#pragma once

#include "core/singleton.h"
#include "game/save_game_file.h"

#include <array>
#include <cstdint>

class storage_unit;

// The game's view of the memory cards: units 0 to 8 (only 0 and 1 ever hold a card), with
// the answers of the slow card queries remembered until the unit's card changes.
class storage_one : public singleton
{
public:
  enum cache_kind { CACHE_FREE_BLOCKS = 0, CACHE_REQUIRED_BLOCKS = 1, CACHE_FILE = 2, CACHE_FILE_EXISTS = 3 };
  static constexpr int unit_count = 9;

  static storage_one* instance;

  storage_one();
  ~storage_one() override;

  void invalidate_cache(int unit);
  void enable_cache(bool on);
  bool get_enable_cache() const { return cache_enabled; }
  void update();
  // -2 forgets every unit and probes them all, -1 reloads all.
  void reload_storage_unit(int unit);
  void release_storage_units();

  bool is_storage_unit_avail(int unit) const { return handle(unit) != nullptr; }
  bool is_storage_unit_okay(int unit) const { return handle(unit) != nullptr; }
  bool is_storage_unit_corrupt(int) const { return false; }
  bool is_storage_hard_drive(int) const { return false; }
  // The unit must have a card.
  int get_last_error(int unit);
  int get_free_blocks(int unit);
  int get_required_blocks(int unit, int size);

  std::intptr_t get_cache(int unit, int kind, std::intptr_t a, std::intptr_t b);
  std::intptr_t update_cache(int unit, int kind, std::intptr_t a, std::intptr_t b);
  bool is_one_cache_valid(int unit, int kind) const;

  // The byte count read, or the card layer's failure (0 or negative). size is at most 4,792.
  int load_file(int unit, void* dest, const char* name, int size);
  bool save_file(int unit, const void* data, const char* name, int size);
  bool file_exists(int unit, const char* name);
  bool erase_file(int unit, const char* name);
  bool format(int unit);

private:
  struct cache_entry {
    bool valid = false;
    std::intptr_t result = 0;
    int second = 0;
    std::intptr_t a = 0;
    std::intptr_t b = 0;
  };
  struct unit_state {
    int reloaded = 0;
    storage_unit* handle = nullptr;
    std::array<cache_entry, 4> cache{};
    std::array<std::uint8_t, save_game_file::size> contents{};
  };

  storage_unit* handle(int unit) const;
  void reload(int unit);
  bool valid_unit(int unit) const { return unit >= 0 && unit < unit_count; }

  bool cache_enabled = false;
  std::array<unit_state, unit_count> units{};
};
