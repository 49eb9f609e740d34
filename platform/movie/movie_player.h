#pragma once

#include "console/movie.h"
#include "platform/movie/movie_reader.h"

#include <atomic>
#include <cstdint>

// The movie player: reads a movie container (".h4m", big-endian) through its disc reader's
// thread, decodes its pictures ahead of time into six pictures and its sound into a ring,
// and shows each picture when the audio clock (or the time base, for a movie without sound)
// reaches its frame. A decode thread (priority 17) runs the decoding; in a deterministic
// run the main thread runs it instead, so the same pictures come on the same frames every
// time.

constexpr unsigned movie_header_bytes = 0x44;
constexpr unsigned movie_block_header_bytes = 20;
constexpr unsigned movie_record_header_bytes = 8;
constexpr const char* movie_file_version = "HVQM4 1.5";
constexpr int movie_picture_count = 6;
constexpr std::uint32_t movie_rate_48khz = 48042;
constexpr std::uint32_t movie_rate_32khz = 32028;
constexpr std::uint32_t movie_ring_unit = 0x1C000;

enum : std::uint8_t
{
  movie_playing = 1,
  movie_paused = 2,
  movie_stopped = 4,
  movie_preroll = 8,
  movie_stalled = 16,
};
enum : std::uint8_t
{
  movie_flag_audio = 2,
  movie_flag_loop = 4,
};
enum : std::uint8_t
{
  picture_free = 0,
  picture_waiting = 1,
  picture_shown = 2,
};

struct movie_player_obj;
using movie_done_picture = void (*)(unsigned char* picture, std::uint32_t frame, movie_player_obj* player);

struct movie_picture
{
  unsigned char* buffer = nullptr;
  std::int32_t frame = 0;
  std::uint8_t state = picture_free;
};

// What the header holds, read with checks.
struct movie_header
{
  std::uint32_t blocks = 0;
  std::uint32_t frames = 0;
  std::uint32_t frame_us = 0;
  std::uint32_t max_video = 0;
  std::uint32_t max_audio = 0;
  std::uint32_t channels = 0;
  std::uint32_t rate = 0;
};

struct movie_player_obj
{
  unsigned char file_header[movie_header_bytes] = {};
  unsigned char block_header[movie_block_header_bytes] = {};
  unsigned char record_header[movie_record_header_bytes] = {};
  movie_header header;
  console::movie::sequence sequence;
  console::movie::audio_state audio_states[2];
  movie_picture pictures[movie_picture_count];
  // [0] forward reference, [1] backward reference, [2]..[5] output pictures.
  movie_picture* order[movie_picture_count] = {};
  unsigned char* work = nullptr;
  unsigned char* video_buffer = nullptr;
  unsigned char* audio_buffer = nullptr;
  unsigned char* ring = nullptr;
  std::uint32_t ring_bytes = 0;
  // Shared by the decode thread (write) and the audio callback (read).
  std::atomic<std::uint32_t> ring_read{0};
  std::atomic<std::uint32_t> ring_write{0};
  std::atomic<std::uint32_t> ring_filled{0};
  std::uint32_t block_index = 0;
  std::uint32_t frame_base = 0;
  std::uint32_t current_frame = 0;
  std::uint32_t decoded_pictures = 0;
  std::uint32_t decode_time = 0;
  std::uint32_t video_done = 0;
  std::uint32_t audio_done = 0;
  bool record_pending = false;
  std::atomic<std::uint64_t> time_base{0};
  std::uint64_t pause_time = 0;
  std::atomic<std::uint64_t> audio_bytes{0};
  movie_done_picture done_picture = nullptr;
  std::atomic<std::uint8_t> status{0};
  std::uint8_t play_flags = 0;
  std::uint8_t audio_mode = 255;
  bool failed = false;
  char path[256] = {};
  movie_reader reader;
};

// Stores the frame buffers (unused: pictures go to the done-picture callback); the first
// call starts the decoder and, outside a deterministic run, the decode thread.
void moviePlayerCreate(void** frame_buffers, int count);
// Ends the decode thread.
void moviePlayerRelease();
// 0, or 1 with a report naming the file when it cannot be played.
int moviePlayerOpen(const char* path, movie_player_obj* player);
// 0 for a player that failed to open.
std::uint32_t moviePlayerGetBufferSize(const movie_player_obj* player);
void moviePlayerSetBuffer(movie_player_obj* player, void* buffer);
std::uint32_t moviePlayerGetWidth(const movie_player_obj* player);
std::uint32_t moviePlayerGetHeight(const movie_player_obj* player);
void moviePlayerSetDonePictureDecode(movie_player_obj* player, movie_done_picture callback);
int moviePlayerPlay(movie_player_obj* player, std::uint8_t flags);
int moviePlayerPause(movie_player_obj* player);
int moviePlayerStop(movie_player_obj* player);
// Main thread, once per frame: hands the due pictures to the done-picture callback.
void moviePlayerDrawPicture();
// Audio interrupt: adds `bytes` of the movie's sound to `out` at the volume (0..127).
void moviePlayerAudioNextFrame(movie_player_obj* player, std::int16_t* out, std::uint32_t bytes,
                               std::uint8_t volume);
// The reader's state: -1 after a read error, else the open file's disc command status,
// 9 when none is open.
int movieReaderErrStatus();
// The player being played, or null.
movie_player_obj* moviePlayerCurrent();
