#pragma once

#include "console/os.h"
#include "console/vi.h"
#include "game/system_font.h"

#include <cstdint>

// The console-state watcher: woken from the retrace every second retrace, it turns a
// press of the reset button into the game's quit flag. Disc errors and their screens are
// not watched yet.
class console_states
{
public:
  static gx_font* font;
  static console::os::thread* thread;
  static console::vi::retrace_callback vi_old_callback;

  static void* thread_func(void*);
  static void vi_callback(std::uint32_t retrace_count);
  // Resets the console: hot when asked, else a restart.
  static void do_reset(bool hot);
  // Watcher passes run so far.
  static int get_pass_count();
};
