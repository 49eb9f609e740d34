/*
 * Decodes a movie record by record into six pictures and a sound ring, and hands out each picture
 * when its frame comes due. A caller opens a player, asks for the buffer size, sets the buffer and
 * then plays, which makes it the current player. Decode steps run on a thread, or inside
 * moviePlayerDrawPicture in deterministic time; a record that finds no room stays pending for a
 * later step. The audio mix drains the ring and restamps the time base, so sound paces the
 * pictures. One lock covers decoding, play, pause, stop and drawing.
 */
#include "platform/movie/movie_player.h"

#include "console/audio_dma.h"
#include "console/byte_order.h"
#include "console/os.h"
#include "core/error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int decode_thread_priority = 17;
constexpr std::size_t decode_thread_stack = 8192;
// Steps a deterministic frame runs at most: enough to fill every picture and the ring.
constexpr int steps_per_frame = 256;

// The decode thread holds this for one step at a time. It is not recursive, so code reached from
// moviePlayerDrawPicture must not lock it again.
std::mutex player_lock;
movie_player_obj* current_player = nullptr;
std::atomic<bool> initialised{false};
console::os::thread* decode_thread = nullptr;

bool threaded()
{
  return !console::os::is_deterministic_time();
}

std::uint64_t microseconds_since(std::uint64_t base)
{
  const std::uint64_t now = console::os::get_time();
  // The comparison keeps the unsigned subtraction from wrapping when the base is not yet in the
  // past.
  return now > base ? (now - base) * 1'000'000 / console::os::timer_clock : 0;
}

// Reads exactly n bytes at the reader's position (null only skips).
bool read_bytes(movie_reader& r, void* dst, std::uint32_t n)
{
  return r.read(dst, n) == static_cast<std::int32_t>(n);
}

// ---- decoding ----

void fail(movie_player_obj& p, const char* what)
{
  error("Movie %s: %s", p.path, what);
  // moviePlayerPlay and moviePlayerGetBufferSize refuse a player with this flag, and only a
  // successful open clears it.
  p.failed = true;
  p.status = movie_stopped;
  if (current_player == &p)
    current_player = nullptr;
  p.reader.close();
}

// Leaves block_header alone, so it may run before read_stream_start, as a loop does, or after it,
// as moviePlayerPlay does.
void reset_counters(movie_player_obj& p)
{
  p.block_index = 0;
  p.frame_base = 0;
  p.current_frame = 0;
  p.decoded_pictures = 0;
  p.decode_time = 0;
  p.video_done = 0;
  p.audio_done = 0;
  p.record_pending = false;
  p.audio_bytes = 0;
  p.ring_read = 0;
  p.ring_write = 0;
  p.ring_filled = 0;
  p.audio_states[0] = p.audio_states[1] = {};
}

void free_pictures(movie_player_obj& p)
{
  for (movie_picture& pic : p.pictures) {
    pic.state = picture_free;
    // Frame -1 marks contents that no later picture may be built on; decode_video tests for it.
    pic.frame = -1;
  }
}

std::uint32_t block_videos(const movie_player_obj& p)
{
  return be_u32(p.block_header + 8);
}

std::uint32_t block_audios(const movie_player_obj& p)
{
  return be_u32(p.block_header + 12);
}

bool read_block_header(movie_player_obj& p)
{
  if (!read_bytes(p.reader, p.block_header, movie_block_header_bytes))
    return false;
  p.video_done = 0;
  p.audio_done = 0;
  return true;
}

// The stream starts again after the file's header: the reader goes back to the file's start.
bool read_stream_start(movie_player_obj& p)
{
  p.reader.rewind();
  return read_bytes(p.reader, nullptr, movie_header_bytes) && read_block_header(p);
}

const char* read_failure(const movie_player_obj& p)
{
  return p.reader.err_status() == -1 ? "disc read error" : "ends inside a record";
}

// Mean decode cost in whole frames, rounded down: 3 pictures in 120000 us at 33333 us a frame give
// 40000 / 33333 = 1. read_header has already refused a zero frame_us.
std::uint32_t average_decode_frames(const movie_player_obj& p)
{
  if (p.decoded_pictures == 0)
    return 0;
  return p.decode_time / p.decoded_pictures / p.header.frame_us;
}

// done uses up the record, even when its picture was skipped; retry has changed nothing, so the
// same record can be tried again; failed ends the movie.
enum class step { done, retry, failed };

