/*
 * Connects the AI and boss code to the running game through two shared tables of function
 * pointers, g_ai_service_hooks and g_boss_effect_hooks. Installing points the entries either at
 * small adapters defined here or straight at functions of other modules; removing empties them
 * again. The adapters that need the game, its settings or the input manager look these up on every
 * call, so they can be installed before those objects exist and called after they have gone.
 */
#include "game/ai_service_hooks.h"

#include "ai/ai_hooks.h"
#include "camera/tarnok_camera.h"
#include "console/debug_output.h"
#include "enemies/boss_moves.h"
#include "core/stringx.h"
#include "game/game.h"
#include "game/game_settings.h"
#include "game/style_score.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "scriptlib/ai_lib.h"
#include "world/debug_draw.h"
#include "visual/material.h"
#include "world/world_dynamics_system.h"

namespace
{
// A cheat reads as off while there is no game or no settings object.
bool game_cheat_on(int row)
{
  const game_settings* s = g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
  return s && s->cheat_get_state(row);
}

ai_service_hooks::owned_material new_zip_material(const stringx& texture)
{
  // The deleter travels with the pointer, so whoever ends up holding the material frees it with
  // the delete that matches this new.
  ai_service_hooks::owned_material m(new mat_fac, [](mat_fac* p) { delete p; });
  m->load_material(texture);
  m->set_blend_mode(0, 0);
  return m;
}

// False without a game or settings, and value is then left untouched, so a default the caller put
// there survives.
bool game_setting_num(const pstring& name, float& value)
{
  const game_settings* s = g_game_ptr ? g_game_ptr->get_gamefile() : nullptr;
  return s && s->get_num(name, value);
}

// Looked up afresh on each call; the three rumble adapters below do nothing when it yields null.
rumble_manager* pad_rumble_manager() { return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr; }

void boss_rumble(float intensity, bool resumable)
{
  if (rumble_manager* r = pad_rumble_manager())
    r->vibrate(intensity, resumable);
}

void boss_rumble_envelope(float peak, float duration, float ramp_up, float ramp_down, unsigned int count, float pause)
{
  if (rumble_manager* r = pad_rumble_manager())
    r->vibrate(peak, duration, ramp_up, ramp_down, count, pause);
}

void boss_stop_rumble()
{
  if (rumble_manager* r = pad_rumble_manager())
    r->stop_vibration();
}

void post_ai_message(const char* text, float seconds)
{
  if (g_game_ptr)
    g_game_ptr->post_message(stringx(text), seconds);
}

// The text goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void print_ai_event(const char* text) { console::debug_output::print("tarnok: frame %u  %s\n", global_frame_counter, text); }

// A boss's blast shakes the camera; the headless run says so.
void boss_shake_camera(const vector3d& source, float falloff, float shakeosity, float time)
{
  console::debug_output::print(
      "tarnok: frame %u  camera shakes from <%.2f, %.2f, %.2f>: falloff %.1f, size %.2f, %.2f s\n",
      global_frame_counter, source.x, source.y, source.z, falloff, shakeosity, time);
  shake_camera(source, falloff, shakeosity, time);
}

void print_ai_text(const vector3d& at, color32 c, const char* text) { print_3d_text(at, c, "%s", text); }

// Without an input manager a control reads as 0.
float game_control_state(int control) { return input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f; }
float game_control_delta(int control) { return input_mgr::instance ? input_mgr::instance->get_control_delta(control) : 0.0f; }
} // namespace

void install_ai_service_hooks()
{
  g_ai_service_hooks.cheat_on = game_cheat_on;
  g_ai_service_hooks.make_zip_material = new_zip_material;
  g_ai_service_hooks.event_line = print_ai_event;
  g_ai_service_hooks.post_message = post_ai_message;
  g_ai_service_hooks.start_script_function = start_ai_script_function;
  g_ai_service_hooks.script_thread_running = ai_script_thread_running;
  g_ai_service_hooks.setting_num = game_setting_num;
  g_ai_service_hooks.style_redefine_move = style_redefine_move;
  g_ai_service_hooks.control_state = game_control_state;
  g_ai_service_hooks.control_delta = game_control_delta;
  g_ai_service_hooks.render_beam = render_beam;
  g_ai_service_hooks.render_sphere = render_sphere;
  g_ai_service_hooks.print_3d_text = print_ai_text;
  // Filled by position, so the order here must follow the order of the struct's members.
  g_boss_effect_hooks = {boss_shake_camera, boss_rumble, boss_rumble_envelope, boss_stop_rumble};
}

// Mirrors the install list entry by entry. A hook added there needs its line here too, or it keeps
// its old target after removal.
void remove_ai_service_hooks()
{
  g_ai_service_hooks.cheat_on = nullptr;
  g_ai_service_hooks.make_zip_material = nullptr;
  g_ai_service_hooks.event_line = nullptr;
  g_ai_service_hooks.post_message = nullptr;
  g_ai_service_hooks.start_script_function = nullptr;
  g_ai_service_hooks.script_thread_running = nullptr;
  g_ai_service_hooks.setting_num = nullptr;
  g_ai_service_hooks.style_redefine_move = nullptr;
  g_ai_service_hooks.control_state = nullptr;
  g_ai_service_hooks.control_delta = nullptr;
  g_ai_service_hooks.render_beam = nullptr;
  g_ai_service_hooks.render_sphere = nullptr;
  g_ai_service_hooks.print_3d_text = nullptr;
  // The empty braces reset all four boss entries at once.
  g_boss_effect_hooks = {};
}
