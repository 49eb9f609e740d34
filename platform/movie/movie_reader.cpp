/*
 * Streams a file from disc on a thread of its own while a consumer copies the bytes out of memory.
 * The thread acts on messages in the orders queue: a finished read posts the next one, and the
 * disc callback, freed slots, stop and close reach it the same way. While it runs, a slot goes
 * from free to reading to filled to consumed and back to free, under the lock. The changes queue
 * merely wakes the consumer, which then looks at the shared state again. Nothing can be read until
 * start has succeeded.
 */
#include "platform/movie/movie_reader.h"

#include "console/os.h"
#include "core/error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int reader_priority = 8;
constexpr std::size_t reader_stack = 4096;
constexpr int queue_messages = 16;
constexpr std::int32_t read_priority = 2;

// The thread's orders.
enum order : int {
  order_read = 0,
  order_read_done = 1,
  order_no_free_slot = 2,
  order_slot_freed = 3,
  order_stop = 4,
  order_close = 5,
  order_read_error = 6,
};

int order_of(console::os::message m)
{
  return static_cast<int>(reinterpret_cast<std::intptr_t>(m));
}

}  // namespace

movie_reader::~movie_reader()
{
  // The thread and the disc callback both use this object, so they must be finished before its
  // members go.
  close();
}

bool movie_reader::start(const char* file_path)
{
  close();
  std::snprintf(path, sizeof path, "%s", file_path);
  if (!console::dvd::open(file_path, &file))
    return false;
  size = file.length;
  // read_done is static and finds its reader through this pointer.
  file.user_data = this;
  slot_memory = static_cast<unsigned char*>(
      ::operator new[](std::size_t{movie_slot_bytes} * movie_slot_count, std::align_val_t{32}, std::nothrow));
  if (!slot_memory) {
    console::dvd::close(&file);
    return false;
  }
  for (int i = 0; i < movie_slot_count; ++i)
    slots[i] = {slot_memory + std::size_t{movie_slot_bytes} * static_cast<std::size_t>(i), 0, 0, slot_free};
  read_position = 0;
  read_in_flight = false;
  offset = 0;
  read_error = false;
  status = running;
  orders = console::os::init_message_queue(queue_messages);
  changes = console::os::init_message_queue(queue_messages);
  // The thread may run as soon as it is resumed, so the slots, the state and both queues have to
  // be ready by now.
  reading_thread = console::os::create_thread(thread_main, this, reader_stack, reader_priority, false);
  console::os::resume_thread(reading_thread);
  return true;
}

void movie_reader::close()
{
  if (!reading_thread)
    return;
  post(order_close);
  // The queues and slots can be freed only after the join, because the thread may still be waiting
  // for a disc read into a slot.
  console::os::join_thread(reading_thread, nullptr);
  reading_thread = nullptr;
  console::os::free_message_queue(orders);
  console::os::free_message_queue(changes);
  orders = changes = nullptr;
  ::operator delete[](slot_memory, std::align_val_t{32});
  slot_memory = nullptr;
  for (slot& s : slots)
    s = {};
  size = 0;
}

void* movie_reader::thread_main(void* self)
{
  auto& r = *static_cast<movie_reader*>(self);
  r.serve();
  {
    std::lock_guard held(r.lock);
    console::dvd::close(&r.file);
    // Set before the wake, so that a consumer waiting in read finds the reason and returns -1.
    r.status = closed;
  }
  r.wake_consumer();
  return nullptr;
}

void movie_reader::serve()
{
  post(order_read);
  for (;;) {
    console::os::message m = nullptr;
    console::os::receive_message(orders, &m, console::os::msg_block);
    switch (order_of(m)) {
    case order_read:
      issue_read();
      break;
    case order_read_done:
      finish_read();
      if (status == closing)
        return;
      if (status == stopping)
        restart();
      else
        post(order_read);
      break;
    case order_no_free_slot:
      // The read waits for the next order; a freed slot lets it go ahead.
      console::os::receive_message(orders, &m, console::os::msg_block);
      // Any order other than a freed slot is posted again for the loop, so a stop or close that
      // arrives during this wait still reaches its own case.
      post(order_of(m) == order_slot_freed ? order_read : order_of(m));
      break;
    case order_slot_freed:
      break;
    case order_stop:
      // With a read in flight the disc is still writing into a slot, so the restart is left to
      // order_read_done or order_read_error. A close is put off in the same way.
      status = stopping;
      if (!read_in_flight)
        restart();
      break;
    case order_close:
      status = closing;
      if (!read_in_flight)
        return;
      break;
    // The slot being filled holds nothing usable and is given back. No further read is ordered
    // here unless a stop is pending, so streaming rests after a fault until stop starts it over.
    case order_read_error: {
      std::lock_guard held(lock);
      for (slot& s : slots)
        if (s.state == slot_reading)
          s.state = slot_free;
      read_in_flight = false;
      read_error = true;
    }
      wake_consumer();
      if (status == closing)
        return;
      if (status == stopping)
        restart();
      break;
    default:
      error("Movie %s: the disc reader was given the unknown order %d", path, order_of(m));
      break;
    }
  }
}

