/*
 * Drives the video interface one retrace at a time and checks the clock, callbacks, buffer switch,
 * modes, pixel conversion and dumped frames that come of it. The fixture resets vi and puts the
 * clock on the deterministic time base, so waiting for a retrace moves time instead of taking it.
 * The callbacks are plain functions with no context pointer, so they report through the
 * namespace-level vectors order and retrace_times, which are cleared before use. The row
 * converters are tested without the fixture, with put_pixel_pair and get_pixel_pair as the
 * reference for the faster whole-row paths.
 */
#include "console/os.h"
#include "console/vi.h"

#include "support/temp_dir.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Marks left by the callbacks in the order they ran: 1 from pre, 2 from earlier_post, 100 plus its
// argument from post.
std::vector<int> order;
void pre(std::uint32_t) { order.push_back(1); }
// The offset keeps the retrace number apart from the marks 1 and 2: the first retrace logs 101,
// the second 102.
void post(std::uint32_t n) { order.push_back(100 + static_cast<int>(n)); }
void earlier_post(std::uint32_t) { order.push_back(2); }

}

class vi_test : public ::testing::Test
{
protected:
  // vi, the clock mode and order outlive a single test, so each test sets them up afresh.
  vi_test()
  {
    // The expectations below count on the state after init: a retrace count of 0, no post-retrace
    // callback, no current frame buffer and NTSC.
    console::vi::init();
    order.clear();
    console::os::set_deterministic_time(true);
  }
  ~vi_test() override
  {
    // One test leaves the frame time at 1/7 s, so the 60 Hz value is put back here.
    console::vi::set_frame_time(1.0 / 60.0);
    console::os::set_deterministic_time(false);
  }
};

TEST_F(vi_test, each_retrace_moves_a_deterministic_time_base_by_one_frame)
{
  for (double frame_time : {1.0 / 60.0, 1.0 / 50.0, 1.0 / 7.0}) {
    console::vi::set_frame_time(frame_time);
    const std::uint64_t start = console::os::get_time();
    const std::uint32_t retraces = console::vi::get_retrace_count();
    // Dropping even half a tick on each retrace would add up to 350 ticks over 700 frames, far
    // outside the tolerance of one tick below.
    for (int i = 0; i < 700; ++i)
      console::vi::wait_for_retrace();
    EXPECT_EQ(console::vi::get_retrace_count(), retraces + 700);
    // Fractions of a tick carry over: 700 frames add up without drift.
    const double expected = 700.0 * frame_time * static_cast<double>(console::os::timer_clock);
    // The clock counts whole ticks, so the sum may be off by the last fraction. The difference
    // from start is used because the clock need not begin at zero.
    EXPECT_NEAR(static_cast<double>(console::os::get_time() - start), expected, 1.0) << frame_time;
  }
}

TEST_F(vi_test, callbacks_run_around_the_frame_buffer_switch_and_are_replaced)
{
  // Setting a callback returns the one it replaces, first null and then earlier_post. As
  // earlier_post is replaced before any retrace, a 2 in order would mean it was still being
  // called.
  EXPECT_EQ(console::vi::set_post_retrace_callback(earlier_post), nullptr);
  EXPECT_EQ(console::vi::set_post_retrace_callback(post), earlier_post);
  console::vi::set_pre_retrace_callback(pre);
  // The test compares just the address, so an int is enough to stand for a frame buffer.
  int xfb = 0;
  console::vi::set_next_frame_buffer(&xfb);
  console::vi::wait_for_retrace();
  // Not flushed: the old buffer stays on screen.
  EXPECT_EQ(console::vi::get_current_frame_buffer(), nullptr);
  console::vi::flush();
  console::vi::wait_for_retrace();
  EXPECT_EQ(console::vi::get_current_frame_buffer(), &xfb);
  // In both retraces pre runs before post, and post receives the count already raised for that
  // retrace.
  EXPECT_EQ(order, (std::vector<int>{1, 101, 1, 102}));
}

