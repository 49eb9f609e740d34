#include "console/vi.h"

#include "console/audio_mixer.h"
#include "console/debug_output.h"
#include "console/input_file.h"
#include "console/os.h"
#include "console/png_file.h"
#include "console/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace console::vi {

namespace {

constexpr render_mode interlaced_mode(tv_mode standard)
{
  return {static_cast<std::uint32_t>(standard) * 4, xfb_width, xfb_height, xfb_height, false, false,
          {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
          {0, 0, 21, 22, 21, 0, 0}};
}

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A row of pairs to RGB (BT.601, studio range), each pair's chroma terms worked out once; the
// pointers do not overlap, so no byte is read again after a store.
void row_to_rgb(const unsigned char* __restrict in, unsigned char* __restrict out, int pairs)
{
  for (int p = 0; p < pairs; ++p, in += 4, out += 6) {
    const int d = in[1] - 128, e = in[3] - 128;
    const int red = 409 * e + 128, green = -100 * d - 208 * e + 128, blue = 516 * d + 128;
    const int c0 = 298 * (in[0] - 16), c1 = 298 * (in[2] - 16);
    out[0] = clamp_byte((c0 + red) >> 8);
    out[1] = clamp_byte((c0 + green) >> 8);
    out[2] = clamp_byte((c0 + blue) >> 8);
    out[3] = clamp_byte((c1 + red) >> 8);
    out[4] = clamp_byte((c1 + green) >> 8);
    out[5] = clamp_byte((c1 + blue) >> 8);
  }
}

// Four pixels (two pairs as 16-bit lanes, less luma 16 and chroma 128) to their channels as
// row_to_rgb works them out, before the clamp: 32 bits a pixel.
struct four_channels
{
  __m128i r, g, b;
};

four_channels four_pixels(__m128i pairs)
{
  // Each pixel's luma beside its pair's Cr, and beside its Cb.
  const __m128i ye = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, _MM_SHUFFLE(3, 2, 3, 0)), _MM_SHUFFLE(3, 2, 3, 0));
  const __m128i yd = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, _MM_SHUFFLE(1, 2, 1, 0)), _MM_SHUFFLE(1, 2, 1, 0));
  const __m128i round = _mm_set1_epi32(128);
  const __m128i r = _mm_madd_epi16(ye, _mm_set1_epi32((409 << 16) | 298));
  const __m128i g = _mm_add_epi32(_mm_madd_epi16(yd, _mm_set1_epi32(static_cast<int>(0xff9c0000u | 298))),
                                  _mm_madd_epi16(ye, _mm_set1_epi32(static_cast<int>(0xff300000u))));
  const __m128i b = _mm_madd_epi16(yd, _mm_set1_epi32((516 << 16) | 298));
  return {_mm_srai_epi32(_mm_add_epi32(r, round), 8), _mm_srai_epi32(_mm_add_epi32(g, round), 8),
          _mm_srai_epi32(_mm_add_epi32(b, round), 8)};
}

// Eight pixels (four pairs) as row_to_rgb converts them, clamped: red and green bytes in the
// low and high halves of `rg`, blue in the low half of `b`.
struct eight_pixels
{
  __m128i rg, b;
};

[[gnu::always_inline]] inline eight_pixels convert_eight(const unsigned char* in)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i offsets = _mm_set1_epi32((neutral_chroma << 16) | black_luma);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const four_channels lo = four_pixels(_mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), offsets));
  const four_channels hi = four_pixels(_mm_sub_epi16(_mm_unpackhi_epi8(bytes, zero), offsets));
  // Saturating to 16 and then to unsigned 8 bits clamps to 0..255.
  return {_mm_packus_epi16(_mm_packs_epi32(lo.r, hi.r), _mm_packs_epi32(lo.g, hi.g)),
          _mm_packus_epi16(_mm_packs_epi32(lo.b, hi.b), zero)};
}

// The same conversion as row_to_rgb, eight pixels a step. Each pixel's R G B and a 0 are stored
// as one word, which the next pixel's word overwrites from its 0 on; the last pairs of the row
// go through row_to_rgb, so no word reaches past it.
void picture_row_to_rgb(const unsigned char* __restrict in, unsigned char* __restrict out, int pairs)
{
  const __m128i zero = _mm_setzero_si128();
  int p = 0;
  for (; p + 4 < pairs; p += 4, in += 16, out += 24) {
    const eight_pixels px = convert_eight(in);
    const __m128i red_green = _mm_unpacklo_epi8(px.rg, _mm_srli_si128(px.rg, 8));
    const __m128i blue_zero = _mm_unpacklo_epi8(px.b, zero);
    alignas(16) std::uint32_t words[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), _mm_unpacklo_epi16(red_green, blue_zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), _mm_unpackhi_epi16(red_green, blue_zero));
    for (int i = 0; i < 8; ++i)
      std::memcpy(out + 3 * i, &words[i], sizeof words[i]);
  }
  row_to_rgb(in, out, pairs - p);
}

