/*
 * Joins the brains to the code on both sides of them: it fills the world's hook table with the
 * brains' functions, and carries the brains' own calls out through g_ai_service_hooks. A call
 * through an empty service hook does nothing or answers 0, so goals can use these functions
 * without testing first. Installing sets up the brains' static data before the world's table is
 * filled; removing clears the table before that data is destroyed.
 */
#include "ai/ai_hooks.h"

#include "ai/ai_cue.h"
#include "ai/ai_interface.h"
#include "entity/world_hooks.h"

#include <cstdarg>
#include <cstdio>

ai_service_hooks g_ai_service_hooks;

namespace {

// Holds a formatted line by value, so format_line can return it without a heap allocation or a
// shared buffer.
struct line_text
{
  char text[256];
};

[[gnu::format(printf, 1, 0)]] line_text format_line(const char* format, va_list args)
{
  line_text line;
  // Writes at most 255 characters and the closing zero; a longer line is cut.
  std::vsnprintf(line.text, sizeof line.text, format, args);
  return line;
}

}

void ai_event_line(const char* format, ...)
{
  // Tested before formatting, so a line without a reader costs no formatting.
  if (!g_ai_service_hooks.event_line)
    return;
  va_list args;
  va_start(args, format);
  const line_text line = format_line(format, args);
  va_end(args);
  // The text lives in this call's stack frame: a hook that wants to keep it must copy it.
  g_ai_service_hooks.event_line(line.text);
}

void ai_post_message(float seconds, const char* format, ...)
{
  if (!g_ai_service_hooks.post_message)
    return;
  va_list args;
  va_start(args, format);
  const line_text line = format_line(format, args);
  va_end(args);
  g_ai_service_hooks.post_message(line.text, seconds);
}

void ai_render_beam(const vector3d& a, const vector3d& b, color32 c, float width)
{
  if (g_ai_service_hooks.render_beam)
    g_ai_service_hooks.render_beam(a, b, c, width);
}

void ai_render_sphere(const vector3d& centre, float radius, color32 c)
{
  if (g_ai_service_hooks.render_sphere)
    g_ai_service_hooks.render_sphere(centre, radius, c);
}

void ai_print_3d_text(const vector3d& at, color32 c, const char* text)
{
  if (g_ai_service_hooks.print_3d_text)
    g_ai_service_hooks.print_3d_text(at, c, text);
}

void install_ai_hooks()
{
  install_brain_hooks();
  ai_interface::init_static_data();
  g_world_hooks.ai_advance = ai_interface::frame_advance_ai_interfaces;
  g_world_hooks.ai_update_locomotion = ai_interface::update_locomotion;
  g_world_hooks.trigger_characters = ai_interface::active_characters;
  g_world_hooks.ignores_triggers = ai_interface::ignores_triggers;
  g_world_hooks.cue_manager_advance = ai_cue_manager::advance_for_world;
  g_world_hooks.cue_manager_create = ai_cue_manager::create_for_world;
  g_world_hooks.cue_manager_destroy = ai_cue_manager::destroy_for_world;
}

void remove_ai_hooks()
{
  // Each pointer is cleared only while it still holds the brains' own function, so a function that
  // other code has put in its place stays.
  if (g_world_hooks.ai_advance == ai_interface::frame_advance_ai_interfaces)
    g_world_hooks.ai_advance = nullptr;
  if (g_world_hooks.ai_update_locomotion == ai_interface::update_locomotion)
    g_world_hooks.ai_update_locomotion = nullptr;
  if (g_world_hooks.trigger_characters == ai_interface::active_characters)
    g_world_hooks.trigger_characters = nullptr;
  if (g_world_hooks.ignores_triggers == ai_interface::ignores_triggers)
    g_world_hooks.ignores_triggers = nullptr;
  if (g_world_hooks.cue_manager_advance == ai_cue_manager::advance_for_world)
    g_world_hooks.cue_manager_advance = nullptr;
  if (g_world_hooks.cue_manager_create == ai_cue_manager::create_for_world)
    g_world_hooks.cue_manager_create = nullptr;
  // A world that outlives the hooks could no longer delete its cue manager.
  if (g_world_hooks.cue_manager_destroy == ai_cue_manager::destroy_for_world)
  {
    g_world_hooks.cue_manager_destroy = nullptr;
    ai_cue_manager::destroy_for_world();
  }
  ai_interface::destroy_static_data();
}

float ai_control_state(int control)
{
  return g_ai_service_hooks.control_state ? g_ai_service_hooks.control_state(control) : 0.0f;
}

float ai_control_delta(int control)
{
  return g_ai_service_hooks.control_delta ? g_ai_service_hooks.control_delta(control) : 0.0f;
}
