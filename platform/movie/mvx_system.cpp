/*
 * Wraps the movie player with file lookup, memory, picture conversion and sound output. A source
 * holds a path, mvxAddMovie opens a movie from it, and mvxPlayMovie stores the output callback
 * that convert_done_picture later asks for a destination. Sound takes a separate path: the DMA
 * callback walks the same slot table and asks the player for the next buffer. mvxInit has to come
 * first, since it fills the clip table that RGB conversion needs and takes over the DMA callback.
 * mvxShutdown stops the movies in the table and puts the former callback back.
 */
#include "platform/movie/mvx_system.h"

#include "console/audio.h"
#include "console/audio_dma.h"
#include "console/dvd.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/stash.h"
#include "platform/gfx/vrx_system.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

std::uint8_t mvxClipTable[512];

namespace {

constexpr std::uint32_t path_limit = 255;

// One block handed out of the load buffer; a size of 0 marks the record as unused.
struct memory_record
{
  unsigned char* address = nullptr;
  std::uint32_t size = 0;
};

// The state of the stash allocator: blocks are laid one after another from base, position is the
// end of the highest live block, and live says when the buffer can be handed back.
struct movie_memory
{
  memory_record records[mvx_memory_records];
  unsigned char* base = nullptr;
  std::uint32_t position = 0;
  std::uint32_t capacity = 0;
  int live = 0;
};

mvxMovie* slots[mvx_movie_slots] = {};
// Atomic because the audio callback reads it while other code may set it.
std::atomic<std::uint8_t> volume{64};
bool initialized = false;
console::audio::dma_callback old_callback = nullptr;
// Silence for the DMA to play when no movie supplies sound.
alignas(32) std::int16_t null_buffer[mvx_audio_buffer_bytes / 2];
std::atomic<bool> all_paused{false};
movie_memory memory;

// This chooses the allocator in both mem_alloc and movie_memory_free, so the flag must not change
// while a block is live.
bool from_stashes()
{
  return os_developer_options::instance &&
         os_developer_options::instance->get_flag(os_developer_options::RUN_FROM_STASHES);
}

// A zeroed block of movie memory, or null with a report.
void* mem_alloc(std::uint32_t size)
{
  void* p = nullptr;
  if (!from_stashes()) {
    p = vrxMemAlloc(size, 32);
  } else {
    // The first live block claims the load buffer, and movie_memory_free returns it with the last
    // one.
    if (memory.live == 0) {
      memory.base = stash::pimp_out_the_big_ass_buffer(size);
      memory.capacity = memory.base ? static_cast<std::uint32_t>(stash::big_ass_buffer_max) : 0;
      memory.position = 0;
    }
    memory_record* free_record = nullptr;
    for (memory_record& r : memory.records)
      if (r.size == 0 && !free_record)
        free_record = &r;
    const std::uint32_t rounded = console::os::round_up_32(size);
    // position does not exceed capacity, so the subtraction cannot wrap, whereas adding rounded to
    // position might.
    if (!memory.base || !free_record || rounded > memory.capacity - memory.position) {
      error("Movie memory: a block of %u bytes does not fit the archive's load buffer (%u of %u bytes used, %d blocks)",
            size, memory.position, memory.capacity, memory.live);
      // The buffer was claimed for this very block, and with no live block no later free would
      // return it.
      if (memory.live == 0 && memory.base)
        stash::return_the_big_ass_buffer();
      return nullptr;
    }
    free_record->address = memory.base + memory.position;
    free_record->size = rounded;
    memory.position += rounded;
    memory.live++;
    p = free_record->address;
  }
  if (p)
    std::memset(p, 0, size);
  return p;
}

template <typename T>
T* mem_new()
{
  // The object lies in movie memory, so it is built in place and must go through mem_delete, which
  // runs the destructor by hand before freeing the block.
  void* p = mem_alloc(sizeof(T));
  return p ? new (p) T() : nullptr;
}

template <typename T>
void mem_delete(T* p)
{
  if (!p)
    return;
  p->~T();
  movie_memory_free(p);
}

std::uint32_t format_size(mvxImageFormat format, std::uint32_t w, std::uint32_t h)
{
  // A planar picture is full-size luma plus two chroma planes of a quarter each: 640 x 480 takes
  // 307200 + 2 x 76800 = 460800 bytes. A format outside the list gives 0.
  switch (format) {
  case MVX_PLANAR:
    return w * h * 3 / 2;
  case MVX_YUV422:
  case MVX_RGB565:
  case MVX_RGB5A3:
    return w * h * 2;
  case MVX_RGBA8:
    return w * h * 4;
  }
  return 0;
}

void to_rgb(int y_sample, int cb, int cr, std::uint8_t rgb[3])
{
  // Fixed point with 64 standing for 1. The constant 8224 is 128 x 64 + 32: the bias of 128 that
  // mvxClipTable expects, plus a half for rounding. Luma 16 with neutral chroma gives 8224 >> 6 =
  // 128, table entry 0; luma 235 gives 24430 >> 6 = 381, entry 253.
  const int y = 74 * (y_sample - 16);
  const int r = (y + 102 * (cr - 128) + 8224) >> 6;
  const int g = (y - 25 * (cb - 128) - 52 * (cr - 128) + 8224) >> 6;
  const int b = (y + 129 * (cb - 128) + 8224) >> 6;
  // Extreme samples fall outside the table: luma 255 with Cb 255 gives 660 for blue, and luma 0
  // with Cr 0 gives -94 for red. The index is therefore clamped before the lookup.
  const auto clip = [](int v) { return mvxClipTable[std::clamp(v, 0, 511)]; };
  rgb[0] = clip(r);
  rgb[1] = clip(g);
  rgb[2] = clip(b);
}

// The byte offset of pixel (x, y) in 4x4 tiles of `bytes` per pixel, for formats of 2.
std::size_t tile_offset(int x, int y, int w, int bytes)
{
  // A partly covered tile at the right edge still counts as a whole one. For pixel (5, 2) at width
  // 8 and 2 bytes per pixel, the tile is 1 and the offset 32 + (2 x 4 + 1) x 2 = 50.
  const int tiles_across = (w + 3) / 4;
  const std::size_t tile = static_cast<std::size_t>(y / 4) * tiles_across + x / 4;
  return tile * 16 * bytes + static_cast<std::size_t>((y % 4) * 4 + x % 4) * 2;
}

void convert_rgb(mvxImageFormat format, const unsigned char* src, int w, int h, unsigned char* dst)
{
  const unsigned char* cb_plane = src + static_cast<std::size_t>(w) * h;
  const unsigned char* cr_plane = cb_plane + static_cast<std::size_t>(w / 2) * (h / 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Each chroma sample serves a block of 2x2 pixels, so both coordinates are halved.
      const std::size_t c = static_cast<std::size_t>(y / 2) * (w / 2) + x / 2;
      std::uint8_t rgb[3];
      to_rgb(src[static_cast<std::size_t>(y) * w + x], cb_plane[c], cr_plane[c], rgb);
      if (format == MVX_RGBA8) {
        // Each tile: 16 alpha-red pairs, then 16 green-blue pairs.
        const std::size_t at = tile_offset(x, y, w, 4);
        dst[at] = 255;
        dst[at + 1] = rgb[0];
        dst[at + 32] = rgb[1];
        dst[at + 33] = rgb[2];
        continue;
      }
      std::uint16_t v = 0;
      if (format == MVX_RGB565)
        v = static_cast<std::uint16_t>((rgb[0] & 0xF8) << 8 | (rgb[1] & 0xFC) << 3 | rgb[2] >> 3);
      else
        v = static_cast<std::uint16_t>(0x8000 | (rgb[0] & 0xF8) << 7 | (rgb[1] & 0xF8) << 2 | rgb[2] >> 3);
      const std::size_t at = tile_offset(x, y, w, 2);
      // Written byte by byte, high byte first, so the result does not depend on the processor's
      // byte order.
      dst[at] = static_cast<unsigned char>(v >> 8);
      dst[at + 1] = static_cast<unsigned char>(v);
    }
  }
}

