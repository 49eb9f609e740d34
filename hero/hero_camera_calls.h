#pragma once

class entity;
class tarnok_camera;

// The hero goal's calls on the hero camera's modes, in one place. The chase camera has only
// its normal and tracked modes so far; until it has its own, these keep the target-locked and
// look-around modes the goal asks for, per camera, and hand the rest to the camera. Every call
// does nothing for a null camera.

// The hero camera's mode ids that the goal asks for and reads.
namespace hero_camera_mode_id { constexpr int normal = 0, target_locked = 5, look_around = 7; }

// The camera's mode; normal for none.
int hero_camera_mode(tarnok_camera* cam);
// Keeps the target in view within the distance and the angle limit, blending over the time.
void hero_camera_lock_on(tarnok_camera* cam, entity* target, float distance, float angle_limit, float time, bool flag);
// Back to the normal mode over the time.
void hero_camera_normal(tarnok_camera* cam, float time, bool keep_lock);
void hero_camera_look_around(tarnok_camera* cam, float time);
void hero_camera_end_look_around(tarnok_camera* cam, float time);
// Whether the camera may look around now.
bool hero_camera_allows_look_around(tarnok_camera* cam);