TEST_F(vi_test, tv_mode_sets_the_retrace_rate)
{
  EXPECT_EQ(console::vi::get_tv_format(), console::vi::tv_ntsc);
  EXPECT_EQ(console::vi::get_retrace_rate(), 60);
  console::vi::set_tv_mode(console::vi::tv_pal);
  EXPECT_EQ(console::vi::get_retrace_rate(), 50);
  // This mode runs at 60 where tv_pal runs at 50, so the rate has to follow the exact mode set.
  console::vi::set_tv_mode(console::vi::tv_eurgb60);
  EXPECT_EQ(console::vi::get_retrace_rate(), 60);
}

namespace {

std::vector<std::uint64_t> retrace_times;
// Reads the clock from inside the callback, so a retrace run in the middle of a longer wait must
// show its own time, not the time at which the wait ends.
void note_time(std::uint32_t) { retrace_times.push_back(console::os::get_time()); }

}

TEST_F(vi_test, a_wait_on_a_deterministic_time_base_runs_the_retraces_it_passes)
{
  // The fixture clears order but not this vector.
  retrace_times.clear();
  console::vi::set_post_retrace_callback(note_time);
  const std::uint64_t frame = console::os::timer_clock / 60;
  console::vi::wait_for_retrace();
  const std::uint64_t first = console::os::get_time();
  // 20 ms from a retrace passes one more at 60 Hz; the next 20 ms pass two.
  console::os::wait_ticks(console::os::timer_clock / 50);
  EXPECT_EQ(retrace_times.size(), 2u);
  // The wait ends exactly where it was asked to, past the retrace it ran on the way, not on the
  // retrace itself.
  EXPECT_EQ(console::os::get_time(), first + console::os::timer_clock / 50);
  console::os::wait_ticks(console::os::timer_clock / 50);
  // Counted from the first retrace, the next two fall at about 16.7 ms and 33.3 ms. A total wait
  // of 20 ms takes in one and 40 ms takes in both, so the log grows from 1 to 2 to 3. The
  // assertion stops the test here because retrace_times[2] is read below.
  ASSERT_EQ(retrace_times.size(), 3u);
  EXPECT_EQ(console::vi::get_retrace_count(), 3u);
  for (std::size_t n = 1; n < retrace_times.size(); ++n)
    EXPECT_NEAR(static_cast<double>(retrace_times[n] - retrace_times[n - 1]), static_cast<double>(frame), 1.0);
  // The next wait for a retrace keeps to the same beat.
  console::vi::wait_for_retrace();
  // The clock stands at 40 ms and the next retrace is due at 50 ms, so this wait lasts about 10
  // ms. Measured from the retrace at 33.3 ms it is still one frame; a wait that restarted the
  // period would end near 56.7 ms.
  EXPECT_NEAR(static_cast<double>(console::os::get_time() - retrace_times[2]), static_cast<double>(frame), 1.0);
  console::vi::set_post_retrace_callback(nullptr);
}

TEST_F(vi_test, every_render_mode_is_640_by_448_interlaced_and_pal_keeps_50_retraces)
{
  using console::vi::render_mode;
  for (const render_mode* m : {&console::vi::ntsc_interlaced, &console::vi::pal_interlaced,
                               &console::vi::mpal_interlaced, &console::vi::eurgb60_interlaced}) {
    EXPECT_EQ(m->fb_width, 640);
    EXPECT_EQ(m->efb_height, 448);
    EXPECT_EQ(m->xfb_height, 448);
    EXPECT_EQ(m->tv_mode_word & 1, 0u);
    EXPECT_FALSE(m->antialiasing);
    EXPECT_FALSE(m->field_rendering);
  }
  console::vi::configure(console::vi::pal_interlaced);
  EXPECT_EQ(console::vi::get_retrace_rate(), 50);
  console::vi::configure(console::vi::eurgb60_interlaced);
  EXPECT_EQ(console::vi::get_retrace_rate(), 60);
  // The next field alternates with the retraces.
  const unsigned field = console::vi::get_next_field();
  console::vi::wait_for_retrace();
  // The field is 0 or 1, so 1 - field is the other one.
  EXPECT_EQ(console::vi::get_next_field(), 1 - field);
}

