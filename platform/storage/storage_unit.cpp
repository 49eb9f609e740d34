/*
 * Keeps save files on memory cards and settles saves that were cut short. A file holds a comment
 * block, icon images, the data, zero padding and a checksum in its last four bytes. A storage_unit
 * works one slot: file operations mount the card, nested calls only raise mount_count, and the
 * last unmount frees the work area. save_file prefers to write a "~" copy and rename it, and
 * find_file repairs what an interruption left. Units, manager and detach callback share the slot
 * tables; the callback only sets a flag, which settle_detach acts on at mount and unmount.
 */
#include "platform/storage/storage_unit.h"

#include "console/byte_order.h"
#include "console/debug_output.h"
#include "core/error_context.h"
#include "core/os_file.h"
#include "core/error.h"

#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace card = console::card;

namespace {

constexpr std::size_t comment_size = 64;
constexpr std::size_t tpl_header_size = 12;
constexpr std::size_t tpl_image_header_size = 12;

struct slot_tables {
  unsigned char* work_area = nullptr;
  storage_unit* mounting = nullptr;
  storage_unit* handed_out = nullptr;  // all_units
  bool seen_present = false;
  // Set by the detach callback; the tables change when no operation is inside them.
  std::atomic<bool> detach_pending{false};
};

std::array<slot_tables, card::slot_count> tables;
bool storage_init_called = false;

// Blocks until the card answers something other than busy. The call may run many times, so it must
// be repeatable.
template <typename call_t>
std::int32_t retry(call_t call)
{
  std::int32_t result;
  do
    result = call();
  while (result == card::busy);
  return result;
}

void free_work_area(int slot)
{
  ::operator delete[](tables[static_cast<std::size_t>(slot)].work_area, std::align_val_t{32});
  tables[static_cast<std::size_t>(slot)].work_area = nullptr;
}

// Runs from inside the card library, possibly in the middle of an operation: it only notes
// the detach, which settle_detach carries out once the operation is over.
void mc_attach_callback(std::int32_t slot, std::int32_t result)
{
  console::debug_output::print("mc_callback slot%i result=%i\n", static_cast<int>(slot), static_cast<int>(result));
  if (slot >= 0 && slot < card::slot_count)
    tables[static_cast<std::size_t>(slot)].detach_pending = true;
}

// A card pulled out while mounted: its unit is unmounted and the manager forgets it.
void settle_detach(int slot)
{
  slot_tables& table = tables[static_cast<std::size_t>(slot)];
  // Reads and clears the flag in one step, so a detach noted after this point is kept for the next
  // call.
  if (!table.detach_pending.exchange(false))
    return;
  if (table.mounting)
    table.mounting->detached();
  if (storage_mgr::instance)
    storage_mgr::instance->forget_slot(slot);
}

// The first comment line of a file this layer wrote; a file created and never written has
// none.
bool has_comment(const std::vector<std::uint8_t>& file)
{
  // A file of zeros would pass the checksum test, its sum 0 matching its last word 0, so the first
  // byte decides: put_comment makes it a letter.
  return !file.empty() && file[0] != 0;
}

// The disc's icon file, read with the file system's lock lifted for the moment.
bool mc_icon_load(std::vector<std::uint8_t>& file)
{
  const bool locked = os_file::system_locked;
  os_file::system_locked = false;
  os_file icons(storage_unit::icon_file_name, 1);
  bool whole = false;
  if (icons.is_file_open()) {
    const int size = icons.get_size();
    file.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
    whole = size > 0 && icons.read(file.data(), size) == size;
  }
  os_file::system_locked = locked;
  return whole;
}

// Clears the two bits at the index and sets them to value, which must be 0 to 3. Index 2 and value
// 3 on a word of 0 give 3 << 4, or 0x30.
void set_two_bits(std::uint16_t& word, int index, unsigned value)
{
  word = static_cast<std::uint16_t>((word & ~(3u << (2 * index))) | (value << (2 * index)));
}

// Fills the entry's banner and icon fields from the texture file and gives the offset of
// its first image's data, or 0 when the file does not hold what it claims.
std::uint32_t mc_icon_init(card::stat& stat, const std::vector<std::uint8_t>& file)
{
  if (file.size() < tpl_header_size)
    return 0;
  const std::uint32_t count = be_u32(&file[4]);
  const std::uint32_t table = be_u32(&file[8]);
  // Dividing the room by 8 avoids count * 8, which would wrap to 0 in 32 bits for a count of
  // 0x20000000.
  if (count == 0 || table > file.size() || (file.size() - table) / 8 < count)
    return 0;
  std::uint32_t first_data = 0;
  int icons = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint32_t header = be_u32(&file[table + 8 * n]);
    const std::uint32_t palette = be_u32(&file[table + 8 * n + 4]);
    if (header > file.size() || file.size() - header < tpl_image_header_size)
      return 0;
    const std::uint16_t height = be_u16(&file[header]);
    const std::uint16_t width = be_u16(&file[header + 2]);
    const std::uint32_t data = be_u32(&file[header + 8]);
    if (data > file.size())
      return 0;
    if (n == 0)
      first_data = data;
    const std::uint8_t format = palette ? card::format_c8 : card::format_rgb5a3;
    // The banner is 96 wide and 32 high. At most eight icons are taken, as eight pairs of bits
    // fill a 16-bit word; other sizes are passed over.
    if (height == 32 && width == 96) {
      stat.banner_format = format;
    } else if (height == 32 && width == 32 && icons < 8) {
      set_two_bits(stat.icon_format, icons, format);
      set_two_bits(stat.icon_speed, icons, 3);
      ++icons;
    }
  }
  if (first_data < comment_size)
    return 0;
  stat.icon_addr = comment_size;
  stat.comment_addr = 0;
  return first_data;
}

