/*
 * Holds the one table of hero hooks and wraps three of its calls, testing the pointer before use
 * so that an unset hook gives a default answer.
 */
#include "hero/hero_hooks.h"

#include "core/pstring.h"

hero_hooks g_hero_hooks;

float hero_setting(const char* name, float fallback)
{
  float value = fallback;
  if (!g_hero_hooks.get_setting || !g_hero_hooks.get_setting(pstring(name), value))
    return fallback;
  return value;
}

bool hero_cheat_on(int row) { return g_hero_hooks.cheat_state && g_hero_hooks.cheat_state(row); }

int hero_saved_webbing() { return g_hero_hooks.saved_webbing ? g_hero_hooks.saved_webbing() : -1; }
