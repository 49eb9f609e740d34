#pragma once

#include "console/dvd.h"
#include "core/stringx.h"

#include <cstddef>
#include <memory>

struct file_bytes;

// A file of the game disc, or a file written through the development host (mode 2).
// Reads obey the disc's transfer rules behind a small bounce buffer, so any position,
// length and destination that the rules allow through it can be asked for. The bounce
// buffer reads ahead: the small reads a parser makes of a file are served from memory.
class os_file
{
public:
  enum filepos_t { FP_BEGIN = 0, FP_CURRENT = 1, FP_END = 2 };

  os_file();
  os_file(const stringx& name, int mode);
  ~os_file();
  os_file(const os_file&) = delete;
  os_file& operator=(const os_file&) = delete;

  // `known` is the disc entry the name was found at since the disc's listing last changed,
  // -1 to look it up.
  bool open(const char* name, int mode, std::int32_t known = -1);
  bool open(const stringx& name, int mode, std::int32_t known = -1) { return open(name.c_str(), mode, known); }
  // Opens a disc file's bytes read before, read by the same rules as the disc file.
  void open_bytes(std::shared_ptr<const file_bytes> bytes, const char* name);
  // The whole open disc file, read from its start; null when the disc read fails.
  std::shared_ptr<const file_bytes> read_whole();
  // Whether open(name, 1) would find the file, without opening it.
  static bool exists(const char* name) { return find_entry(name) >= 0; }
  // The disc entry open(name, 1, known) would read, -1 for none.
  static std::int32_t find_entry(const char* name, std::int32_t known = -1);
  // The disc entry the file reads, -1 while it reads none (closed, from memory or the host).
  std::int32_t entry() const { return is_open && !memory ? info.entry : -1; }
  void close();
  int read(void* buffer, int count);
  int write(void* data, int count);
  int get_size();
  void set_fp(int offset, filepos_t origin);
  bool at_eof();
  bool is_file_open() const { return is_open; }
  // The name the file was last opened with, cut to max_name - 1 characters: no disc name is longer.
  const char* get_name() const { return name; }

  static void set_root_dir(const stringx& dir);
  static void set_pre_root_dir(const stringx& dir);
  static const char* get_root_dir() { return root_dir; }
  static const char* get_pre_root_dir() { return pre_root_dir; }

  static bool system_locked;

  struct read_ahead {
    static constexpr int size = 4096;
    alignas(console::dvd::transfer_unit) unsigned char bytes[size];
  };

private:
  static constexpr int max_name = 256;
  static constexpr int read_tries = 8;

  // Opens the disc entry, -1 for none.
  bool open_on_disc(std::int32_t entry);
  // The disc entry of a name, -1 for none.
  static std::int32_t disc_entry(const char* name);
  static void warn_if_locked(const char* name);
  bool disc_read(void* address, int length, int offset);
  // Copies `count` bytes at `offset` out of the read-ahead, filling it there first when it
  // does not hold them; a `direct` read at least as long as it goes straight to `out`.
  bool fetch(unsigned char* out, int count, int offset, bool direct);
  static std::unique_ptr<read_ahead> take_read_ahead();
  void give_back_read_ahead();
  void set_name(const char* file_name);

  // Kept as plain text: a file is opened far more often than its name is asked for.
  char name[max_name] = {};
  int mode = 0;
  bool is_open = false;
  console::dvd::file_info info;
  int position = 0;
  int host_handle = -1;
  std::unique_ptr<read_ahead> ahead;
  // Set while the file reads from memory rather than from the disc.
  std::shared_ptr<const file_bytes> memory;
  int ahead_start = 0;
  int ahead_length = 0;  // file bytes it holds from ahead_start

  static char root_dir[max_name];
  static char pre_root_dir[max_name];
};

// The development host's file interface; without a host every call fails.
enum host_fopen_flags_t { HOST_READ = 0, HOST_WRITE = 1 };
enum host_seek_mode_t { HOST_BEGIN = 0, HOST_CUR = 1, HOST_END = 2 };

// Whether a development host is attached at all.
bool host_attached();
int host_fopen(const char* name, host_fopen_flags_t flags);
void host_fclose(int handle);
void host_fprintf(int handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
int host_read(int handle, void* buffer, int count);
int host_write(int handle, const void* data, int count);
int host_fseek(int handle, int offset, host_seek_mode_t mode);
int host_get_size(int handle);

// Whole-file reads go straight into 32-byte aligned memory, as disc transfers need.
struct file_block_release
{
  void operator()(char* block) const;
};
using file_block = std::unique_ptr<char[], file_block_release>;
// An aligned block one byte longer than `size`, so that a text read into it can be ended.
file_block make_file_block(std::size_t size);

// A disc file's whole contents, in a block padded to the disc's transfer unit.
struct file_bytes
{
  file_block bytes;
  int size = 0;
};
