#pragma once

#include "console/dvd.h"
#include "console/os.h"
#include "console/vi.h"
#include "platform/system_font.h"

#include <atomic>
#include <cstdint>

// The console-state watcher. Woken every second retrace, it turns a release of the reset
// button into an orderly end (the game's quit flag) or a console reset, and while the disc
// is not ready it pauses movies, sounds and motors, shows a message in the frame buffer and
// holds the game until the disc is back. In a deterministic run its pass runs at the
// retrace itself instead of on its thread; either way the game makes no progress meanwhile.
class console_states
{
public:
  static gx_font* font;
  static console::os::thread* thread;
  static console::vi::retrace_callback vi_old_callback;
  // Set by the game's scripts around a memory-card save; a pending reset waits for it.
  static std::atomic<bool> is_memcard_save_in_process;
  // 1 while a movie plays; the movie player writes it.
  static std::atomic<std::int32_t> cur_fade_type;

  static void* thread_func(void*);
  static void vi_callback(std::uint32_t retrace_count);
  // Draws a message centred on a black screen straight into the frame buffer and shows it.
  static void show_message(const char* text, void* frame_buffer, int width, int height);
  // Shuts the console's services down and resets: hot, or to the system menu when asked,
  // after a disc error; otherwise a restart.
  static void do_reset(bool to_menu);
  static void read_sample_file_callback(std::int32_t result, console::dvd::file_info* info);

  // The message for a drive status, or null.
  static const char* disc_message(std::int32_t drive_status);

  // What the watcher did, for whoever follows it (the host's run prints it).
  enum class event { reset_requested, quit_requested, console_reset, disc_not_ready, disc_ready };
  using listener = void (*)(event what, std::int32_t drive_status);
  static void set_listener(listener l);

  // Back to the state of start-up, before the first pass.
  static void init();
  // Passes run so far.
  static int get_pass_count();
  static std::int32_t get_reset_state();
  static bool was_sample_read_done();

private:
  // One pass; true when the watcher may sleep until the next even retrace.
  static bool pass();
  static void start_sample_read();
};

// The watcher's font over the built-in system font.
gx_font* make_console_states_font();
