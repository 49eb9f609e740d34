#pragma once

#include "core/singleton.h"
#include "platform/movie/mvx_system.h"

// The game-side movie player: for the length of a movie the sound library is down and the
// movie library plays the movie full screen, centred, into the display's frame buffer, at
// the MOVIE source type's volume; the sound library is started again afterwards.
class movieplayer : public singleton
{
public:
  static movieplayer* instance;
  movieplayer();
  ~movieplayer() override;

  // Starts name + ".h4m"; a movie that cannot be played ends at once. The flags are unused.
  void play(const char* name, bool = false, bool = false);
  void start_frame();
  void end_frame() {}
  // Stops a movie that reached its last frame.
  bool is_playing();
  void stop();

  // Movies started since the player was made.
  int get_play_count() const { return plays; }

  static void* myOutputFunc(mvxMovie* movie, unsigned long* size, void* user);

private:
  mvxMovieSource* source = nullptr;
  mvxMovie* movie = nullptr;
  int plays = 0;
};

// Set when a new picture was written into the frame buffer.
extern bool do_flip;