// Looks only at slots 2 to 5, so the two references are never overwritten. A waiting picture is
// given up only if its frame has already passed; when all four are still due, the null makes the
// caller retry.
movie_picture* take_output(movie_player_obj& p, std::uint32_t now, int& slot)
{
  for (slot = 2; slot < movie_picture_count; ++slot) {
    movie_picture* pic = p.order[slot];
    if (pic->state != picture_waiting || pic->frame < static_cast<std::int32_t>(now))
      return pic;
  }
  return nullptr;
}

step decode_video(movie_player_obj& p, std::uint16_t kind, std::uint32_t index, const unsigned char* data,
                  std::size_t size)
{
  const std::uint32_t d = p.current_frame;
  // The first frame still worth showing, allowing for decode time: at frame 10 with an average of
  // 1 it is 12, so a bidirectional picture for frame 11 is skipped. At frame 0 nothing counts as
  // late.
  const std::uint32_t e = d != 0 ? d + average_decode_frames(p) + 1 : 0;
  // The index is the picture's place within its block: with 30 frames in earlier blocks, index 4
  // is frame 34.
  const std::uint32_t f = p.frame_base + index;
  if (index >= block_videos(p) || f >= p.header.frames)
    return step::failed;
  const std::uint64_t started = console::os::get_time();
  bool ok = false;
  movie_picture* into = nullptr;
  if (kind == console::movie::kind_intra || kind == console::movie::kind_forward) {
    int slot = 0;
    movie_picture* taken = take_output(p, d, slot);
    if (!taken)
      return step::retry;
    // The old forward reference moves to the output slot, the backward one becomes forward and the
    // taken picture becomes the newest. The moved picture keeps its state, so it can still be
    // waiting to be shown.
    p.order[slot] = p.order[0];
    p.order[0] = p.order[1];
    p.order[1] = taken;
    taken->state = picture_free;
    taken->frame = -1;
    // A late reference is still decoded, as the pictures after it are built on it; it is
    // only not shown.
    if (kind == console::movie::kind_intra) {
      ok = console::movie::decode_intra(p.sequence, p.work, data, size, taken->buffer);
    } else {
      // After the rotation above, slot 0 holds the previous newest reference, which is the one a
      // forward picture builds on.
      const movie_picture* reference = p.order[0];
      ok = reference->frame >= 0 &&
           console::movie::decode_forward(p.sequence, p.work, data, size, reference->buffer, taken->buffer);
    }
    if (ok)
      taken->frame = static_cast<std::int32_t>(f);
    // A late reference stays marked free, yet its slot below 2 protects it from take_output.
    if (f >= e)
      into = taken;
  } else if (kind == console::movie::kind_bidirectional) {
    // No other picture is built on a bidirectional one, so it can be dropped when late or when a
    // reference is missing. It then counts as done and stays out of the decode average.
    if (p.order[0]->frame < 0 || p.order[1]->frame < 0 || f < e)
      return step::done;
    int slot = 0;
    into = take_output(p, d, slot);
    if (!into)
      return step::retry;
    into->state = picture_free;
    ok = console::movie::decode_bidirectional(p.sequence, p.work, data, size, p.order[0]->buffer,
                                              p.order[1]->buffer, into->buffer);
    into->frame = ok ? static_cast<std::int32_t>(f) : -1;
  }
  // A kind that matches none of the branches leaves ok false and ends here as well.
  if (!ok)
    return step::failed;
  if (into)
    into->state = picture_waiting;
  p.decoded_pictures++;
  p.decode_time += static_cast<std::uint32_t>(microseconds_since(started));
  return step::done;
}

step decode_audio(movie_player_obj& p, std::uint16_t kind, std::uint32_t samples, const unsigned char* data,
                  std::size_t size)
{
  // Each sample takes 4 bytes in the ring. A record larger than the whole ring would be retried
  // forever, so it fails; the 64-bit product keeps a huge count from wrapping past this test.
  if (std::uint64_t{samples} * 4 > p.ring_bytes)
    return step::failed;
  // Tested before decoding, so that audio_states advances once per record. With 112000 of 114688
  // bytes filled, 2688 are left, room for 672 samples.
  if (p.ring_bytes - p.ring_filled < samples * 4)
    return step::retry;
  const std::int64_t write = console::movie::decode_audio(data, size, static_cast<int>(p.header.channels), kind,
                                                          samples, p.audio_states, p.ring, p.ring_bytes,
                                                          p.ring_write);
  if (write < 0)
    return step::failed;
  p.ring_write = static_cast<std::uint32_t>(write);
  // Raised only after the samples are written, because the audio mix relies on this count alone to
  // know what it may read.
  p.ring_filled += samples * 4;
  return step::done;
}

