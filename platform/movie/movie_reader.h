#pragma once

#include "console/dvd.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace console::os {
struct thread;
struct message_queue;
}  // namespace console::os

constexpr std::uint32_t movie_slot_bytes = 0x80000;
constexpr int movie_slot_count = 3;

// The disc reader of one movie: a thread (priority 8) that streams the file into three
// slots of 512 KB ahead of the consumer, going round to the file's start after its end, and
// takes its orders through a message queue. The consumer copies what it needs out of the
// slots, waiting for the thread while the bytes are not read yet.
class movie_reader
{
public:
  enum status_t : int { running = 0, stopping = 1, closing = 2, closed = 3 };

  movie_reader() = default;
  ~movie_reader();
  movie_reader(const movie_reader&) = delete;
  movie_reader& operator=(const movie_reader&) = delete;

  // Opens the file and starts the thread (closing an earlier one); false when the file is
  // not on the disc or its slots cannot be had.
  bool start(const char* path);
  // Copies n bytes at the consumer's position into dst (null only skips): n, or -1 after
  // a read error, once the reader is closed, or for bytes past the file's end. A read off
  // the end is refused rather than taken from the file's start, where a cut file would hand
  // its header to the decoder as records; the consumer goes back by rewind.
  std::int32_t read(void* dst, std::uint32_t n);
  // The consumer goes back to the file's start.
  void rewind();
  // The thread starts over from the file's start, with the consumer; returns once it has.
  void stop();
  // Ends the thread and closes the file; returns once it has.
  void close();
  status_t get_status() const { return status; }
  // -1 after a read error, else the open file's disc command status; 9 when none is open.
  int err_status() const;
  bool is_open() const { return reading_thread != nullptr; }
  std::uint32_t file_size() const { return size; }

private:
  enum slot_state : int { slot_free = 0, slot_reading = 1, slot_filled = 2, slot_consumed = 3 };
  struct slot
  {
    unsigned char* buffer = nullptr;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    slot_state state = slot_free;
  };

  static void* thread_main(void* self);
  static void read_done(std::int32_t result, console::dvd::file_info* info);
  void serve();
  void issue_read();
  void finish_read();
  void restart();
  void post(int message);
  // Tells a waiting consumer that the slots or the state changed.
  void wake_consumer();
  // The slot holding the consumer's position, the one being consumed first; null when none.
  slot* holding(std::uint32_t at);
  // Frees the slots that cannot serve the position when no slot is left for the thread.
  bool make_room(std::uint32_t at);

  console::dvd::file_info file;
  console::os::thread* reading_thread = nullptr;
  console::os::message_queue* orders = nullptr;
  console::os::message_queue* changes = nullptr;
  unsigned char* slot_memory = nullptr;
  mutable std::mutex lock;
  slot slots[movie_slot_count];
  std::uint32_t size = 0;
  // The thread's next file position, the length of the read it issued and its result.
  std::uint32_t read_position = 0;
  std::int32_t requested = 0;
  bool read_in_flight = false;
  // The consumer's position; guarded by the lock.
  std::uint32_t offset = 0;
  std::atomic<status_t> status{closed};
  std::atomic<bool> read_error{false};
  std::atomic<unsigned> restarts{0};
  char path[256] = {};
};
