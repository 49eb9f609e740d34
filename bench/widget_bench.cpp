// The interface tree at a busy screen's size: 1,000 widgets (ten panels of 99 small
// pictures) that always have timed moves and fades pending, advanced a frame and queued in
// the interface scene, and the same with the frame drawn by the software graphics processor.
#include "bench_disc.h"
#include "console/os.h"
#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "tools/texture_writer.h"
#include "ui/picture_widgets.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr float frame = 1.0f / 60.0f;

struct busy_screen
{
  busy_screen()
  {
    write_file(make_bench_disc() / "gct" / "bench.gct",
               write_texture(checker_image(16, 16, 4, {230, 180, 90, 255}, {40, 90, 160, 200}), {}));
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    root.show();
    for (int p = 0; p < 10; ++p)
    {
      auto* panel = new widget("panel", &root, 0.1f * static_cast<float>(p % 5), 0.5f * static_cast<float>(p / 5));
      panel->show();
      for (int i = 0; i < 99; ++i)
      {
        auto* b = new bitmap_widget("picture", panel, 0.01f * static_cast<float>(i % 9), 0.04f * static_cast<float>(i / 9), 0);
        b->open("bench");
        b->show();
        pictures.push_back(b);
      }
    }
  }

  // Every picture whose changes have ended gets a new move and fade.
  void keep_busy()
  {
    for (bitmap_widget* b : pictures)
      if (!b->is_wevents_pending())
      {
        const float away = b->get_x() > 0.05f ? -0.02f : 0.02f;
        b->move_to(0.0f, 0.5f, b->get_x() + away, b->get_y());
        b->fade_to(0.1f, 0.4f, b->get_color(0).a > 0.5f ? 0.25f : 1.0f);
      }
  }

  void advance_and_queue()
  {
    keep_busy();
    root.frame_advance(frame);
    vrxListInit();
    widget::begin_interface_scene(3);
    root.render();
    widget::end_interface_scene();
  }

  widget root{"root", nullptr, 0.0f, 0.0f};
  std::vector<bitmap_widget*> pictures;
};

busy_screen& screen()
{
  static busy_screen s;
  return s;
}

void widget_tree_advance_and_queue(benchmark::State& state)
{
  busy_screen& s = screen();
  for (auto _ : state)
  {
    s.advance_and_queue();
    vrxListInit();
  }
}
BENCHMARK(widget_tree_advance_and_queue)->Unit(benchmark::kMicrosecond);

void widget_tree_frame_drawn(benchmark::State& state)
{
  busy_screen& s = screen();
  for (auto _ : state)
  {
    s.advance_and_queue();
    vrxListSend(false);
    vrxWaitForSender();
  }
}
BENCHMARK(widget_tree_frame_drawn)->Unit(benchmark::kMicrosecond);
} // namespace
