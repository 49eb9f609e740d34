#pragma once

#include "core/singleton.h"

// The game-side movie player. No movie plays yet: a movie ends as soon as it starts.
class movieplayer : public singleton
{
public:
  static movieplayer* instance;
  movieplayer();
  ~movieplayer() override;

  void play(const char* name);
  bool is_playing() const { return false; }
  // Movies started since the player was made.
  int get_play_count() const { return plays; }

private:
  int plays = 0;
};
