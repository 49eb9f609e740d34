/*
 * Reads a stereo ADPCM file from the disc in blocks, decodes it one frame pair at a time and
 * resamples it into the mix. Data goes through load_pair and decode_pair into each channel's
 * decoded frame; step takes one sample per channel from there, and run_stream interpolates between
 * the last two. Everything works on a single player holding at most one track. Commands and mixing
 * take callback_lock, and event callbacks run while it is held; the lock nests, so a callback may
 * issue commands itself.
 */
#include "console/audio_stream.h"

#include "console/audio.h"
#include "console/audio_voice.h"
#include "console/byte_order.h"
#include "console/debug_output.h"
#include "console/dvd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace console::audio {

namespace {

constexpr std::uint32_t pair_bytes = 2 * adpcm_frame_bytes;
constexpr std::uint32_t buffer_pairs = 256;

// Decoder and resampler state of one side. yn1 and yn2 are the last two decoded samples, which the
// next frame's prediction needs; previous and current are the file samples on either side of the
// output position.
struct channel
{
  std::int16_t coefficients[16] = {};
  std::int16_t yn1 = 0;
  std::int16_t yn2 = 0;
  std::int16_t decoded[adpcm_frame_samples] = {};
  std::int32_t previous = 0;
  std::int32_t current = 0;
};

struct player
{
  // Owned by the caller, and read for events and messages until the track is removed, replaced or
  // dropped after a failure, so it must live that long.
  stream_track* track = nullptr;
  dvd::file_info file;
  std::uint32_t rate = 0;
  std::uint32_t samples = 0;
  std::uint32_t frames = 0;
  std::uint32_t next_sample = 0;  // of the file, per channel
  std::uint32_t ratio = 0x10000;  // of the file's rate to the output's, 16.16
  std::uint32_t fraction = 0;
  channel channels[2];
  alignas(dvd::transfer_unit) unsigned char buffer[buffer_pairs * pair_bytes];
  // The buffer holds pairs buffer_first up to, but not including, buffer_first + buffer_count; a
  // count of 0 makes the next load_pair read the disc.
  std::uint32_t buffer_first = 0;  // the first frame pair in the buffer
  std::uint32_t buffer_count = 0;
  stream_state state = stream_stopped;
  bool busy = false;
  std::uint32_t repeat = stream_repeat_none;
  float volume_left = 0.0f;
  float volume_right = 0.0f;
  // File offset of the first bad frame header, or -1 for none.
  std::int64_t damaged_at = -1;
};

player the_player;

void send_event(std::uint32_t event)
{
  stream_track* track = the_player.track;
  // One call may carry several event bits; the track gets them all if its mask has at least one of
  // them.
  if (track && track->callback && (track->event_mask & event))
    track->callback(event);
}

void forget_track()
{
  dvd::close(&the_player.file);
  the_player.track = nullptr;
  the_player.buffer_count = 0;
}

void rewind()
{
  // Back to the state of a freshly queued track: file position, resampler and decoder history all
  // start from zero, while the track stays queued and its file open.
  the_player.next_sample = 0;
  the_player.fraction = 0;
  the_player.buffer_count = 0;
  for (channel& c : the_player.channels) {
    c.yn1 = c.yn2 = 0;
    c.previous = c.current = 0;
  }
}

bool read_header(const char* path)
{
  alignas(dvd::transfer_unit) unsigned char header[96] = {};
  dvd::file_info& file = the_player.file;
  const char* wrong = nullptr;
  // Tested first, because the frame count check below subtracts the header size from this unsigned
  // length.
  if (file.length < stream_header_bytes)
    wrong = "is shorter than its header";
  else if (dvd::read_prio(&file, header, sizeof header, 0, 2) < static_cast<std::int32_t>(stream_header_bytes))
    wrong = "cannot be read";
  else if (std::memcmp(header, stream_signature, 4) != 0 || be_u32(header + 4) != stream_version)
    wrong = "is not a stream file of version 1";
  if (!wrong) {
    the_player.rate = be_u32(header + 8);
    the_player.samples = be_u32(header + 12);
    // Rounded up, as a last frame may be partly used: 15 samples need 2 frames.
    the_player.frames = (the_player.samples + adpcm_frame_samples - 1) / adpcm_frame_samples;
    if (the_player.rate < 8000 || the_player.rate > 48000)
      wrong = "has a sample rate outside 8,000 to 48,000 Hz";
    else if (the_player.samples == 0 ||
             std::uint64_t{the_player.frames} * pair_bytes > file.length - stream_header_bytes)
      wrong = "holds fewer frames than its header counts";
  }
  if (wrong) {
    debug_output::print("disc stream: '%s' %s\n", path, wrong);
    return false;
  }
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 16; ++i)
      the_player.channels[c].coefficients[i] = be_s16(header + 0x10 + 32 * c + 2 * i);
  // For 48,000 Hz this is 0x18000, for 8,000 Hz 0x4000. The rate limits above keep it from being 0
  // and hold run_stream to at most two steps per output sample.
  the_player.ratio = static_cast<std::uint32_t>((std::uint64_t{the_player.rate} << 16) / output_rate);
  return true;
}

