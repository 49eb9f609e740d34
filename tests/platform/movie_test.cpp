/*
 * Writes small movies to a temporary disc directory, plays them under a simulated clock and
 * compares pictures and sound with what was written. Control goes from a source to a movie to
 * repeated mvxAdvance calls, which ask keep_picture for a buffer when a picture is due. Other
 * tests use the disc reader, the picture conversions and the movieplayer class directly. The
 * library, clock, disc root and disc faults are global, so the fixtures set them up around each
 * test, and a test stops its movie before releasing the source.
 */
#include "platform/movie/movie_reader.h"
#include "platform/movie/movieplayer.h"
#include "platform/movie/mvx_system.h"

#include "console/audio_dma.h"
#include "console/audio_mixer.h"
#include "console/byte_order.h"
#include "console/dvd.h"
#include "console/os.h"
#include "core/error.h"
#include "platform/console_states.h"
#include "platform/gfx/vrx_display.h"
#include "platform/sound/sox_system.h"
#include "platform/sound/sox_volume.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "tools/movie_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A planar picture of this size takes 32 x 16 x 3 / 2 = 768 bytes: the luma plane, then two chroma
// planes of a quarter each.
constexpr int W = 32;
constexpr int H = 16;

// A rate of 0 makes a silent movie. Otherwise the tone gets 16.7 ms a frame against the picture's
// 16.666 ms, so the sound does not run out before the last picture.
movie_source small_movie(int frames, std::uint32_t rate = 0)
{
  movie_source m;
  m.width = W;
  m.height = H;
  m.frame_us = 16666;
  m.rate = rate;
  m.pictures = make_movie_pictures(W, H, frames);
  if (rate) {
    m.left = make_tone({1000.0f}, frames * 0.0167f, rate, 12000.0f);
    m.right = m.left;
  }
  return m;
}

// Pictures the output callback received, by the frame they were shown on.
struct shown_pictures
{
  // Ordered by frame number, so the last entry is the newest picture as long as the frames only go
  // up.
  std::map<int, std::vector<unsigned char>> by_frame;
  std::vector<unsigned char> buffer;
};

// Only reserves an entry for the frame: the buffer is filled after this returns, so
// movie_test::frame copies the pixels once mvxAdvance is done.
void* keep_picture(mvxMovie* movie, unsigned long* size, void* user)
{
  auto* shown = static_cast<shown_pictures*>(user);
  shown->buffer.assign(*size, 0);
  shown->by_frame[mvxMovieGetFrame(movie)];
  return shown->buffer.data();
}

// Holds the disc directory, the source and the pictures received, so that the helpers and the test
// body share them. The library is started before the body runs and shut down after it.
class movie_test : public testing::Test
{
protected:
  movie_test()
  {
    console::dvd::set_root(disc.path());
    console::os::set_deterministic_time(true);
    mvxInit();
  }
  ~movie_test() override
  {
    // Cleared here as well as in the tests, because a failed ASSERT leaves the test body early and
    // the fault would carry over to the next test.
    console::dvd::set_read_fault(-1);
    mvxShutdown();
    console::os::set_deterministic_time(false);
  }

  // Writes the file and opens it as a movie. The source stays in the fixture even when no movie
  // comes back, so the test can still release it.
  mvxMovie* add(const std::string& name, const std::string& bytes, mvxImageFormat format = MVX_PLANAR)
  {
    disc.write(name, bytes);
    source = mvxLoadMovieSource(name.c_str(), 0, nullptr);
    return source ? mvxAddMovie(source, format) : nullptr;
  }

  // One displayed frame: time moves on by a sixtieth of a second, then the due picture is
  // converted and kept under its frame.
  void frame(mvxMovie* movie, int retraces = 1)
  {
    // With retraces above 1 the clock jumps that many sixtieths before a single advance, which is
    // how a test makes a picture late.
    console::os::advance_time(console::os::timer_clock / 60 * static_cast<std::uint64_t>(retraces));
    // A grown map means that the callback ran for a new frame. A frame number already in the map
    // would go unnoticed, so a test that sees frames again clears the map first.
    const std::size_t before = shown.by_frame.size();
    mvxAdvance();
    if (shown.by_frame.size() != before)
      shown.by_frame.rbegin()->second = shown.buffer;
    (void)movie;
  }

  temp_dir disc;
  mvxMovieSource* source = nullptr;
  shown_pictures shown;
};