// The end of the stream: a looping movie starts again once its last frame was shown; one
// that does not loop stops then. False while the last frame is still to come.
bool end_of_stream(movie_player_obj& p)
{
  // current_frame moves only in moviePlayerDrawPicture. With 300 frames the last is 299, and the
  // stream ends once the clock reaches 300.
  if (p.current_frame < p.header.frames)
    return false;
  free_pictures(p);
  if (p.play_flags & movie_flag_loop) {
    reset_counters(p);
    if (!read_stream_start(p)) {
      fail(p, read_failure(p));
      return true;
    }
    // Preroll holds back pictures and sound until the decoder has filled up again; current_frame
    // stays 0 meanwhile, so nothing is treated as late.
    p.status = p.status | movie_preroll;
    return true;
  }
  p.reader.stop();
  p.status = movie_stopped;
  current_player = nullptr;
  return true;
}

// One decode step; false when nothing could be done now.
bool one_decode(movie_player_obj& p)
{
  if (p.video_done == block_videos(p) && p.audio_done == block_audios(p) && !p.record_pending) {
    // Once the last block is finished, the index stays at header.blocks and the last header's
    // counts stay met, so later steps come back here until the final frame has been shown.
    if (p.block_index == p.header.blocks)
      return end_of_stream(p);
    p.frame_base += block_videos(p);
    p.block_index++;
    if (p.block_index == p.header.blocks)
      return end_of_stream(p);
    if (!read_block_header(p)) {
      fail(p, read_failure(p));
      return true;
    }
  }
  // A record that had to wait is still in its buffer with its header, so a retry goes straight to
  // decoding without touching the reader.
  if (!p.record_pending) {
    if (!read_bytes(p.reader, p.record_header, movie_record_header_bytes)) {
      fail(p, read_failure(p));
      return true;
    }
    const std::uint16_t type = be_u16(p.record_header);
    const std::uint32_t size = be_u32(p.record_header + 4);
    const bool video = type == 1;
    if (type > 1) {
      fail(p, "a record of an unknown type");
      return true;
    }
    if ((video && p.video_done >= block_videos(p)) || (!video && p.audio_done >= block_audios(p))) {
      fail(p, "more records than its block counts");
      return true;
    }
    // The body starts with a 4-byte word, so a smaller size would wrap size - 4 below. The upper
    // limits are the sizes the two buffers were laid out with.
    if (size < 4 || size > (video ? p.header.max_video : p.header.max_audio)) {
      fail(p, "a record larger than the header's largest");
      return true;
    }
    if (!read_bytes(p.reader, video ? p.video_buffer : p.audio_buffer, size)) {
      fail(p, read_failure(p));
      return true;
    }
    p.record_pending = true;
  }
  const bool video = be_u16(p.record_header) == 1;
  const std::uint16_t kind = be_u16(p.record_header + 2);
  const std::uint32_t size = be_u32(p.record_header + 4);
  const unsigned char* body = video ? p.video_buffer : p.audio_buffer;
  // For a picture this is its index in the block, for sound its sample count.
  const std::uint32_t word = be_u32(body);
  const step result = video ? decode_video(p, kind, word, body + 4, size - 4)
                            : decode_audio(p, kind, word, body + 4, size - 4);
  if (result == step::retry)
    return false;
  if (result == step::failed) {
    char what[96];
    std::snprintf(what, sizeof what, "%s record of kind %u in block %u that the decoder refuses",
                  video ? "a picture" : "an audio", kind, p.block_index);
    fail(p, what);
    return true;
  }
  p.record_pending = false;
  (video ? p.video_done : p.audio_done)++;
  return true;
}

void run_decode_steps()
{
  for (int i = 0; i < steps_per_frame; ++i) {
    // Read anew on each turn, since a step can end or fail the movie and clear it. The caller
    // holds player_lock.
    movie_player_obj* p = current_player;
    if (!p || !(p->status & movie_playing) || !one_decode(*p))
      return;
  }
}