// Makes the frame pair present in the buffer; false when the disc read fails.
bool load_pair(std::uint32_t pair)
{
  // Playback goes forward pair by pair, so one read serves up to 256 pairs, or 3,584 samples per
  // channel.
  if (pair >= the_player.buffer_first && pair < the_player.buffer_first + the_player.buffer_count)
    return true;
  const std::uint32_t count = std::min(buffer_pairs, the_player.frames - pair);
  const std::uint32_t bytes = (count * pair_bytes + dvd::transfer_unit - 1) / dvd::transfer_unit * dvd::transfer_unit;
  const std::int32_t offset = static_cast<std::int32_t>(stream_header_bytes + pair * pair_bytes);
  // The request is rounded up to whole transfer units and may reach past the last frame, so a
  // short read is accepted as long as it covers the pairs wanted. The signed comparison also
  // catches negative results.
  if (dvd::read_prio(&the_player.file, the_player.buffer, static_cast<std::int32_t>(bytes), offset, 2) <
      static_cast<std::int32_t>(count * pair_bytes)) {
    debug_output::print("disc stream: '%s' could not be read at byte %d\n", the_player.track->path, offset);
    return false;
  }
  the_player.buffer_first = pair;
  the_player.buffer_count = count;
  return true;
}

// False when a frame's header names no coefficient pair: the file is damaged there.
bool decode_pair(std::uint32_t pair)
{
  // Relies on load_pair having just put this pair in the buffer.
  const unsigned char* bytes = the_player.buffer + (pair - the_player.buffer_first) * pair_bytes;
  // Both headers are checked before either frame is decoded. The high four bits choose one of 8
  // coefficient pairs, so a header of 0x83 is refused. For the right frame of pair 10 the reported
  // offset is 80 + 160 + 8 = 248.
  for (int c = 0; c < 2; ++c)
    if ((bytes[c * adpcm_frame_bytes] >> 4) >= 8) {
      const std::int64_t at =
          std::int64_t{stream_header_bytes} + std::int64_t{pair} * pair_bytes + c * adpcm_frame_bytes;
      debug_output::print("disc stream: '%s' has a damaged frame at byte %lld\n", the_player.track->path,
                          static_cast<long long>(at));
      the_player.damaged_at = at;
      return false;
    }
  for (int c = 0; c < 2; ++c) {
    channel& ch = the_player.channels[c];
    adpcm_decode_frame(bytes + c * adpcm_frame_bytes, ch.coefficients, ch.yn1, ch.yn2, ch.decoded);
  }
  return true;
}

// Moves both channels on by one sample of the file; false when the track has stopped.
bool step()
{
  if (the_player.next_sample >= the_player.samples) {
    if (the_player.repeat == stream_repeat_none) {
      // Stopped and rewound before the event goes out, so a callback that sets the state to
      // running plays the track again from its start.
      the_player.state = stream_stopped;
      rewind();
      send_event(stream_event_ended);
      return false;
    }
    // On a repeat the decoder history goes back to zero, as the file's first frame expects, but
    // previous and current stay, so interpolation runs across the seam. The buffer stays too: a
    // track of up to 256 pairs repeats without another disc read.
    the_player.next_sample = 0;
    for (channel& c : the_player.channels)
      c.yn1 = c.yn2 = 0;
  }
  const std::uint32_t pair = the_player.next_sample / adpcm_frame_samples;
  const std::uint32_t within = the_player.next_sample % adpcm_frame_samples;
  // A frame is decoded whole at its first sample and then read from decoded; sample 30 is pair 2,
  // place 2. This holds because next_sample only goes up by one or back to 0.
  if (within == 0) {
    if (!load_pair(pair) || !decode_pair(pair)) {
      // A failed read or a damaged frame drops the track without an event; damage can be learned
      // from stream_take_damage.
      the_player.state = stream_stopped;
      forget_track();
      return false;
    }
  }
  for (channel& c : the_player.channels) {
    c.previous = c.current;
    c.current = c.decoded[within];
  }
  ++the_player.next_sample;
  return true;
}

