#pragma once

// The attract-mode demo player of the game.
class demo
{
public:
  // Starts the next attract demo. The demo levels and their recordings come with demo
  // playback; until then no demo starts.
  void begin() {}
};

// The game's demo player; null while no game exists.
extern demo* g_demo;