void put_comment(std::uint8_t* at)
{
  std::memset(at, 0, comment_size);
  std::strncpy(reinterpret_cast<char*>(at), "Tarnok", 31);
  std::strncpy(reinterpret_cast<char*>(at) + 32, "Save Game", 31);
}

// A ready card still gives STORAGE_SECTOR_SIZE unless its sectors have the size this layer
// expects. A result without a case, such as the fatal_error set by save_file_trc, becomes
// STORAGE_FAILED.
int storage_code(std::int32_t result, std::int32_t sector_size)
{
  switch (result) {
    case card::ready:
      return sector_size == storage_unit::card_sector_size ? STORAGE_READY : STORAGE_SECTOR_SIZE;
    case card::no_file:
      return STORAGE_NO_FILE;
    case card::wrong_device:
      return STORAGE_WRONG_DEVICE;
    case card::busy:
      return STORAGE_BUSY;
    case card::no_card:
      return STORAGE_NO_CARD;
    case card::io_error:
      debug_print("Found CARD_RESULT_IOERROR");
      return STORAGE_IO_ERROR;
    case card::broken:
      debug_print("Found CARD_RESULT_BROKEN");
      return STORAGE_BROKEN;
    case card::encoding:
      debug_print("Found CARD_RESULT_ENCODING");
      return STORAGE_ENCODING;
    default:
      return STORAGE_FAILED;
  }
}

}  // namespace

// Adds big-endian 32-bit words, wrapping at 32 bits. One to three bytes left at the end are
// ignored, so a length of 10 sums two words.
std::uint32_t storage_word_sum(const std::uint8_t* bytes, std::size_t length)
{
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at + 4 <= length; at += 4)
    sum += be_u32(bytes + at);
  return sum;
}

std::int32_t storage_unit::icon_size = 0;

// Mounts once as a trial, so that last_result already tells of a card that fails its check when
// get_unit asks for the error.
storage_unit::storage_unit(int slot_in) : name("storage unit"), slot(slot_in)
{
  probe();
  if (icon_size == 0)
    icon_size = get_icon_size();
  if (last_result != card::no_card && mount_card(true))
    unmount_card();
}

// Clears only its own pointer, so a later detach cannot reach a deleted unit. Unmounting is left
// to release_unit.
storage_unit::~storage_unit()
{
  if (tables[static_cast<std::size_t>(slot)].mounting == this)
    tables[static_cast<std::size_t>(slot)].mounting = nullptr;
}

std::int32_t storage_unit::probe()
{
  std::int32_t mbits = 0;
  std::int32_t sector = 0;
  last_result = retry([&] { return card::probe_ex(slot, &mbits, &sector); });
  if (last_result == card::ready) {
    sector_size = sector;
    // Megabits to bytes: 4 gives 524288. The product is taken in 64 bits because 2048 megabits
    // would already overflow a signed 32-bit value.
    card_size = static_cast<std::int32_t>(std::int64_t{mbits} * 1048576 / 8);
  }
  return last_result;
}

