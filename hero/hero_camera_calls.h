#pragma once

#include "camera/tarnok_camera.h"

class entity;

// The hero goal's calls on its camera's modes, in one place: each does nothing for a null
// camera, and a null camera is in normal mode.

namespace hero_camera_mode_id
{
constexpr int normal = tarnok_camera::NORMAL_MODE;
constexpr int target_locked = tarnok_camera::TARGET_LOCKED_MODE;
constexpr int look_around = tarnok_camera::LOOKAROUND_MODE;
} // namespace hero_camera_mode_id

int hero_camera_mode(const tarnok_camera* cam);
// Keeps the target in view within the distance and the angle limit, blending over the time.
void hero_camera_lock_on(tarnok_camera* cam, entity* target, float distance, float angle_limit, float time, bool flag);
// Back to the normal mode over the time.
void hero_camera_normal(tarnok_camera* cam, float time, bool keep_lock);
void hero_camera_look_around(tarnok_camera* cam, float time);
void hero_camera_end_look_around(tarnok_camera* cam, float time);
// Whether the camera may look around now.
bool hero_camera_allows_look_around(const tarnok_camera* cam);
