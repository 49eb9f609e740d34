#include "game/ai_service_hooks.h"

#include "ai/ai_hooks.h"
#include "console/debug_output.h"
#include "core/stringx.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/style_score.h"
#include "platform/input/input_mgr.h"
#include "script/ai_lib.h"
#include "visual/material.h"
#include "world/world_dynamics_system.h"

namespace
{
bool game_cheat_on(int row)
{
  const game_settings* s = g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
  return s && s->cheat_get_state(row);
}

mat_fac* new_zip_material(const stringx& texture)
{
  auto* m = new mat_fac;
  m->load_material(texture);
  m->set_blend_mode(0, 0);
  return m;
}

void free_zip_material(mat_fac* m) { delete m; }

bool game_setting_num(const pstring& name, float& value)
{
  const game_settings* s = g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
  return s && s->get_num(name, value);
}

void print_ai_event(const char* text) { console::debug_output::print("tarnok: frame %u  %s\n", global_frame_counter, text); }

float game_control_state(int control) { return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f; }
float game_control_delta(int control) { return input_mgr::instance ? input_mgr::instance->get_control_delta(control) : 0.0f; }
} // namespace

void install_ai_service_hooks()
{
  g_ai_service_hooks.cheat_on = game_cheat_on;
  g_ai_service_hooks.make_zip_material = new_zip_material;
  g_ai_service_hooks.delete_material = free_zip_material;
  g_ai_service_hooks.event_line = print_ai_event;
  g_ai_service_hooks.start_script_function = start_ai_script_function;
  g_ai_service_hooks.script_thread_running = ai_script_thread_running;
  g_ai_service_hooks.setting_num = game_setting_num;
  g_ai_service_hooks.style_redefine_move = style_redefine_move;
  g_ai_service_hooks.control_state = game_control_state;
  g_ai_service_hooks.control_delta = game_control_delta;
}

void remove_ai_service_hooks()
{
  g_ai_service_hooks.cheat_on = nullptr;
  g_ai_service_hooks.make_zip_material = nullptr;
  g_ai_service_hooks.delete_material = nullptr;
  g_ai_service_hooks.event_line = nullptr;
  g_ai_service_hooks.start_script_function = nullptr;
  g_ai_service_hooks.script_thread_running = nullptr;
  g_ai_service_hooks.setting_num = nullptr;
  g_ai_service_hooks.style_redefine_move = nullptr;
  g_ai_service_hooks.control_state = nullptr;
  g_ai_service_hooks.control_delta = nullptr;
}
