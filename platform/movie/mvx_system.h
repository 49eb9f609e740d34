#pragma once

// The movie library's library-wide calls. No movie plays yet: pausing keeps only that
// every movie is paused, for the movies to come.
void mvxPauseAllMovies();
void mvxUnpauseAllMovies();
bool mvxAreAllMoviesPaused();
