/*
 * Watches the reset button and the disc drive, and holds the game behind a message screen while
 * the cover is open. One round is pass(), which returns true once play may go on. The watcher
 * thread repeats it until then and suspends itself, to be resumed by the retrace callback; in
 * deterministic time the callback runs the rounds itself. The rounds share the file's watcher
 * state, and a handled reset request ends in a quit request or in do_reset.
 */
#include "platform/console_states.h"

#include "console/card.h"
#include "console/gx.h"
#include "console/pad.h"
#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "platform/platform_hooks.h"
#include "platform/movie/mvx_system.h"
#include "platform/sound/sox_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

gx_font* console_states::font = nullptr;
console::os::thread* console_states::thread = nullptr;
console::vi::retrace_callback console_states::vi_old_callback = nullptr;
std::atomic<bool> console_states::is_memcard_save_in_process{false};
std::atomic<std::int32_t> console_states::cur_fade_type{0};

namespace {

constexpr std::uint64_t ticks_per_ms = console::os::timer_clock / 1000;
constexpr std::uint64_t disc_error_wait_ms = 20;

// The watcher's own state; passes run one at a time, on the watcher's thread or (in a
// deterministic run) at the retrace, while the game is held.
struct watcher_state {
  bool last_reset_state = false;
  std::atomic<std::int32_t> reset{0};  // 0 none, 1 requested, negative once handled
  std::int32_t disc_state = console::dvd::drive_ready;
  bool is_cover_closed_cur = true;
  bool is_cover_closed_prev = true;
  std::int32_t announced_disc_state = console::dvd::drive_ready;
  std::atomic<bool> read_done{false};
  std::atomic<bool> passing{false};
  std::atomic<int> passes{0};
  console_states::listener on_event = nullptr;
};

watcher_state watcher;
console::dvd::file_info file_info;
alignas(32) unsigned char file_buf[64];

// The message screen's work surface: 320 lines of 640 one-bit pixels.
constexpr long work_width = 640;
constexpr long work_lines = 320;
// One bit a pixel makes 640 / 8 = 80 bytes a line, 25600 bytes in all.
alignas(32) unsigned char work_surface[work_width / 8 * work_lines];

void announce(console_states::event what, std::int32_t drive_status)
{
  if (watcher.on_event)
    watcher.on_event(what, drive_status);
}

void busy_wait_ms(std::uint64_t ms)
{
  console::os::wait_ticks(ms * ticks_per_ms);
}

}  // namespace

gx_font* make_console_states_font()
{
  return new gx_font(system_font_glyph_table, system_font_bmp, system_font_bmp_size);
}

// Null means there is nothing to show for this status, and pass() then draws no screen.
const char* console_states::disc_message(std::int32_t drive_status)
{
  switch (drive_status) {
  case console::dvd::drive_fatal_error:
    return "AN ERROR HAS OCCURRED.\nTHE DISC CANNOT BE READ.\nPRESS THE RESET BUTTON TO RESTART.";
  case console::dvd::drive_no_disc:
  case console::dvd::drive_wrong_disc:
    return "PLEASE INSERT THE TARNOK GAME DISC.\nTHE DISC IN THE DRIVE IS MISSING\nOR IS NOT THE TARNOK GAME DISC.";
  case console::dvd::drive_cover_open:
    return "THE DISC COVER IS OPEN.\nIF YOU WANT TO CONTINUE THE GAME,\nPLEASE CLOSE THE DISC COVER.";
  case console::dvd::drive_retry:
    return "THE DISC COULD NOT BE READ.\nPLEASE CHECK THE DISC FOR DIRT OR DAMAGE.";
  default:
    return nullptr;
  }
}

void console_states::set_listener(listener l)
{
  watcher.on_event = l;
}

// Puts the polled state back to a closed cover, a ready drive and no reset request. The listener,
// font and thread are left as they are.
void console_states::init()
{
  watcher.last_reset_state = false;
  watcher.reset = 0;
  watcher.disc_state = console::dvd::drive_ready;
  watcher.is_cover_closed_cur = true;
  watcher.is_cover_closed_prev = true;
  watcher.announced_disc_state = console::dvd::drive_ready;
  watcher.read_done = false;
  watcher.passes = 0;
  is_memcard_save_in_process = false;
  cur_fade_type = 0;
}

int console_states::get_pass_count()
{
  return watcher.passes;
}

std::int32_t console_states::get_reset_state()
{
  return watcher.reset;
}

bool console_states::was_sample_read_done()
{
  return watcher.read_done;
}

void console_states::read_sample_file_callback(std::int32_t, console::dvd::file_info*)
{
  // The result is not looked at: the flag says that the read ended, not that it succeeded.
  watcher.read_done = true;
}

