#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_quad.h"
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace gx = console::gx;

namespace {

class vrx_display_test : public gfx_fixture
{
};

// One frame: a full-screen quad of one colour, shown.
void show_colour(std::uint32_t rgba, bool blur, std::uint32_t blur_rgba = 0)
{
  vrxListInit();
  gfx_fixture::queue_quad(0, 0, 640, 448, rgba, 0);
  if (blur)
    vrxMotionBlur(blur_rgba);
  gfx_fixture::show();
}

std::vector<unsigned char> shown_bytes()
{
  const auto* xfb = static_cast<const unsigned char*>(console::vi::get_current_frame_buffer());
  return {xfb, xfb + vrxFrameBufferSize};
}

}

TEST_F(vrx_display_test, a_flip_before_any_drawing_shows_black)
{
  EXPECT_FALSE(console::vi::is_black());
  show();
  EXPECT_EQ(shown(0, 0), (gx::color{0, 0, 0, 255}));
  EXPECT_EQ(shown(639, 447), (gx::color{0, 0, 0, 255}));
  std::vector<unsigned char> black(vrxFrameBufferSize);
  console::vi::fill_black(black.data(), black.size());
  EXPECT_EQ(shown_bytes(), black);
}

TEST_F(vrx_display_test, frames_alternate_between_the_two_buffers)
{
  show_colour(0xFF0000FF, false);
  const void* first = console::vi::get_current_frame_buffer();
  EXPECT_TRUE(near_color(shown(100, 100), {255, 0, 0, 255}, 3));
  show_colour(0x00FF00FF, false);
  EXPECT_NE(console::vi::get_current_frame_buffer(), first);
  EXPECT_TRUE(near_color(shown(100, 100), {0, 255, 0, 255}, 3));
  // The flip's clearing copy leaves the frame buffer cleared for the next frame.
  EXPECT_EQ(pixel(100, 100), (gx::color{0, 0, 0, 0}));
}

TEST_F(vrx_display_test, motion_blur_lays_the_last_frame_over_the_next)
{
  // Asked for once: the frame is copied out without clearing, so the next frame starts on
  // it, but no overlay shows yet.
  show_colour(0xFF0000FF, true, 0xFFFFFF80);
  EXPECT_EQ(vrxSignalCopyFrame, 1u);
  EXPECT_EQ(pixel(100, 100), (gx::color{255, 0, 0, 255}));
  // Asked again: the red frame, captured at the send's start, is laid over the blue one
  // at half strength.
  show_colour(0x0000FFFF, true, 0xFFFFFF80);
  EXPECT_TRUE(near_color(shown(100, 100), {128, 0, 127, 255}, 4));
  // A frame without the request ends it.
  show_colour(0x00FF00FF, false);
  EXPECT_EQ(vrxSignalCopyFrame, 0u);
  EXPECT_TRUE(near_color(shown(100, 100), {0, 255, 0, 255}, 3));
}

TEST_F(vrx_display_test, the_sending_thread_gives_the_same_frames)
{
  auto frames = [](int thread) {
    vrxDoNotThread = thread ? 0 : 1;
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < 4; ++i) {
      vrxListInit();
      gfx_fixture::queue_quad(static_cast<float>(10 * i), 0, static_cast<float>(10 * i + 50), 40,
                              0xFF000000u | (0x40u * i << 8) | 0xFF, 2);
      vrxListSend(true);
      vrxWaitForSender();
      console::vi::wait_for_retrace();
      out.push_back(shown_bytes());
    }
    vrxDoNotThread = 1;
    return out;
  };
  const auto on_this_thread = frames(0);
  const auto on_the_sender = frames(1);
  EXPECT_EQ(on_this_thread, on_the_sender);
}