int storage_unit::get_icon_size()
{
  const bool locked = os_file::system_locked;
  os_file::system_locked = false;
  os_file icons(icon_file_name, 1);
  const int size = icons.is_file_open() ? icons.get_size() : 0;
  os_file::system_locked = locked;
  return size;
}

// Counted, so that operations can call each other: the first call mounts and later ones only add
// one. Each true answer must be matched by one unmount_card. Without need_check, a card that fails
// the check stays mounted, which format relies on.
bool storage_unit::mount_card(bool need_check)
{
  if (mount_count > 0) {
    ++mount_count;
    return true;
  }
  settle_detach(slot);
  if (probe() != card::ready)
    return false;
  slot_tables& table = tables[static_cast<std::size_t>(slot)];
  table.mounting = this;
  if (!table.work_area)
    table.work_area = static_cast<unsigned char*>(::operator new[](card::work_area_size, std::align_val_t{32}));
  last_result = retry([&] { return card::mount(slot, table.work_area, mc_attach_callback); });
  if (last_result != card::ready && last_result != card::broken && last_result != card::encoding) {
    free_work_area(slot);
    table.mounting = nullptr;
    return false;
  }
  const std::int32_t checked = retry([&] { return card::check(slot); });
  if (need_check && checked != card::ready) {
    last_result = checked;
    retry([&] { return card::unmount(slot); });
    free_work_area(slot);
    mount_count = 0;
    table.mounting = nullptr;
    return false;
  }
  mount_count = 1;
  return true;
}

// Only the last release touches the card. last_result is left alone, so callers can still test
// their own operation's result after unmounting.
bool storage_unit::unmount_card()
{
  if (mount_count == 0)
    return false;
  bool unmounted = true;
  if (mount_count == 1) {
    unmounted = retry([&] { return card::unmount(slot); }) == card::ready;
    free_work_area(slot);
  }
  tables[static_cast<std::size_t>(slot)].mounting = nullptr;
  mount_count = std::max(mount_count - 1, 0);
  // A detach during the operation is settled only now, when no outer call still uses the card.
  if (mount_count == 0)
    settle_detach(slot);
  return unmounted;
}

void storage_unit::detached()
{
  if (mount_count > 0)
    free_work_area(slot);
  mount_count = 0;
  tables[static_cast<std::size_t>(slot)].mounting = nullptr;
}

// A fresh probe replaces the last result only when it finds no card or a wrong device. A ready
// probe does not, so the failure of an earlier operation stays visible.
int storage_unit::get_last_error()
{
  std::int32_t mbits = 0;
  std::int32_t sector = 0;
  const std::int32_t probed = retry([&] { return card::probe_ex(slot, &mbits, &sector); });
  if (probed == card::no_card || probed == card::wrong_device)
    last_result = probed;
  return storage_code(last_result, sector_size);
}

int storage_unit::get_block_size()
{
  return get_last_error() == STORAGE_READY ? sector_size : 0;
}

int storage_unit::get_total_blocks()
{
  return get_last_error() == STORAGE_READY ? card_size / sector_size : 0;
}

// Rounds up to whole sectors: with sectors of 8192, 8192 bytes of icons and data take one block
// and 8193 take two. A sector size of 0 or less gives 0.
int storage_unit::get_required_blocks(int size) const
{
  if (sector_size <= 0)
    return 0;
  return (icon_size + size + sector_size - 1) / sector_size;
}

int storage_unit::get_free_blocks()
{
  if (!mount_card(true))
    return 0;
  std::int32_t bytes = 0;
  std::int32_t files = 0;
  last_result = card::free_blocks(slot, &bytes, &files);
  if (last_result != card::ready || files == 0)
    bytes = 0;
  unmount_card();
  return sector_size > 0 ? bytes / sector_size : 0;
}

int storage_unit::get_free_bytes()
{
  return get_free_blocks() * get_block_size();
}