// Makes the drive read again now that the disc is back; nothing waits for it.
void console_states::start_sample_read()
{
  // The file info and buffer are static because the read goes on after this function has returned.
  const bool opened = console::dvd::fast_open(console::dvd::convert_path_to_entrynum("game.ini"), &file_info);
  std::memset(file_buf, 0, sizeof file_buf);
  if (!opened)
    return;
  // Cleared before the read starts, so a quick callback cannot have its answer overwritten.
  watcher.read_done = false;
  // The head of the file, no further than the drive reads past a short file's end.
  const std::uint32_t unit = console::dvd::transfer_unit;
  // The length is rounded up to whole transfer units, then capped at the buffer's 64 bytes. With a
  // unit of 32, a 10-byte file would read 32 bytes and a 40-byte file 64.
  const auto length =
      static_cast<std::int32_t>(std::min<std::uint32_t>(sizeof file_buf, (file_info.length + unit - 1) / unit * unit));
  console::dvd::read_async_prio(&file_info, file_buf, length, 0, read_sample_file_callback, 2);
}

// Handles the reset button first, then the disc, so a reset is still taken while the cover is
// open.
bool console_states::pass()
{
  ++watcher.passes;
  const bool pressed = console::os::get_reset_button_state();
  // The request comes when the button is let go, not when it is pressed, and only if none has been
  // made before.
  if (watcher.last_reset_state && !pressed && watcher.reset == 0) {
    watcher.reset = 1;
    announce(event::reset_requested, watcher.disc_state);
  }
  watcher.last_reset_state = pressed;
  // A memory card save holds the request back: reset stays at 1 and is taken up by the first pass
  // after the save ends.
  if (watcher.reset != 0 && !is_memcard_save_in_process) {
    if (watcher.reset == 1) {
      // During play with the drive idle the main loop ends first; otherwise reset at once.
      if (g_platform_hooks.level_loaded && g_platform_hooks.level_loaded() &&
          watcher.disc_state == console::dvd::drive_ready) {
        g_platform_hooks.request_quit();
        announce(event::quit_requested, watcher.disc_state);
      } else {
        announce(event::console_reset, watcher.disc_state);
        do_reset(false);
      }
      // The decrement below makes this -2 in the same pass, and one less in later passes. Being
      // neither 0 nor 1, it blocks a second request and a second handling.
      watcher.reset = -1;
    }
    --watcher.reset;
  }

  // The previous and current values differ only in the pass that sees the cover open or close,
  // which is what the one-time steps below test for.
  watcher.is_cover_closed_prev = watcher.is_cover_closed_cur;
  watcher.is_cover_closed_cur = console::dvd::check_disk();
  if (!watcher.is_cover_closed_prev && watcher.is_cover_closed_cur)
    start_sample_read();
  watcher.disc_state = console::dvd::get_drive_status();

  if (!watcher.is_cover_closed_cur) {
    if (watcher.is_cover_closed_prev) {
      mvxPauseAllMovies();
      soxPauseAllSounds();
      for (int channel = 0; channel < console::pad::port_count; ++channel)
        console::pad::control_motor(channel, console::pad::motor_stop_hard);
    }
    // Announced once on opening, then again only when the drive's status changes, not on every 20
    // ms round.
    if (watcher.is_cover_closed_prev || watcher.disc_state != watcher.announced_disc_state) {
      watcher.announced_disc_state = watcher.disc_state;
      announce(event::disc_not_ready, watcher.disc_state);
    }
    const char* message = disc_message(watcher.disc_state);
    if (void* frame_buffer = message ? vrxGetFrameBuffer() : nullptr)
      show_message(message, frame_buffer, vrxGetScreenWidth(), vrxGetScreenHeight());
    busy_wait_ms(disc_error_wait_ms);
    // False makes the caller run another pass at once, so the game stays held.
    return false;
  }
  // Runs once for each closing, to match the single pause made at the opening.
  if (!watcher.is_cover_closed_prev) {
    mvxUnpauseAllMovies();
    soxUnpauseAllSounds();
    watcher.announced_disc_state = watcher.disc_state;
    announce(event::disc_ready, watcher.disc_state);
  }
  return true;
}

void* console_states::thread_func(void*)
{
  for (;;) {
    // A reset on this machine returns: the watcher's work is over then.
    if (pass() || console::os::reset_requested())
      console::os::suspend_thread(console::os::get_current_thread());
  }
}

void console_states::vi_callback(std::uint32_t retrace_count)
{
  // Every second retrace starts a round; the chained callback at the end runs on all of them.
  if (retrace_count % 2 == 0) {
    if (console::os::is_deterministic_time()) {
      // The retraces that the pass's waits run come back here; one pass at a time.
      if (!watcher.passing.exchange(true)) {
        // Looping inside the callback is what holds the game here, until the disc is back or a
        // reset has been requested.
        while (!pass() && !console::os::reset_requested()) {
        }
        watcher.passing = false;
      }
    } else if (thread && console::os::is_thread_suspended(thread)) {
      console::os::resume_thread(thread);
    }
  }
  if (vi_old_callback)
    vi_old_callback(retrace_count);
}

