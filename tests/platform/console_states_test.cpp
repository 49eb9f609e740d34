#include "platform/console_states.h"

#include "console/card.h"
#include "console/dvd.h"
#include "console/input_file.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "platform/movie/mvx_system.h"
#include "platform/sound/sox_sound.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pad = console::pad;

namespace {

struct noted {
  console_states::event what;
  std::int32_t drive;
  std::uint32_t retrace;
  bool movies_paused;
};
std::vector<noted> events;
// A sound to follow, and its status at each event.
unsigned int watched_sound = 0;
std::vector<_soxSoundStatusEnum> sound_states;

void note(console_states::event what, std::int32_t drive)
{
  events.push_back({what, drive, console::vi::get_retrace_count(), mvxAreAllMoviesPaused()});
  if (watched_sound)
    sound_states.push_back(soxGetSoundStatus(watched_sound));
}

constexpr std::uint8_t black_luma = 16;
constexpr std::uint8_t ink_luma = 68;

class console_states_test : public testing::Test
{
protected:
  console_states_test()
  {
    events.clear();
    dir.write("GAME.INI", "[flags]\n");
    console::dvd::set_root(dir.path());
    // The graphics library's frame buffers, and the video interface afresh: no retrace yet,
    // nothing shown, and the buffer drawn into black whatever an earlier test left in it.
    const std::uint32_t frame_buffer_size = vrxVIInitVideo();
    console::vi::fill_black(vrxGetFrameBuffer(), frame_buffer_size);
    console::vi::init();
    console::os::set_deterministic_time(true);
    console::os::clear_reset_request();
    pad::unplug_all();
    console_states::init();
    console_states::font = make_console_states_font();
    console_states::set_listener(note);
    console::vi::set_post_retrace_callback(console_states::vi_callback);
    // The cases look at the screen as someone would: a dump seldom written stands for them,
    // so the messages are drawn.
    console::vi::set_frame_dump(viewer.path().string(), 1000000);
  }
  ~console_states_test() override
  {
    console::vi::set_frame_dump("", 1);
    console::vi::set_post_retrace_callback(nullptr);
    console_states::set_listener(nullptr);
    delete console_states::font;
    console_states::font = nullptr;
    console::input_file::clear();
    console::dvd::set_drive_state(console::dvd::drive_ready);
    console::dvd::set_root({});
    console::os::set_reset_button(false);
    console::os::clear_reset_request();
    console::os::set_deterministic_time(false);
    mvxUnpauseAllMovies();
    pad::unplug_all();
  }
  void script(const std::string& text)
  {
    std::string fault;
    ASSERT_TRUE(console::input_file::parse(text, "test.txt", fault)) << fault;
  }
  // The game's main loop: one retrace a pass; the passes it got to run.
  static int run_until_retrace(std::uint32_t last)
  {
    int passes = 0;
    while (console::vi::get_retrace_count() < last && !console::os::reset_requested()) {
      ++passes;
      console::vi::wait_for_retrace();
    }
    return passes;
  }
  static const std::uint8_t* shown() { return static_cast<const std::uint8_t*>(console::vi::get_current_frame_buffer()); }

  temp_dir dir;
  temp_dir viewer;
};

// The message's ink in a frame buffer: where it lies, and whether only the screen's black
// and the ink are there.
struct picture {
  int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1, ink = 0;
  bool only_message_colours = true;
};

picture look_at(const std::uint8_t* xfb)
{
  picture p;
  for (int y = 0; y < console::vi::xfb_height; ++y)
    for (int x = 0; x < console::vi::xfb_width; ++x) {
      const std::uint8_t luma = xfb[2 * (y * console::vi::xfb_width + x)];
      if (luma == ink_luma) {
        ++p.ink;
        p.left = std::min(p.left, x);
        p.right = std::max(p.right, x);
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
      } else if (luma != black_luma) {
        p.only_message_colours = false;
      }
    }
  return p;
}

}  // namespace

TEST_F(console_states_test, the_watcher_runs_at_every_second_retrace)
{
  run_until_retrace(10);
  EXPECT_EQ(console_states::get_pass_count(), 5);
  EXPECT_TRUE(events.empty());
}

