#include "game/demo.h"


void demo::demo_get_control(int, float* value, bool)
{
  if (!value)
    return;
  if (mode == recording) {
    values.push_back(*value);
  } else if (mode == playing) {
    if (next < values.size())
      *value = values[next++];
    else
      stop();
  }
}

void demo::start_recording()
{
  values.clear();
  next = 0;
  mode = recording;
}

void demo::start_playback()
{
  next = 0;
  mode = playing;
}

void demo::stop()
{
  mode = idle;
}