TEST_F(movie_test, every_picture_is_shown_on_its_frame_as_written)
{
  const movie_source m = small_movie(14);
  mvxMovie* movie = add("a.h4m", write_movie(m));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(mvxMovieGetWidth(movie), W);
  EXPECT_EQ(mvxMovieGetFrameNum(movie), 14);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  EXPECT_EQ(mvxMovieStatus(movie), 2);
  // moviePlayerCurrent() turns null when the movie ends by itself; the bound of 20 keeps a movie
  // that never ends from hanging the test.
  for (int i = 0; i < 20 && moviePlayerCurrent(); ++i)
    frame(movie);
  ASSERT_EQ(shown.by_frame.size(), 14u);
  for (const auto& [f, picture] : shown.by_frame)
    EXPECT_EQ(picture, m.pictures[static_cast<std::size_t>(f)]) << "frame " << f;
  EXPECT_EQ(mvxMovieStatus(movie), 1);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, playing_waits_for_six_pictures_and_skips_a_late_one)
{
  const movie_source m = small_movie(24);
  mvxMovie* movie = add("a.h4m", write_movie(m));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  EXPECT_EQ(movie->status & movie_preroll, movie_preroll);
  frame(movie);
  // The first pass decodes ahead; the first picture comes with the end of pre-roll.
  int waiting = 0;
  // Every slot that is not free counts, whatever stage its picture has reached.
  for (const movie_picture& p : movie->pictures)
    waiting += p.state != picture_free;
  EXPECT_EQ(waiting, 6);
  // Three sixtieths pass with one advance, so a picture whose time has gone by is dropped instead
  // of delaying those after it.
  frame(movie, 3);
  for (int i = 0; i < 30 && moviePlayerCurrent(); ++i)
    frame(movie);
  EXPECT_LT(shown.by_frame.size(), 24u);
  // The last picture must still appear: the movie catches up after the skip and is not cut short.
  EXPECT_EQ(shown.by_frame.count(24 - 1), 1u);
  for (const auto& [f, picture] : shown.by_frame)
    EXPECT_EQ(picture, m.pictures[static_cast<std::size_t>(f)]) << "frame " << f;
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, a_looping_movie_starts_again_from_its_first_block)
{
  const movie_source m = small_movie(8);
  mvxMovie* movie = add("a.h4m", write_movie(m));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 1);
  int firsts = 0;
  for (int i = 0; i < 40; ++i) {
    // Without this, frame 0 of the second round would find its entry already there and frame()
    // would not copy it.
    shown.by_frame.clear();
    frame(movie);
    // The count comes first because operator[] would otherwise add an empty entry for frame 0. At
    // most one is added per pass, and 40 passes over 8 pictures leave room for several rounds.
    firsts += shown.by_frame.count(0) && shown.by_frame[0] == m.pictures[0];
  }
  EXPECT_GE(firsts, 2);
  EXPECT_EQ(mvxMovieStatus(movie), 2);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, pausing_holds_the_frame_and_resuming_goes_on)
{
  mvxMovie* movie = add("a.h4m", write_movie(small_movie(30)));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  for (int i = 0; i < 5; ++i)
    frame(movie);
  mvxPauseAllMovies();
  EXPECT_EQ(mvxMovieStatus(movie), 3);
  const int held = mvxMovieGetFrame(movie);
  // Ten sixtieths go by on the clock while the movie is paused. They must not count later: the
  // first frame after resuming is held + 1, not held + 11.
  for (int i = 0; i < 10; ++i)
    frame(movie);
  EXPECT_EQ(mvxMovieGetFrame(movie), held);
  mvxUnpauseAllMovies();
  EXPECT_EQ(mvxMovieStatus(movie), 2);
  frame(movie);
  EXPECT_EQ(mvxMovieGetFrame(movie), held + 1);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, a_movie_without_sound_stalls_while_the_disc_is_not_ready)
{
  mvxMovie* movie = add("a.h4m", write_movie(small_movie(30)));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  for (int i = 0; i < 3; ++i)
    frame(movie);
  console::dvd::set_drive_state(console::dvd::drive_cover_open);
  // One pass runs with the cover open before the frame number is taken, so the stall has set in
  // when it is compared.
  frame(movie);
  const int held = mvxMovieGetFrame(movie);
  for (int i = 0; i < 5; ++i)
    frame(movie);
  EXPECT_EQ(mvxMovieGetFrame(movie), held);
  console::dvd::set_drive_state(console::dvd::drive_ready);
  // Two passes with the drive ready are allowed for the movie to move on again.
  frame(movie);
  frame(movie);
  EXPECT_GT(mvxMovieGetFrame(movie), held);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

// Puts a big-endian word into the file at an offset.
std::string patched(std::string bytes, std::size_t at, std::uint32_t value)
{
  // The string came in by value, so one good file can be the base for many cases. The four bytes
  // from the offset must lie within it.
  put_be_u32(bytes.data() + at, value);
  return bytes;
}

// Damages a valid file in one place per case and expects a report naming it, either when the movie
// is added or while it plays.
TEST_F(movie_test, bad_files_are_refused_or_stopped_with_their_name)
{
  const std::string good = write_movie(small_movie(12));
  // The file header takes 0x44 bytes and the block header another 20, so the first record starts
  // at 0x58, with its type there and its size four bytes later.
  const std::uint32_t first_record_size = be_u32(good.data() + 0x44 + 20 + 4);
  struct bad_case
  {
    const char* what;
    std::string bytes;
    // False when adding the movie must already fail; true when the damage comes to light only
    // during play, which must then end by itself.
    bool opens;
  };
  std::string corrupt_runs = good;
  corrupt_runs[0x44 + 20 + 12] = 0;  // a run of 0 in the first picture
  std::string wrong_version = good;
  wrong_version[6] = '9';
  const bad_case cases[] = {
      {"version", wrong_version, false},
      {"header only", good.substr(0, 0x44), false},
      {"truncated", good.substr(0, good.size() / 2), true},
      {"odd picture size", patched(good, 0x34, (33u << 16) | 16u), false},
      {"no frames", patched(good, 0x1C, 0), false},
      {"largest record smaller than one", patched(good, 0x28, first_record_size - 1), true},
      {"more records than the block counts", patched(good, 0x44 + 8, 1), true},
      {"record of unknown type", patched(good, 0x44 + 20, 0x00070010), true},
      {"coded data not ours", corrupt_runs, true},
      {"audio rate", patched(good, 0x40, 44100), false},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_report_counts();
    shown.by_frame.clear();
    // reports_of runs the lambda and returns the text reported meanwhile, so opening, playing and
    // stopping all belong inside it.
    const std::string reports = reports_of([&] {
      mvxMovie* movie = add("bad.h4m", c.bytes);
      EXPECT_EQ(movie != nullptr, c.opens);
      if (movie) {
        mvxPlayMovie(movie, keep_picture, &shown, 0);
        for (int i = 0; i < 20 && moviePlayerCurrent(); ++i)
          frame(movie);
        EXPECT_EQ(moviePlayerCurrent(), nullptr);
        EXPECT_EQ(mvxMovieStatus(movie), 1);
        mvxStopMovie(movie);
      }
      // Reached with or without a movie, since add() keeps the source in both cases.
      mvxReleaseMovieSource(source);
    });
    EXPECT_NE(reports.find("bad.h4m"), std::string::npos) << reports;
    EXPECT_GE(reported_errors(), 1);
  }
  // The errors counted here were expected and must not be left for a later test to find.
  reset_report_counts();
}

TEST_F(movie_test, a_32khz_movie_is_refused_while_the_audio_runs_at_48khz)
{
  reset_report_counts();
  // The file itself is well formed; only its 32000 Hz rate stands in the way, so the refusal has
  // to come from comparing the rates.
  const std::string reports = reports_of([&] { EXPECT_EQ(add("a.h4m", write_movie(small_movie(6, 32000))), nullptr); });
  EXPECT_NE(reports.find("a.h4m"), std::string::npos);
  mvxReleaseMovieSource(source);
  reset_report_counts();
}

TEST_F(movie_test, a_missing_file_and_a_path_too_long_give_no_source)
{
  reset_report_counts();
  reports_of([&] {
    EXPECT_EQ(mvxLoadMovieSource("none.h4m", 0, nullptr), nullptr);
    EXPECT_EQ(mvxLoadMovieSource(std::string(300, 'a').c_str(), 0, nullptr), nullptr);
  });
  // One error for the missing file and one for the 300-character path.
  EXPECT_EQ(reported_errors(), 2);
  reset_report_counts();
}

TEST_F(movie_test, the_sound_is_mixed_in_step_with_the_pictures)
{
  mvxMovie* movie = add("a.h4m", write_movie(small_movie(30, 48000)));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  std::vector<std::int16_t> mix;
  for (int i = 0; i < 24; ++i) {
    frame(movie);
    std::int16_t out[2 * console::audio::frame_samples];
    // Mixes four audio frames for each displayed one, so the sound advances together with the
    // pictures.
    for (int k = 0; k < 4; ++k) {
      console::audio::mix_frame(out);
      mix.insert(mix.end(), out, out + 2 * console::audio::frame_samples);
    }
  }
  EXPECT_GT(channel_rms(mix, 0), 1000.0);
  EXPECT_GT(channel_rms(mix, 1), 1000.0);
  // Samples alternate left and right, and half the mix is an even number of them, so the copy
  // still starts on a left sample. The second half leaves out the silence of pre-roll, which would
  // upset the measured frequency.
  const std::vector<std::int16_t> later(mix.begin() + static_cast<std::ptrdiff_t>(mix.size() / 2), mix.end());
  EXPECT_NEAR(channel_frequency(later, 0), 1000.0, 100.0);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

// A file whose every 4-byte word holds its own offset.
std::string counting_file(std::uint32_t bytes)
{
  std::string out(bytes, '\0');
  // Stops before a partial word, so up to three bytes at the end stay zero. A read from a wrong
  // position then shows which offset it came from.
  for (std::uint32_t at = 0; at + 4 <= bytes; at += 4)
    std::memcpy(out.data() + at, &at, 4);
  return out;
}

TEST_F(movie_test, the_disc_reader_serves_the_file_across_its_slots_and_starts_over_on_a_stop)
{
  // Four full slots and a 100-byte tail, so the last slot read is a short one.
  const std::uint32_t bytes = movie_slot_bytes * 4 + 100;
  const std::string file = counting_file(bytes);
  disc.write("big.bin", file);
  movie_reader reader;
  ASSERT_TRUE(reader.start("big.bin"));
  EXPECT_EQ(reader.file_size(), bytes);
  // A stop while the thread reads ahead: it starts over with the consumer.
  reader.stop();
  EXPECT_EQ(reader.get_status(), movie_reader::running);
  std::string got(bytes, '\0');
  for (std::uint32_t at = 0; at < bytes;) {
    // 100003 is not a multiple of four and the sizes do not follow the slots, so reads can start
    // inside a word and cross from one slot to the next.
    const std::uint32_t n = std::min<std::uint32_t>(100003, bytes - at);
    ASSERT_EQ(reader.read(got.data() + at, n), static_cast<std::int32_t>(n)) << "at " << at;
    at += n;
  }
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a
  // failure.
  EXPECT_TRUE(got == file) << "every byte in order, across the slots and their refills";
  EXPECT_EQ(reader.read(nullptr, 1), -1) << "past the end";
  reader.rewind();
  // The words in the file are multiples of four, so a 7 left in place would reveal a read that
  // stored nothing.
  std::uint32_t word = 7;
  EXPECT_EQ(reader.read(nullptr, 8), 8) << "a null destination skips";
  ASSERT_EQ(reader.read(&word, 4), 4);
  EXPECT_EQ(word, 8u);
  reader.stop();
  ASSERT_EQ(reader.read(&word, 4), 4);
  EXPECT_EQ(word, 0u) << "a stop takes the consumer back to the start";
  EXPECT_EQ(reader.err_status(), 0);
  reader.close();
  EXPECT_EQ(reader.get_status(), movie_reader::closed);
  EXPECT_EQ(reader.read(&word, 4), -1);
  // A closed reader reports 9, which tells it apart from the -1 that a disc error leaves.
  EXPECT_EQ(reader.err_status(), 9);
  EXPECT_FALSE(reader.start("none.bin"));
}

TEST_F(movie_test, a_disc_fault_fails_the_reads_that_need_it_and_a_stop_reads_again)
{
  const std::uint32_t bytes = movie_slot_bytes * 3;
  const std::string file = counting_file(bytes);
  disc.write("big.bin", file);
  // The fault lies 1000 bytes into the second of three slots, so the first can be read whole.
  console::dvd::set_read_fault(movie_slot_bytes + 1000);
  movie_reader reader;
  ASSERT_TRUE(reader.start("big.bin"));
  std::string got(movie_slot_bytes, '\0');
  ASSERT_EQ(reader.read(got.data(), movie_slot_bytes), static_cast<std::int32_t>(movie_slot_bytes))
      << "what was read before the fault is served";
  EXPECT_TRUE(got == file.substr(0, movie_slot_bytes));
  // These 16 bytes lie before the fault, yet the read fails, because a slot is usable only when
  // all of it was read.
  EXPECT_EQ(reader.read(got.data(), 16), -1);
  EXPECT_EQ(reader.err_status(), -1);
  // The fault has to go before the stop, as the stop makes the reader fetch the file again from
  // the start.
  console::dvd::set_read_fault(-1);
  reader.stop();
  std::uint32_t word = 7;
  // Skips to the very offset that failed; the next word must hold that offset, which shows the
  // slot was read afresh.
  ASSERT_EQ(reader.read(nullptr, movie_slot_bytes + 1000), static_cast<std::int32_t>(movie_slot_bytes + 1000));
  ASSERT_EQ(reader.read(&word, 4), 4);
  EXPECT_EQ(word, movie_slot_bytes + 1000);
  EXPECT_EQ(reader.err_status(), 0);
}

// A movie of noise pictures, about 100 KB a frame, so that it fills the reader's slots.
movie_source noisy_movie(int frames)
{
  movie_source m;
  m.width = 256;
  m.height = 128;
  m.frame_us = 16666;
  std::uint32_t seed = 11;
  for (int f = 0; f < frames; ++f) {
    // 256 x 128 x 3 / 2 = 49152 bytes, luma and both chroma planes.
    std::vector<unsigned char> picture(std::size_t{m.width} * m.height * 3 / 2);
    for (unsigned char& b : picture) {
      // A fixed seed gives the same noise on every run, and unsigned arithmetic wraps by
      // definition. The top byte is used because the low bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<unsigned char>(seed >> 24);
    }
    m.pictures.push_back(std::move(picture));
  }
  return m;
}

TEST_F(movie_test, a_read_error_mid_movie_stops_it_with_a_report)
{
  const movie_source m = noisy_movie(16);
  const std::string bytes = write_movie(m);
  // Makes sure that the fault, set at two slots and 1000 bytes, falls inside the file; a shorter
  // movie would end without meeting it.
  ASSERT_GT(bytes.size(), std::size_t{movie_slot_bytes} * 3);
  mvxMovie* movie = add("noise.h4m", bytes);
  ASSERT_NE(movie, nullptr);
  // Set after the movie has been added, so the error strikes during play and not while opening.
  console::dvd::set_read_fault(movie_slot_bytes * 2 + 1000);
  reset_report_counts();
  const std::string reports = reports_of([&] {
    mvxPlayMovie(movie, keep_picture, &shown, 0);
    for (int i = 0; i < 40 && moviePlayerCurrent(); ++i)
      frame(movie);
  });
  console::dvd::set_read_fault(-1);
  EXPECT_EQ(moviePlayerCurrent(), nullptr);
  EXPECT_EQ(mvxMovieStatus(movie), 1);
  EXPECT_NE(reports.find("noise.h4m: disc read error"), std::string::npos) << reports;
  // One report for the whole failure, not another at each later frame.
  EXPECT_EQ(reported_errors(), 1);
  EXPECT_LT(shown.by_frame.size(), m.pictures.size());
  // Pictures shown before the error must be whole; none may come from a slot that failed.
  for (const auto& [f, picture] : shown.by_frame)
    EXPECT_EQ(picture, m.pictures[static_cast<std::size_t>(f)]) << "frame " << f;
  reset_report_counts();
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, a_stop_while_the_reader_reads_ends_it_and_the_next_play_starts_from_the_first_picture)
{
  const movie_source m = noisy_movie(16);
  mvxMovie* movie = add("noise.h4m", write_movie(m));
  ASSERT_NE(movie, nullptr);
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  frame(movie);
  ASSERT_TRUE(movie->reader.is_open());
  moviePlayerStop(movie);
  EXPECT_FALSE(movie->reader.is_open()) << "the stop ends the reader's thread";
  EXPECT_EQ(moviePlayerCurrent(), nullptr);
  // Drops what the first play showed, so that frame 0 can only have come from the second.
  shown.by_frame.clear();
  // Plays the same movie again without adding it anew; the callback given to mvxPlayMovie still
  // receives the pictures.
  ASSERT_EQ(moviePlayerPlay(movie, movie->play_flags), 0);
  for (int i = 0; i < 30 && moviePlayerCurrent(); ++i)
    frame(movie);
  ASSERT_EQ(shown.by_frame.count(0), 1u);
  for (const auto& [f, picture] : shown.by_frame)
    EXPECT_EQ(picture, m.pictures[static_cast<std::size_t>(f)]) << "frame " << f;
  // Sixteen pictures are numbered 0 to 15, so the second play reached its end.
  EXPECT_EQ(shown.by_frame.rbegin()->first, 15);
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST_F(movie_test, the_sound_runs_on_across_blocks_without_a_gap_or_a_jump)
{
  // Five blocks of six frames; a steady tone across them.
  movie_source m = small_movie(30, 48000);
  // The tone lasts 0.6 s against about 0.5 s of pictures, so it covers the last block as well.
  m.left = make_tone({660.0f}, 0.6f, 48000, 9000.0f, 1.0f);
  m.right = m.left;
  mvxMovie* movie = add("a.h4m", write_movie(m));
  ASSERT_NE(movie, nullptr);
  // The audio interface pulls a sixtieth of a second at a time.
  constexpr std::uint32_t pull = 48000 / 60 * 4;
  mvxPlayMovie(movie, keep_picture, &shown, 0);
  std::vector<std::int16_t> left;
  // Stops after 26 of the 30 frames' worth of sound, at 800 samples a frame, or earlier if the
  // movie ends.
  while (moviePlayerCurrent() && left.size() < 26 * 800) {
    frame(movie);
    // A pull is 3200 bytes: 1600 16-bit samples, 800 for each side.
    std::int16_t out[pull / 2] = {};
    moviePlayerAudioNextFrame(movie, out, pull, 127);
    // Nothing has been queued yet, so this pull is silence and would look like a jump at the start
    // of the tone.
    if (movie->audio_bytes == 0)
      continue;
    for (std::uint32_t i = 0; i < pull / 4; ++i)
      left.push_back(out[2 * i]);
  }
  ASSERT_GE(left.size(), 24u * 800) << "the sound plays for the movie's length";
  // The played tone runs on smoothly, every block join included: a pure tone's samples
  // keep x[i-1] + x[i+1] = 2 cos(w) x[i], up to the coding's small error. The first coded
  // frame, which starts the tone from silence, is left out.
  const double two_cos = 2.0 * std::cos(2.0 * 3.14159265358979 * 660.0 / 48000.0);
  double worst = 0.0;
  std::size_t worst_at = 0;
  for (std::size_t i = 2 * 14; i + 1 < left.size(); ++i) {
    // A single sample off by d moves this sum by d, so a click shows at once, while the tone
    // itself cancels out.
    const double off = std::abs(left[i - 1] + left[i + 1] - two_cos * left[i]);
    // Keeps only the worst sample, so a failure gives one line with its place. A block is six
    // frames of 800 samples, hence the division by 4800 in the message.
    if (off > worst) {
      worst = off;
      worst_at = i;
    }
  }
  EXPECT_LT(worst, 40.0) << "at sample " << worst_at << ", block " << worst_at / 4800;
  mvxStopMovie(movie);
  mvxReleaseMovieSource(source);
}

TEST(movie_conversion, volume_and_clip_table)
{
  mvxInit();
  mvxMovieSetVolume(nullptr, 1.0f);
  // Full volume is 64 on the library's own scale, so 0.5 becomes 32.
  EXPECT_EQ(mvxGetVolume(), 64);
  mvxMovieSetVolume(nullptr, 0.5f);
  EXPECT_EQ(mvxGetVolume(), 32);
  // The table is indexed by a value plus 128 and holds that value clamped to a byte: 200 stands
  // for 72, 0 for -128, which becomes 0, and 511 for 383, which becomes 255.
  const std::pair<int, int> clip[] = {{0, 0}, {127, 0}, {128, 0}, {200, 72}, {383, 255}, {511, 255}};
  for (const auto& [i, v] : clip)
    EXPECT_EQ(mvxClipTable[i], v) << i;
  mvxShutdown();
}

// A 4x4 picture of one colour (Y, Cb, Cr), except pixel (1, 0) which is black.
std::vector<unsigned char> planar_4x4(int y, int cb, int cr)
{
  std::vector<unsigned char> p(16 + 8);
  std::fill(p.begin(), p.begin() + 16, static_cast<unsigned char>(y));
  // Only the luma changes. Chroma is shared by 2x2 pixels, so this pixel keeps its neighbours'
  // colour difference.
  p[1] = 16;
  std::fill(p.begin() + 16, p.begin() + 20, static_cast<unsigned char>(cb));
  std::fill(p.begin() + 20, p.end(), static_cast<unsigned char>(cr));
  return p;
}

TEST(movie_conversion, texture_formats_hold_the_colours_of_known_pixels)
{
  mvxInit();
  // Pure red in BT.601 studio range: Y 81, Cb 90, Cr 240.
  const std::vector<unsigned char> red = planar_4x4(81, 90, 240);
  std::vector<unsigned char> out(64);
  mvxConvertPicture(MVX_RGBA8, red.data(), 4, 4, out.data());
  // An RGBA8 tile is 64 bytes: 32 of alpha and red pairs, then 32 of green and blue pairs, so the
  // first pixel's parts lie at 0, 1, 32 and 33.
  EXPECT_EQ(out[0], 255);  // alpha
  EXPECT_GE(out[1], 250);  // red
  EXPECT_LE(out[32], 4);   // green
  EXPECT_LE(out[33], 4);   // blue
  mvxConvertPicture(MVX_RGB565, red.data(), 4, 4, out.data());
  // Red fills the top five bits, 31 << 11. The dark pixel's 179 drops to 179 >> 3 = 22, and 22 <<
  // 11 is 0xB000.
  EXPECT_EQ(be_u16(out.data()), 0xF800);
  // The dark pixel shares the red chroma: red 179, no green or blue.
  EXPECT_EQ(be_u16(out.data() + 2), 0xB000);
  mvxConvertPicture(MVX_RGB5A3, red.data(), 4, 4, out.data());
  // The top bit marks an opaque pixel with five bits per colour: 0x8000 | 31 << 10 is 0xFC00.
  EXPECT_EQ(be_u16(out.data()), 0xFC00);
  const std::vector<unsigned char> white = planar_4x4(235, 128, 128);
  mvxConvertPicture(MVX_RGB565, white.data(), 4, 4, out.data());
  EXPECT_EQ(be_u16(out.data()), 0xFFFF);
  mvxConvertPicture(MVX_PLANAR, white.data(), 4, 4, out.data());
  EXPECT_EQ(std::memcmp(out.data(), white.data(), 24), 0);
  mvxShutdown();
}

TEST(movie_conversion, tiles_follow_along_a_row_then_the_next_four_rows)
{
  // 8x8: the pixel (4, 0) begins the second tile, (0, 4) the third.
  std::vector<unsigned char> p(64 + 32, 128);
  // Luma 16 with neutral chroma is black, so only the two pixels changed below can give a value
  // other than 0.
  std::fill(p.begin(), p.begin() + 64, 16);
  p[4] = 235;
  p[4 * 8] = 126;
  std::vector<unsigned char> out(128);
  mvxInit();
  mvxConvertPicture(MVX_RGB565, p.data(), 8, 8, out.data());
  // A 4x4 tile of 16-bit pixels takes 32 bytes, which puts the second tile at 32 and the third at
  // 64.
  EXPECT_EQ(be_u16(out.data() + 32), 0xFFFF);
  EXPECT_NE(be_u16(out.data() + 64), 0);
  EXPECT_EQ(be_u16(out.data() + 2), 0);
  mvxShutdown();
}

TEST(movie_conversion, yuv422_is_placed_and_clipped_in_its_destination)
{
  // A 4x2 movie: luma 10, 11, 12, 13 / 20, 21, 22, 23, chroma (50, 60) and (51, 61).
  const std::vector<unsigned char> src = {10, 11, 12, 13, 20, 21, 22, 23, 50, 51, 60, 61};
  struct placement
  {
    // The position and size of the destination; at_x and at_y then name the destination pixel to
    // look at, followed by the luma and Cb expected there.
    int x, y, dw, dh;
    int at_x, at_y;
    unsigned char first_luma, first_cb;
  };
  const placement cases[] = {
      {2, 1, 8, 4, 2, 1, 10, 50},   // centred in a larger destination
      {0, 0, 4, 2, 0, 0, 10, 50},   // the destination's own size
      {-2, 0, 2, 2, 0, 0, 12, 51},  // clipped on the left: two columns skipped
      {0, -1, 4, 1, 0, 0, 20, 50},  // clipped at the top: one row skipped
  };
  for (const placement& c : cases) {
    // 0xEE appears nowhere in the source, so a byte still holding it was not written.
    std::vector<unsigned char> dst(static_cast<std::size_t>(c.dw * c.dh * 2), 0xEE);
    mvxYUV411_YUV422(dst.data(), src.data(), c.x, c.y, 4, 2, c.dw, c.dh);
    // Each destination pixel is two bytes, luma then chroma, with Cb on even columns. In the first
    // case, pixel (2, 1) of a row of 8 is at (8 + 2) * 2 = 20.
    const unsigned char* word = dst.data() + (c.at_y * c.dw + c.at_x) * 2;
    EXPECT_EQ(word[0], c.first_luma) << c.x << "," << c.y;
    EXPECT_EQ(word[1], c.first_cb) << c.x << "," << c.y;
    // When the picture starts to the right of the edge, the border must be left as it was.
    if (c.at_x > 0) {
      EXPECT_EQ(dst[0], 0xEE);
    }
  }
}

// Does not call mvxInit, because the player itself starts and ends the movie library around a
// movie.
class movieplayer_test : public testing::Test
{
protected:
  movieplayer_test()
  {
    console::dvd::set_root(sound.disc.path());
    console::os::set_deterministic_time(true);
  }
  ~movieplayer_test() override { console::os::set_deterministic_time(false); }

  // Declared before the player, so the sound side is there before it and outlives it.
  sound_fixture sound;
  movieplayer player;
};

TEST_F(movieplayer_test, a_missing_or_bad_movie_leaves_the_sound_library_started)
{
  // The text is 73 bytes, longer than the 0x44-byte header, so the header can be read and is
  // refused for its contents.
  sound.disc.write("bad.h4m", "not a movie at all, but long enough to be read as a header of one........");
  for (const char* name : {"missing", "bad"}) {
    reset_report_counts();
    // Names go in without an extension; the player adds it, so "bad" finds bad.h4m.
    reports_of([&] { player.play(name); });
    EXPECT_FALSE(player.is_playing()) << name;
    EXPECT_TRUE(soxIsInitialised()) << name;
    EXPECT_FALSE(mvxIsInitialized()) << name;
    EXPECT_EQ(console_states::cur_fade_type, 0);
    EXPECT_EQ(reported_errors(), 1) << name;
  }
  reset_report_counts();
}

TEST_F(movieplayer_test, a_movie_plays_centred_at_the_movie_volume_and_the_sound_library_comes_back)
{
  sound.disc.write("intro.h4m", write_movie(small_movie(12, 48000)));
  // The volume as a level's settings left it (setting it needs a level).
  sox.type_volumes[SOX_MOVIE] = 0.5f;
  player.play("intro");
  ASSERT_TRUE(player.is_playing());
  EXPECT_FALSE(soxIsInitialised());
  // The movie category's 0.5 carried over to the movie library: 0.5 x 64 = 32.
  EXPECT_EQ(mvxGetVolume(), 32);
  EXPECT_EQ(console_states::cur_fade_type, 1);
  mvxMovie* movie = static_cast<mvxMovie*>(moviePlayerCurrent());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->dest_x, (vrxGetScreenWidth() - W) / 2);
  EXPECT_EQ(movie->dest_y, (vrxGetScreenHeight() - H) / 2);
  player.start_frame();
  int frames = 0;
  std::int16_t out[2 * console::audio::frame_samples];
  while (player.is_playing() && frames < 100) {
    console::os::advance_time(console::os::timer_clock / 60);
    // The movie has sound, so the mixer is run along with the clock to consume it.
    for (int k = 0; k < 4; ++k)
      console::audio::mix_frame(out);
    player.start_frame();
    ++frames;
  }
  EXPECT_LT(frames, 100);
  EXPECT_FALSE(player.is_playing());
  // Nothing stops the player here: the pass that finds the movie finished also brings the sound
  // library back and ends the fade.
  EXPECT_TRUE(soxIsInitialised());
  EXPECT_EQ(console_states::cur_fade_type, 0);
}

TEST_F(movieplayer_test, start_frame_without_a_movie_does_nothing)
{
  do_flip = true;
  player.start_frame();
  EXPECT_TRUE(do_flip);
  // The flag is global, so it is cleared again for the tests that follow.
  do_flip = false;
}

}  // namespace
