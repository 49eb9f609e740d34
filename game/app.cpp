/*
 * Builds the engine's global objects in a fixed order, runs the program one tick at a time and
 * takes everything down again. The constructor creates the game last, after the services and
 * signals, and the destructor deletes it first, so the game's whole life falls inside theirs. Each
 * tick reads time and input, advances the game, then either draws or uses up one skipped drawing,
 * and ends by pacing a running demo.
 */
#include "game/app.h"

#include "entity/switch_obj.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/error_context.h"
#include "core/file_manager.h"
#include "core/memory.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "game/script_functions.h"
#include "entity/item.h"
#include "items/beam.h"
#include "items/grenade.h"
#include "items/scanner.h"
#include "geometry/collision_geometry.h"
#include "level/level_services.h"
#include "world/trigger.h"
#include "game/demo.h"
#include "game/game.h"
#include "scriptlib/script_controller.h"
#include "scriptlib/script_mfg.h"
#include "game/storage_one.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_list.h"
#include "platform/input/input_mgr.h"
#include "platform/master_clock.h"
#include "platform/movie/movieplayer.h"
#include "platform/sound/sox_system.h"
#include "platform/storage/storage_unit.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "ui/focus_manager.h"
#include "visual/font_mgr.h"
#include "visual/render_tables.h"
#include "visual/visual_rep.h"

app* app::instance = nullptr;

namespace {

std::uint64_t stamp()
{
  return console::os::get_time();
}

// Gives 0 when the stamps are equal or reversed, since the unsigned difference would otherwise
// wrap to a huge value. The division is done in double, so large tick counts lose no precision
// before the result is narrowed.
float seconds_between(std::uint64_t from, std::uint64_t to)
{
  return to > from ? static_cast<float>(static_cast<double>(to - from) / static_cast<double>(console::os::timer_clock))
                   : 0.0f;
}

// The pointer is set only once the constructor has returned, so T's constructor cannot count on
// T::instance.
template <class T>
void make_singleton()
{
  T::instance = new T;
}

// Clearing the pointer makes a repeated call harmless, and one for a singleton that was never made
// does nothing.
template <class T>
void delete_singleton()
{
  delete T::instance;
  T::instance = nullptr;
}

}

void register_object_signals()
{
  entity::register_signals();
  beam::register_signals();
  grenade::register_signals();
  trigger::register_signals();
  item::register_signals();
  scanner::register_signals();
  switch_obj::register_signals();
  script_controller::register_signals();
  script_mfg::register_signals();
  focus_manager::register_signals();
}

app::app()
{
  // Set first, so that code run by the steps below can already reach the application object.
  instance = this;
  init_shadow_targets();
  make_singleton<hw_rasta>();
  hw_rasta::instance->init_gfx();
  slc_manager::instance = new slc_manager;
  register_script_libs();
  make_singleton<geometry_manager>();
  make_singleton<storage_mgr>();
  new storage_one;
  initialize_lighting_matrices();
  initialize_mesh_stuff();
  // Ownership passes to g_instance_records; the destructor frees the array with delete[].
  set_viri(new instance_render_info[render_info_count]);
  make_singleton<hw_texture_mgr>();
  services = std::make_unique<level_services>();
  make_singleton<pad_input_mgr>();
  make_singleton<input_mgr>();
  soxInit();
  make_singleton<movieplayer>();
  make_singleton<font_mgr>();
  slc_manager::instance->link_hierarchy();
  colgeom_init_lists();
  register_object_signals();
  the_game = new game;
  // The game's own constructor has finished by now; code it ran could not yet find it through
  // g_game_ptr.
  g_game_ptr = the_game;
  the_game->set_default_volumes();
  the_game->render_intros();
  if (os_developer_options::instance && os_developer_options::instance->get_int(os_developer_options::MONKEY_MODE) > 0)
    register_vessik_monkey();
}

app::~app()
{
  // The game goes while the singletons are still alive, as its destructor may use them.
  delete the_game;
  the_game = nullptr;
  g_game_ptr = nullptr;
  delete[] g_instance_records;
  g_instance_records = nullptr;
  cleanup();
  instance = nullptr;
}

void app::cleanup()
{
  delete_singleton<movieplayer>();
  soxShutdown();
  delete_singleton<input_mgr>();
  delete_singleton<membudget_t>();
  delete_singleton<pad_input_mgr>();
  services.reset();
  delete_singleton<hw_texture_mgr>();
  delete_singleton<hw_rasta>();
  release_mesh_stuff();
  release_lighting_matrices();
  delete_singleton<geometry_manager>();
  delete_singleton<slc_manager>();
  delete_singleton<file_manager>();
  delete_singleton<error_context>();
  // Left for the reset at the end of start-up's teardown.
  delete_singleton<font_mgr>();
  delete storage_one::instance;
  delete_singleton<storage_mgr>();
}

void app::construct_signal_list()
{
  make_signal_list(1);
}

void app::tick()
{
  // Stamped before anything else, so the rest of the tick sees the new time.
  if (g_master_clock_is_up && master_clock::instance)
    master_clock::instance->stamp();
  const std::uint64_t tick_start = stamp();
  if (signal_manager::instance)
    signal_manager::instance->do_refresh();
  if (input_mgr::instance)
    input_mgr::instance->poll_devices();
  // Must come after the devices are polled, because it checks the live stop controls, and before
  // the frame advances, because a playback loads the values that frame will ask for.
  g_demo.poll();
  the_game->frame_advance();
  // Only the drawing is skipped; the game has already advanced. A count of 10 gives ten undrawn
  // ticks, each refilling vrxSkipThreadCount, which then runs down by one per drawn tick with
  // vrxDoNotThread held at 1.
  if (skip_count != 0) {
    vrxSkipThreadCount = vrxTotalSkipThread;
    set_skip_count(skip_count - 1);
  } else {
    vrxListInit();
    the_game->render();
    const std::uint64_t rendered = stamp();
    if (vrxSkipThreadCount > 0) {
      --vrxSkipThreadCount;
      vrxDoNotThread = 1;
    } else {
      vrxDoNotThread = 0;
    }
    the_game->set_list_build_time(seconds_between(rendered, stamp()));
    vrxListSend(true);
    vrxDoNotThread = 1;
  }
  // Taken before pace_frame, so the time spent waiting for a demo's frame rate is not counted.
  the_game->set_frame_time(seconds_between(tick_start, stamp()));
  g_demo.pace_frame();
}