// Gives the file's number, or -1. The stat argument also decides whether a leftover copy is
// settled; with null the card is only read. save_through_copy needs that: while the file and its
// new copy both exist, a lookup with stat would delete the copy.
int storage_unit::find_file(const char* file_name, card::stat* stat)
{
  const std::string temporary = std::string("~") + file_name;
  if (!mount_card(true))
    return -1;
  int answer = -1;
  int temporary_no = -1;
  card::stat temporary_entry;
  bool scanned = true;
  for (int number = 0; number < card::max_files; ++number) {
    card::stat entry;
    const std::int32_t result = retry([&] { return card::get_status(slot, number, &entry); });
    if (result == card::no_file || result == card::no_permission)
      continue;
    if (result != card::ready) {
      // A scan that ended early may have missed the file, so the answer is -1 and no copy is
      // renamed or deleted.
      last_result = result;
      answer = -1;
      scanned = false;
      break;
    }
    if (std::strncmp(entry.file_name, file_name, card::name_size) == 0) {
      answer = number;
      if (stat)
        *stat = entry;
    }
    if (std::strncmp(entry.file_name, temporary.c_str(), card::name_size) == 0) {
      temporary_no = number;
      temporary_entry = entry;
    }
  }
  // A save cut short leaves its temporary copy; settle which one is the file. A copy left
  // alone becomes the file only when it was written whole, and is then the file found: a
  // lookup that answered "no file" for the save it has just repaired would have the load
  // report no save and the next save write a fresh one over the player's progress.
  if (stat && scanned && temporary_no >= 0) {
    if (answer < 0 && copy_is_whole(temporary_no)) {
      if (retry([&] { return card::rename(slot, temporary.c_str(), file_name); }) == card::ready) {
        answer = temporary_no;
        *stat = temporary_entry;
        std::strncpy(stat->file_name, file_name, card::name_size - 1);
      }
    } else {
      // Either the file itself is still there and stands, or the copy was not shown to be whole.
      retry([&] { return card::fast_delete(slot, temporary_no); });
    }
  }
  unmount_card();
  return answer;
}

// Needs the card mounted. A failure, or a file under four bytes, gives an empty vector, so a
// caller that finds bytes can take the last four as the checksum.
std::vector<std::uint8_t> storage_unit::read_whole(int file_no)
{
  card::stat stat;
  card::file_info info;
  std::vector<std::uint8_t> file;
  if (retry([&] { return card::get_status(slot, file_no, &stat); }) != card::ready || stat.length < 4 ||
      retry([&] { return card::fast_open(slot, file_no, &info); }) != card::ready)
    return file;
  file.assign(stat.length, 0);
  if (retry([&] { return card::read(&info, file.data(), static_cast<std::int32_t>(file.size()), 0); }) != card::ready)
    file.clear();
  card::close(&info);
  return file;
}

bool storage_unit::copy_is_whole(int file_no)
{
  const std::vector<std::uint8_t> file = read_whole(file_no);
  // has_comment is false for an empty file and must come first, or size() - 4 would wrap.
  return has_comment(file) && storage_word_sum(file.data(), file.size() - 4) == be_u32(&file[file.size() - 4]);
}

// Passing stat means that this question can rename or delete a leftover copy on the card.
bool storage_unit::file_exists(const char* file_name)
{
  card::stat stat;
  return find_file(file_name, &stat) >= 0;
}

// Builds the front of the file and fills the icon fields of stat to match. With an icon file of
// 6000 bytes whose first image data is at 256, the 5744 bytes from there follow the 64 comment
// bytes, giving 5808. Without usable icons the block is the 64 bytes alone.
std::vector<std::uint8_t> storage_unit::icon_block(card::stat& stat) const
{
  std::vector<std::uint8_t> file;
  std::uint32_t first_data = 0;
  if (mc_icon_load(file)) {
    first_data = mc_icon_init(stat, file);
    if (first_data == 0) {
      warning("%s: the icon file does not hold the images it lists; saving without icons", icon_file_name);
      stat = card::stat{};
    }
  }
  // The comment block first, then the icon images from the icon file.
  std::vector<std::uint8_t> block(comment_size);
  put_comment(block.data());
  if (first_data > 0 && first_data <= file.size()) {
    const std::size_t icon_bytes = file.size() - first_data;
    block.resize(comment_size + icon_bytes);
    std::memcpy(block.data() + comment_size, file.data() + first_data, icon_bytes);
  } else {
    stat.comment_addr = 0;
  }
  return block;
}

