#include "hero/hero_camera_calls.h"

#include "camera/camera.h"
#include "core/script_handle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The modes the chase camera does not have yet, kept by the camera's script handle; a camera
// that has left the world is forgotten. Only a kept mode gives the camera a handle, so that a
// camera in its own modes uses none.
struct kept_mode
{
  uint32_t camera;
  int mode;
};

std::vector<kept_mode>& kept_modes()
{
  static std::vector<kept_mode> modes;
  std::erase_if(modes, [](const kept_mode& k) { return !script_handles::find_as<tarnok_camera>(k.camera); });
  return modes;
}

bool kept_for(const kept_mode& k, const tarnok_camera* cam)
{
  return script_handles::find_as<tarnok_camera>(k.camera) == cam;
}

void keep_mode(tarnok_camera* cam, int mode)
{
  std::vector<kept_mode>& modes = kept_modes();
  std::erase_if(modes, [&](const kept_mode& k) { return kept_for(k, cam); });
  if (mode != hero_camera_mode_id::normal)
    modes.push_back({script_handles::of(cam), mode});
}
} // namespace

int hero_camera_mode(tarnok_camera* cam)
{
  if (!cam)
    return hero_camera_mode_id::normal;
  for (const kept_mode& k : kept_modes())
    if (kept_for(k, cam))
      return k.mode;
  return cam->get_mode();
}

void hero_camera_lock_on(tarnok_camera* cam, entity*, float, float, float, bool)
{
  if (cam)
    keep_mode(cam, hero_camera_mode_id::target_locked);
}

void hero_camera_normal(tarnok_camera* cam, float time, bool keep_lock)
{
  if (!cam)
    return;
  keep_mode(cam, hero_camera_mode_id::normal);
  cam->set_normal_mode(time, keep_lock);
}

void hero_camera_look_around(tarnok_camera* cam, float)
{
  if (cam)
    keep_mode(cam, hero_camera_mode_id::look_around);
}

void hero_camera_end_look_around(tarnok_camera* cam, float)
{
  if (cam && hero_camera_mode(cam) == hero_camera_mode_id::look_around)
    keep_mode(cam, hero_camera_mode_id::normal);
}

bool hero_camera_allows_look_around(tarnok_camera* cam) { return cam != nullptr; }