TEST_F(vi_test, pixel_pairs_carry_luma_each_and_chroma_shared)
{
  unsigned char pair[4];
  console::vi::put_pixel_pair(pair, 0, 0, 0, 255, 255, 255);
  // Bytes 0 and 2 are the lumas of the left and right pixel, bytes 1 and 3 the chroma they share.
  // Black has luma 16 and white 235, and 128 is chroma without colour.
  EXPECT_EQ(pair[0], 16);
  EXPECT_EQ(pair[2], 235);
  EXPECT_EQ(pair[1], 128);
  EXPECT_EQ(pair[3], 128);
  unsigned char rgb[6];
  console::vi::get_pixel_pair(pair, rgb);
  EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 6), (std::vector<unsigned char>{0, 0, 0, 255, 255, 255}));
  std::vector<unsigned char> xfb(8, 0);
  console::vi::fill_black(xfb.data(), xfb.size());
  // Each pair comes out as 16, 128, 16, 128, the bytes put_pixel_pair gives for two black pixels.
  // The size passed is in bytes, so 8 covers two pairs.
  EXPECT_EQ(xfb, (std::vector<unsigned char>{0x10, 0x80, 0x10, 0x80, 0x10, 0x80, 0x10, 0x80}));
}

namespace {

// A file that cannot be opened gives an empty string, so callers check that it exists first; two
// missing files would otherwise compare equal.
std::string file_bytes(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}

TEST_F(vi_test, shown_frames_are_written_every_kth_retrace_as_png_images)
{
  temp_dir out;
  const int stride = console::vi::xfb_stride(640);
  std::vector<unsigned char> xfb(static_cast<std::size_t>(stride) * 448);
  console::vi::fill_black(xfb.data(), xfb.size());
  // A pixel takes two bytes, so byte 20 of row 10 starts the pair of pixels 10 and 11.
  console::vi::put_pixel_pair(&xfb[static_cast<std::size_t>(stride) * 10 + 20], 255, 255, 255, 255, 255, 255);
  console::vi::set_frame_dump(out.path().string(), 2);
  console::vi::set_next_frame_buffer(xfb.data());
  console::vi::set_black(false);
  console::vi::flush();
  // Files are named by retrace count, so with an interval of 2 these five retraces write frames 2
  // and 4.
  for (int i = 0; i < 5; ++i)
    console::vi::wait_for_retrace();
  console::vi::set_frame_dump("", 1);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "frame_000001.png"));
  ASSERT_TRUE(std::filesystem::exists(out.path() / "frame_000002.png"));
  ASSERT_TRUE(std::filesystem::exists(out.path() / "frame_000004.png"));
  // The buffer does not change between the two retraces, so equal bytes also show that the file
  // holds nothing that varies from frame to frame.
  EXPECT_EQ(file_bytes(out.path() / "frame_000002.png"), file_bytes(out.path() / "frame_000004.png"));
  texture_image image;
  std::string error;
  ASSERT_TRUE(read_png_image((out.path() / "frame_000004.png").string(), image, error)) << error;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 448);
  EXPECT_EQ(image.at(10, 10), (console::gx::color{255, 255, 255, 255}));
  // Pixel 12 starts the next pair, so it shows that the white pair did not spread to its
  // neighbour.
  EXPECT_EQ(image.at(12, 10), (console::gx::color{0, 0, 0, 255}));
}

