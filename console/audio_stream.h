#pragma once

#include <cstdint>

// The disc-stream player: plays one stereo stream file straight from the disc into the
// mix. A stream file (big-endian) is a header, then the two channels' ADPCM frames
// interleaved, a left frame then a right frame:
//   0x00  4  "DSTR"
//   0x04  4  version, 1
//   0x08  4  sample rate in Hz (8,000 to 48,000)
//   0x0C  4  samples per channel
//   0x10 32  the left channel's 16 coefficients (8 pairs), s16 each
//   0x30 32  the right channel's
//   0x50     frames, 16 bytes for every 14 samples
// Each channel starts with zero history.
namespace console::audio {

constexpr char stream_signature[4] = {'D', 'S', 'T', 'R'};
constexpr std::uint32_t stream_version = 1;
constexpr std::uint32_t stream_header_bytes = 0x50;

enum stream_state : std::uint32_t { stream_stopped = 0, stream_running = 1, stream_paused = 2, stream_busy = 3 };

enum stream_event : std::uint32_t {
  stream_event_started = 1,
  stream_event_stopped = 2,
  stream_event_paused = 4,
  stream_event_queued = 8,
  stream_event_ended = 16,
  stream_event_prepared = 32,
};

enum stream_repeat : std::uint32_t { stream_repeat_none = 0, stream_repeat_all = 2 };

using stream_event_callback = void (*)(std::uint32_t event);

// What queuing a track fills in.
struct stream_track
{
  char path[64];
  std::uint32_t event_mask;
  stream_event_callback callback;
};

void stream_init();
void stream_shutdown();
// Replaces the queued track; false, with a report, when the file is missing or its
// header does not hold up against its length.
bool stream_queue_track(const char* path, stream_track* track, std::uint32_t event_mask,
                        stream_event_callback callback);
void stream_remove_track(stream_track* track);
void stream_set_state(stream_state state);
// Busy for one poll after each command.
stream_state stream_get_state();
void stream_set_volume(std::uint8_t left, std::uint8_t right);
void stream_set_repeat_mode(std::uint32_t mode);

// The byte of the stream file where a damaged frame (a header naming no coefficient pair)
// was found since the last call, or -1; the track stops there rather than play noise.
std::int64_t stream_take_damage();

// The mixer's part: adds one audio frame of the running stream.
void mix_stream(float* left, float* right);
// The same frame unheard: the stream moves on as mix_stream moves it.
void advance_stream();

}