std::uint32_t xrgb_word(const unsigned char rgb[3])
{
  return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | std::uint32_t{rgb[2]};
}

// Eight pixels' 16-bit channels to their pairs' chroma bytes before the clamp, as put_pixel_pair
// works them out, in the even lanes; the odd lanes hold nothing of use. No sum leaves 16 bits:
// each stays within -28432..28688.
__m128i chroma_terms(__m128i r, __m128i g, __m128i b, std::int16_t from_r, std::int16_t from_g, std::int16_t from_b)
{
  const __m128i r2 = _mm_avg_epu16(r, _mm_srli_epi32(r, 16));
  const __m128i g2 = _mm_avg_epu16(g, _mm_srli_epi32(g, 16));
  const __m128i b2 = _mm_avg_epu16(b, _mm_srli_epi32(b, 16));
  __m128i sum = _mm_add_epi16(_mm_set1_epi16(128), _mm_mullo_epi16(r2, _mm_set1_epi16(from_r)));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(g2, _mm_set1_epi16(from_g)));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(b2, _mm_set1_epi16(from_b)));
  return _mm_add_epi16(_mm_srai_epi16(sum, 8), _mm_set1_epi16(128));
}

// One channel of four pixels of 32 bits, as 16-bit lanes (8 of them from the two halves).
__m128i channel(__m128i lo, __m128i hi, int shift)
{
  const __m128i byte = _mm_set1_epi32(0xff);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), byte), _mm_and_si128(_mm_srli_epi32(hi, shift), byte));
}

}

void put_pixel_row(unsigned char* pairs, const unsigned char* rgbx, int pixels)
{
  int i = 0;
  for (; i + 8 <= pixels; i += 8, rgbx += 32, pairs += 16) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgbx));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgbx + 16));
    const __m128i r = channel(lo, hi, 0), g = channel(lo, hi, 8), b = channel(lo, hi, 16);
    // Luma's sums, counted unsigned, stay below 56229.
    __m128i luma = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129)));
    luma = _mm_add_epi16(luma, _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
    luma = _mm_add_epi16(_mm_srli_epi16(luma, 8), _mm_set1_epi16(black_luma));
    const __m128i cb = chroma_terms(r, g, b, -38, -74, 112), cr = chroma_terms(r, g, b, 112, -94, -18);
    // Cb in the even lanes, Cr in the odd, each lane between two lumas.
    const __m128i chroma = _mm_or_si128(_mm_and_si128(cb, _mm_set1_epi32(0xffff)), _mm_slli_epi32(cr, 16));
    const __m128i out = _mm_packus_epi16(_mm_unpacklo_epi16(luma, chroma), _mm_unpackhi_epi16(luma, chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs), out);
  }
  for (; i < pixels; i += 2, rgbx += 8, pairs += 4) {
    // An odd last pixel pairs with itself.
    const unsigned char* second = i + 1 < pixels ? rgbx + 4 : rgbx;
    put_pixel_pair(pairs, rgbx[0], rgbx[1], rgbx[2], second[0], second[1], second[2]);
  }
}

void pairs_to_xrgb(const unsigned char* pairs, std::uint32_t* out, int pixels)
{
  const __m128i zero = _mm_setzero_si128();
  const int pair_count = pixels / 2;
  int p = 0;
  for (; p + 4 <= pair_count; p += 4, pairs += 16, out += 8) {
    const eight_pixels px = convert_eight(pairs);
    const __m128i blue_green = _mm_unpacklo_epi8(px.b, _mm_srli_si128(px.rg, 8));
    const __m128i red_zero = _mm_unpacklo_epi8(px.rg, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(blue_green, red_zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(blue_green, red_zero));
  }
  for (; p < pair_count; ++p, pairs += 4, out += 2) {
    unsigned char rgb[6];
    row_to_rgb(pairs, rgb, 1);
    out[0] = xrgb_word(rgb);
    out[1] = xrgb_word(rgb + 3);
  }
  // An odd last column has no pair of its own.
  if (pixels % 2)
    *out = 0;
}

const render_mode ntsc_interlaced = interlaced_mode(tv_ntsc);
const render_mode pal_interlaced = interlaced_mode(tv_pal);
const render_mode mpal_interlaced = interlaced_mode(tv_mpal);
const render_mode eurgb60_interlaced = interlaced_mode(tv_eurgb60);

void fill_black(void* xfb, std::size_t bytes)
{
  auto* p = static_cast<unsigned char*>(xfb);
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    p[i] = black_luma;
    p[i + 1] = neutral_chroma;
  }
}

void get_pixel_pair(const unsigned char* pair, unsigned char rgb[6])
{
  row_to_rgb(pair, rgb, 1);
}

