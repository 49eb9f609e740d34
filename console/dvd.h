#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace console {
class descriptor;
}

// The disc file system. The disc is a host directory, read-only while it is mounted: its
// files are listed once at mounting. Reads are synchronous.
namespace console::dvd {

// Transfer rules of the drive.
constexpr std::int32_t transfer_unit = 32;     // lengths and destination alignment
constexpr std::int32_t position_unit = 4;      // file positions

// An open disc file. `length` is the file size in bytes, as the disc was listed with.
struct file_info {
  file_info() = default;
  file_info(const file_info&) = delete;
  file_info& operator=(const file_info&) = delete;

  std::int32_t entry = -1;
  std::uint32_t length = 0;
  void* user_data = nullptr;  // free for the caller, e.g. to find its own record in a callback
  int descriptor = -1;        // the host file, -1 while none is open
  std::shared_ptr<const console::descriptor> host;  // holds `descriptor` open
};

using read_callback = void (*)(std::int32_t result, file_info* info);

// Mounts the host directory that is the disc, listing its files; forgets every entry number.
void set_root(const std::filesystem::path& root);
// Mounts the same directory again, for hosts that write it while it is mounted (tests and
// tools making discs); the files written since become visible.
void rescan();
// Lists a host file just written below the mounted directory (the host layer's writes call
// it), keeping every entry number, so that a tool reads back the archive it made.
void note_written(const std::filesystem::path& host_file);
// Counts the changes of the listing (mounts and files noted written): an entry found for a
// path names the same file while the count stays the same.
std::uint32_t listing_changes();
// The host files of the entries opened since the disc was mounted, in entry order.
std::vector<std::filesystem::path> opened_files();

// The entry number of a file, or -1 when there is none. Directories are matched ignoring
// case, '\' and '/' both separate them; a path that leaves the disc, or a link out of
// it, names nothing.
std::int32_t convert_path_to_entrynum(const char* path);
// Whether some file of the disc, in any folder, is named `name`, ignoring case; true as well
// for a name that is no single path part. When false, no path ending in `name` names a file.
bool any_file_named(const char* name);
bool fast_open(std::int32_t entry, file_info* info);
bool open(const char* path, file_info* info);
bool close(file_info* info);

// Reads `length` bytes at `offset` into `address`; returns `length`, -1 when the read fails,
// or the bytes read where the host file ends before the size it was opened with.
// The destination must be 32-byte aligned, the length a multiple of 32 and the offset
// a multiple of 4. A read may run less than 32 bytes past the end; those bytes read as 0.
std::int32_t read_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                       std::int32_t priority);
// The same, reporting the result through `callback` (before it returns); false when the
// read could not be issued.
bool read_async_prio(file_info* info, void* address, std::int32_t length, std::int32_t offset,
                     read_callback callback, std::int32_t priority);

// The host damages the disc: every read that reaches `offset` or past it fails, until a
// negative offset takes the damage away.
void set_read_fault(std::int64_t offset);

// The drive's states, as the drive status reports them.
enum drive_status : std::int32_t {
  drive_fatal_error = -1,
  drive_ready = 0,
  drive_busy = 1,
  drive_no_disc = 4,
  drive_cover_open = 5,
  drive_wrong_disc = 6,
  drive_retry = 11,
};

// The host sets the drive's state (the scripted input file, or a test); it starts ready.
// Reads are unaffected: they are synchronous, and the game is held while the disc is not ready.
void set_drive_state(drive_status state);
drive_status get_drive_status();
// True while the drive is ready.
bool check_disk();
// Cancels every command in flight; 0 once none is left (reads never stay in flight here).
std::int32_t cancel_all();
// The command status of an open file: its command is done (0), unless the drive is not
// ready, whose state a file's command then reports.
std::int32_t get_file_info_status(const file_info* info);

}  // namespace console::dvd
