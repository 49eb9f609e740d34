#include "hero/hero_camera_calls.h"

#include "camera/camera.h"
#include "core/script_handle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The modes the chase camera does not have yet, kept by the camera's script handle; a camera
// that has left the world is forgotten.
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

void keep_mode(tarnok_camera* cam, int mode)
{
  std::vector<kept_mode>& modes = kept_modes();
  const uint32_t handle = script_handles::of(cam);
  std::erase_if(modes, [&](const kept_mode& k) { return k.camera == handle; });
  if (mode != hero_camera_mode_id::normal)
    modes.push_back({handle, mode});
}
} // namespace

int hero_camera_mode(tarnok_camera* cam)
{
  if (!cam)
    return hero_camera_mode_id::normal;
  const uint32_t handle = script_handles::of(cam);
  for (const kept_mode& k : kept_modes())
    if (k.camera == handle)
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
