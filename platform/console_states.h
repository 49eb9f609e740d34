#pragma once

#include "console/os.h"
#include "console/vi.h"

#include <cstdint>

class gx_font;

// The console-state watcher: woken from the retrace every second retrace, it turns a
// press of the reset button into the game's quit flag. Disc errors and their screens are
// not watched yet.
class console_states
{
public:
  static gx_font* font;
  static console::os::thread* thread;
  static console::vi::retrace_callback vi_old_callback;
  // While set a requested reset waits: a memory-card save is under way.
  static bool is_memcard_save_in_process;

  static void* thread_func(void*);
  static void vi_callback(std::uint32_t retrace_count);
  // Resets the console: hot when asked, else a restart.
  static void do_reset(bool hot);
  // Watcher passes run so far.
  static int get_pass_count();
};

// The watcher's screen font: a 1-bit bitmap font. No message screen is drawn yet.
class gx_font
{
public:
  gx_font(const void* character_table, const void* bitmap) : table(character_table), pixels(bitmap) {}

  const void* const table;
  const void* const pixels;
};

// The font's embedded character table and bitmap.
extern const unsigned char console_states_font_table[];
extern const unsigned char console_states_font_bitmap[];
