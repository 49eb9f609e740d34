/*
 * Reads files from the disc or from bytes already in memory, and writes files through the
 * development host. Opening picks the source: a host handle for mode 2, a disc entry otherwise, or
 * shared bytes through open_bytes. A read is cut into pieces that suit the disc's transfer rules,
 * and fetch serves each piece from memory, from the read-ahead or straight from the drive. Closing
 * hands the read-ahead block to a pool shared by all files under a lock. The host_ functions at
 * the end forward to the console's host interface.
 */
#include "core/os_file.h"

#include "console/host.h"
#include "core/developer_options.h"
#include "core/error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

bool os_file::system_locked = false;

namespace {

// Read-aheads of closed files, handed to the next files read: a file opened and read once
// costs no allocation.
std::mutex spare_lock;
// Grows to the largest number of blocks that files held at one time; nothing here trims it.
std::vector<std::unique_ptr<os_file::read_ahead>> spare_read_aheads;

}  // namespace

std::unique_ptr<os_file::read_ahead> os_file::take_read_ahead()
{
  std::lock_guard guard(spare_lock);
  if (spare_read_aheads.empty())
    return std::make_unique<read_ahead>();
  std::unique_ptr<read_ahead> block = std::move(spare_read_aheads.back());
  spare_read_aheads.pop_back();
  return block;
}

void os_file::give_back_read_ahead()
{
  // Emptied even when there is no block, so that fetch can't take a later block's leftover bytes
  // for this file's.
  ahead_length = 0;
  if (!ahead)
    return;
  std::lock_guard guard(spare_lock);
  spare_read_aheads.push_back(std::move(ahead));
}
char os_file::root_dir[os_file::max_name];
char os_file::pre_root_dir[os_file::max_name];


os_file::os_file() = default;

os_file::os_file(const stringx& name, int mode)
{
  open(name, mode);
}

os_file::~os_file()
{
  if (is_open)
    close();
  give_back_read_ahead();
}

void os_file::warn_if_locked(const char* file_name)
{
  // Only prints: a locked system still goes on to open or look up the file.
  if (system_locked && !developer_flag(os_developer_options::MOVE_EDITOR))
    vrxPrintf("%s: os_file system is locked; no file access allowed\n", file_name);
}

void os_file::set_name(const char* file_name)
{
  const std::size_t length = std::min(std::strlen(file_name), sizeof name - 1);
  std::memcpy(name, file_name, length);
  name[length] = 0;
}

bool os_file::open(const char* file_name, int open_mode, std::int32_t known)
{
  if (is_open)
    close();
  warn_if_locked(file_name);
  set_name(file_name);
  mode = open_mode;

  // The options file is read before the options exist, so it never depends on them.
  const bool options_file = std::strcmp(file_name, "GAME.INI") == 0;
  // Both tries read the same entry: a name is looked up once.
  std::int32_t entry = known;
  // An entry passed in counts as a finished lookup, so the name is not searched for at all.
  bool looked_up = known >= 0;
  const auto try_disc = [&] {
    if (!looked_up)
      entry = disc_entry(file_name);
    looked_up = true;
    return open_on_disc(entry);
  };
  // A failed first try is not final: the block below may try the same entry again, this time
  // without asking about NO_CD.
  if ((mode & 1) && !options_file && !developer_flag(os_developer_options::NO_CD) && try_disc())
    return true;
  if ((mode & 6) || options_file || !developer_flag(os_developer_options::CD_ONLY)) {
    // Exactly 2 creates a host file; other modes that get here, such as 4 or 3, read the disc.
    if (mode == 2) {
      host_handle = host_fopen(file_name, HOST_WRITE);
      is_open = host_handle != -1;
    } else {
      try_disc();
    }
  }
  return is_open;
}

// Both ways open(name, 1) may take look on the disc alone; it takes one of them unless both
// NO_CD and CD_ONLY are set for a file other than the options file.
std::int32_t os_file::find_entry(const char* file_name, std::int32_t known)
{
  warn_if_locked(file_name);
  const bool options_file = std::strcmp(file_name, "GAME.INI") == 0;
  const bool tried = options_file || !developer_flag(os_developer_options::NO_CD) ||
                     !developer_flag(os_developer_options::CD_ONLY);
  if (!tried)
    return -1;
  return known >= 0 ? known : disc_entry(file_name);
}

// The disc splits paths at '\\' as at '/', so the name is looked up as it is.
std::int32_t os_file::disc_entry(const char* file_name)
{
  // set_name cuts a name to 255 characters, so a longer one is refused here instead of being
  // opened under a name that get_name could not give back in full.
  if (std::strlen(file_name) >= max_name)
    return -1;
  return console::dvd::convert_path_to_entrynum(file_name);
}

