#pragma once

#include <cstdint>

// The video interface: TV mode, the retrace and the external frame buffer. There is no
// television: retraces fall due at the mode's rate, or every frame time of a deterministic
// time base. Waiting for one moves a deterministic time base on to it; a wait on the time
// base (os::wait_ticks) runs the retraces it passes. At each retrace the scripted input
// file's lines due by then take effect.
namespace console::vi {

enum tv_mode { tv_ntsc = 0, tv_pal = 1, tv_mpal = 2, tv_eurgb60 = 5 };

constexpr int xfb_width = 640;
constexpr int xfb_height = 448;

using retrace_callback = void (*)(std::uint32_t retrace_count);

void init();
bool is_initialised();
void set_tv_mode(tv_mode mode);
tv_mode get_tv_format();
// Retraces per second of the current mode.
int get_retrace_rate();

// Both return the callback they replace.
retrace_callback set_pre_retrace_callback(retrace_callback cb);
retrace_callback set_post_retrace_callback(retrace_callback cb);

// The frame buffer shown from the next retrace on.
void set_next_frame_buffer(const void* xfb);
const void* get_current_frame_buffer();
void set_black(bool black);
bool is_black();
void flush();

// Waits for the next retrace: counts it, runs the pre-retrace callback, shows the flushed
// frame buffer, then runs the post-retrace callback.
void wait_for_retrace();
std::uint32_t get_retrace_count();

// The frame time of a deterministic run, in seconds (1/60 unless set).
void set_frame_time(double seconds);
double get_frame_time();

}