// Draws the text centred on a one-bit surface, then copies that into the frame buffer and queues
// it for display. Without a font nothing is drawn or queued.
void console_states::show_message(const char* text, void* frame_buffer, int width, int height)
{
  if (!font || !text || !frame_buffer || width <= 0 || height <= 0)
    return;
  // A picture nobody will see is not drawn.
  if (!console::vi::any_seen()) {
    console::vi::set_next_frame_buffer(frame_buffer);
    console::vi::flush();
    return;
  }
  long total = 0;
  long last_height = 0;
  for (const char* line = text; *line;) {
    last_height = font->get_string_height(line);
    // Each line takes 1.25 times its height, cut to a whole number every time: two lines of height
    // 18 give 22, then 44.
    total = static_cast<long>(static_cast<double>(total) + 1.25 * static_cast<double>(last_height));
    // Goes to the line's end and past one separator, so "\r\n" counts as two line ends.
    line += std::strcspn(line, "\n\r");
    if (*line)
      ++line;
  }
  const long margin = static_cast<long>(0.1 * static_cast<double>(last_height));
  // The work surface holds at most its 320 lines of the screen's width.
  const long surface_width = std::min<long>(width, work_width) / 32 * 32;
  const long surface_lines = std::min<long>(total + 2 * margin, work_lines);
  gx_surface work(work_surface, surface_width, surface_lines, gx_surface::format_bw1, 1);
  work.fill();
  long y = margin;
  for (const char* line = text; *line;) {
    const long w = font->get_string_width(line);
    const long h = font->get_string_height(line);
    // Centred on the screen's width, not the surface's, because the surface is copied to column 0.
    font->print(work, (width - w) / 2, y, line);
    y = static_cast<long>(static_cast<double>(y) + 1.25 * static_cast<double>(h));
    line += std::strcspn(line, "\n\r");
    if (*line)
      ++line;
  }
  gx_surface screen(frame_buffer, width, height, gx_surface::format_yuv16, 16);
  // For a total of 44 and a margin of 1 on a 480-line screen, the copy starts at line (480 - 44 -
  // 2) / 2 = 217.
  screen.copy_to_this(0, (height - total - 2 * margin) / 2, work, 0, 0, surface_width, surface_lines);
  // The pixels were written through the processor's cache and must reach memory before the display
  // reads them, at two bytes a pixel.
  console::os::dc_flush_range(frame_buffer, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2);
  console::vi::set_next_frame_buffer(frame_buffer);
  console::vi::flush();
}

// Shuts down display, pads, drive and cards in turn before asking for the reset. The steps wait in
// place, so the caller is blocked throughout.
void console_states::do_reset(bool to_menu)
{
  // Without its callbacks the display would wait for ever for a buffer switch.
  vrxStopDisplay();
  console::gx::set_draw_done_callback(nullptr);
  console::vi::set_post_retrace_callback(nullptr);
  std::printf("--- Call backs Done\n");
  console::gx::set_draw_done();
  busy_wait_ms(25);
  std::printf("--- GXDrawDone\n");
  // The graphics library's EURGB60 mode goes back to 50 Hz PAL.
  if (vrxGetTVMode() == 4) {
    console::vi::configure(console::vi::pal_interlaced);
    busy_wait_ms(60);
    std::printf("--- VISwitchPAL Done\n");
  }
  console::vi::set_black(true);
  console::vi::flush();
  busy_wait_ms(25);
  std::printf("--- VIDone\n");
  // Asked again until the pads accept it; the drive's cancel below is repeated in the same way
  // until it reports 0.
  while (!console::pad::recalibrate(0xF0000000u)) {
  }
  std::printf("--- PAD Done\n");
  while (console::dvd::cancel_all() != 0) {
  }
  std::printf("--- DVDCANCEL Done\n");
  console::card::unmount(0);
  console::card::unmount(1);
  std::printf("--- Card Unmount Done\n");
  const std::int32_t state = watcher.disc_state;
  // Without the right disc behind a closed cover, or when the menu is wanted, a hot reset is made;
  // otherwise the game is restarted.
  if (state == console::dvd::drive_no_disc || state == console::dvd::drive_cover_open ||
      state == console::dvd::drive_wrong_disc || !watcher.is_cover_closed_cur || to_menu) {
    console::os::reset_system(console::os::reset_hotreset, console::os::get_reset_code(), to_menu);
  } else {
    std::printf("OSRESET********\n");
    console::os::reset_system(console::os::reset_restart, console::os::get_reset_code(), false);
  }
  // Reached where reset_system returns; the callers then stop their loops by testing
  // reset_requested.
  std::printf("OSRESET returnn---------\n");
  std::fflush(stdout);
}
