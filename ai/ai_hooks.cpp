#include "ai/ai_hooks.h"

#include "ai/ai_interface.h"
#include "world/world_hooks.h"

#include <cstdarg>
#include <cstdio>

ai_service_hooks g_ai_service_hooks;

void ai_event_line(const char* format, ...)
{
  if (!g_ai_service_hooks.event_line)
    return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_ai_service_hooks.event_line(text);
}

void install_ai_hooks()
{
  ai_interface::init_static_data();
  g_world_hooks.ai_advance = ai_interface::frame_advance_ai_interfaces;
  g_world_hooks.ai_update_locomotion = ai_interface::update_locomotion;
  g_world_hooks.trigger_characters = ai_interface::active_characters;
}

void remove_ai_hooks()
{
  if (g_world_hooks.ai_advance == ai_interface::frame_advance_ai_interfaces)
    g_world_hooks.ai_advance = nullptr;
  if (g_world_hooks.ai_update_locomotion == ai_interface::update_locomotion)
    g_world_hooks.ai_update_locomotion = nullptr;
  if (g_world_hooks.trigger_characters == ai_interface::active_characters)
    g_world_hooks.trigger_characters = nullptr;
  ai_interface::destroy_static_data();
}
