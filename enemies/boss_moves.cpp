/*
 * Shared building blocks for boss moves: effect calls, ground probes, leaps and marker lists.
 * Effects go through the global hook table and do nothing where a hook is unset. A leap is a
 * sequence run by the caller, who keeps the saved values: begin_leap_gravity and hold_flinch hand
 * back the old settings, launch_leap takes off, land_leap restores the physics flag on touchdown,
 * and end_leap puts the saved settings back.
 */
#include "enemies/boss_moves.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cstdio>

// The hooks start out null and each wrapper tests its own, so the table may be filled in part.
boss_effect_hooks g_boss_effect_hooks;

namespace
{
constexpr float ground_probe = 1000.0f;
constexpr float ground_lift = 0.25f;
constexpr float probe_start_height = 0.5f;
constexpr unsigned int ground_query = 0x2001;
constexpr int max_numbered_markers = 1000;
} // namespace

void make_shake(const shake_info& shake, const vector3d& source)
{
  if (shake.enabled && g_boss_effect_hooks.shake_camera)
    g_boss_effect_hooks.shake_camera(source, shake.falloff, shake.shakeosity, shake.time);
}

void pad_rumble(float intensity, bool resumable)
{
  if (g_boss_effect_hooks.rumble)
    g_boss_effect_hooks.rumble(intensity, resumable);
}

void pad_rumble_envelope(float peak, float duration, float ramp_up, float ramp_down, unsigned int count, float pause)
{
  if (g_boss_effect_hooks.rumble_envelope)
    g_boss_effect_hooks.rumble_envelope(peak, duration, ramp_up, ramp_down, count, pause);
}

void stop_pad_rumble()
{
  if (g_boss_effect_hooks.stop_rumble)
    g_boss_effect_hooks.stop_rumble();
}

vector3d probe_origin(const entity& e) { return e.get_abs_position() + vector3d(0.0f, probe_start_height, 0.0f); }

std::optional<ground_hit> ground_below(const entity& e)
{
  region_node* region = e.get_primary_region();
  if (!region)
    return std::nullopt;
  const vector3d from = probe_origin(e);
  // The extra half metre cancels the raised start: at height 10 the probe runs from 10.5 down to
  // -990.
  const vector3d to = from - vector3d(0.0f, ground_probe + probe_start_height, 0.0f);
  vector3d hit;
  vector3d normal;
  if (!find_intersection(from, to, region, ground_query, &hit, &normal, nullptr, nullptr))
    return std::nullopt;
  // The lift follows the surface normal, so on a slope the point also shifts sideways.
  return ground_hit{hit + normal * ground_lift, normal};
}

vector3d ground_point_or_position(const entity& e)
{
  const std::optional<ground_hit> g = ground_below(e);
  return g ? g->point : e.get_abs_position();
}

// Without physics the returned 1.0 is only a placeholder; set_leap_gravity ignores it later for
// the same reason.
float begin_leap_gravity(entity& e, float multiplier)
{
  physical_interface* phys = e.physical_ifc();
  if (!phys)
    return 1.0f;
  const float saved = phys->get_gravity_multiplier();
  phys->set_gravity_multiplier(multiplier);
  return saved;
}

void set_leap_gravity(entity& e, float multiplier)
{
  if (physical_interface* phys = e.physical_ifc())
    phys->set_gravity_multiplier(multiplier);
}

// Keep the first result: a second call before end_leap reads the flag already cleared and returns
// false.
bool hold_flinch(ai_interface& ai)
{
  const bool saved = ai.get_flag(ai_interface::flag_hit_reactions);
  ai.set_flag(ai_interface::flag_hit_reactions, false);
  return saved;
}

void launch_leap(entity& e, const vector3d& velocity)
{
  physical_interface* phys = e.physical_ifc();
  if (!phys)
    return;
  e.set_stationary(false);
  phys->set_flag(physical_interface::ENABLED, true);
  phys->set_flag(physical_interface::FROM_ENTITY_FILE, false);
  // An impulse is divided by the mass: a heavy boss would leave short of where he aimed.
  phys->apply_force_increment(velocity * phys->get_mass(), physical_interface::IMPULSE_FORCE, vector3d(0.0f, 0.0f, 0.0f),
                              0);
}

void land_leap(entity& e)
{
  if (physical_interface* phys = e.physical_ifc())
    phys->set_flag(physical_interface::FROM_ENTITY_FILE, true);
}

// Needs the values saved before the leap; the physics flag is left to land_leap.
void end_leap(entity& e, ai_interface& ai, float saved_gravity, bool saved_flinch)
{
  ai.set_flag(ai_interface::flag_hit_reactions, saved_flinch);
  set_leap_gravity(e, saved_gravity);
}

vector3d flat_direction(vector3d v)
{
  v.y = 0.0f;
  // (3, 5, 4) becomes (0.6, 0, 0.8); a flattened vector too short to divide by is returned as it
  // is, so callers may get nearly zero length.
  return v.length2() > 1e-10f ? v / v.length() : v;
}

std::vector<entity*> numbered_markers(const char* family)
{
  std::vector<entity*> found;
  if (!entity_manager::instance)
    return found;
  for (int n = 0; n < max_numbered_markers; ++n)
  {
    char name[128];
    std::snprintf(name, sizeof name, "%s_%03d", family, n);
    entity* e = entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true);
    // A gap or an entity that is not a marker ends the family: with 000, 001 and 003 present, only
    // the first two are returned.
    if (!e || !e->is_a_marker())
      break;
    found.push_back(e);
  }
  return found;
}

// Every pointer is dereferenced, so the list must hold no nulls.
void sort_spots_by_distance(std::vector<entity*>& spots, const vector3d& from)
{
  std::stable_sort(spots.begin(), spots.end(), [&](const entity* a, const entity* b) {
    return (a->get_abs_position() - from).length2() < (b->get_abs_position() - from).length2();
  });
}