TEST_F(console_states_test, a_reset_is_requested_on_release_only_once_and_its_steps_run_in_order)
{
  script("4 reset down\n12 reset up\n20 reset down\n24 reset up\n");
  testing::internal::CaptureStdout();
  run_until_retrace(11);
  EXPECT_TRUE(events.empty());  // held, not released
  EXPECT_FALSE(console::os::reset_requested());
  run_until_retrace(30);
  const std::string steps = testing::internal::GetCapturedStdout();

  // No game runs a level: the watcher resets the console at once, a restart with the disc ready.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, console_states::event::reset_requested);
  EXPECT_EQ(events[0].retrace, 12u);
  EXPECT_EQ(events[1].what, console_states::event::console_reset);
  EXPECT_TRUE(console::os::reset_requested());
  EXPECT_EQ(console::os::get_reset_kind(), console::os::reset_restart);
  EXPECT_LT(console_states::get_reset_state(), 0);
  EXPECT_EQ(steps,
            "--- Call backs Done\n--- GXDrawDone\n--- VIDone\n--- PAD Done\n--- DVDCANCEL Done\n"
            "--- Card Unmount Done\nOSRESET********\nOSRESET returnn---------\n");
  EXPECT_EQ(console::vi::set_post_retrace_callback(nullptr), nullptr);
  EXPECT_TRUE(console::vi::is_black());
  int recalibrated = 0;
  for (const pad::log_entry& e : pad::log_since(0))
    recalibrated += e.kind == pad::command_kind::recalibrate ? 1 : 0;
  EXPECT_EQ(recalibrated, 4);

  // The second press comes after the request was handled: ignored.
  console::os::clear_reset_request();
  console::vi::set_post_retrace_callback(console_states::vi_callback);
  run_until_retrace(30);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(console::os::reset_requested());
}

TEST_F(console_states_test, a_reset_waits_for_a_memory_card_save_in_progress)
{
  console_states::is_memcard_save_in_process = true;
  script("2 reset down\n6 reset up\n");
  testing::internal::CaptureStdout();
  run_until_retrace(20);
  EXPECT_EQ(console_states::get_reset_state(), 1);
  EXPECT_FALSE(console::os::reset_requested());
  console_states::is_memcard_save_in_process = false;
  run_until_retrace(22);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(console::os::reset_requested());
}

TEST_F(console_states_test, each_disc_state_shows_its_message_pauses_media_and_motors_and_holds_the_game)
{
  struct row {
    const char* word;
    console::dvd::drive_status state;
  };
  const row rows[] = {{"open", console::dvd::drive_cover_open}, {"none", console::dvd::drive_no_disc},
                      {"wrong", console::dvd::drive_wrong_disc}, {"retry", console::dvd::drive_retry}};
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    events.clear();
    const std::uint32_t at = console::vi::get_retrace_count() + 10;
    script(std::to_string(at) + " disc " + r.word + "\n" + std::to_string(at + 30) + " disc ready\n");
    const std::size_t logged = pad::log_since(0).size();
    // The game gets 10 passes before the disc goes and only the remaining 20 of the
    // 60 retraces after: the 30 of the error pass inside one of its waits.
    int passes = 0;
    // The drive reads the short "game.ini" again when the disc is back, without a fault.
    EXPECT_EQ(reports_of([&] { passes = run_until_retrace(at + 50); }), "");
    EXPECT_EQ(passes, 30);

    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].what, console_states::event::disc_not_ready);
    EXPECT_EQ(events[0].drive, r.state);
    EXPECT_EQ(events[0].retrace, at);
    EXPECT_TRUE(events[0].movies_paused);
    EXPECT_EQ(events[1].what, console_states::event::disc_ready);
    EXPECT_EQ(events[1].retrace, at + 30);
    EXPECT_FALSE(events[1].movies_paused);
    EXPECT_TRUE(console_states::was_sample_read_done());
    int hard_stops = 0;
    for (const pad::log_entry& e : pad::log_since(logged))
      hard_stops += e.kind == pad::command_kind::motor && e.motor == pad::motor_stop_hard && e.retrace == at ? 1 : 0;
    EXPECT_EQ(hard_stops, 4);

    // The message stays on screen: nobody flipped since.
    const std::uint8_t* xfb = shown();
    ASSERT_NE(xfb, nullptr);
    const picture p = look_at(xfb);
    EXPECT_TRUE(p.only_message_colours);
    EXPECT_GT(p.ink, 500);
    EXPECT_NEAR((p.left + p.right) / 2.0, console::vi::xfb_width / 2.0, 8.0);  // centred
    EXPECT_NEAR((p.top + p.bottom) / 2.0, console::vi::xfb_height / 2.0, 6.0);
    pictures.emplace_back(xfb, xfb + 2 * console::vi::xfb_width * console::vi::xfb_height);
    console::vi::fill_black(const_cast<std::uint8_t*>(xfb), pictures.back().size());
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[1], pictures[2]);  // no disc and the wrong disc share a message
  EXPECT_NE(pictures[1], pictures[3]);
  EXPECT_NE(pictures[0], pictures[3]);
}