void convert_done_picture(unsigned char* picture, std::uint32_t, movie_player_obj* player)
{
  // The player hands over its base object; self leads back to the whole movie and is null until
  // mvxAddMovie sets it. output is null until mvxPlayMovie.
  mvxMovie* movie = static_cast<mvxMovie*>(player)->self;
  if (!movie || !movie->output)
    return;
  const int w = static_cast<int>(moviePlayerGetWidth(movie));
  const int h = static_cast<int>(moviePlayerGetHeight(movie));
  const unsigned long wanted = format_size(movie->format, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  // The callback receives the size of a whole picture and may replace it with the size of its own
  // buffer, which is why the checks below use the returned value.
  unsigned long size = wanted;
  auto* dst = static_cast<unsigned char*>(movie->output(movie, &size, movie->user));
  if (!dst)
    return;
  if (movie->format == MVX_YUV422) {
    // The destination is dest_width x dest_height; the callback's size must cover it.
    if (size < static_cast<unsigned long>(movie->dest_width) * movie->dest_height * 2) {
      error("Movie %s: the output of %lu bytes is smaller than its destination", movie->path, size);
      return;
    }
    mvxYUV411_YUV422(dst, picture, movie->dest_x, movie->dest_y, w, h, movie->dest_width, movie->dest_height);
  } else {
    if (size < wanted) {
      error("Movie %s: the output of %lu bytes is smaller than a picture of %lu", movie->path, size, wanted);
      return;
    }
    mvxConvertPicture(movie->format, picture, w, h, dst);
  }
  // The pixels may still sit in the data cache, so they are written out to main memory for
  // hardware that reads it directly.
  console::os::dc_flush_range(dst, size);
}

}  // namespace

