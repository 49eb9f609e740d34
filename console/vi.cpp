#include "console/vi.h"

#include "console/audio_mixer.h"
#include "console/os.h"

#include <atomic>
#include <chrono>
#include <cmath>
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
  // The fraction of a tick left over by the last retrace, so frame times that are not
  // whole ticks add up without drift.
  double tick_remainder = 0.0;
  // Otherwise retraces follow the host's clock at the mode's rate from here.
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

vi_state state;
std::atomic<std::uint32_t> retraces{0};

}

void init()
{
  // The frame time belongs to the run, not to the video set-up.
  const double frame_time = state.frame_time;
  state = vi_state{};
  state.frame_time = frame_time;
  retraces = 0;
  state.initialised = true;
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
  const std::uint32_t count = ++retraces;
  if (os::is_deterministic_time()) {
    const double ticks = state.frame_time * static_cast<double>(os::timer_clock) + state.tick_remainder;
    const double whole = std::floor(ticks);
    state.tick_remainder = ticks - whole;
    os::advance_time(static_cast<std::uint64_t>(whole));
    audio::advance_mixer(static_cast<std::uint64_t>(whole));
  } else {
    const auto period = std::chrono::duration<double>(1.0 / get_retrace_rate());
    std::this_thread::sleep_until(state.epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    period * static_cast<double>(count)));
  }
  if (state.pre)
    state.pre(count);
  if (state.pending_xfb)
    state.current_xfb = state.pending_xfb;
  if (state.post)
    state.post(count);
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
