#include "console/vi.h"

#include "console/audio_mixer.h"
#include "console/input_file.h"
#include "console/os.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace console::vi {

namespace {

struct vi_state
{
  bool initialised = false;
  tv_mode mode = tv_ntsc;
  retrace_callback pre = nullptr;
  retrace_callback post = nullptr;
  const void* next_xfb = nullptr;
  const void* pending_xfb = nullptr;
  const void* current_xfb = nullptr;
  bool black = true;
  double frame_time = 1.0 / 60.0;
  // In a deterministic run, the time base of the last retrace in ticks with their
  // fraction, so frame times that are not whole ticks add up without drift.
  std::optional<double> last_retrace;
  // Otherwise retraces follow the host's clock at the mode's rate from here.
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

vi_state state;
std::atomic<std::uint32_t> retraces{0};

double frame_ticks()
{
  return state.frame_time * static_cast<double>(os::timer_clock);
}

// When the next retrace falls due on a deterministic time base.
double next_deterministic_retrace()
{
  if (!state.last_retrace)
    state.last_retrace = static_cast<double>(os::get_time());
  return *state.last_retrace + frame_ticks();
}

std::chrono::steady_clock::time_point next_host_retrace()
{
  const auto period = std::chrono::duration<double>(1.0 / get_retrace_rate());
  return state.epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           period * static_cast<double>(retraces.load() + 1));
}

// Moves a deterministic time base on; the mixer mixes exactly the time that passed.
void move_time_to(double at)
{
  const auto whole = static_cast<std::uint64_t>(std::floor(at));
  const std::uint64_t now = os::get_time();
  if (whole <= now)
    return;
  os::advance_time(whole - now);
  audio::advance_mixer(whole - now);
}

// One retrace: the script's lines due now take effect, the pre-retrace callback runs, the
// flushed frame buffer is shown, then the post-retrace callback runs.
void retrace()
{
  const std::uint32_t count = ++retraces;
  input_file::play_through(count);
  if (state.pre)
    state.pre(count);
  if (state.pending_xfb)
    state.current_xfb = state.pending_xfb;
  if (state.post)
    state.post(count);
}

// A wait on the time base runs the retraces that fall due before it ends.
void pass_time(std::uint64_t until)
{
  if (os::is_deterministic_time()) {
    for (double due = next_deterministic_retrace(); due <= static_cast<double>(until); due = next_deterministic_retrace()) {
      move_time_to(due);
      state.last_retrace = due;
      retrace();
    }
    move_time_to(static_cast<double>(until));
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(until - std::min(until, os::get_time())) /
                                                          static_cast<double>(os::timer_clock)));
  for (auto due = next_host_retrace(); due <= deadline; due = next_host_retrace()) {
    std::this_thread::sleep_until(due);
    retrace();
  }
  std::this_thread::sleep_until(deadline);
}

}

void init()
{
  // The frame time belongs to the run, not to the video set-up.
  const double frame_time = state.frame_time;
  state = vi_state{};
  state.frame_time = frame_time;
  retraces = 0;
  state.initialised = true;
  os::set_time_passer(pass_time);
}

bool is_initialised()
{
  return state.initialised;
}

void set_tv_mode(tv_mode mode)
{
  state.mode = mode;
}

tv_mode get_tv_format()
{
  return state.mode;
}

int get_retrace_rate()
{
  return state.mode == tv_pal ? 50 : 60;
}

retrace_callback set_pre_retrace_callback(retrace_callback cb)
{
  retrace_callback old = state.pre;
  state.pre = cb;
  return old;
}

retrace_callback set_post_retrace_callback(retrace_callback cb)
{
  retrace_callback old = state.post;
  state.post = cb;
  return old;
}

void set_next_frame_buffer(const void* xfb)
{
  state.next_xfb = xfb;
}

const void* get_current_frame_buffer()
{
  return state.current_xfb;
}

void set_black(bool black)
{
  state.black = black;
}

bool is_black()
{
  return state.black;
}

void flush()
{
  state.pending_xfb = state.next_xfb;
}

void wait_for_retrace()
{
  os::yield_to_higher_threads();
  if (os::is_deterministic_time()) {
    const double due = next_deterministic_retrace();
    move_time_to(due);
    state.last_retrace = due;
  } else {
    state.last_retrace.reset();
    std::this_thread::sleep_until(next_host_retrace());
  }
  retrace();
}

std::uint32_t get_retrace_count()
{
  return retraces;
}

void set_frame_time(double seconds)
{
  state.frame_time = seconds;
}

double get_frame_time()
{
  return state.frame_time;
}

}
