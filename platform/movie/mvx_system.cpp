#include "platform/movie/mvx_system.h"

#include <atomic>

namespace {

// Written by the console-state watcher.
std::atomic<bool> all_paused{false};

}

void mvxPauseAllMovies()
{
  all_paused = true;
}

void mvxUnpauseAllMovies()
{
  all_paused = false;
}

bool mvxAreAllMoviesPaused()
{
  return all_paused;
}
