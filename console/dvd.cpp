#include "console/dvd.h"

#include "console/debug_output.h"
#include "console/disc_index.h"
#include "console/os.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console::dvd {

namespace fs = std::filesystem;

namespace {

// Files whose descriptors the disc keeps once opened, leaving the program descriptors to spare
// beside the index's folders.
constexpr std::size_t kept_file_limit = 512;

struct disc {
  std::mutex lock;
  fs::path root;
  disc_index index;
  std::vector<bool> opened;  // by entry, since the disc was mounted
  // By entry, the host file opened first, so that opening it again asks nothing of the host;
  // none for one not opened yet. An open file shares it, and holds it while the disc changes.
  std::vector<std::shared_ptr<const descriptor>> kept;
  std::size_t kept_count = 0;
};

disc& the_disc()
{
  static disc d;
  return d;
}

std::atomic<drive_status> drive{drive_ready};
std::atomic<std::uint32_t> listing_count{0};
std::atomic<std::int64_t> read_fault{-1};

bool breaks_transfer_rules(const void* address, std::int32_t length, std::int32_t offset)
{
  return reinterpret_cast<std::uintptr_t>(address) % transfer_unit != 0 || length < 0 ||
         length % transfer_unit != 0 || offset < 0 || offset % position_unit != 0;
}

// Opens a file of the disc through no link, so that a path changed into a link after the
// listing cannot lead out of the disc: by its name in the folder held open for it, which
// O_NOFOLLOW keeps from being a link, else by its link-free path below the directory. Not
// blocking: a file changed into a pipe after the listing must not hold the open.
int open_below(const disc& d, std::int32_t entry)
{
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const int folder = d.index.folder_descriptor(entry);
  if (folder >= 0)
    return ::openat(folder, d.index.host_name(entry), flags);
  return open_beneath(d.index.root_descriptor(), d.index.relative_host_path(entry), flags);
}

// The host file of an entry: the one kept since it was first opened, else one opened below
// the disc, kept while there is room when the listing knows the file (a file the host wrote
// since may be another each time); none when it cannot be opened.
std::shared_ptr<const descriptor> open_host_file(disc& d, std::int32_t entry)
{
  std::shared_ptr<const descriptor>& kept = d.kept[static_cast<size_t>(entry)];
  const bool known = d.index.identity(entry).inode != 0;
  if (kept && known)
    return kept;
  if (kept) {
    kept.reset();
    --d.kept_count;
  }
  descriptor opened(open_below(d, entry));
  if (opened.get() < 0)
    return nullptr;
  auto held = std::make_shared<const descriptor>(std::move(opened));
  if (known && d.kept_count < kept_file_limit) {
    kept = held;
    ++d.kept_count;
  }
  return held;
}

// The descriptors kept for the disc mounted before, each moved to the entry of `index` that
// names the same file; the others are closed. A kept file is measured, not taken as listed:
// the host may have replaced it between its listing and its first open.
std::vector<std::shared_ptr<const descriptor>> carried(disc& d, const disc_index& index)
{
  std::vector<std::pair<file_identity, std::shared_ptr<const descriptor>>> held;
  for (std::shared_ptr<const descriptor>& kept : d.kept) {
    struct stat measured {};
    if (kept && fstat(kept->get(), &measured) == 0)
      held.emplace_back(file_identity{static_cast<std::uint64_t>(measured.st_dev),
                                      static_cast<std::uint64_t>(measured.st_ino)},
                        std::move(kept));
  }
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<const descriptor>> out(static_cast<size_t>(index.size()));
  for (std::int32_t entry = 0; entry < index.size() && !held.empty(); ++entry) {
    const file_identity listed = index.identity(entry);
    const auto named = std::lower_bound(held.begin(), held.end(), listed,
                                        [](const auto& kept, const file_identity& id) { return kept.first < id; });
    if (listed.inode != 0 && named != held.end() && named->first == listed)
      out[static_cast<size_t>(entry)] = std::move(named->second);
  }
  return out;
}

// The size of an entry's open file: as listed, or measured where the host wrote the file
// since; -1 for one that is no regular file or too long for a disc.
std::int64_t open_file_size(const disc& d, std::int32_t entry, int descriptor)
{
  std::int64_t size = d.index.file_size(entry);
  if (size < 0) {
    struct stat measured {};
    if (fstat(descriptor, &measured) != 0 || !S_ISREG(measured.st_mode))
      return -1;
    size = measured.st_size;
  }
  return size > INT32_MAX ? -1 : size;
}

}  // namespace

void set_root(const fs::path& root)
{
  disc_index index(root);
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  d.root = root;
  d.kept = carried(d, index);
  d.kept_count = static_cast<std::size_t>(
      std::count_if(d.kept.begin(), d.kept.end(), [](const auto& kept) { return kept != nullptr; }));
  d.index = std::move(index);
  d.opened.assign(static_cast<size_t>(d.index.size()), false);
  ++listing_count;
}

void rescan()
{
  disc& d = the_disc();
  std::unique_lock guard(d.lock);
  const fs::path root = d.root;
  guard.unlock();
  set_root(root);
}

void note_written(const fs::path& host_file)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  if (d.index.add_written(host_file)) {
    d.opened.push_back(false);
    d.kept.emplace_back();
    ++listing_count;
  }
}

std::uint32_t listing_changes()
{
  return listing_count;
}

std::vector<fs::path> opened_files()
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  std::vector<fs::path> out;
  for (std::int32_t entry = 0; entry < d.index.size(); ++entry)
    if (d.opened[static_cast<size_t>(entry)])
      out.push_back(d.index.host_path(entry));
  return out;
}

std::int32_t convert_path_to_entrynum(const char* path)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  return path ? d.index.find(path) : -1;
}

bool any_file_named(const char* name)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  return name && d.index.holds_file_named(name);
}

bool fast_open(std::int32_t entry, file_info* info)
{
  disc& d = the_disc();
  std::lock_guard guard(d.lock);
  if (!info || entry < 0 || entry >= d.index.size())
    return false;
  std::shared_ptr<const descriptor> held = open_host_file(d, entry);
  if (!held)
    return false;
  const std::int64_t size = open_file_size(d, entry, held->get());
  if (size < 0)
    return false;
  d.opened[static_cast<size_t>(entry)] = true;
  info->entry = entry;
  info->length = static_cast<std::uint32_t>(size);
  info->descriptor = held->get();
  info->host = std::move(held);
  return true;
}

bool open(const char* path, file_info* info)
{
  return fast_open(convert_path_to_entrynum(path), info);
}

bool close(file_info* info)
{
  if (!info || info->descriptor < 0)
    return false;
  info->host.reset();
  info->descriptor = -1;
  info->entry = -1;
  info->length = 0;
  return true;
}

std::int32_t read_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                       std::int32_t)
{
  os::yield_to_higher_threads();
  if (!info || info->descriptor < 0)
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
  std::int64_t got = 0;
  while (got < in_file) {
    const ssize_t part = ::pread(info->descriptor, out + got, static_cast<size_t>(in_file - got), offset + got);
    if (part < 0 && errno == EINTR)
      continue;
    if (part < 0)
      return -1;
    // The file ends before its listed size: the host cut it.
    if (part == 0)
      return static_cast<std::int32_t>(got);
    got += part;
  }
  std::memset(out + in_file, 0, static_cast<size_t>(length - in_file));
  return length;
}

bool read_async_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                     read_callback callback, std::int32_t priority)
{
  if (!info || info->descriptor < 0)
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
  if (!info || info->descriptor < 0 || drive == drive_ready)
    return drive_ready;
  return drive;
}

}  // namespace console::dvd
