#pragma once

#include <cstddef>
#include <vector>

// The attract-mode demo player of the game, as the input manager and the scripts see it:
// while recording, every control value the input manager reports is kept in the order
// reported; while playing back, the kept values are reported instead, in that order, until
// they run out and the playback ends. Demo files, their levels and the attract mode come
// with the rest of the demos.
class demo
{
public:
  // Starts the next attract demo; until demo files exist no demo starts.
  void begin() {}

  // The hook of every control query: records the value, or replaces it.
  void demo_get_control(int control, float* value, bool delta);

  void start_recording();
  void start_playback();
  void stop();
  bool is_recording() const { return mode == recording; }
  bool is_playing() const { return mode == playing; }

private:
  enum { idle, recording, playing } mode = idle;
  std::vector<float> values;
  std::size_t next = 0;
};

// The game's demo player; null while no game exists.
extern demo* g_demo;