TEST_F(console_states_test, a_fatal_drive_error_holds_the_game_until_the_reset_button)
{
  script("10 disc fatal\n30 reset down\n40 reset up\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_until_retrace(100), 10);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].drive, console::dvd::drive_fatal_error);
  EXPECT_EQ(events[1].what, console_states::event::reset_requested);
  EXPECT_EQ(events[2].what, console_states::event::console_reset);
  EXPECT_EQ(console::os::get_reset_kind(), console::os::reset_hotreset);
  EXPECT_GT(look_at(shown()).ink, 500);
}

TEST_F(console_states_test, without_a_font_nothing_is_drawn_but_the_game_is_still_held)
{
  delete console_states::font;
  console_states::font = nullptr;
  script("4 disc open\n20 disc ready\n");
  EXPECT_EQ(run_until_retrace(30), 14);
  EXPECT_EQ(shown(), nullptr);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(console_states_test, with_host_threads_the_watcher_thread_holds_the_main_thread)
{
  console::os::set_deterministic_time(false);
  console_states::thread = console::os::create_thread(console_states::thread_func, nullptr, 4096, 6, true);
  script("4 disc open\n16 disc ready\n");
  std::vector<std::uint32_t> passes_at;
  while (console::vi::get_retrace_count() < 24) {
    console::vi::wait_for_retrace();
    passes_at.push_back(console::vi::get_retrace_count());
  }
  console::os::suspend_thread(console_states::thread);
  console::os::cancel_thread(console_states::thread);
  console_states::thread = nullptr;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].retrace, 4u);
  // The watcher's passes come every 20 ms of host time: the one that finds the disc back
  // may fall some retraces later on a busy machine.
  EXPECT_GE(events[1].retrace, 16u);
  // The main thread's wait that woke the watcher at retrace 4 came back only once the disc
  // was ready again.
  bool held = false;
  for (std::size_t n = 1; n < passes_at.size(); ++n)
    held = held || (passes_at[n - 1] == 3 && passes_at[n] >= 16);
  EXPECT_TRUE(held);
  EXPECT_GT(look_at(shown()).ink, 500);
}

TEST_F(console_states_test, a_disc_error_pauses_the_playing_sounds_until_the_disc_is_back)
{
  sound_fixture sound;
  sound.write_bank({tone_source("HUM", 500.0f, 0.1f, SOX_FLAG_LOOP)});
  sound.reset();
  const unsigned int hum = soxAddSound(soxLoadSource("HUM"));
  soxPlaySound(hum);
  sound.frames(2);
  ASSERT_EQ(soxGetSoundStatus(hum), SOX_STATUS_PLAYING);
  watched_sound = hum;
  sound_states.clear();
  script("4 disc open\n10 disc ready\n");
  run_until_retrace(16);
  watched_sound = 0;
  EXPECT_EQ(sound_states, (std::vector<_soxSoundStatusEnum>{SOX_STATUS_PAUSED, SOX_STATUS_PLAYING}));
  EXPECT_GT(channel_rms(sound.frames(2), 0, 320), 1000.0);
}

TEST_F(console_states_test, a_message_nobody_can_see_is_not_drawn_but_its_buffer_is_shown)
{
  // No window and no dump: the buffer goes on the screen, black as it was.
  console::vi::set_frame_dump("", 1);
  script("4 disc open\n10 disc ready\n");
  run_until_retrace(8);
  const std::uint8_t* xfb = shown();
  ASSERT_NE(xfb, nullptr);
  EXPECT_EQ(look_at(xfb).ink, 0);
  run_until_retrace(12);
}

TEST_F(console_states_test, the_held_game_s_retraces_show_and_dump_the_message)
{
  temp_dir frames;
  console::vi::set_black(false);
  console::vi::set_frame_dump(frames.path().string(), 1);
  script("4 disc open\n10 disc ready\n");
  run_until_retrace(12);
  console::vi::set_frame_dump("", 1);
  // Red 127, green 15, blue 127 once back in RGB, give or take the conversions.
  const auto ink_in = [&](std::uint32_t retrace) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", static_cast<unsigned>(retrace));
    texture_image image;
    std::string error;
    EXPECT_TRUE(read_png_image((frames.path() / name).string(), image, error)) << error;
    int ink = 0;
    for (const console::gx::color& c : image.texels)
      ink += c.r > 100 && c.r < 160 && c.g < 50 && c.b > 100 && c.b < 160 ? 1 : 0;
    return ink;
  };
  EXPECT_EQ(ink_in(3), 0);
  for (std::uint32_t held = 5; held < 10; ++held)
    EXPECT_GT(ink_in(held), 500) << held;  // retraces the watcher's waits ran
}