void mvxInit()
{
  using namespace console::audio;
  // A second pass would save mvxAudioCallBack itself as the old callback, and mvxShutdown could no
  // longer restore the real one.
  if (initialized)
    return;
  ai_init();
  old_callback = ai_register_dma_callback(mvxAudioCallBack);
  ai_set_dsp_sample_rate(dsp_rate_48khz);
  std::memset(null_buffer, 0, sizeof null_buffer);
  // The DMA starts on silence, which keeps the callback coming before any movie plays.
  ai_init_dma(null_buffer, sizeof null_buffer);
  ai_start_dma();
  for (mvxMovie*& slot : slots)
    slot = nullptr;
  for (int i = 0; i < 512; ++i)
    mvxClipTable[i] = static_cast<std::uint8_t>(std::clamp(i - 128, 0, 255));
  volume = 64;
  all_paused = false;
  initialized = true;
}

void mvxShutdown()
{
  using namespace console::audio;
  if (!initialized)
    return;
  for (mvxMovie*& slot : slots) {
    if (!slot)
      continue;
    // mvxStopMovie destroys the movie, so its source has to be fetched beforehand.
    mvxMovieSource* source = slot->source;
    mvxStopMovie(slot);
    // A source goes with its last movie, so a pointer the caller kept to it is dead after the
    // shutdown. With two movies from one source, the first stop leaves the count at 1 and the
    // second releases it.
    if (source && source->count == 0)
      mvxReleaseMovieSource(source);
  }
  ai_stop_dma();
  ai_register_dma_callback(old_callback);
  ai_reset();
  initialized = false;
}

bool mvxIsInitialized()
{
  return initialized;
}

