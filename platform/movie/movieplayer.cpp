#include "platform/movie/movieplayer.h"

#include "console/debug_output.h"
#include "core/error.h"
#include "platform/console_states.h"
#include "platform/gfx/vrx_display.h"
#include "platform/sound/sox_system.h"
#include "platform/sound/sox_volume.h"

#include <cstdio>
#include <cstring>

movieplayer* movieplayer::instance = nullptr;
bool do_flip = false;

movieplayer::movieplayer()
{
  instance = this;
}

movieplayer::~movieplayer()
{
  instance = nullptr;
}

void movieplayer::play(const char* name, bool, bool)
{
  ++plays;
  const float v = soxGetVolume(SOX_MOVIE);
  vrxResetDisplay();
  soxShutdown();
  mvxInit();
  char path[256];
  if (std::strlen(name) + 4 >= sizeof path) {
    error("Movie name too long: %.64s...", name);
    stop();
    return;
  }
  std::snprintf(path, sizeof path, "%s.h4m", name);
  movie = nullptr;
  source = mvxLoadMovieSource(path, 0, nullptr);
  if (!source) {
    stop();
    return;
  }
  movie = mvxAddMovie(source, MVX_YUV422);
  if (!movie) {
    stop();
    return;
  }
  const int sw = vrxGetScreenWidth();
  const int sh = vrxGetScreenHeight();
  if (mvxMovieGetWidth(movie) > sw || mvxMovieGetHeight(movie) > sh)
    warning("Movie %s (%dx%d) is larger than the screen and is clipped", path, mvxMovieGetWidth(movie),
            mvxMovieGetHeight(movie));
  mvxMovieSetVolume(movie, v);
  mvxMovieSetParametersGC(movie, (sw - mvxMovieGetWidth(movie)) / 2, (sh - mvxMovieGetHeight(movie)) / 2, sw, sh);
  console_states::cur_fade_type = 1;
  console::debug_output::print("tarnok: movie %s starts\n", path);
  mvxPlayMovie(movie, myOutputFunc, nullptr, 0);
}

void movieplayer::start_frame()
{
  if (!movie)
    return;
  mvxAdvance();
  vrxFlipEFB(do_flip);
  do_flip = false;
}

bool movieplayer::is_playing()
{
  if (movie && mvxMovieGetFrame(movie) >= mvxMovieGetFrameNum(movie))
    stop();
  return movie && (mvxMovieStatus(movie) == 2 || mvxMovieStatus(movie) == 3) &&
         mvxMovieGetFrame(movie) < mvxMovieGetFrameNum(movie);
}

void movieplayer::stop()
{
  if (movie) {
    console::debug_output::print("tarnok: movie %s ends at frame %d of %d\n", movie->path, mvxMovieGetFrame(movie), mvxMovieGetFrameNum(movie));
    mvxStopMovie(movie);
    movie = nullptr;
  }
  console_states::cur_fade_type = 0;
  if (source) {
    mvxReleaseMovieSource(source);
    source = nullptr;
  }
  mvxShutdown();
  soxInit();
}

void* movieplayer::myOutputFunc(mvxMovie*, unsigned long* size, void*)
{
  *size = static_cast<unsigned long>(vrxGetScreenWidth()) * vrxGetScreenHeight() * 2;
  do_flip = true;
  return vrxGetFrameBuffer();
}
