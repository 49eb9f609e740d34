#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The memory card. Each of the two slots is a host directory holding one card image,
// "card.img"; a slot without a directory holds no card, a directory without an image holds
// a card that was never formatted. A change to a card rewrites its image through a
// temporary file and a rename, so the image on the host is always whole.
namespace console::card {

// The card's own results.
enum result : std::int32_t {
  ready = 0,
  busy = -1,
  wrong_device = -2,
  no_card = -3,
  no_file = -4,
  io_error = -5,
  broken = -6,
  exist = -7,
  no_entry = -8,
  insufficient_space = -9,
  no_permission = -10,
  limit = -11,
  name_too_long = -12,
  encoding = -13,
  fatal_error = -128,
};

constexpr int slot_count = 2;
constexpr int max_files = 127;
constexpr int name_size = 32;  // 31 characters and the terminator
constexpr int work_area_size = 40960;
constexpr int system_blocks = 5;
constexpr std::uint32_t no_icon = 0xFFFFFFFFu;
constexpr std::uint16_t console_encoding = 0;

// Banner and icon formats.
constexpr std::uint8_t format_none = 0;
constexpr std::uint8_t format_c8 = 1;
constexpr std::uint8_t format_rgb5a3 = 2;

// A file's directory entry. offset_data is where the file's data begins after the comment,
// banner and icons the entry describes; it is worked out by get_status.
struct stat {
  char file_name[name_size] = {};
  std::uint32_t length = 0;
  std::uint8_t banner_format = format_none;
  std::uint32_t icon_addr = no_icon;
  std::uint16_t icon_format = 0;  // two bits per icon, icon 0 lowest
  std::uint16_t icon_speed = 0;   // two bits per icon; the icons end at the first speed 0
  std::uint32_t comment_addr = no_icon;
  std::uint32_t offset_data = 0;
};

struct file_info {
  std::int32_t slot = -1;
  std::int32_t file_no = -1;
};

// Called when a mounted card leaves its slot.
using detach_callback = void (*)(std::int32_t slot, std::int32_t result);

// Geometry and kind of a card image made by make_image.
struct image_layout {
  std::int32_t size_mbits = 4;
  std::int32_t sector_size = 8192;
  std::uint16_t encoding = console_encoding;
  bool is_memory_card = true;  // false: some other device sits in the slot
  bool formatted = true;
};

// Why the card image in a directory cannot be a card's (not a regular file, or larger than
// the largest card's image), naming it; empty when it can be, or when there is none.
std::string image_fault(const std::filesystem::path& directory);
// The directory of a slot; an empty path takes the card out (a mounted card is detached).
void set_slot_root(std::int32_t slot, const std::filesystem::path& directory);
// Writes an empty card image into a directory (made when missing).
bool make_image(const std::filesystem::path& directory, const image_layout& layout);

std::int32_t probe_ex(std::int32_t slot, std::int32_t* size_mbits, std::int32_t* sector_size);
std::int32_t mount(std::int32_t slot, void* work_area, detach_callback on_detach);
std::int32_t check(std::int32_t slot);
std::int32_t unmount(std::int32_t slot);
std::int32_t format(std::int32_t slot);
std::int32_t free_blocks(std::int32_t slot, std::int32_t* free_bytes, std::int32_t* free_files);

// The length must be a whole number of sectors.
std::int32_t create(std::int32_t slot, const char* name, std::uint32_t length, file_info* info);
std::int32_t open(std::int32_t slot, const char* name, file_info* info);
std::int32_t fast_open(std::int32_t slot, std::int32_t file_no, file_info* info);
std::int32_t close(file_info* info);
std::int32_t read(file_info* info, void* buffer, std::int32_t length, std::int32_t offset);
std::int32_t write(file_info* info, const void* data, std::int32_t length, std::int32_t offset);
std::int32_t get_status(std::int32_t slot, std::int32_t file_no, stat* status);
std::int32_t set_status(std::int32_t slot, std::int32_t file_no, const stat* status);
std::int32_t fast_delete(std::int32_t slot, std::int32_t file_no);
std::int32_t delete_file(std::int32_t slot, const char* name);
std::int32_t rename(std::int32_t slot, const char* old_name, const char* new_name);

// Faults for tests, at a chosen card call counted from the moment they are armed (1: the
// next call). A busy fault answers busy that many calls in a row; an I/O error fails the
// call, which changes nothing; a card pulled out leaves its slot just before the call runs
// (a mounted card is detached), so that call and every later one find no card.
enum class fault { busy, io_error, pulled_out };
void inject_fault(std::uint64_t call, fault kind, int repeat = 1);
// Disarms every fault and restarts the count.
void clear_faults();
// Card calls made since the count last restarted.
std::uint64_t get_call_count();

}  // namespace console::card