mvxMovieSource* mvxLoadMovieSource(const char* path, int, void*)
{
  const std::size_t length = std::strlen(path);
  if (length > path_limit) {
    error("mvxLoadMovieSource: a path of %zu characters is longer than %u", length, path_limit);
    return nullptr;
  }
  char copy[path_limit + 1];
  // The loop runs to length inclusive to take the terminator along; at the limit of 255 characters
  // this fills all 256 bytes.
  for (std::size_t i = 0; i <= length; ++i)
    copy[i] = path[i] == '\\' ? '/' : path[i];
  if (console::dvd::convert_path_to_entrynum(copy) < 0) {
    error("mvxLoadMovieSource: %s is not on the disc", copy);
    return nullptr;
  }
  mvxMovieSource* source = mem_new<mvxMovieSource>();
  if (!source)
    return nullptr;
  source->path = static_cast<char*>(mem_alloc(static_cast<std::uint32_t>(length + 1)));
  if (!source->path) {
    // The path is still null here, so only the source itself has to be given back.
    mem_delete(source);
    return nullptr;
  }
  std::memcpy(source->path, copy, length + 1);
  return source;
}

void mvxReleaseMovieSource(mvxMovieSource* source)
{
  if (!source)
    return;
  // The movies made from the source must be stopped first, because mvxStopMovie still writes to
  // its count.
  movie_memory_free(source->path);
  mem_delete(source);
}

mvxMovie* mvxAddMovie(mvxMovieSource* source, mvxImageFormat format)
{
  if (!source)
    return nullptr;
  mvxMovie* movie = mem_new<mvxMovie>();
  if (!movie)
    return nullptr;
  movie->source = source;
  void* frame_buffers[2] = {nullptr, nullptr};
  moviePlayerCreate(frame_buffers, 2);
  // Later steps run only while ok holds, and a failure is cleaned up in one place below. The
  // sub-sampling can be checked only after the open has filled in the sequence data.
  bool ok = moviePlayerOpen(source->path, movie) == 0;
  if (ok && (movie->sequence.h_sub != 2 || movie->sequence.v_sub != 2)) {
    error("mvxAddMovie: %s has chroma sub-sampled %ux%u; pictures are converted from 2x2 only", source->path,
          movie->sequence.h_sub, movie->sequence.v_sub);
    ok = false;
  }
  if (ok && format > MVX_RGB5A3) {
    error("mvxAddMovie: %s asked for picture format %u", source->path, static_cast<unsigned>(format));
    ok = false;
  }
  if (ok) {
    movie->format = format;
    moviePlayerSetDonePictureDecode(movie, convert_done_picture);
    const std::uint32_t size = console::os::round_up_32(moviePlayerGetBufferSize(movie));
    movie->decode_buffer = static_cast<unsigned char*>(mem_alloc(size));
    movie->audio_buffers[0] = static_cast<std::int16_t*>(mem_alloc(mvx_audio_buffer_bytes));
    movie->audio_buffers[1] = static_cast<std::int16_t*>(mem_alloc(mvx_audio_buffer_bytes));
    ok = movie->decode_buffer && movie->audio_buffers[0] && movie->audio_buffers[1];
  }
  movie->self = movie;
  // Counted even on failure, since mvxStopMovie takes one off again. Buffers that were not
  // allocated are null there, which movie_memory_free accepts.
  source->count++;
  if (!ok) {
    mvxStopMovie(movie);
    return nullptr;
  }
  moviePlayerSetBuffer(movie, movie->decode_buffer);
  for (mvxMovie*& slot : slots) {
    if (!slot) {
      slot = movie;
      break;
    }
  }
  return movie;
}

int mvxPlayMovie(mvxMovie* movie, mvxOutputFunc output, void* user, int loop)
{
  // Kept in the movie so that mvxUnpauseAllMovies can resume with the same looping choice.
  movie->play_flags = static_cast<std::uint8_t>(movie_flag_audio | (loop ? movie_flag_loop : 0));
  movie->output = output;
  movie->user = user;
  moviePlayerPlay(movie, movie->play_flags);
  movie->state |= MVX_STATE_PLAYING;
  return 1;
}