void* decode_thread_main(void*)
{
  while (initialised) {
    bool worked = false;
    {
      std::lock_guard held(player_lock);
      movie_player_obj* p = current_player;
      if (p && (p->status & movie_playing))
        worked = one_decode(*p);
    }
    // Sleeps after the lock is released, so an idle decoder does not keep the main thread waiting.
    if (!worked)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

std::uint32_t current_frame_of(const movie_player_obj& p)
{
  std::uint64_t us = microseconds_since(p.time_base);
  // Adds the playing time of the mixed bytes to the time since the last mix. In mode 1, 192000
  // bytes are 1000000 us; with 5000 us more and 33333 us a frame, the result is frame 30.
  if ((p.play_flags & movie_flag_audio) && p.audio_mode != 255) {
    const std::uint64_t rate = p.audio_mode == 1 ? 48000 : 32000;
    us += p.audio_bytes * 1'000'000 / (4 * rate);
  }
  return static_cast<std::uint32_t>(us / p.header.frame_us);
}

// True in the last block once its counts are met, and also after the index has moved past it.
bool stream_fully_decoded(const movie_player_obj& p)
{
  return p.block_index + 1 >= p.header.blocks && p.video_done == block_videos(p) && p.audio_done == block_audios(p);
}

bool read_header(movie_player_obj& p)
{
  const unsigned char* h = p.file_header;
  movie_header& m = p.header;
  m.blocks = be_u32(h + 0x18);
  m.frames = be_u32(h + 0x1C);
  m.frame_us = be_u32(h + 0x24);
  m.max_video = be_u32(h + 0x28);
  m.max_audio = be_u32(h + 0x30);
  m.channels = h[0x3C];
  m.rate = be_u32(h + 0x40);
  const std::uint32_t length = p.reader.file_size();
  if (m.blocks == 0 || m.frames == 0 || m.frame_us == 0) {
    error("Movie %s: no blocks, no frames or no frame time", p.path);
    return false;
  }
  // Bounding these by the file length keeps a damaged header from asking for huge buffers: a
  // 2000-byte file has room for at most 100 block headers.
  if (m.blocks > length / movie_block_header_bytes || m.max_video > length || m.max_audio > length) {
    error("Movie %s: block count or record sizes larger than the file", p.path);
    return false;
  }
  if (m.rate != 0 && m.channels != 1 && m.channels != 2) {
    error("Movie %s: %u audio channels", p.path, m.channels);
    return false;
  }
  if (!console::movie::init_sequence(p.sequence, h + 0x34)) {
    error("Movie %s: picture size %ux%u or its sub-sampling is not one the decoder plays", p.path,
          be_u16(h + 0x34), be_u16(h + 0x36));
    return false;
  }
  return true;
}

bool choose_audio_mode(movie_player_obj& p)
{
  using namespace console::audio;
  // 255 means no sound: moviePlayerPlay then drops the audio flag and the time base alone paces
  // the pictures.
  p.audio_mode = 255;
  if (p.header.rate == 0)
    return true;
  if (p.header.rate == movie_rate_48khz) {
    if (ai_get_dsp_sample_rate() == dsp_rate_48khz)
      p.audio_mode = 1;
    else
      ai_set_dsp_sample_rate(dsp_rate_48khz);
    return true;
  }
  if (p.header.rate == movie_rate_32khz && ai_get_dsp_sample_rate() == dsp_rate_32khz) {
    p.audio_mode = 0;
    return true;
  }
  error("Movie %s: an audio rate of %u the audio interface does not run at", p.path, p.header.rate);
  return false;
}

}  // namespace

void moviePlayerCreate(void**, int)
{
  if (initialised.exchange(true))
    return;
  if (threaded()) {
    decode_thread = console::os::create_thread(decode_thread_main, nullptr, decode_thread_stack,
                                               decode_thread_priority, false);
    console::os::resume_thread(decode_thread);
  }
}

void moviePlayerRelease()
{
  // Cleared before the join, as the thread leaves its loop only when it sees this false.
  initialised = false;
  if (decode_thread)
    console::os::join_thread(decode_thread, nullptr);
  decode_thread = nullptr;
}

int moviePlayerOpen(const char* path, movie_player_obj* player)
{
  movie_player_obj& p = *player;
  p.reader.close();
  // Set first, so that each early return leaves a player that moviePlayerPlay refuses.
  p.failed = true;
  p.status = 0;
  if (std::strlen(path) >= sizeof p.path) {
    error("Movie path too long (%zu characters): %.64s...", std::strlen(path), path);
    return 1;
  }
  std::strcpy(p.path, path);
  if (!p.reader.start(path)) {
    error("Movie %s is not on the disc", path);
    return 1;
  }
  if (!read_bytes(p.reader, p.file_header, movie_header_bytes) ||
      std::memcmp(p.file_header, movie_file_version, std::strlen(movie_file_version)) != 0) {
    error("Movie %s is not a movie file of this version", path);
    p.reader.close();
    return 1;
  }
  if (!read_header(p) || !choose_audio_mode(p)) {
    p.reader.close();
    return 1;
  }
  for (int i = 0; i < movie_picture_count; ++i)
    p.order[i] = &p.pictures[i];
  free_pictures(p);
  p.failed = false;
  return 0;
}

std::uint32_t moviePlayerGetBufferSize(const movie_player_obj* player)
{
  const movie_player_obj& p = *player;
  if (p.failed)
    return 0;
  // One ring unit for each started 4096 bytes of the largest audio record: 5024 bytes take 2
  // units, 229376 bytes.
  const std::uint32_t ring = (console::os::round_up_32(p.header.max_audio) + 4095) / 4096 * movie_ring_unit;
  return console::os::round_up_32(console::movie::work_area_size(p.sequence)) + console::os::round_up_32(p.header.max_video) +
         console::os::round_up_32(p.header.max_audio) + ring +
         movie_picture_count * console::os::round_up_32(static_cast<std::uint32_t>(console::movie::picture_bytes(p.sequence)));
}

// Cuts the caller's block into consecutive areas without taking ownership. The sizes must match
// the sum in moviePlayerGetBufferSize, so change both together.
void moviePlayerSetBuffer(movie_player_obj* player, void* buffer)
{
  movie_player_obj& p = *player;
  auto* at = static_cast<unsigned char*>(buffer);
  p.work = at;
  at += console::os::round_up_32(console::movie::work_area_size(p.sequence));
  p.video_buffer = at;
  at += console::os::round_up_32(p.header.max_video);
  p.audio_buffer = at;
  at += console::os::round_up_32(p.header.max_audio);
  p.ring = at;
  p.ring_bytes = (console::os::round_up_32(p.header.max_audio) + 4095) / 4096 * movie_ring_unit;
  at += p.ring_bytes;
  for (movie_picture& pic : p.pictures) {
    pic.buffer = at;
    at += console::os::round_up_32(static_cast<std::uint32_t>(console::movie::picture_bytes(p.sequence)));
  }
}

std::uint32_t moviePlayerGetWidth(const movie_player_obj* player)
{
  return player->sequence.width;
}

std::uint32_t moviePlayerGetHeight(const movie_player_obj* player)
{
  return player->sequence.height;
}

void moviePlayerSetDonePictureDecode(movie_player_obj* player, movie_done_picture callback)
{
  player->done_picture = callback;
}

int moviePlayerPlay(movie_player_obj* player, std::uint8_t flags)
{
  if (!player)
    return 1;
  std::lock_guard held(player_lock);
  movie_player_obj& p = *player;
  // A null ring means that moviePlayerSetBuffer has not run yet.
  if (p.failed || !p.ring)
    return 1;
  if (p.status == 0 || p.status == movie_stopped) {
    p.play_flags = flags;
    if (p.status == movie_stopped && !p.reader.is_open() && !p.reader.start(p.path)) {
      error("Movie %s is not on the disc", p.path);
      return 1;
    }
    if (!read_stream_start(p))
      return 1;
    if ((p.play_flags & movie_flag_audio) && p.audio_mode == 255)
      p.play_flags = p.play_flags & ~movie_flag_audio;
    reset_counters(p);
    free_pictures(p);
    p.time_base = console::os::get_time();
    current_player = &p;
    p.status = movie_playing | movie_preroll;
  } else if (p.status & movie_paused) {
    p.status = (p.status & ~movie_paused) | movie_playing;
    // Moves the base forward by the length of the pause: base 1000, paused at 1500 and resumed at
    // 1900 gives 1400, so 500 ticks have still elapsed.
    p.time_base = p.time_base + (console::os::get_time() - p.pause_time);
  }
  return 0;
}

int moviePlayerPause(movie_player_obj* player)
{
  if (!player)
    return 1;
  std::lock_guard held(player_lock);
  // A second pause does nothing, which keeps the first pause_time. The preroll bit survives a
  // pause.
  if (player->status & movie_playing) {
    player->status = (player->status & ~movie_playing) | movie_paused;
    player->pause_time = console::os::get_time();
  }
  return 0;
}

int moviePlayerStop(movie_player_obj* player)
{
  if (!player)
    return 1;
  std::lock_guard held(player_lock);
  movie_player_obj& p = *player;
  // Another player may be the current one, and it must go on undisturbed.
  if (current_player == &p)
    current_player = nullptr;
  p.status = movie_stopped;
  // Also after a read error: the reader ends and the next play starts it again.
  p.reader.close();
  free_pictures(p);
  reset_counters(p);
  return 0;
}

void moviePlayerDrawPicture()
{
  std::lock_guard held(player_lock);
  movie_player_obj* player = current_player;
  if (!player)
    return;
  movie_player_obj& p = *player;
  if (!(p.play_flags & movie_flag_audio)) {
    const int disc = movieReaderErrStatus();
    if (disc == console::dvd::drive_cover_open && !(p.status & movie_stalled) && (p.status & movie_playing)) {
      // The stalled bit tells this pause from one the caller asked for; only a pause with both
      // bits ends by itself below.
      p.status = (p.status & ~movie_playing) | movie_paused | movie_stalled;
      p.pause_time = console::os::get_time();
    } else if ((p.status & (movie_paused | movie_stalled)) == (movie_paused | movie_stalled) &&
               (disc == 0 || disc == 9)) {
      p.status = (p.status & ~(movie_paused | movie_stalled)) | movie_playing;
      p.time_base = p.time_base + (console::os::get_time() - p.pause_time);
    }
  }
  if (!threaded())
    run_decode_steps();
  // The decode steps above may have ended or failed the movie.
  if (current_player != &p || !(p.status & movie_playing))
    return;
  if (p.status & movie_preroll) {
    const bool all_waiting = std::all_of(std::begin(p.pictures), std::end(p.pictures),
                                         [](const movie_picture& pic) { return pic.state == picture_waiting; });
    // A short movie may never fill all six pictures, so a fully decoded stream also ends the
    // preroll.
    if (!all_waiting && !stream_fully_decoded(p))
      return;
    // The clock starts here, so time spent on preroll does not skip the first frames.
    p.audio_bytes = 0;
    p.time_base = console::os::get_time();
    p.status = movie_playing;
  }
  p.current_frame = current_frame_of(p);
  for (movie_picture& pic : p.pictures) {
    // Only an exact match is shown. A picture whose frame was passed over stays waiting until
    // take_output reclaims it.
    if (pic.state == picture_waiting && pic.frame == static_cast<std::int32_t>(p.current_frame)) {
      // The callback runs with player_lock held, so it must not call play, pause or stop.
      if (p.done_picture)
        p.done_picture(pic.buffer, p.current_frame, &p);
      pic.state = picture_shown;
    }
  }
}

void moviePlayerAudioNextFrame(movie_player_obj* player, std::int16_t* out, std::uint32_t bytes,
                               std::uint8_t volume)
{
  // Needs exactly the playing status, so preroll stays silent and the ring keeps its sound.
  if (!player || player->status != movie_playing || !(player->play_flags & movie_flag_audio))
    return;
  movie_player_obj& p = *player;
  // Too little sound mixes nothing instead of a partial block.
  if (p.ring_filled < bytes || bytes % 4 != 0)
    return;
  // Volume 127 gives 65535, just under full scale in 16.16, and 63 gives 32767, about half. The
  // product with any 16-bit sample still fits in 32 bits.
  const std::int32_t scale = 512 * ((volume & 127) + 1) - 1;
  std::uint32_t read = p.ring_read;
  for (std::uint32_t i = 0; i < bytes / 2; ++i) {
    std::int16_t s = 0;
    std::memcpy(&s, p.ring + read, 2);
    const std::int32_t mixed = out[i] + ((s * scale) >> 16);
    out[i] = static_cast<std::int16_t>(std::clamp(mixed, -32768, 32767));
    read += 2;
    if (read == p.ring_bytes)
      read = 0;
  }
  p.ring_read = read;
  // Lowered after the copy, so the decoder cannot reuse the space while it is being read.
  p.ring_filled -= bytes;
  p.audio_bytes += bytes;
  // Restamped with each mix, because current_frame_of adds only the time since then to
  // audio_bytes.
  p.time_base = console::os::get_time();
}

int movieReaderErrStatus()
{
  // Takes no lock, as moviePlayerDrawPicture calls this while holding it.
  const movie_player_obj* p = current_player;
  return p ? p->reader.err_status() : 9;
}

movie_player_obj* moviePlayerCurrent()
{
  return current_player;
}
