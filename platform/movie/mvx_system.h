#pragma once

#include "platform/movie/movie_player.h"

#include <cstdint>

// The movie library: opens movie files, plays up to four movies through the movie player,
// converts each shown picture into the format asked for and feeds the movie's sound to the
// audio interface, whose DMA callback it takes over while it is initialised (so the sound
// library must be down during a movie).

struct mvxMovieSource
{
  std::int32_t count = 0;  // movies made from it
  char* path = nullptr;
};

enum mvxImageFormat : std::uint32_t
{
  MVX_PLANAR = 0,
  MVX_YUV422 = 1,
  MVX_RGBA8 = 2,
  MVX_RGB565 = 3,
  MVX_RGB5A3 = 4,
};

struct mvxMovie;
// Returns the memory the next converted picture is written to; may change the size.
using mvxOutputFunc = void* (*)(mvxMovie* movie, unsigned long* size, void* user);

enum : std::uint32_t
{
  MVX_STATE_PLAYING = 1,
  MVX_STATE_PAUSED = 2,
};

struct mvxMovie : movie_player_obj
{
  mvxMovie* self = nullptr;
  std::uint8_t play_flags = 0;
  unsigned char* decode_buffer = nullptr;
  mvxMovieSource* source = nullptr;
  std::uint32_t state = 0;
  mvxImageFormat format = MVX_PLANAR;
  mvxOutputFunc output = nullptr;
  void* user = nullptr;
  std::int16_t* audio_buffers[2] = {};
  std::uint32_t audio_index = 0;
  int dest_x = 0;
  int dest_y = 0;
  int dest_width = 0;
  int dest_height = 0;
};

constexpr int mvx_movie_slots = 4;
constexpr std::uint32_t mvx_audio_buffer_bytes = 4096;
constexpr int mvx_memory_records = 16;

void mvxInit();
void mvxShutdown();
bool mvxIsInitialized();
// Null, with a report, when the path is too long or not on the disc.
mvxMovieSource* mvxLoadMovieSource(const char* path, int, void*);
void mvxReleaseMovieSource(mvxMovieSource* source);
// Null, with a report naming the file, when the player cannot open it or its pictures
// cannot be converted into the format.
mvxMovie* mvxAddMovie(mvxMovieSource* source, mvxImageFormat format);
int mvxPlayMovie(mvxMovie* movie, mvxOutputFunc output, void* user, int loop);
void mvxStopMovie(mvxMovie* movie);
// 1 not playing, 2 playing, 3 paused.
int mvxMovieStatus(const mvxMovie* movie);
int mvxMovieGetWidth(const mvxMovie* movie);
int mvxMovieGetHeight(const mvxMovie* movie);
int mvxMovieGetFrameNum(const mvxMovie* movie);
// The current frame; 0 when below 0 or more than 10 past the frame count.
int mvxMovieGetFrame(const mvxMovie* movie);
void mvxPauseAllMovies();
void mvxUnpauseAllMovies();
bool mvxAreAllMoviesPaused();
// Placement of a YUV422 picture in a destination of width x height.
void mvxMovieSetParametersGC(mvxMovie* movie, int x, int y, int width, int height);
// One volume for all movies: trunc(64 x v).
void mvxMovieSetVolume(mvxMovie* movie, float v);
std::uint8_t mvxGetVolume();
// Once per displayed frame: converts the due picture.
void mvxAdvance();
// Frees a block of movie memory; under RUN_FROM_STASHES the last block hands the
// archive's load buffer back.
void movie_memory_free(void* p);

// Entry i = i - 128 clamped to 0..255.
extern std::uint8_t mvxClipTable[512];
// Converts a planar 2x2 sub-sampled picture of w x h into `dst`.
void mvxConvertPicture(mvxImageFormat format, const unsigned char* src, int w, int h, unsigned char* dst);
// The YUV422 placement: the movie clipped to a destination of dw x dh at (x, y).
void mvxYUV411_YUV422(unsigned char* dst, const unsigned char* src, int x, int y, int w, int h, int dw, int dh);
// The audio DMA callback.
void mvxAudioCallBack();