// Deletes an existing file before creating the new one, so save_file calls it directly only for a
// new file whose name leaves no room for "~". The comment, icon, progress, time and flag arguments
// are not used.
bool storage_unit::save_file_trc(const char* file_name, const void* data, unsigned int size, const char*,
                                 const char*, const storage_icon*, storage_progress_callback*, storage_time*,
                                 bool, bool)
{
  if (!mount_card(true))
    return false;
  bool saved = false;
  char cut[card::name_size] = {};
  std::strncpy(cut, file_name, card::name_size - 1);
  card::stat old;
  const int existing = find_file(cut, &old);
  card::stat prepared;
  const std::vector<std::uint8_t> block = icon_block(prepared);
  // Block, data and checksum are rounded up to whole sectors: 5808 + 3000 + 4 is 8812, which
  // sectors of 8192 make 16384. The sum is made in 64 bits so that a large size cannot wrap.
  const std::uint64_t needed = block.size() + std::uint64_t{size} + 4;
  const auto length = static_cast<std::uint32_t>((needed + static_cast<std::uint32_t>(sector_size) - 1) /
                                                 static_cast<std::uint32_t>(sector_size) * static_cast<std::uint32_t>(sector_size));
  card::file_info info;
  card::stat status;
  // The entry describes the icons before the data goes in, so that a file holding data
  // always says where that data begins.
  if ((existing < 0 || retry([&] { return card::fast_delete(slot, existing); }) == card::ready) &&
      (last_result = retry([&] { return card::create(slot, cut, length, &info); })) == card::ready &&
      (last_result = retry([&] { return card::get_status(slot, info.file_no, &status); })) == card::ready) {
    status.banner_format = prepared.banner_format;
    status.icon_addr = prepared.icon_addr;
    status.icon_format = prepared.icon_format;
    status.icon_speed = prepared.icon_speed;
    status.comment_addr = prepared.comment_addr;
    last_result = retry([&] { return card::set_status(slot, info.file_no, &status); });
    // Read back to learn where the card places the data. load_file reads from that offset, so it
    // must equal the block's length.
    if (last_result == card::ready &&
        (last_result = retry([&] { return card::get_status(slot, info.file_no, &status); })) == card::ready &&
        status.offset_data != block.size()) {
      error("%s: the card places the data at %u, not after the %zu icon bytes", file_name,
            static_cast<unsigned>(status.offset_data), block.size());
      last_result = card::fatal_error;
    }
    if (last_result == card::ready) {
      const std::vector<std::uint8_t> buffer = file_image(block, data, size, length);
      last_result = retry([&] { return card::write(&info, buffer.data(), static_cast<std::int32_t>(length), 0); });
    }
    if (last_result == card::ready)
      last_result = retry([&] { return card::close(&info); });
    saved = last_result == card::ready;
  }
  unmount_card();
  return saved;
}

// The length must be at least block, data and 4 bytes; zeros fill the space between. For a length
// of 16384 the sum covers the first 16380 bytes and is stored at 16380.
std::vector<std::uint8_t> storage_unit::file_image(const std::vector<std::uint8_t>& block, const void* data,
                                                   unsigned int size, std::uint32_t length)
{
  std::vector<std::uint8_t> buffer(length, 0);
  std::memcpy(buffer.data(), block.data(), block.size());
  std::memcpy(buffer.data() + block.size(), data, size);
  put_be_u32(&buffer[length - 4], storage_word_sum(buffer.data(), length - 4));
  return buffer;
}