bool os_file::open_on_disc(std::int32_t entry)
{
  if (entry < 0 || !console::dvd::fast_open(entry, &info))
    return false;
  is_open = true;
  position = 0;
  ahead_length = 0;
  return true;
}

void os_file::open_bytes(std::shared_ptr<const file_bytes> bytes, const char* file_name)
{
  if (is_open)
    close();
  set_name(file_name);
  mode = 1;
  // The length goes into info because read and get_size take it from there for disc and memory
  // files alike.
  info.length = static_cast<std::uint32_t>(bytes->size);
  memory = std::move(bytes);
  is_open = true;
  position = 0;
  ahead_length = 0;
}

std::shared_ptr<const file_bytes> os_file::read_whole()
{
  if (!is_open || host_handle != -1)
    return nullptr;
  constexpr int unit = console::dvd::transfer_unit;
  const int size = static_cast<int>(info.length);
  // Rounds up to whole transfer units: with a unit of 32, 100 bytes become 128. The size kept
  // beside the block remains 100, so the padding is not taken for file content.
  const int padded = (size + unit - 1) / unit * unit;
  auto whole = std::make_shared<file_bytes>();
  whole->bytes = make_file_block(static_cast<std::size_t>(padded));
  whole->size = size;
  if (!disc_read(whole->bytes.get(), padded, 0))
    return nullptr;
  return whole;
}

void os_file::close()
{
  // The mode is still that of the file being closed, since open and open_bytes close before they
  // set a new one.
  if (mode == 2 && host_handle != -1) {
    host_fclose(host_handle);
    host_handle = -1;
  } else {
    console::dvd::close(&info);
  }
  is_open = false;
  position = 0;
  // Drops this file's share of the bytes; other holders of the same pointer keep them alive.
  memory.reset();
  give_back_read_ahead();
}

bool os_file::disc_read(void* address, int length, int offset)
{
  for (int attempt = 0; attempt < read_tries; ++attempt) {
    // A negative result is tried again, up to eight times in all; a short count ends the loop at
    // once.
    const std::int32_t got = console::dvd::read_prio(&info, address, length, offset, 2);
    if (got == length)
      return true;
    // A file cut short stays short: trying again reads no more.
    if (got >= 0) {
      error("os_file: disc read of %d bytes at %d of %s failed: the file ends after %d of its %u bytes", length,
            offset, name, offset + got, info.length);
      return false;
    }
  }
  error("os_file: disc read of %d bytes at %d of %s failed", length, offset, name);
  return false;
}

bool os_file::fetch(unsigned char* out, int count, int offset, bool direct)
{
  if (memory) {
    // The read's rules were checked in read(); bytes in memory need neither the drive nor
    // the bounce buffer.
    std::memcpy(out, memory->bytes.get() + offset, static_cast<size_t>(count));
    return true;
  }
  constexpr int unit = console::dvd::transfer_unit;
  // The whole piece must lie in the block. A piece that is only partly held is read again from its
  // own offset, not joined from two fills. An empty read-ahead holds no piece, since the pieces
  // asked for are at least one byte long.
  const bool held = ahead && offset >= ahead_start && offset + count <= ahead_start + ahead_length;
  if (!held && direct && count >= read_ahead::size)
    return disc_read(out, count, offset);
  if (!held) {
    if (!ahead)
      ahead = take_read_ahead();
    const int rest = static_cast<int>(info.length) - offset;
    // Marked empty before the drive overwrites the block, so a failed read leaves no half-replaced
    // bytes that a later fetch would accept.
    ahead_length = 0;
    // Near the end of the file the transfer still covers whole units. With 100 bytes left and a
    // unit of 32 it asks for 128, but ahead_length below counts only the 100 that belong to the
    // file.
    const int length = std::min(read_ahead::size, (rest + unit - 1) / unit * unit);
    if (!disc_read(ahead->bytes, length, offset))
      return false;
    ahead_start = offset;
    ahead_length = std::min(length, rest);
  }
  std::memcpy(out, ahead->bytes + (offset - ahead_start), static_cast<size_t>(count));
  return true;
}

