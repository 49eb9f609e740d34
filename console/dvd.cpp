#include "console/dvd.h"

#include "console/debug_output.h"
#include "console/os.h"
#include "console/root_path.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace console::dvd {

namespace fs = std::filesystem;

namespace {

struct disc {
  std::mutex lock;
  fs::path root;
  std::vector<fs::path> entries;
};

disc& the_disc()
{
  static disc d;
  return d;
}

std::atomic<drive_status> drive{drive_ready};
std::atomic<std::int64_t> read_fault{-1};

bool breaks_transfer_rules(const void* address, std::int32_t length, std::int32_t offset)
{
  return reinterpret_cast<std::uintptr_t>(address) % transfer_unit != 0 || length < 0 ||
         length % transfer_unit != 0 || offset < 0 || offset % position_unit != 0;
}

}  // namespace

file_info::~file_info()
{
  if (handle)
    std::fclose(handle);
}

void set_root(const fs::path& root)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  d.root = root;
  d.entries.clear();
}

std::int32_t convert_path_to_entrynum(const char* path)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  if (!path)
    return -1;
  std::optional<fs::path> found = resolve_in_root(d.root, path, false);
  std::error_code ec;
  if (!found || !fs::is_regular_file(*found, ec))
    return -1;
  auto known = std::find(d.entries.begin(), d.entries.end(), *found);
  if (known != d.entries.end())
    return static_cast<std::int32_t>(known - d.entries.begin());
  d.entries.push_back(*found);
  return static_cast<std::int32_t>(d.entries.size() - 1);
}

bool fast_open(std::int32_t entry, file_info* info)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  if (!info || entry < 0 || static_cast<size_t>(entry) >= d.entries.size())
    return false;
  std::FILE* handle = std::fopen(d.entries[entry].c_str(), "rb");
  if (!handle)
    return false;
  std::error_code ec;
  std::uintmax_t size = fs::file_size(d.entries[entry], ec);
  if (ec || size > INT32_MAX) {
    std::fclose(handle);
    return false;
  }
  if (info->handle)
    std::fclose(info->handle);
  info->entry = entry;
  info->length = static_cast<std::uint32_t>(size);
  info->handle = handle;
  return true;
}

bool open(const char* path, file_info* info)
{
  return fast_open(convert_path_to_entrynum(path), info);
}

bool close(file_info* info)
{
  if (!info || !info->handle)
    return false;
  std::fclose(info->handle);
  info->handle = nullptr;
  info->entry = -1;
  info->length = 0;
  return true;
}

std::int32_t read_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                       std::int32_t)
{
  os::yield_to_higher_threads();
  if (!info || !info->handle)
    return -1;
  if (breaks_transfer_rules(address, length, offset)) {
    debug_output::print("dvd: read of %d bytes at %d into %p breaks the transfer rules\n", length, offset, address);
    return -1;
  }
  if (read_fault >= 0 && offset + std::int64_t{length} > read_fault)
    return -1;
  const std::int64_t size = info->length;
  if (offset > size || offset + std::int64_t{length} >= size + transfer_unit) {
    debug_output::print("dvd: read of %d bytes at %d runs past the end of a %lld-byte file\n", length, offset,
          static_cast<long long>(size));
    return -1;
  }
  auto* out = static_cast<unsigned char*>(address);
  const std::int64_t in_file = std::min<std::int64_t>(length, size - offset);
  if (std::fseek(info->handle, offset, SEEK_SET) != 0)
    return -1;
  const size_t got = std::fread(out, 1, static_cast<size_t>(in_file), info->handle);
  if (got != static_cast<size_t>(in_file))
    return static_cast<std::int32_t>(got);
  std::memset(out + in_file, 0, static_cast<size_t>(length - in_file));
  return length;
}

bool read_async_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                     read_callback callback, std::int32_t priority)
{
  if (!info || !info->handle)
    return false;
  std::int32_t result = read_prio(info, address, length, offset, priority);
  if (callback)
    callback(result, info);
  return true;
}

void set_read_fault(std::int64_t offset)
{
  read_fault = offset;
}

void set_drive_state(drive_status state)
{
  drive = state;
}

drive_status get_drive_status()
{
  return drive;
}

bool check_disk()
{
  return drive == drive_ready;
}

std::int32_t cancel_all()
{
  return 0;
}

std::int32_t get_file_info_status(const file_info* info)
{
  if (!info || !info->handle || drive == drive_ready)
    return drive_ready;
  return drive;
}

}  // namespace console::dvd