// Overwrites the old file, described by stat, at its old length when there is no room for a copy.
// The directory entry is not rewritten, so the new icon block must match the old one's layout and
// length.
bool storage_unit::write_in_place(const char* file_name, const card::stat& stat, const void* data, unsigned int size)
{
  card::stat prepared;
  const std::vector<std::uint8_t> block = icon_block(prepared);
  const bool same_layout = prepared.banner_format == stat.banner_format && prepared.icon_addr == stat.icon_addr &&
                           prepared.icon_format == stat.icon_format && prepared.icon_speed == stat.icon_speed &&
                           prepared.comment_addr == stat.comment_addr && stat.offset_data == block.size();
  if (!same_layout || block.size() + std::uint64_t{size} + 4 > stat.length) {
    error("%s: no room on the card for a new copy and the save does not fit the old file; the old save is kept",
          file_name);
    return false;
  }
  const int number = find_file(file_name, nullptr);
  card::file_info info;
  const std::vector<std::uint8_t> buffer = file_image(block, data, size, stat.length);
  // One write replaces the whole file: it either happens or leaves the old save as it was.
  if (number < 0 || (last_result = retry([&] { return card::fast_open(slot, number, &info); })) != card::ready ||
      (last_result = retry([&] {
         return card::write(&info, buffer.data(), static_cast<std::int32_t>(buffer.size()), 0);
       })) != card::ready) {
    error("%s: the save could not be written; the old save is kept", file_name);
    return false;
  }
  last_result = retry([&] { return card::close(&info); });
  return last_result == card::ready;
}

// When a file is replaced, the order of steps keeps one complete save throughout. Cut off before
// the delete, the next find_file with stat keeps the old file and drops the copy; cut off between
// delete and rename, it finds no file and renames the whole copy.
bool storage_unit::save_through_copy(const char* file_name, bool exists, const void* data, unsigned int size)
{
  const std::string temporary = std::string("~") + file_name;
  if (!save_file_trc(temporary.c_str(), data, size, nullptr, nullptr, nullptr, nullptr, nullptr, false, false))
    return false;
  // Both lookups pass null so that the new copy is not settled away, and both files must be found
  // before the old one is deleted.
  const int copy = find_file(temporary.c_str(), nullptr);
  const int old = exists ? find_file(file_name, nullptr) : -1;
  if (copy < 0 || (exists && old < 0))
    return false;
  if (old >= 0 && (last_result = retry([&] { return card::fast_delete(slot, old); })) != card::ready)
    return false;
  last_result = retry([&] { return card::rename(slot, temporary.c_str(), file_name); });
  return last_result == card::ready;
}

// Holds the card mounted throughout, so the nested calls only count. A name with room for "~" goes
// through a copy, unless the file exists and the card lacks the blocks for a second one; then it
// is overwritten in place. A new file with a longer name is written directly, having no old save
// to lose.
bool storage_unit::save_file(const char* file_name, const void* data, unsigned int size, const char* comment1,
                             const char* comment2, const storage_icon* icon, storage_progress_callback* progress,
                             storage_time* time, bool flag1, bool flag2)
{
  if (!mount_card(true))
    return false;
  bool saved = false;
  card::stat stat;
  // This lookup also removes a copy left beside the file, so its blocks are free again before
  // get_free_blocks counts them.
  const bool exists = find_file(file_name, &stat) >= 0;
  // The temporary copy is "~" and the name, which must fit a card name.
  const bool room_for_copy = std::strlen(file_name) < card::name_size - 1;
  if (exists && !room_for_copy) {
    error("%s: a file saved over needs a name of at most %d characters; the old save is kept", file_name,
          card::name_size - 2);
  } else if (!room_for_copy) {
    saved = save_file_trc(file_name, data, size, comment1, comment2, icon, progress, time, flag1, flag2);
  } else if (exists && get_required_blocks(static_cast<int>(size)) > get_free_blocks()) {
    saved = write_in_place(file_name, stat, data, size);
  } else {
    saved = save_through_copy(file_name, exists, data, size);
  }
  unmount_card();
  return saved;
}

// Gives size on success, -3 for a wrong checksum, and 0 for a missing file or another failure.
int storage_unit::load_file(const char* file_name, void* buffer, unsigned int size, storage_progress_callback*,
                            bool, bool)
{
  if (!mount_card(true))
    return 0;
  int answer = 0;
  card::stat stat;
  card::file_info info;
  if (find_file(file_name, &stat) < 0) {
    answer = 0;
  } else if (!buffer) {
    // With no buffer nothing is read: the answer runs from the data's offset to the file's end,
    // padding and checksum included, so 16384 - 5808 gives 10576.
    answer = stat.offset_data < stat.length ? static_cast<int>(stat.length - stat.offset_data) : 0;
  } else if (stat.length < 4 || stat.offset_data > stat.length - 4 || size > stat.length - 4 - stat.offset_data) {
    error("%s: the file is too short for %u bytes of data", file_name, size);
  } else {
    const card::stat found = stat;
    const int number = find_file(file_name, nullptr);
    std::vector<std::uint8_t> whole(found.length);
    if (number >= 0 && (last_result = retry([&] { return card::fast_open(slot, number, &info); })) == card::ready &&
        (last_result = retry([&] {
           return card::read(&info, whole.data(), static_cast<std::int32_t>(whole.size()), 0);
         })) == card::ready) {
      // The whole file is summed before a byte is copied, so a damaged file leaves the caller's
      // buffer as it was.
      if (storage_word_sum(whole.data(), whole.size() - 4) != be_u32(&whole[whole.size() - 4])) {
        last_result = card::io_error;
        card::close(&info);
        answer = -3;
      } else {
        std::memcpy(buffer, whole.data() + found.offset_data, size);
        last_result = card::close(&info);
        answer = last_result == card::ready ? static_cast<int>(size) : 0;
      }
    }
  }
  unmount_card();
  return answer;
}