// The whole picture is converted several pixels at a time: every pair of chroma bytes, with
// lumas from 0 to 255, must come out as that pair converts alone, across the row's last pairs.
TEST_F(vi_test, a_dumped_frame_converts_each_pixel_pair_as_it_converts_alone)
{
  temp_dir out;
  const int stride = console::vi::xfb_stride(640);
  std::vector<unsigned char> xfb(static_cast<std::size_t>(stride) * 448);
  // The two chroma bytes are the low and high byte of the pair number, so 65536 pairs in a row
  // meet every combination; the frame holds more than twice that. The odd factors 7 and 13 take
  // each luma through all 256 values. Pair 300 becomes 52, 44, 195, 1.
  for (std::size_t pair = 0; pair < xfb.size() / 4; ++pair) {
    unsigned char* p = &xfb[pair * 4];
    p[0] = static_cast<unsigned char>(pair * 7);
    p[1] = static_cast<unsigned char>(pair);
    p[2] = static_cast<unsigned char>(255 - pair * 13);
    p[3] = static_cast<unsigned char>(pair >> 8);
  }
  console::vi::set_frame_dump(out.path().string(), 1);
  console::vi::set_next_frame_buffer(xfb.data());
  console::vi::set_black(false);
  console::vi::flush();
  console::vi::wait_for_retrace();
  console::vi::set_frame_dump("", 1);
  texture_image image;
  std::string error;
  ASSERT_TRUE(read_png_image((out.path() / "frame_000001.png").string(), image, error)) << error;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 448);
  // Mismatches are counted and the first is kept, so a broken converter gives one message rather
  // than up to 286720.
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x) {
      unsigned char rgb[6];
      // Clearing the low bit of x finds the left pixel of its pair. For x = 13 the pair starts 24
      // bytes into the row, and the pixel wanted is the second, at rgb + 3.
      const std::size_t at = static_cast<std::size_t>(y) * stride + 2 * static_cast<std::size_t>(x & ~1);
      console::vi::get_pixel_pair(&xfb[at], rgb);
      const unsigned char* want = rgb + 3 * (x & 1);
      const console::gx::color c = image.at(x, y);
      // wrong++ is reached just when a channel differs, so it counts every bad pixel while the
      // text is set for the first alone.
      if ((c.r != want[0] || c.g != want[1] || c.b != want[2]) && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(wrong, 0) << "the first wrong pixel is at " << first;
}

namespace {

// Rows of 503 pairs: 125 steps of four pairs, then the three the steps leave.
constexpr int row_pairs = 503;
// Counts the values of three free bytes: red, green and blue in one test, a luma and two chroma
// bytes in the other.
constexpr std::uint32_t all_colours = 1u << 24;

std::string pair_text(const unsigned char* p)
{
  return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
}

// A row of pixels converted whole against each pair converted alone; the first pair that differs.
std::string first_wrong_pair(const std::vector<unsigned char>& rgbx, int pixels)
{
  // Rounds an odd count up to a whole pair: 13 pixels need 7 pairs, or 28 bytes.
  std::vector<unsigned char> fast(static_cast<std::size_t>(pixels + 1) / 2 * 4), slow(fast.size());
  console::vi::put_pixel_row(fast.data(), rgbx.data(), pixels);
  for (int i = 0; i < pixels; i += 2) {
    const unsigned char* a = &rgbx[static_cast<std::size_t>(i) * 4];
    // A last pixel without a partner is used twice, which is what put_pixel_row must do with it.
    const unsigned char* b = i + 1 < pixels ? a + 4 : a;
    console::vi::put_pixel_pair(&slow[static_cast<std::size_t>(i) * 2], a[0], a[1], a[2], b[0], b[1], b[2]);
  }
  if (fast == slow)
    return {};
  // Rounds the first differing byte down to the start of its pair, so byte 10 gives 8. Four output
  // bytes come from eight input bytes, hence at * 2 for the source pixels.
  const auto at = static_cast<std::size_t>(std::mismatch(fast.begin(), fast.end(), slow.begin()).first - fast.begin()) / 4 * 4;
  const unsigned char* a = &rgbx[at * 2];
  return "pixels " + std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]) + " and " +
         std::to_string(a[4]) + "," + std::to_string(a[5]) + "," + std::to_string(a[6]) + " made " + pair_text(&fast[at]) +
         ", alone " + pair_text(&slow[at]);
}

// Red goes first: 0x123456 is stored as 0x12, 0x34, 0x56 and then the fourth byte.
void put_rgbx(unsigned char* at, std::uint32_t colour, unsigned char fourth)
{
  at[0] = static_cast<unsigned char>(colour >> 16);
  at[1] = static_cast<unsigned char>(colour >> 8);
  at[2] = static_cast<unsigned char>(colour);
  at[3] = fourth;
}

}

