#pragma once

#include <cstdint>

// Auxiliary RAM and its transfer queue.
namespace console::audio {

constexpr std::uint32_t aram_bytes = 16u << 20;
// Transfers move whole 32-byte units between 32-byte aligned addresses.
constexpr std::uint32_t transfer_unit = 32;

enum : std::uint32_t
{
  arq_main_to_aram = 0,
  arq_aram_to_main = 1,
};

enum : std::uint32_t
{
  arq_priority_low = 0,
  arq_priority_high = 1,
};

// Called with the address of the finished request record.
using arq_callback = void (*)(unsigned long request);

struct arq_request
{
  std::uint32_t owner;
  std::uint32_t type;
  std::uint32_t priority;
  unsigned long source;
  unsigned long dest;
  std::uint32_t length;
  arq_callback callback;
};

// Auxiliary RAM is always present on this machine.
bool ar_check_init();
std::uint32_t ar_get_size();

// Posts a transfer; main-memory addresses are host addresses, auxiliary-RAM
// addresses are offsets into auxiliary RAM. It completes before returning and
// then calls the callback (when given). A request with an unaligned address or
// length, or reaching outside auxiliary RAM, is reported and refused: nothing
// moves, no callback runs, and the result is false.
bool arq_post_request(arq_request* task, std::uint32_t owner, std::uint32_t type, std::uint32_t priority,
                      unsigned long source, unsigned long dest, std::uint32_t length, arq_callback callback);

}