bool storage_unit::erase_file(const char* file_name)
{
  if (!mount_card(true))
    return false;
  last_result = retry([&] { return card::delete_file(slot, file_name); });
  unmount_card();
  return last_result == card::ready;
}

// Mounts without the check, so that a card with broken or wrongly encoded contents can be
// formatted.
bool storage_unit::format()
{
  if (!mount_card(false))
    return false;
  last_result = card::format(slot);
  unmount_card();
  return last_result == card::ready;
}

storage_mgr* storage_mgr::instance = nullptr;

storage_mgr::storage_mgr()
{
  instance = this;
  storage_init_called = true;
}

storage_mgr::~storage_mgr()
{
  debug_print("Shutting down backup subsystem");
  storage_init_called = false;
  if (instance == this)
    instance = nullptr;
}

// Makes a new unit on each call, which the caller gives back through release_unit. Null means a
// slot out of range or no card; a damaged card still gives a unit, whose get_last_error tells the
// fault.
storage_unit* storage_mgr::get_unit(unsigned int slot)
{
  if (slot >= static_cast<unsigned>(card::slot_count))
    return nullptr;
  storage_unit* unit = new storage_unit(static_cast<int>(slot));
  if (unit->get_last_error() == STORAGE_NO_CARD) {
    delete unit;
    unit = nullptr;
  }
  tables[slot].handed_out = unit;
  return unit;
}

void storage_mgr::release_unit(storage_unit* unit)
{
  if (!unit)
    return;
  slot_tables& table = tables[static_cast<std::size_t>(unit->get_slot())];
  if (table.handed_out == unit)
    table.handed_out = nullptr;
  // A single mount still held is released first, while the unit exists.
  if (unit->get_mount_count() == 1)
    unit->unmount_card();
  delete unit;
}

// The unit is not deleted here; its holder still has to release it.
void storage_mgr::forget_slot(int slot)
{
  tables[static_cast<std::size_t>(slot)].handed_out = nullptr;
}

storage_unit_changed_callback* storage_unit_changed_callback::callback_list = nullptr;

storage_unit_changed_callback::storage_unit_changed_callback() : next(callback_list)
{
  callback_list = this;
}

// Walks the links rather than the nodes, so removing the head needs no case of its own.
storage_unit_changed_callback::~storage_unit_changed_callback()
{
  for (storage_unit_changed_callback** link = &callback_list; *link; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
}

// Compares each slot with what the last call saw, a wrong device counting as present. seen_present
// starts false, so a card already in at the first call is reported as a change.
void doCheckMUs()
{
  for (int slot = 0; slot < card::slot_count; ++slot) {
    std::int32_t mbits = 0;
    std::int32_t sector = 0;
    const std::int32_t probed = retry([&] { return card::probe_ex(slot, &mbits, &sector); });
    const bool present = probed == card::ready || probed == card::wrong_device;
    slot_tables& table = tables[static_cast<std::size_t>(slot)];
    if (present == table.seen_present)
      continue;
    // Stored before the listeners run, so a call made from inside one does not report the same
    // change again.
    table.seen_present = present;
    // The next pointer is read after the listener returns, so a listener must not destroy itself
    // during the call.
    for (storage_unit_changed_callback* listener = storage_unit_changed_callback::callback_list; listener;
         listener = listener->next)
      listener->storage_unit_changed(static_cast<unsigned>(slot));
  }
}