int os_file::read(void* buffer, int count)
{
  if (!is_open)
    return -1;
  if (host_handle != -1)
    return host_read(host_handle, buffer, count);
  if (count < 0 || position < 0)
    return -1;
  // Cuts the request at the end of the file: at position 90 of 100, a request for 50 becomes 10.
  // At or past the end it becomes 0, and the read returns 0, not an error.
  count = std::min(count, std::max(0, static_cast<int>(info.length) - position));

  constexpr int unit = console::dvd::transfer_unit;
  constexpr int step = console::dvd::position_unit;
  auto* out = static_cast<unsigned char*>(buffer);
  int delivered = 0;

  // The drive needs an aligned destination, so the bytes up to the next boundary are copied
  // through the read-ahead. With a unit of 32, a buffer 8 bytes past a boundary and a count of
  // 100, the head is 24, the middle 64 and the tail 12.
  const int misalign = static_cast<int>(reinterpret_cast<std::uintptr_t>(out) % unit);
  if (misalign != 0 && count > 0) {
    const int head = std::min(unit - misalign, count);
    // The head's length must itself be a multiple of the position step, or the next piece would
    // start at an offset the drive doesn't take. This holds even when the head is the whole read.
    if (head % step != 0 || position % step != 0 || !fetch(out, head, position, false))
      return -1;
    position += head;
    out += head;
    count -= head;
    delivered += head;
  }

  const int middle = count / unit * unit;
  if (middle > 0) {
    // The destination is aligned and the length is in whole units by now, so fetch may bypass the
    // read-ahead once the piece reaches 4096 bytes.
    if (position % step != 0 || !fetch(out, middle, position, true))
      return -1;
    position += middle;
    out += middle;
    delivered += middle;
  }

  const int tail = count - middle;
  if (tail > 0) {
    // A tail may have any length, but an odd one leaves the position off the step; the next read
    // that has bytes to deliver then returns -1 unless set_fp moves the position first.
    if (position % step != 0 || !fetch(out, tail, position, false))
      return -1;
    position += tail;
    delivered += tail;
  }
  return delivered;
}

int os_file::write(void* data, int count)
{
  if (host_handle == -1)
    return -1;
  return host_write(host_handle, data, count);
}

int os_file::get_size()
{
  if (!is_open)
    return -1;
  if (mode == 2)
    return host_get_size(host_handle);
  return static_cast<int>(info.length);
}

void os_file::set_fp(int offset, filepos_t origin)
{
  switch (origin) {
  case FP_BEGIN:
    position = offset;
    break;
  case FP_END:
    // The offset counts backwards from the end: 10 in a file of 100 bytes gives position 90.
    position = get_size() - offset;
    break;
  case FP_CURRENT:
    error("os_file::set_fp( ..., FP_CURRENT ) is unsupported on this platform");
    break;
  }
}

bool os_file::at_eof()
{
  // True at once for an empty file, and also for a closed one, whose size is -1 against a position
  // of 0.
  return position >= get_size();
}

void os_file::set_root_dir(const stringx& dir)
{
  std::snprintf(root_dir, sizeof root_dir, "%s", dir.c_str());
}

void os_file::set_pre_root_dir(const stringx& dir)
{
  std::snprintf(pre_root_dir, sizeof pre_root_dir, "%s", dir.c_str());
}

bool host_attached()
{
  return console::host::attached();
}

int host_fopen(const char* name, host_fopen_flags_t flags)
{
  return flags == HOST_WRITE ? console::host::create(name) : console::host::open(name);
}

void host_fclose(int handle)
{
  console::host::close(handle);
}

void host_fprintf(int handle, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // Measuring uses up an argument list, so it works on a copy and leaves args fresh for the real
  // formatting.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    // One byte more than the text, for the terminator vsnprintf writes; only length bytes go to
    // the host.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    console::host::write(handle, text.data(), length);
  }
  va_end(args);
}

int host_read(int handle, void* buffer, int count)
{
  return console::host::read(handle, buffer, count);
}

int host_write(int handle, const void* data, int count)
{
  return console::host::write(handle, data, count);
}

int host_fseek(int handle, int offset, host_seek_mode_t mode)
{
  const console::host::origin from = mode == HOST_BEGIN ? console::host::origin::start
                                     : mode == HOST_CUR ? console::host::origin::current
                                                        : console::host::origin::end;
  return console::host::seek(handle, offset, from);
}

int host_get_size(int handle)
{
  return console::host::size(handle);
}

namespace
{
constexpr std::size_t file_block_alignment = 32;
}

// The alignment must be the one make_file_block allocates with, as aligned delete requires.
void file_block_release::operator()(char* block) const
{
  ::operator delete[](block, std::align_val_t{file_block_alignment});
}

file_block make_file_block(std::size_t size)
{
  // The bytes are not initialised, the extra one included: whoever wants a terminated text writes
  // the terminator.
  return file_block(static_cast<char*>(::operator new[](size + 1, std::align_val_t{file_block_alignment})));
}