void mvxStopMovie(mvxMovie* movie)
{
  if (!movie)
    return;
  {
    // The audio callback walks the slots too. The movie leaves the table under the callback lock,
    // before anything it owns is freed, so the callback cannot pick it up halfway.
    console::audio::callback_lock held;
    for (mvxMovie*& slot : slots)
      if (slot == movie)
        slot = nullptr;
  }
  moviePlayerStop(movie);
  // Balances the moviePlayerCreate that mvxAddMovie makes for each movie.
  moviePlayerRelease();
  movie_memory_free(movie->decode_buffer);
  movie_memory_free(movie->audio_buffers[0]);
  movie_memory_free(movie->audio_buffers[1]);
  if (movie->source)
    movie->source->count--;
  mem_delete(movie);
}

int mvxMovieStatus(const mvxMovie* movie)
{
  // The playing bit stays set once mvxPlayMovie has run, so the player's own status is needed to
  // notice that playback is over.
  if (!(movie->state & MVX_STATE_PLAYING) || movie->status == movie_stopped || movie->status == 0)
    return 1;
  return (movie->state & MVX_STATE_PAUSED) ? 3 : 2;
}

int mvxMovieGetWidth(const mvxMovie* movie)
{
  return static_cast<int>(moviePlayerGetWidth(movie));
}

int mvxMovieGetHeight(const mvxMovie* movie)
{
  return static_cast<int>(moviePlayerGetHeight(movie));
}

int mvxMovieGetFrameNum(const mvxMovie* movie)
{
  return static_cast<int>(movie->header.frames);
}

int mvxMovieGetFrame(const mvxMovie* movie)
{
  // Widened to 64 bits so that a negative frame and the sum with 10 compare correctly. With 100
  // frames, 110 is still returned and 111 gives 0.
  const std::int64_t frame = movie->current_frame;
  if (frame < 0 || frame > std::int64_t{movie->header.frames} + 10)
    return 0;
  return static_cast<int>(frame);
}

void mvxPauseAllMovies()
{
  all_paused = true;
  for (mvxMovie* movie : slots) {
    // Movies that are not playing or are already paused are passed over, so the player is not told
    // to pause twice.
    if (movie && (movie->state & MVX_STATE_PLAYING) && !(movie->state & MVX_STATE_PAUSED)) {
      moviePlayerPause(movie);
      movie->state |= MVX_STATE_PLAYING | MVX_STATE_PAUSED;
    }
  }
}

void mvxUnpauseAllMovies()
{
  all_paused = false;
  for (mvxMovie* movie : slots) {
    if (movie && (movie->state & MVX_STATE_PAUSED)) {
      moviePlayerPlay(movie, movie->play_flags);
      movie->state &= ~MVX_STATE_PAUSED;
    }
  }
}

bool mvxAreAllMoviesPaused()
{
  return all_paused;
}

void mvxMovieSetParametersGC(mvxMovie* movie, int x, int y, int width, int height)
{
  // These start at 0, and a destination of 0 x 0 clips everything away, so a YUV422 movie shows
  // nothing until they are set.
  movie->dest_x = x;
  movie->dest_y = y;
  movie->dest_width = width;
  movie->dest_height = height;
}

void mvxMovieSetVolume(mvxMovie*, float v)
{
  // 0.5 gives 32 and 1.0 gives 64; 2.0 would give 128 and is held at 127. Clamping before the cast
  // keeps the value within the byte.
  volume = static_cast<std::uint8_t>(std::clamp(std::trunc(64.0f * v), 0.0f, 127.0f));
}

std::uint8_t mvxGetVolume()
{
  return volume;
}

void mvxAdvance()
{
  moviePlayerDrawPicture();
}

