#pragma once

#include "core/vector.h"

#include <optional>
#include <vector>

class ai_interface;
class entity;

// What the boss goals and their attack actions share: the ground below a boss, its leaps,
// the level's numbered marker families, the camera shake and pad rumble of their blasts.

// A camera shake from a source point: no shake beyond the falloff radius, the size and
// length scaled down inside it.
struct shake_info
{
  bool enabled = false;
  float falloff = 15.0f;
  float shakeosity = 0.25f;
  float time = 1.0f;
};

// The bosses' calls into the camera and the pad, filled in by the game at start-up. Unset,
// there is no camera to shake and no rumble manager.
struct boss_effect_hooks
{
  void (*shake_camera)(const vector3d& source, float falloff, float shakeosity, float time) = nullptr;
  // Constant rumble; resumable marks it to come back after a later timed effect.
  void (*rumble)(float intensity, bool resumable) = nullptr;
  void (*rumble_envelope)(float peak, float duration, float ramp_up, float ramp_down, unsigned int count,
                          float pause) = nullptr;
  void (*stop_rumble)() = nullptr;
};

extern boss_effect_hooks g_boss_effect_hooks;

// Shakes the camera from the source when the record is enabled.
void make_shake(const shake_info& shake, const vector3d& source);
void pad_rumble(float intensity, bool resumable);
void pad_rumble_envelope(float peak, float duration, float ramp_up, float ramp_down, unsigned int count,
                         float pause);
void stop_pad_rumble();

struct ground_hit
{
  vector3d point;
  vector3d normal;
};

// Where the probes below a character start: half a metre above its position, inside its body,
// so that feet resting on a surface still find it.
vector3d probe_origin(const entity& e);
// The world 1000 m straight below the character within its primary region, lifted a quarter
// metre off the surface; none without a region or a hit.
std::optional<ground_hit> ground_below(const entity& e);
// That point, or the character's own position when there is no ground below.
vector3d ground_point_or_position(const entity& e);

// A leap under raised gravity: the gravity multiplier (1.0 without physics) is saved and set.
float begin_leap_gravity(entity& e, float multiplier);
void set_leap_gravity(entity& e, float multiplier);
// Saves the brain's flinch-allowed flag and clears it.
bool hold_flinch(ai_interface& ai);
// Takes off at the velocity, whatever the character's mass: it moves, and its physics runs
// loose of the entity file's settings. Without physics nothing moves.
void launch_leap(entity& e, const vector3d& velocity);
// Back under the entity file's physics settings on touching down.
void land_leap(entity& e);
// Restores what the leap saved.
void end_leap(entity& e, ai_interface& ai, float saved_gravity, bool saved_flinch);

// The direction with its height dropped, of length 1 unless it is (almost) vertical.
vector3d flat_direction(vector3d v);

// The markers "<family>_000", "<family>_001", ... up to the first number missing.
std::vector<entity*> numbered_markers(const char* family);
// Nearest first by squared distance from the point; equal distances keep their order.
void sort_spots_by_distance(std::vector<entity*>& spots, const vector3d& from);
