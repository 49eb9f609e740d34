#pragma once

#include "console/card.h"
#include "core/singleton.h"
#include "core/stringx.h"

#include <cstdint>
#include <vector>

// Storage error codes, as get_last_error gives them.
enum storage_error : int {
  STORAGE_READY = 0,
  STORAGE_FAILED = -1,
  STORAGE_NO_FILE = -4,
  STORAGE_WRONG_DEVICE = -6,
  STORAGE_BUSY = -8,
  STORAGE_NO_CARD = -10,
  STORAGE_IO_ERROR = -11,
  STORAGE_BROKEN = -12,
  STORAGE_SECTOR_SIZE = -13,
  STORAGE_ENCODING = -14,
};

// Accepted by the save and load calls and not used.
struct storage_icon;
struct storage_progress_callback;
struct storage_time;

// One memory-card slot. Every operation mounts the card, works and unmounts it again;
// files it writes carry the comment, the icons, the data and a trailing word sum.
class storage_unit
{
public:
  static constexpr std::int32_t card_sector_size = 8192;
  static constexpr char icon_file_name[] = "tkico.tpl";

  explicit storage_unit(int slot);
  ~storage_unit();
  storage_unit(const storage_unit&) = delete;
  storage_unit& operator=(const storage_unit&) = delete;

  int get_last_error();
  int get_block_size();
  int get_total_blocks();
  int get_required_blocks(int size) const;
  int get_free_blocks();
  int get_free_bytes();

  int find_file(const char* name, console::card::stat* stat);
  bool file_exists(const char* name);
  bool save_file(const char* name, const void* data, unsigned int size, const char* comment1,
                 const char* comment2, const storage_icon* icon, storage_progress_callback* progress,
                 storage_time* time, bool, bool);
  bool save_file_trc(const char* name, const void* data, unsigned int size, const char* comment1,
                     const char* comment2, const storage_icon* icon, storage_progress_callback* progress,
                     storage_time* time, bool, bool);
  int load_file(const char* name, void* buffer, unsigned int size, storage_progress_callback* progress, bool,
                bool);
  bool format();
  bool erase_file(const char* name);
  bool unmount_card();

  int get_slot() const { return slot; }
  int get_mount_count() const { return mount_count; }
  // Called when the card leaves the slot while mounted.
  void detached();

  static int get_icon_size();
  static std::int32_t icon_size;

private:
  bool mount_card(bool need_check);
  std::int32_t probe();
  // The comment and icon images, with the entry fields that describe them.
  std::vector<std::uint8_t> icon_block(console::card::stat& stat) const;
  // The whole file: icon block, data, zeros and the trailing word sum.
  static std::vector<std::uint8_t> file_image(const std::vector<std::uint8_t>& block, const void* data,
                                              unsigned int size, std::uint32_t length);
  // Without room for a second copy: the new image over the old file, in one write.
  bool write_in_place(const char* file_name, const console::card::stat& stat, const void* data, unsigned int size);
  // The new image under the temporary name, then the old file deleted and the copy renamed.
  bool save_through_copy(const char* file_name, bool exists, const void* data, unsigned int size);
  std::vector<std::uint8_t> read_whole(int file_no);
  // A temporary copy that was written whole: its comment and its word sum are there.
  bool copy_is_whole(int file_no);

  stringx name;
  int slot;
  std::int32_t mount_count = 0;
  std::int32_t sector_size = 0;
  std::int32_t card_size = 0;
  std::int32_t last_result = console::card::ready;
};

// Hands out one unit per occupied slot.
class storage_mgr : public singleton
{
public:
  static storage_mgr* instance;

  storage_mgr();
  ~storage_mgr() override;

  int get_max_units() const { return console::card::slot_count; }
  storage_unit* get_unit(unsigned int slot);
  void release_unit(storage_unit* unit);
  // The manager's unit of a slot forgets its card (it was pulled out).
  void forget_slot(int slot);
};

// A listener for cards coming and going; lives on one global list while it exists.
class storage_unit_changed_callback
{
public:
  storage_unit_changed_callback();
  virtual ~storage_unit_changed_callback();
  storage_unit_changed_callback(const storage_unit_changed_callback&) = delete;
  storage_unit_changed_callback& operator=(const storage_unit_changed_callback&) = delete;

  virtual void storage_unit_changed(unsigned int slot) = 0;

  static storage_unit_changed_callback* callback_list;

private:
  friend void doCheckMUs();
  storage_unit_changed_callback* next = nullptr;
};

// Probes both slots and tells every listener of each slot whose card came or went.
void doCheckMUs();

// The 32-bit wrapping sum of the big-endian words of a buffer (its length a multiple of 4).
std::uint32_t storage_word_sum(const std::uint8_t* bytes, std::size_t length);
