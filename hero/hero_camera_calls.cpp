/*
 * Forwards the hero goal's camera requests to the tarnok_camera it is handed, testing the pointer
 * first so that callers need not. Nothing is stored here: the mode and its blending live in the
 * camera itself.
 */
#include "hero/hero_camera_calls.h"

int hero_camera_mode(const tarnok_camera* cam) { return cam ? cam->get_mode() : hero_camera_mode_id::normal; }

void hero_camera_lock_on(tarnok_camera* cam, entity* target, float distance, float angle_limit, float time, bool flag)
{
  if (cam)
    cam->set_target_locked_mode(target, distance, angle_limit, time, flag);
}

void hero_camera_normal(tarnok_camera* cam, float time, bool keep_lock)
{
  if (cam)
    cam->set_normal_mode(time, keep_lock);
}

void hero_camera_look_around(tarnok_camera* cam, float time)
{
  if (cam)
    cam->set_lookaround_mode(time);
}

void hero_camera_end_look_around(tarnok_camera* cam, float time)
{
  if (cam)
    cam->clear_lookaround_mode(time);
}

bool hero_camera_allows_look_around(const tarnok_camera* cam) { return cam && cam->allow_lookaround(); }
