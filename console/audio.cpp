/*
 * Models auxiliary RAM as a static array and carries out transfers to and from it at once with
 * memcpy. A posted request is checked first, then recorded, copied and reported to its callback
 * under one process-wide lock, which callback_lock also gives to other code. The sound setting
 * stands apart as an atomic and needs no lock.
 */
#include "console/audio.h"

#include "console/debug_output.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace console::audio {

namespace {

// Zero-filled by the host loader; no allocation is needed for it.
alignas(transfer_unit) unsigned char aram[aram_bytes];

// Recursive because a callback runs with the lock held and may post another transfer or take
// callback_lock itself. As a local static it is built on first use, whatever the order of
// start-up.
std::recursive_mutex& interrupts()
{
  static std::recursive_mutex lock;
  return lock;
}

std::atomic<sound_mode> stored_sound_mode{sound_stereo};

bool aligned(unsigned long value)
{
  return value % transfer_unit == 0;
}

bool inside_aram(unsigned long address, std::uint32_t length)
{
  // Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from
  // wrapping. At 32 bytes before the end, a length of 64 is refused; length 0 at the very end
  // passes.
  return address <= aram_bytes && length <= aram_bytes - address;
}

bool acceptable(std::uint32_t type, unsigned long source, unsigned long dest, std::uint32_t length)
{
  // Comes first because the choice of sides below treats any type but arq_main_to_aram as the
  // opposite direction.
  if (type != arq_main_to_aram && type != arq_aram_to_main) {
    debug_output::print("auxiliary RAM: transfer type %u is unknown\n", type);
    return false;
  }
  if (!aligned(source) || !aligned(dest) || !aligned(length)) {
    debug_output::print("auxiliary RAM: transfer of %u bytes from 0x%lx to 0x%lx is not in 32-byte units\n", length, source, dest);
    return false;
  }
  unsigned long aram_address = type == arq_main_to_aram ? dest : source;
  unsigned long main_address = type == arq_main_to_aram ? source : dest;
  if (!inside_aram(aram_address, length)) {
    debug_output::print("auxiliary RAM: transfer of %u bytes at 0x%lx lies outside its %u bytes\n", length, aram_address, aram_bytes);
    return false;
  }
  if (main_address == 0 && length > 0) {
    debug_output::print("auxiliary RAM: transfer of %u bytes to or from a null main-memory address\n", length);
    return false;
  }
  return true;
}

}

bool ar_check_init()
{
  return true;
}

std::uint32_t ar_get_size()
{
  return aram_bytes;
}

std::uint32_t ar_get_base_address()
{
  return aram_base_address;
}

// Returns the live array, so a reader on another thread should hold callback_lock while transfers
// may write to it.
const unsigned char* ar_memory()
{
  return aram;
}

sound_mode get_sound_mode()
{
  return stored_sound_mode;
}

void set_sound_mode(sound_mode mode)
{
  stored_sound_mode = mode;
}

callback_lock::callback_lock()
{
  interrupts().lock();
}

callback_lock::~callback_lock()
{
  interrupts().unlock();
}

// Owner and priority are stored but do not affect the transfer. A refused request leaves the
// record untouched.
bool arq_post_request(arq_request* task, std::uint32_t owner, std::uint32_t type, std::uint32_t priority,
                      unsigned long source, unsigned long dest, std::uint32_t length, arq_callback callback)
{
  if (!task) {
    debug_output::print("auxiliary RAM: transfer posted without a request record\n");
    return false;
  }
  if (!acceptable(type, source, dest, length))
    return false;
  callback_lock hold;  // playing voices read auxiliary RAM
  *task = {owner, type, priority, source, dest, length, callback};
  if (length > 0) {
    if (type == arq_main_to_aram)
      std::memcpy(aram + dest, reinterpret_cast<const void*>(source), length);
    else
      std::memcpy(reinterpret_cast<void*>(dest), aram + source, length);
  }
  // The record is not used after this call, so the callback may reuse it for a new request.
  if (callback)
    callback(reinterpret_cast<unsigned long>(task));
  return true;
}

}