void movie_reader::issue_read()
{
  slot* into = nullptr;
  {
    std::lock_guard held(lock);
    for (slot& s : slots)
      if (!into && s.state == slot_free)
        into = &s;
    if (into) {
      into->state = slot_reading;
      into->start = into->end = read_position;
      // The length is rounded up to 32 bytes and capped at one slot. With 100 bytes left, 128 are
      // requested, and finish_read then cuts the slot's end back to the file's size.
      requested = static_cast<std::int32_t>(std::min(console::os::round_up_32(size - read_position), movie_slot_bytes));
      read_in_flight = true;
    }
  }
  if (!into) {
    post(order_no_free_slot);
    return;
  }
  // A command that is refused at once takes the same path as a read that fails later.
  if (!console::dvd::read_async_prio(&file, into->buffer, requested, static_cast<std::int32_t>(into->start),
                                     read_done, read_priority))
    post(order_read_error);
}

void movie_reader::read_done(std::int32_t result, console::dvd::file_info* info)
{
  auto* r = static_cast<movie_reader*>(info->user_data);
  // Only the full requested length counts as success; a short read is treated as an error.
  r->post(result == r->requested ? order_read_done : order_read_error);
}

void movie_reader::finish_read()
{
  {
    std::lock_guard held(lock);
    for (slot& s : slots)
      if (s.state == slot_reading) {
        s.end = std::min(s.start + static_cast<std::uint32_t>(requested), size);
        s.state = slot_filled;
        // After the file's end the thread goes round to its start.
        read_position = s.end >= size ? 0 : s.end;
      }
    read_in_flight = false;
  }
  wake_consumer();
}

void movie_reader::restart()
{
  {
    std::lock_guard held(lock);
    for (slot& s : slots)
      s.state = slot_free;
    read_position = 0;
    read_error = false;
    status = running;
    // stop waits for this counter to change, as a wake-up alone does not say that the restart has
    // happened.
    ++restarts;
  }
  wake_consumer();
  post(order_read);
}

void movie_reader::post(int message)
{
  console::os::send_message(orders, reinterpret_cast<console::os::message>(static_cast<std::intptr_t>(message)),
                            console::os::msg_block);
}

void movie_reader::wake_consumer()
{
  // A hint only: a consumer looks at the slots again, so a full queue loses nothing.
  console::os::send_message(changes, nullptr, console::os::msg_noblock);
}

movie_reader::slot* movie_reader::holding(std::uint32_t at)
{
  // Several slots can hold the same position: a file smaller than one slot is read whole into each
  // of them. The consumed one wins, so the consumer does not switch slots needlessly.
  slot* found = nullptr;
  for (slot& s : slots)
    if ((s.state == slot_consumed || s.state == slot_filled) && s.start <= at && at < s.end &&
        (!found || s.state == slot_consumed))
      found = &s;
  return found;
}

bool movie_reader::make_room(std::uint32_t at)
{
  // A free or reading slot means that new bytes can still arrive, so nothing is dropped.
  // Otherwise, as after a rewind with three slots of later data, the thread would have no room to
  // fetch the position.
  for (const slot& s : slots)
    if (s.state == slot_free || s.state == slot_reading)
      return false;
  for (slot& s : slots)
    if (!(s.start <= at && at < s.end))
      s.state = slot_free;
  return true;
}

std::int32_t movie_reader::read(void* dst, std::uint32_t n)
{
  if (!reading_thread)
    return -1;
  auto* out = static_cast<unsigned char*>(dst);
  std::unique_lock held(lock);
  // The sum is taken in 64 bits, since offset + n could wrap in 32 and pass the test.
  if (std::uint64_t{offset} + n > size)
    return -1;
  std::uint32_t left = n;
  while (left > 0) {
    slot* s = holding(offset);
    if (!s) {
      // What the thread read before a fault is still served; what it could not read is not.
      if (read_error || status == closed)
        return -1;
      const bool freed = make_room(offset);
      // The thread needs the lock to fill a slot, so it must not be held while posting or waiting.
      held.unlock();
      if (freed)
        post(order_slot_freed);
      console::os::receive_message(changes, nullptr, console::os::msg_block);
      held.lock();
      continue;
    }
    if (s->state == slot_filled) {
      // Moving on to the next slot hands the one consumed back to the thread.
      bool freed = false;
      // A consumed slot is kept until the position enters another one, so a rewind that stays
      // inside it is served from memory.
      for (slot& other : slots)
        if (other.state == slot_consumed) {
          other.state = slot_free;
          freed = true;
        }
      s->state = slot_consumed;
      if (freed) {
        held.unlock();
        post(order_slot_freed);
        held.lock();
      }
    }
    // A request may span slots. At offset 0x7FFF0 with 32 bytes wanted, 16 come from the slot
    // ending at 0x80000 and the next pass takes 16 from its successor.
    const std::uint32_t take = std::min(left, s->end - offset);
    if (out) {
      std::memcpy(out, s->buffer + (offset - s->start), take);
      out += take;
    }
    offset += take;
    left -= take;
  }
  return static_cast<std::int32_t>(n);
}

void movie_reader::rewind()
{
  // The thread's read_position stays as it is, so if the start is no longer in a slot, it arrives
  // once the thread has gone round the file.
  std::lock_guard held(lock);
  offset = 0;
}

void movie_reader::stop()
{
  if (!reading_thread)
    return;
  rewind();
  const unsigned before = restarts;
  post(order_stop);
  // The changes queue also carries wake-ups from ordinary reads, hence the loop on the counter.
  while (restarts == before && status != closed)
    console::os::receive_message(changes, nullptr, console::os::msg_block);
}

int movie_reader::err_status() const
{
  std::lock_guard held(lock);
  if (!reading_thread || status == closed)
    return 9;
  if (read_error)
    return -1;
  return console::dvd::get_file_info_status(&file);
}