void movie_memory_free(void* p)
{
  if (!p)
    return;
  if (!from_stashes()) {
    vrxMemFree(p);
    return;
  }
  // One pass clears the matching record and finds the highest end among the others.
  std::uint32_t end = 0;
  bool found = false;
  for (memory_record& r : memory.records) {
    if (r.size != 0 && r.address == p) {
      r = {};
      found = true;
    } else if (r.size != 0) {
      end = std::max(end, static_cast<std::uint32_t>(r.address - memory.base) + r.size);
    }
  }
  if (!found) {
    error("movie_memory_free: a block that is not movie memory");
    return;
  }
  memory.live--;
  // Space comes back only from the top. With blocks of 64, 32 and 32 bytes, freeing the middle one
  // leaves position at 128; freeing the last one then drops it to 64.
  memory.position = end;
  if (memory.live == 0) {
    stash::return_the_big_ass_buffer();
    memory.base = nullptr;
  }
}

void mvxConvertPicture(mvxImageFormat format, const unsigned char* src, int w, int h, unsigned char* dst)
{
  if (format == MVX_PLANAR) {
    std::memcpy(dst, src, format_size(format, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)));
    return;
  }
  if (format == MVX_YUV422) {
    // The picture fills a destination of its own size, so nothing is clipped.
    mvxYUV411_YUV422(dst, src, 0, 0, w, h, w, h);
    return;
  }
  convert_rgb(format, src, w, h, dst);
}

void mvxYUV411_YUV422(unsigned char* dst, const unsigned char* src, int x, int y, int w, int h, int dw, int dh)
{
  // Interleaves the three planes into groups of luma, Cb, luma, Cr, 4 bytes for two pixels. Each
  // chroma row is used for two picture rows.
  const unsigned char* cb_plane = src + static_cast<std::size_t>(w) * h;
  const unsigned char* cr_plane = cb_plane + static_cast<std::size_t>(w / 2) * (h / 2);
  // Pixels are written in pairs, so the area starts on an even column.
  const int x0 = std::max(0, x) & ~1;
  const int x1 = std::min(dw, x + w) & ~1;
  // Clipping the rows here keeps sy within the picture: with y = -10 the first row drawn is source
  // row 10.
  const int y0 = std::max(0, y);
  const int y1 = std::min(dh, y + h);
  for (int dy = y0; dy < y1; ++dy) {
    const int sy = dy - y;
    unsigned char* row = dst + static_cast<std::size_t>(dy) * dw * 2;
    for (int dx = x0; dx < x1; dx += 2) {
      const int sx = (dx - x) & ~1;
      // Rounding x0 down can put the first pair left of the picture. With x = 3, column 2 gives sx
      // = -2 and is skipped, and column 4 takes source column 0.
      if (sx < 0 || sx + 1 >= w)
        continue;
      const std::size_t c = static_cast<std::size_t>(sy / 2) * (w / 2) + sx / 2;
      unsigned char* word = row + static_cast<std::size_t>(dx) * 2;
      word[0] = src[static_cast<std::size_t>(sy) * w + sx];
      word[1] = cb_plane[c];
      word[2] = src[static_cast<std::size_t>(sy) * w + sx + 1];
      word[3] = cr_plane[c];
    }
  }
}

void mvxAudioCallBack()
{
  for (mvxMovie* movie : slots) {
    if (!movie || !(movie->state & MVX_STATE_PLAYING) || (movie->state & MVX_STATE_PAUSED))
      continue;
    // The two buffers alternate, so the one handed over last time is not overwritten while it may
    // still be playing.
    movie->audio_index ^= 1;
    std::int16_t* buffer = movie->audio_buffers[movie->audio_index];
    // Whatever the player leaves unwritten is then heard as silence.
    std::memset(buffer, 0, mvx_audio_buffer_bytes);
    moviePlayerAudioNextFrame(movie, buffer, mvx_audio_buffer_bytes, volume);
    // The DMA reads main memory, so the samples must leave the cache before the buffer is handed
    // over.
    console::os::dc_flush_range(buffer, mvx_audio_buffer_bytes);
    console::audio::ai_init_dma(buffer, mvx_audio_buffer_bytes);
    // The first playing movie in slot order gets the output; others are not mixed in.
    return;
  }
  console::audio::ai_init_dma(null_buffer, mvx_audio_buffer_bytes);
}