// Every colour as both pixels of a pair, so every pixel's luma and every pair's chroma is met;
// then every two values of a channel side by side, for the pairs' averages of odd sums. The byte
// after the colour is not read.
TEST(vi_rows, a_row_of_pixels_converts_each_pair_as_it_converts_alone)
{
  std::vector<unsigned char> rgbx(row_pairs * 8);
  std::string wrong;
  // The colours do not fill a whole number of rows: the last one holds 154 pairs, so a shorter row
  // is converted too. The loop ends at the first row that differs.
  for (std::uint32_t c = 0; c < all_colours && wrong.empty();) {
    int pixels = 0;
    for (unsigned char* px = rgbx.data(); pixels < 2 * row_pairs && c < all_colours; pixels += 2, ++c, px += 8) {
      put_rgbx(px, c, static_cast<unsigned char>(c * 37));
      put_rgbx(px + 4, c, static_cast<unsigned char>(c * 11));
    }
    wrong = first_wrong_pair(rgbx, pixels);
  }
  for (std::uint32_t v = 0; v < 0x10000 && wrong.empty();) {
    int pixels = 0;
    for (unsigned char* px = rgbx.data(); pixels < 2 * row_pairs && v < 0x10000; pixels += 2, ++v, px += 8) {
      // The high byte of v is one pixel's red and the low byte the other's. For v = 0x0102 the
      // reds 1 and 2 sum to 3, an odd sum whose rounding must agree in both converters.
      const std::uint32_t a = v >> 8, b = v & 0xff;
      put_rgbx(px, a << 16 | b << 8 | (a ^ b), 0);
      // The mask keeps the inverted value inside the blue byte; without it the upper bits of ~a
      // would overwrite red and green.
      put_rgbx(px + 4, b << 16 | a << 8 | (~a & 0xff), 0xff);
    }
    wrong = first_wrong_pair(rgbx, pixels);
  }
  EXPECT_EQ(wrong, "");
  // An odd last pixel pairs with itself, after a step of eight.
  EXPECT_EQ(first_wrong_pair(rgbx, 13), "");
}

// Every luma with every pair of chroma bytes, the pair's other luma its opposite.
TEST(vi_rows, a_row_of_pairs_converts_to_words_as_each_pair_converts_alone)
{
  std::vector<unsigned char> pairs(row_pairs * 4);
  std::vector<std::uint32_t> words(row_pairs * 2);
  std::string wrong;
  for (std::uint32_t v = 0; v < all_colours && wrong.empty();) {
    int n = 0;
    for (unsigned char* p = pairs.data(); n < row_pairs && v < all_colours; ++n, ++v, p += 4) {
      p[0] = static_cast<unsigned char>(v >> 16);
      p[1] = static_cast<unsigned char>(v >> 8);
      p[2] = static_cast<unsigned char>(255 - p[0]);
      p[3] = static_cast<unsigned char>(v);
    }
    // The length is in pixels, two for each of the n pairs.
    console::vi::pairs_to_xrgb(pairs.data(), words.data(), 2 * n);
    const std::uint32_t* word = words.data();
    for (const unsigned char* p = pairs.data(); p < pairs.data() + 4 * n && wrong.empty(); p += 4, word += 2) {
      unsigned char rgb[6];
      console::vi::get_pixel_pair(p, rgb);
      // The whole word is compared, so the byte above red must be zero as well.
      if (word[0] != (std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]) ||
          word[1] != (std::uint32_t{rgb[3]} << 16 | std::uint32_t{rgb[4]} << 8 | rgb[5]))
        wrong = "pair " + pair_text(p);
    }
  }
  EXPECT_EQ(wrong, "");
  // An odd last pixel has no pair and is black.
  words[8] = 0xffffff;
  // Nine pixels are four pairs and one left over, whose word is words[8]. It was filled beforehand
  // so that a word left unwritten would show.
  console::vi::pairs_to_xrgb(pairs.data(), words.data(), 9);
  EXPECT_EQ(words[8], 0u);
}

TEST_F(vi_test, a_frame_image_that_cannot_be_written_is_reported_once)
{
  temp_dir out;
  // The folder does not exist, so opening the image file fails at every retrace.
  console::vi::set_frame_dump((out.path() / "missing" / "folder").string(), 1);
  testing::internal::CaptureStderr();
  console::vi::wait_for_retrace();
  console::vi::wait_for_retrace();
  const std::string reports = testing::internal::GetCapturedStderr();
  console::vi::set_frame_dump("", 1);
  EXPECT_NE(reports.find("could not write the frame image"), std::string::npos);
  // Searches again from one past the first match, so a second report from the second retrace would
  // be found.
  EXPECT_EQ(reports.find("could not write", reports.find("could not write") + 1), std::string::npos);
}