namespace {

struct vi_state
{
  bool initialised = false;
  render_mode mode = ntsc_interlaced;
  bool configured = false;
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

// What the run asked for, kept across video set-ups.
struct run_settings
{
  tv_mode tv = tv_ntsc;
  std::string dump_folder;
  int dump_every = 1;
  bool dump_failed = false;
  std::string dump_fault;
  // The host time of the last retrace shown in a window.
  std::optional<std::chrono::steady_clock::time_point> window_pace;
};

vi_state state;
run_settings run;
std::atomic<std::uint32_t> retraces{0};

// The picture shown, as RGB: the render mode's frame width by its shown lines, black while
// the picture is black. The buffer is kept from retrace to retrace.
const std::vector<unsigned char>& shown_rgb()
{
  static std::vector<unsigned char> rgb;
  const int width = state.mode.fb_width, height = state.mode.xfb_height;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  rgb.resize(row_bytes * static_cast<std::size_t>(height));
  const auto* xfb = static_cast<const unsigned char*>(state.current_xfb);
  if (!xfb || state.black) {
    std::fill(rgb.begin(), rgb.end(), 0);
    return rgb;
  }
  const int stride = xfb_stride(width);
  for (int y = 0; y < height; ++y) {
    unsigned char* out = rgb.data() + static_cast<std::size_t>(y) * row_bytes;
    picture_row_to_rgb(xfb + static_cast<std::size_t>(y) * stride, out, width / 2);
    // An odd last column has no pair of its own.
    if (width % 2)
      std::fill(out + row_bytes - 3, out + row_bytes, 0);
  }
  return rgb;
}

void dump_frame(std::uint32_t count, const std::vector<unsigned char>& rgb)
{
  const int width = state.mode.fb_width, height = state.mode.xfb_height;
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06u.png", static_cast<unsigned>(count));
  const std::string path = run.dump_folder + "/" + name;
  if (!write_rgb_png(path, width, height, rgb.data())) {
    run.dump_fault = "could not write the frame image " + path + "; no more frames are written";
    debug_output::print("vi: %s\n", run.dump_fault.c_str());
    run.dump_failed = true;
  }
}

bool is_dumped(std::uint32_t count)
{
  return !run.dump_folder.empty() && !run.dump_failed && count % static_cast<std::uint32_t>(run.dump_every) == 0;
}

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
// flushed frame buffer is shown, the post-retrace callback runs, and the frame is dumped.
// With a window, a deterministic run's retraces also keep the television's pace on the host
// clock. A run that fell behind (loading, a slow machine) starts the pace again rather than
// rushing to catch up.
void keep_window_pace()
{
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / get_retrace_rate()));
  const auto now = clock::now();
  if (!run.window_pace || now > *run.window_pace + 4 * period) {
    run.window_pace = now;
    return;
  }
  *run.window_pace += period;
  std::this_thread::sleep_until(*run.window_pace);
}

// One retrace: the script's lines due now take effect, the pre-retrace callback runs, the
// flushed frame buffer is shown, the post-retrace callback runs, and the frame is dumped
// and shown in the window.
void retrace()
{
  const bool windowed = window::is_open();
  if (windowed && os::is_deterministic_time())
    keep_window_pace();
  const std::uint32_t count = ++retraces;
  input_file::play_through(count);
  if (state.pre)
    state.pre(count);
  if (state.pending_xfb)
    state.current_xfb = state.pending_xfb;
  if (state.post)
    state.post(count);
  if (is_dumped(count))
    dump_frame(count, shown_rgb());
  if (windowed) {
    const void* picture = state.black ? nullptr : state.current_xfb;
    window::show(static_cast<const unsigned char*>(picture), xfb_stride(state.mode.fb_width), state.mode.fb_width,
                 state.mode.xfb_height, count);
  }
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
  run.tv = mode;
}

tv_mode get_tv_format()
{
  return run.tv;
}

void configure(const render_mode& mode)
{
  state.mode = mode;
  state.configured = true;
}

const render_mode& get_render_mode()
{
  return state.mode;
}

int get_retrace_rate()
{
  const unsigned standard = state.configured ? state.mode.tv_mode_word / 4 : static_cast<unsigned>(run.tv);
  return standard == tv_pal ? 50 : 60;
}

unsigned get_next_field()
{
  return (retraces + 1) & 1;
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

retrace_callback get_post_retrace_callback()
{
  return state.post;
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

void set_frame_dump(const std::string& folder, int every)
{
  run.dump_folder = folder;
  run.dump_every = std::max(every, 1);
  run.dump_failed = false;
  run.dump_fault.clear();
}

std::string frame_dump_fault()
{
  return run.dump_fault;
}

bool is_seen(std::uint32_t retrace_count)
{
  return window::is_open() || is_dumped(retrace_count);
}

bool any_seen()
{
  return window::is_open() || (!run.dump_folder.empty() && !run.dump_failed);
}

}