void command()
{
  the_player.busy = true;
}

template <bool heard>
void run_stream(float* left, float* right)
{
  const channel& l = the_player.channels[0];
  const channel& r = the_player.channels[1];
  for (int i = 0; i < frame_samples && the_player.state == stream_running; ++i) {
    if constexpr (heard) {
      const float t = static_cast<float>(the_player.fraction) / 65536.0f;
      left[i] +=
          (static_cast<float>(l.previous) + static_cast<float>(l.current - l.previous) * t) * the_player.volume_left;
      right[i] +=
          (static_cast<float>(r.previous) + static_cast<float>(r.current - r.previous) * t) * the_player.volume_right;
    }
    the_player.fraction += the_player.ratio;
    // The state is tested again after each step, since the track may end or an event callback may
    // stop it in the middle of a frame.
    while (the_player.fraction >= 0x10000 && the_player.state == stream_running) {
      the_player.fraction -= 0x10000;
      step();
    }
  }
}

}

void stream_init()
{
  callback_lock hold;
  forget_track();
  rewind();
  the_player.state = stream_stopped;
  the_player.busy = false;
  the_player.repeat = stream_repeat_none;
  the_player.volume_left = the_player.volume_right = 0.0f;
  the_player.damaged_at = -1;
}

void stream_shutdown()
{
  stream_init();
}

bool stream_queue_track(const char* path, stream_track* track, std::uint32_t event_mask,
                        stream_event_callback callback)
{
  callback_lock hold;
  // The command counts as busy and the old track goes, without an event, even when the new one is
  // then refused.
  command();
  forget_track();
  the_player.state = stream_stopped;
  if (!track || !path)
    return false;
  if (!dvd::open(path, &the_player.file)) {
    debug_output::print("disc stream: '%s' is not on the disc\n", path);
    return false;
  }
  if (!read_header(path)) {
    dvd::close(&the_player.file);
    return false;
  }
  // Filled in before the event below, because send_event reads the mask and callback from the
  // track. A path over 63 characters is cut short here; the file is already open by then.
  std::snprintf(track->path, sizeof track->path, "%s", path);
  track->event_mask = event_mask;
  track->callback = callback;
  the_player.track = track;
  rewind();
  send_event(stream_event_queued | stream_event_prepared);
  return true;
}

void stream_remove_track(stream_track* track)
{
  callback_lock hold;
  command();
  if (track && track == the_player.track) {
    forget_track();
    the_player.state = stream_stopped;
  }
}

void stream_set_state(stream_state state)
{
  callback_lock hold;
  command();
  // Busy is an answer to a poll, not a state to enter, and without a track only stopped is
  // accepted.
  if (state == stream_busy || (state != stream_stopped && !the_player.track))
    return;
  if (state == the_player.state)
    return;
  // Stopping goes back to the start of the track; pausing keeps the position, so running again
  // resumes there.
  if (state == stream_stopped)
    rewind();
  the_player.state = state;
  send_event(state == stream_running ? stream_event_started
             : state == stream_paused ? stream_event_paused
                                      : stream_event_stopped);
}

stream_state stream_get_state()
{
  callback_lock hold;
  // Reading uses up the flag: after queuing a track the first poll gives busy, the second stopped.
  if (the_player.busy) {
    the_player.busy = false;
    return stream_busy;
  }
  return the_player.state;
}

void stream_set_volume(std::uint8_t left, std::uint8_t right)
{
  callback_lock hold;
  command();
  the_player.volume_left = static_cast<float>(left) / 255.0f;
  the_player.volume_right = static_cast<float>(right) / 255.0f;
}

void stream_set_repeat_mode(std::uint32_t mode)
{
  callback_lock hold;
  command();
  the_player.repeat = mode;
}

std::int64_t stream_take_damage()
{
  callback_lock hold;
  // Handing the offset over resets it to -1, so each damaged place is reported once.
  return std::exchange(the_player.damaged_at, -1);
}

void mix_stream(float* left, float* right)
{
  callback_lock hold;
  run_stream<true>(left, right);
}

void advance_stream()
{
  callback_lock hold;
  run_stream<false>(nullptr, nullptr);
}

}
