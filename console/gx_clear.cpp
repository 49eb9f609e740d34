// Clears of the embedded frame buffer, and the pixels kept while pixel drawing is off.
// A clear waits until its pixels are drawn or read: one that a later clear covers before
// then is never done, and the display copy's clear at the end of a frame mostly gives way to
// the next frame's own. While drawing is off nothing but clears writes outside the kept
// pixels, so a clear is done there at once and on the rest only once drawing is on again or
// the buffer is read: a frame nobody sees clears only the few pixels a copy reads back.

#include "console/gx_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <emmintrin.h>

namespace console::gx::detail {

int kept[4] = {0, 0, 0, 0};
bool kept_alpha_only = false;

namespace {

// x0, y0, x1, y1, the last two past the area.
struct area
{
  int x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

enum clear_part : unsigned { part_rgb = 1, part_alpha = 2, part_depth = 4 };

struct clear_values
{
  color c;
  std::uint32_t depth;
  unsigned parts;
};

// The part of a waiting clear already filled: a few rectangles of it.
struct done_areas
{
  static constexpr int most = 4;
  area parts[most];
  int count = 0;
};

struct waiting_clear
{
  area where;
  done_areas done;
  clear_values what;
};

// Clears waiting for the rest of their pixels, oldest first.
constexpr int most_waiting = 8;
waiting_clear waiting[most_waiting];
int waiting_count = 0;

area kept_area() { return {kept[0], kept[1], kept[2], kept[3]}; }

area overlap(const area& a, const area& b)
{
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool covers(const area& outer, const area& inner)
{
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

area clipped(const int rect[4])
{
  area a;
  clip_rect(rect, a.x0, a.y0, a.x1, a.y1);
  return a;
}

// Words of 32 bits from `at` on: each becomes `value` with the bits of `kept` it had before.
// Four words a store, where a plain fill of colours stores one pixel at a time.
void fill_words(void* at, int count, std::uint32_t value, std::uint32_t kept)
{
  auto* p = static_cast<unsigned char*>(at);
  const __m128i values = _mm_set1_epi32(static_cast<int>(value)), keep = _mm_set1_epi32(static_cast<int>(kept));
  int i = 0;
  for (; i + 4 <= count; i += 4, p += 16) {
    auto* q = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(q, kept ? _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keep), values) : values);
  }
  for (; i < count; ++i, p += 4) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    word = (word & kept) | value;
    std::memcpy(p, &word, sizeof word);
  }
}

std::uint32_t color_word(const color& c)
{
  std::uint32_t word;
  std::memcpy(&word, &c, sizeof word);
  return word;
}

void fill_cleared(const area& a, const clear_values& v)
{
  if (a.empty())
    return;
  const bool rgb = v.parts & part_rgb, alpha = v.parts & part_alpha;
  const std::uint8_t keep_rgb = rgb ? 0 : 255, keep_alpha = alpha ? 0 : 255;
  const color kept_bytes{keep_rgb, keep_rgb, keep_rgb, keep_alpha};
  const std::uint32_t kept_bits = color_word(kept_bytes), value = color_word(v.c) & ~kept_bits;
  const int width = a.x1 - a.x0;
  for (int y = a.y0; y < a.y1; ++y) {
    if (rgb || alpha)
      fill_words(&frame_colors[y * efb_width + a.x0], width, value, kept_bits);
    if (v.parts & part_depth)
      fill_words(&frame_depths[y * efb_width + a.x0], width, v.depth, 0);
  }
}

// Calls f on rectangles that together make a less the holes, each band of a round a hole
// split round the holes after it.
template <class F>
void for_each_part_outside(const area& a, const area* holes, int count, const F& f)
{
  if (a.empty())
    return;
  if (count == 0) {
    f(a);
    return;
  }
  const area h = overlap(a, holes[0]);
  if (h.empty()) {
    for_each_part_outside(a, holes + 1, count - 1, f);
    return;
  }
  for (const area& band : {area{a.x0, a.y0, a.x1, h.y0}, area{a.x0, h.y1, a.x1, a.y1}, area{a.x0, h.y0, h.x0, h.y1},
                           area{h.x1, h.y0, a.x1, h.y1}})
    for_each_part_outside(band, holes + 1, count - 1, f);
}

// The part of a outside what is done.
void fill_cleared_around(const area& a, const done_areas& done, const clear_values& v)
{
  for_each_part_outside(a, done.parts, done.count, [&](const area& part) { fill_cleared(part, v); });
}

bool done_over(const done_areas& done, const area& a)
{
  bool left = false;
  for_each_part_outside(a, done.parts, done.count, [&](const area&) { left = true; });
  return !left;
}

void settle_oldest()
{
  fill_cleared_around(waiting[0].where, waiting[0].done, waiting[0].what);
  std::copy(waiting + 1, waiting + waiting_count, waiting);
  --waiting_count;
}

// Does the waiting clears over r, in their order. A clear that has done parts in too many
// places is done whole, with those before it.
void settle_within(const area& r)
{
  for (int i = 0; i < waiting_count; ++i) {
    waiting_clear& w = waiting[i];
    const area need = overlap(w.where, r);
    if (need.empty() || done_over(w.done, need))
      continue;
    if (w.done.count < done_areas::most) {
      fill_cleared_around(need, w.done, w.what);
      w.done.parts[w.done.count++] = need;
      continue;
    }
    for (int k = 0; k <= i; ++k)
      settle_oldest();
    i = -1;
  }
}

void wait(const area& a, const area& done, const clear_values& v)
{
  // A later clear of the same parts over the whole of an earlier one leaves nothing of it.
  int left = 0;
  for (int i = 0; i < waiting_count; ++i) {
    waiting_clear w = waiting[i];
    if (covers(a, w.where))
      w.what.parts &= ~v.parts;
    if (w.what.parts)
      waiting[left++] = w;
  }
  waiting_count = left;
  if (waiting_count == most_waiting)
    settle_oldest();
  waiting_clear& w = waiting[waiting_count++];
  w = {a, {}, v};
  if (!done.empty())
    w.done.parts[w.done.count++] = done;
}

}

void clip_rect(const int in[4], int& x0, int& y0, int& x1, int& y1)
{
  x0 = std::clamp(in[0], 0, efb_width);
  y0 = std::clamp(in[1], 0, efb_height);
  x1 = std::clamp(in[0] + in[2], 0, efb_width);
  y1 = std::clamp(in[1] + in[3], 0, efb_height);
}

void clear_rect(const int rect[4])
{
  const area a = clipped(rect);
  const unsigned parts = (current.color_update ? part_rgb : 0u) | (current.alpha_update ? part_alpha : 0u) |
                         (current.depth_update ? part_depth : 0u);
  const clear_values v{current.clear_color, current.clear_depth & max_depth, parts};
  if (a.empty() || !parts)
    return;
  const area done = pixel_drawing ? area{0, 0, 0, 0} : overlap(a, kept_area());
  fill_cleared(done, v);
  wait(a, done, v);
}

void ready_pixels(const int rect[4])
{
  if (pixel_drawing)
    settle_within(clipped(rect));
}

void keep_rect(const int rect[4], bool alpha_only)
{
  const area a = clipped(rect);
  if (a.empty())
    return;
  const area before = kept_area();
  const area after = before.empty() ? a
                                    : area{std::min(before.x0, a.x0), std::min(before.y0, a.y0),
                                           std::max(before.x1, a.x1), std::max(before.y1, a.y1)};
  // While drawing is off the kept pixels are drawn as they come: they take the clears still
  // waiting now.
  if (!pixel_drawing)
    settle_within(after);
  kept[0] = after.x0;
  kept[1] = after.y0;
  kept[2] = after.x1;
  kept[3] = after.y1;
  kept_alpha_only = alpha_only && (before.empty() || kept_alpha_only);
}

bool within_kept(const int rect[4], bool alpha_read)
{
  return pixel_drawing || ((alpha_read || !kept_alpha_only) && covers(kept_area(), clipped(rect)));
}

void forget_kept()
{
  std::fill(std::begin(kept), std::end(kept), 0);
}

void stop_drawing()
{
  settle_within(kept_area());
  pixel_drawing = false;
}

void settle_clears()
{
  while (waiting_count > 0)
    settle_oldest();
}

void drop_clears()
{
  waiting_count = 0;
  std::fill(std::begin(kept), std::end(kept), 0);
}

}
