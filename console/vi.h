#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The video interface: TV mode, render mode, the retrace and the external frame buffer.
// There is no television: retraces fall due at the mode's rate, or every frame time of a
// deterministic time base. Waiting for one moves a deterministic time base on to it; a wait
// on the time base (os::wait_ticks) runs the retraces it passes. At each retrace the
// scripted input file's lines due by then take effect. The shown frames can be written
// out as PNG images.
namespace console::vi {

enum tv_mode { tv_ntsc = 0, tv_pal = 1, tv_mpal = 2, tv_eurgb60 = 5 };

constexpr int xfb_width = 640;
constexpr int xfb_height = 448;

// How a picture is drawn, copied and shown. Every mode here is 640 x 448, interlaced,
// without anti-aliasing or field rendering.
struct render_mode
{
  // The standard times 4, plus 1 for a picture that is not interlaced.
  std::uint32_t tv_mode_word;
  std::uint16_t fb_width;
  std::uint16_t efb_height;
  std::uint16_t xfb_height;
  bool field_rendering;
  bool antialiasing;
  std::uint8_t sample_pattern[12][2];
  std::uint8_t vertical_filter[7];
};

extern const render_mode ntsc_interlaced;
extern const render_mode pal_interlaced;
extern const render_mode mpal_interlaced;
extern const render_mode eurgb60_interlaced;

// The external frame buffer: two bytes a pixel, rows of the width rounded up to 16
// pixels. A pair of pixels is the four bytes Y0 Cb Y1 Cr, in studio range: black is
// luma 0x10 with chroma 0x80.
constexpr std::uint8_t black_luma = 0x10;
constexpr std::uint8_t neutral_chroma = 0x80;
constexpr int xfb_stride(int width) { return (width + 15) / 16 * 16 * 2; }
void fill_black(void* xfb, std::size_t bytes);
// Two RGB pixels into one pair, sharing the average of their chroma (BT.601, studio range).
inline void put_pixel_pair(unsigned char* pair, int r0, int g0, int b0, int r1, int g1, int b1)
{
  auto byte = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  auto luma = [&](int r, int g, int b) { return byte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); };
  const int r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
  pair[0] = luma(r0, g0, b0);
  pair[1] = byte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
  pair[2] = luma(r1, g1, b1);
  pair[3] = byte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}
// One pair back to two RGB pixels.
void get_pixel_pair(const unsigned char* pair, unsigned char rgb[6]);
// A row of pixels of four bytes each (R G B, then one not read) into pairs as put_pixel_pair
// makes them, eight pixels a step; an odd last pixel pairs with itself, in a pair of its own.
void put_pixel_row(unsigned char* pairs, const unsigned char* rgbx, int pixels);
// A row of pairs to pixels as get_pixel_pair converts them, each a word 0x00RRGGBB; an odd
// last pixel, which has no pair of its own, is black.
void pairs_to_xrgb(const unsigned char* pairs, std::uint32_t* out, int pixels);

using retrace_callback = void (*)(std::uint32_t retrace_count);

void init();
bool is_initialised();
// The standard of the television plugged in.
void set_tv_mode(tv_mode mode);
tv_mode get_tv_format();
// Sets the picture up for a render mode; its standard sets the retrace rate from then on.
void configure(const render_mode& mode);
const render_mode& get_render_mode();
// Retraces per second: 50 for PAL, else 60.
int get_retrace_rate();
// The field the next retrace shows: 0 odd, 1 even.
unsigned get_next_field();

// Both return the callback they replace.
retrace_callback set_pre_retrace_callback(retrace_callback cb);
retrace_callback set_post_retrace_callback(retrace_callback cb);
retrace_callback get_post_retrace_callback();

// The frame buffer shown from the next retrace on.
void set_next_frame_buffer(const void* xfb);
const void* get_current_frame_buffer();
void set_black(bool black);
bool is_black();
void flush();

// Waits for the next retrace: counts it, runs the pre-retrace callback, shows the flushed
// frame buffer, runs the post-retrace callback and dumps the frame when asked.
void wait_for_retrace();
std::uint32_t get_retrace_count();

// The frame time of a deterministic run, in seconds (1/60 unless set).
void set_frame_time(double seconds);
double get_frame_time();

// With a folder, the frame buffer shown at every k-th retrace is written there as
// "frame_NNNNNN.png", numbered by retrace: an RGB image of the render mode's frame width
// and shown lines (black while the picture is black). An empty folder stops it. A failed
// write is reported once and ends the writing.
void set_frame_dump(const std::string& folder, int every);
// The failed write that ended the dump; empty while none failed.
std::string frame_dump_fault();
// Whether anyone sees the picture of that retrace: it is dumped, or a window shows it.
bool is_seen(std::uint32_t retrace_count);
// Whether anyone sees the picture of some retrace.
bool any_seen();

}
