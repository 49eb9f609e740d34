#pragma once

#include <cstdint>

// Auxiliary RAM and its transfer queue, the console's sound setting, and the lock that
// stands for the audio interrupts. The voices, the mixer, the disc-stream player and the
// audio interface have headers of their own (audio_voice.h, audio_mixer.h, audio_stream.h,
// audio_dma.h).
namespace console::audio {

constexpr std::uint32_t aram_bytes = 16u << 20;
// The start of auxiliary RAM that is the program's; below it the system keeps its own.
constexpr std::uint32_t aram_base_address = 0x4000;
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
std::uint32_t ar_get_base_address();
// All aram_bytes of auxiliary RAM, which the voices read while they play.
const unsigned char* ar_memory();

// Posts a transfer; main-memory addresses are host addresses, auxiliary-RAM
// addresses are offsets into auxiliary RAM. It completes before returning and
// then calls the callback (when given). A request with an unaligned address or
// length, or reaching outside auxiliary RAM, is reported and refused: nothing
// moves, no callback runs, and the result is false.
bool arq_post_request(arq_request* task, std::uint32_t owner, std::uint32_t type, std::uint32_t priority,
                      unsigned long source, unsigned long dest, std::uint32_t length, arq_callback callback);

// The console's stored sound setting, which the sound library reads at its start.
enum sound_mode : std::uint32_t { sound_mono = 0, sound_stereo = 1 };
sound_mode get_sound_mode();
void set_sound_mode(sound_mode mode);

// Stands for the audio interrupts being off: while one is alive on a thread, no audio
// callback and no mix runs on another. It may be taken again on the same thread; the
// callbacks themselves run holding it.
class callback_lock
{
public:
  callback_lock();
  ~callback_lock();
  callback_lock(const callback_lock&) = delete;
  callback_lock& operator=(const callback_lock&) = delete;
};

}
