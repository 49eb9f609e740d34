/*
 * Maps small integer handles to C stdio streams opened under one root directory. create and open
 * both go through open_as, which resolves the path against the root, opens the stream and files it
 * in a table; the other handle calls find it again through file_of. One mutex guards the root and
 * the table and is held through each whole operation, so file work runs one call at a time.
 */
#include "console/host.h"

#include "console/dvd.h"
#include "console/root_path.h"

#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

namespace console::host {

namespace fs = std::filesystem;

namespace {

struct host_files {
  std::mutex lock;
  fs::path root;
  std::vector<std::FILE*> open;  // indexed by handle; null when free
};

host_files& the_host()
{
  static host_files h;
  return h;
}

// Call with the lock held.
std::FILE* file_of(host_files& h, int handle)
{
  if (handle < 0 || static_cast<size_t>(handle) >= h.open.size())
    return nullptr;
  return h.open[handle];
}

int open_as(const char* path, bool for_writing)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  if (!path)
    return -1;
  std::optional<fs::path> found = resolve_in_root(h.root, path, for_writing);
  // Keeps the filesystem calls below from throwing. Its value is not read: a folder that could not
  // be made shows up as fopen failing.
  std::error_code ec;
  if (!found || fs::is_directory(*found, ec))
    return -1;
  // Tools write their lists and archives next to folders that only the disc has yet.
  if (for_writing)
    fs::create_directories(found->parent_path(), ec);
  std::FILE* file = std::fopen(found->c_str(), for_writing ? "wb" : "rb");
  if (!file)
    return -1;
  if (for_writing)
    dvd::note_written(*found);
  // The lowest free slot is used first: with 0, 1 and 2 open, closing 1 makes the next file handle
  // 1. A caller must drop a handle once it is closed.
  for (size_t i = 0; i < h.open.size(); ++i)
    if (!h.open[i]) {
      h.open[i] = file;
      return static_cast<int>(i);
    }
  h.open.push_back(file);
  return static_cast<int>(h.open.size() - 1);
}

}  // namespace

void set_root(const fs::path& root)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  h.root = root;
}

bool attached()
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  return !h.root.empty();
}

int create(const char* path)
{
  return open_as(path, true);
}

int open(const char* path)
{
  return open_as(path, false);
}

int read(int handle, void* buffer, int count)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  std::FILE* file = file_of(h, handle);
  if (!file || !buffer || count < 0)
    return -1;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(count), file);
  // End of file also gives zero, so ferror tells the two apart. Ten bytes left and 32 asked gives
  // 10, then 0.
  if (got == 0 && std::ferror(file)) {
    std::clearerr(file);
    return -1;
  }
  return static_cast<int>(got);
}

int write(int handle, const void* data, int count)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  std::FILE* file = file_of(h, handle);
  if (!file || !data || count < 0)
    return -1;
  size_t put = std::fwrite(data, 1, static_cast<size_t>(count), file);
  if (put != static_cast<size_t>(count)) {
    std::clearerr(file);
    return -1;
  }
  return count;
}

int seek(int handle, int offset, origin from)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  std::FILE* file = file_of(h, handle);
  if (!file)
    return -1;
  int whence = from == origin::start ? SEEK_SET : from == origin::current ? SEEK_CUR : SEEK_END;
  if (std::fseek(file, offset, whence) != 0)
    return -1;
  long at = std::ftell(file);
  return at < 0 || at > INT_MAX ? -1 : static_cast<int>(at);
}

int size(int handle)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  std::FILE* file = file_of(h, handle);
  if (!file)
    return -1;
  // The length is found by moving to the end and back; the lock keeps other calls from seeing the
  // moved position.
  long at = std::ftell(file);
  if (at < 0 || std::fseek(file, 0, SEEK_END) != 0)
    return -1;
  long end = std::ftell(file);
  std::fseek(file, at, SEEK_SET);
  return end < 0 || end > INT_MAX ? -1 : static_cast<int>(end);
}

void close(int handle)
{
  host_files& h = the_host();
  std::lock_guard guard(h.lock);
  if (std::FILE* file = file_of(h, handle)) {
    std::fclose(file);
    // The slot is emptied, not erased, since erasing would shift every later handle.
    h.open[handle] = nullptr;
  }
}

}  // namespace console::host
