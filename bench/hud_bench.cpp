// A level's interface frame: the sample level's HUD (the hero's pulsing status, the compass
// and altimeter, an enemy bar and the counting timer), a dozen script widgets under the
// holder and a subtitle, advanced one frame and queued in the interface scene; and the same
// with the frame drawn by the software graphics processor.
#include "sample_level.h"

#include "camera/camera.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "platform/gfx/vrx_list.h"
#include "ui/compass_widgets.h"
#include "visual/font_mgr.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/status_widgets.h"
#include "ui/subtitles.h"
#include "ui/timer_widget.h"
#include "ui/ui_hooks.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Builds a level with a filled interface once and times repeated frames of it. The fixture's
// constructor loads the level, installs the hooks and creates the widgets, and each timed pass
// then advances them and rebuilds the display list. The second benchmark also sends that list, so
// the difference between the two figures is roughly the cost of drawing. Widget state carries over
// from pass to pass, since nothing is reset inside the loops.
constexpr float frame = 1.0f / 60.0f;

// The hook lambdas capture nothing, so they reach the current fixture's objects through these two
// pointers. Only one level_interface may therefore live at a time.
interface_widget* bench_hud = nullptr;
entity* bench_camera = nullptr;

struct level_interface
{
  level_interface()
  {
    level.load();
    g_ui_hooks.hud = [] { return bench_hud; };
    bench_camera = level.engine->world->get_player_camera(0);
    g_world_hooks.current_view_camera = [](int) { return bench_camera; };
    subtitles_init();
    hud = std::make_unique<interface_widget>("interface", nullptr, 0, 0);
    bench_hud = hud.get();
    hud->show();
    holder = std::make_unique<script_widget_holder_t>("script widg holder", nullptr, 0, 0);
    holder->show();
    entity* hero = level.engine->world->get_hero_ptr(0);
    // A quarter of full health: a maximum of 100 leaves the hero at 25.
    if (hero && hero->damage_ifc())
      hero->damage_ifc()->set_hit_points(hero->damage_ifc()->get_hit_points().maximum / 4);
    entity* crate = entity_manager::instance->find_entity(entity_id("CRATE"), IGNORE_FLAVOR, false);
    // Without a crate both instruments are pointed at the world origin.
    const vector3d dest = crate ? crate->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
    hud->get_compass().set_dest(dest);
    hud->get_compass().show();
    hud->compass_on = true;
    hud->get_altimeter().set_dest(dest);
    hud->get_altimeter().show();
    hud->altimeter_on = true;
    auto* bar = new enemy_status_widget("interface-enemy_status", hud.get(), 600.0f, 120.0f, crate);
    bar->show();
    timer_widget& timer = holder->get_timer();
    timer.scale_to(0.2f);
    timer.move_to(320.0f, 110.0f);
    timer.set_time_left(500.0f);
    timer.show();
    // Six turns give the dozen script widgets: pictures at x 20, 110 and so on to 470, texts
    // stacked from y 300 to 360.
    for (int i = 0; i < 6; ++i) {
      auto* picture = new bitmap_widget("script bitmap widg", holder.get(), 20.0f + 90.0f * static_cast<float>(i), 380.0f, 0);
      picture->open("interface\\gct\\picture");
      picture->show();
      block_info_t info;
      info.font_name = stringx("frontendfont");
      info.text = stringx("Crates break after three hits.");
      info.max_width = 0.4f;
      auto* text = new text_block_widget("script text_block widg", holder.get(), 40.0f, 300.0f + 12.0f * i, info);
      text->show();
    }
    subtitle("Through the gate and round the crate again", color{1.0f, 1.0f, 1.0f, 1.0f});
  }
  // The widgets go first, while the hooks, subtitles, fonts and level they may use still exist.
  // Left to the members' own destruction, they would go only after this body had cleared the
  // hooks.
  ~level_interface()
  {
    holder.reset();
    hud.reset();
    bench_hud = nullptr;
    subtitles_kill();
    g_ui_hooks.hud = nullptr;
    g_world_hooks.current_view_camera = nullptr;
  }

  void advance_and_queue()
  {
    hud->frame_advance(frame);
    holder->frame_advance(frame);
    subtitles_poll();
    vrxListInit();
    widget::prepare_to_render();
    widget::begin_interface_scene(3);
    hud->render();
    // The subtitle is queued between the HUD and the script widgets, and skipped when there is no
    // widget for it.
    if (text_block_widget* line = get_subtitle_widget())
      line->render();
    holder->render();
    widget::end_interface_scene();
    widget::finish_render();
  }

  // Declared before the widgets, so that the level and fonts are destroyed after them.
  sample_level level;
  font_mgr fonts;
  std::unique_ptr<interface_widget> hud;
  std::unique_ptr<script_widget_holder_t> holder;
};

// Microseconds per interface frame advanced and queued.
void level_interface_frame(benchmark::State& state)
{
  level_interface screen;
  for (auto _ : state)
    screen.advance_and_queue();
}
BENCHMARK(level_interface_frame)->Unit(benchmark::kMicrosecond);

// Microseconds per interface frame advanced, queued and drawn.
void level_interface_drawn(benchmark::State& state)
{
  level_interface screen;
  for (auto _ : state) {
    screen.advance_and_queue();
    vrxListSend(false);
  }
}
BENCHMARK(level_interface_drawn)->Unit(benchmark::kMicrosecond);
} // namespace
