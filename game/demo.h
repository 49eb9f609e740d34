#pragma once

#include <cstddef>
#include <vector>

// Demo recording and playback as the input manager sees it: while recording, every control
// value it reports is kept in the order reported; while playing back, the kept values are
// reported instead, in that order, until they run out and the playback ends. Demo files
// and the attract mode come with the rest of the demos.
class demo
{
public:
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

extern demo g_demo;
