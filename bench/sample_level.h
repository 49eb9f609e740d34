#pragma once

// The sample level of the built disc, loaded with its script and hero, the graphics library
// started and drawing on the calling thread, as start-up makes it: every kind's signals, the
// brains' goal and locomotion makers, the animation names and the level's sound bank, so that
// the level loads as the game loads it, with nothing to report.

#include "bench_disc.h"

#include "ai/ai_interface.h"
#include "visual/geometry_manager.h"
#include "console/os.h"
#include "enemies/enemy_ai_makers.h"
#include "game/app.h"
#include "game/script_functions.h"
#include "hero/hero_ai_makers.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/input/input_mgr.h"
#include "platform/sound/soxx_wrapper.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "visual/visual_rep.h"

#include <optional>

class sample_level
{
public:
  // Mounts the built disc and starts what the level needs; load() loads it.
  sample_level()
  {
    console::dvd::set_root(TARNOK_SAMPLE_DISC);
    // The graphics library starts before the world is made, as at start-up.
    console::os::set_deterministic_time(true);
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    vrxDoNotThread = 1;
    vrxListInit();
    engine.emplace();
    slc_manager::instance = &types;
    register_script_libs();
    types.link_hierarchy();
    input_mgr::instance = &input;
    ai_interface::reset_disable_all();
    register_object_signals();
    install_hero_ai_makers();
    install_enemy_ai_makers();
    engine->anim_ids.init();
    soxInit();
    soxxReset(level_path, false);
  }
  ~sample_level()
  {
    vrxWaitForSender();
    engine.reset();
    purge_visual_reps();
    vrxReleaseAllTextures();
    input_mgr::instance = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }
  sample_level(const sample_level&) = delete;
  sample_level& operator=(const sample_level&) = delete;

  static constexpr const char* level_path = "levels\\sample\\sample";

  void load() { engine->load_quietly(level_path, "tarnok"); }

  slc_manager types;
  input_mgr input;
  geometry_manager view;
  std::optional<bench_engine> engine;
};