TEST_F(vrx_display_test, screen_sizes_come_from_the_render_mode)
{
  EXPECT_EQ(vrxGetScreenWidth(), 640);
  EXPECT_EQ(vrxGetScreenHeight(), 448);
  const console::vi::render_mode kept = vrxRenderModeObj;
  std::memset(&vrxRenderModeObj, 0, sizeof vrxRenderModeObj);
  EXPECT_EQ(vrxGetScreenWidth(), 640);
  EXPECT_EQ(vrxGetScreenHeight(), 448);
  vrxRenderModeObj = kept;
}

TEST_F(vrx_display_test, a_tv_mode_takes_effect_with_the_display_reset)
{
  vrxSetTVMode(2);
  EXPECT_EQ(vrxGetTVMode(), 2u);
  EXPECT_EQ(console::vi::get_retrace_rate(), 60);
  vrxResetDisplay();
  EXPECT_EQ(console::vi::get_retrace_rate(), 50);
  testing::internal::CaptureStderr();
  vrxSetTVMode(7);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("vrxSetTVMode: no TV mode 7"), std::string::npos);
  EXPECT_EQ(vrxGetTVMode(), 2u);
  vrxSetTVMode(1);
  vrxResetDisplay();
}

TEST_F(vrx_display_test, a_stopped_display_drops_its_pending_switch_and_waits_for_none_until_started_again)
{
  vrxFlip();
  ASSERT_EQ(vrxSwitchBufferOnRetrace.load(), 1u) << "the flip's switch waits for a retrace";
  vrxStopDisplay();
  EXPECT_FALSE(vrxIsStarted());
  EXPECT_EQ(vrxSwitchBufferOnRetrace.load(), 0u);
  const console::vi::retrace_callback left = console::vi::set_post_retrace_callback(nullptr);
  EXPECT_NE(left, &vrxVSyncCallback) << "no retrace reaches the stopped display";
  console::vi::set_post_retrace_callback(left);
  // Without a retrace callback no switch would ever come: these return at once.
  const std::uint32_t retraces = console::vi::get_retrace_count();
  vrxResetDisplay();
  vrxFlip();
  EXPECT_EQ(console::vi::get_retrace_count(), retraces);
  EXPECT_EQ(vrxSwitchBufferOnRetrace.load(), 0u);

  vrxInit();
  EXPECT_TRUE(vrxIsStarted());
  show_colour(0xFF0000FFu, false);
  const void* first = console::vi::get_current_frame_buffer();
  show_colour(0x00FF00FFu, false);
  EXPECT_NE(console::vi::get_current_frame_buffer(), first) << "a started display switches its buffers again";
  EXPECT_TRUE(near_color(shown(100, 100), {0, 255, 0, 255}, 3));
}

// A frame still on its way when the console's reset stops the display (a sending thread
// that sets its switch after the stop) is never finished: the wait for it returns.
TEST_F(vrx_display_test, waiting_for_a_frame_of_a_stopped_display_returns)
{
  vrxStopDisplay();
  vrxSwitchBufferOnRetrace = 1;
  vrxDispBufferReady = 0;
  vrxWaitForDisplay();
  vrxSwitchBufferOnRetrace = 0;
  vrxInit();
  EXPECT_TRUE(vrxIsStarted());
}

TEST_F(vrx_display_test, a_pending_switch_no_retrace_will_make_is_made_by_the_wait)
{
  vrxFlip();
  ASSERT_EQ(vrxSwitchBufferOnRetrace.load(), 1u);
  const unsigned char* drawn = vrxGetFrameBuffer();
  // Starting the video interface again takes the display's retrace callback away.
  console::vi::init();
  // The reset makes the pending switch and the one of its first flip; its second stays pending.
  vrxResetDisplay();
  EXPECT_TRUE(vrxIsStarted());
  EXPECT_EQ(vrxGetFrameBuffer(), drawn) << "two switches";
  EXPECT_EQ(vrxSwitchBufferOnRetrace.load(), 1u);
  vrxFlip();
  EXPECT_NE(vrxGetFrameBuffer(), drawn) << "three switches";
}
