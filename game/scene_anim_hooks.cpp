/*
 * Fills the world's hook table with free functions that forward to one game, so that world code
 * can reach the game without holding it. The game is kept in hooked, which the forwarders
 * dereference unchecked. Installing therefore sets it before the table, and removal clears it
 * together with the table entries that point here.
 */
#include "game/scene_anim_hooks.h"

#include "game/app.h"
#include "camera/camera.h"
#include "game/game.h"
#include "entity/world_hooks.h"

namespace
{
game* hooked = nullptr;

void enable_jorby_cam(bool on, bool sync, float priority, float return_time)
{
  hooked->enable_jorby_cam(on, sync, priority, return_time);
}

void scene_anim_started()
{
  // A scene that starts once the level is complete leaves the intro mark alone;
  // intro_scene_started has no such test.
  if (!hooked->is_level_complete())
    hooked->intro_scene_has_started();
}

void intro_scene_started() { hooked->intro_scene_has_started(); }

void render_load_meter() { hooked->render_load_meter(); }

void camera_handed_back(const entity& jorby) { hooked->hand_back_cameras(jorby); }

entity* current_view_camera(int player) { return hooked->get_current_view_camera(player); }

mat_fac* interface_material() { return hooked->get_interface_material(); }

bool matrix_mode_cheat_enabled() { return hooked->matrix_mode_cheat_enabled(); }

void skip_frames(int count)
{
  // Goes to the application, not to hooked; without an application the count is dropped.
  if (app::instance)
    app::instance->set_skip_count(count);
}
} // namespace

void install_scene_anim_hooks(game& owner)
{
  hooked = &owner;
  g_world_hooks.enable_jorby_cam = enable_jorby_cam;
  g_world_hooks.scene_anim_started = scene_anim_started;
  g_world_hooks.intro_scene_started = intro_scene_started;
  g_world_hooks.render_load_meter = render_load_meter;
  g_world_hooks.skip_frames = skip_frames;
  g_world_hooks.camera_handed_back = camera_handed_back;
  g_world_hooks.current_view_camera = current_view_camera;
  g_world_hooks.interface_material = interface_material;
  g_world_hooks.matrix_mode_cheat_enabled = matrix_mode_cheat_enabled;
}

void remove_scene_anim_hooks(const game& owner)
{
  // If game B installs before game A is removed, hooked is already B, and A's removal must leave
  // B's calls in place.
  if (hooked != &owner)
    return;
  hooked = nullptr;
  // Each entry is cleared only while it still holds this file's function, so a replacement set by
  // other code survives.
  if (g_world_hooks.enable_jorby_cam == enable_jorby_cam)
    g_world_hooks.enable_jorby_cam = nullptr;
  if (g_world_hooks.scene_anim_started == scene_anim_started)
    g_world_hooks.scene_anim_started = nullptr;
  if (g_world_hooks.intro_scene_started == intro_scene_started)
    g_world_hooks.intro_scene_started = nullptr;
  if (g_world_hooks.render_load_meter == render_load_meter)
    g_world_hooks.render_load_meter = nullptr;
  if (g_world_hooks.skip_frames == skip_frames)
    g_world_hooks.skip_frames = nullptr;
  if (g_world_hooks.camera_handed_back == camera_handed_back)
    g_world_hooks.camera_handed_back = nullptr;
  if (g_world_hooks.current_view_camera == current_view_camera)
    g_world_hooks.current_view_camera = nullptr;
  if (g_world_hooks.interface_material == interface_material)
    g_world_hooks.interface_material = nullptr;
  if (g_world_hooks.matrix_mode_cheat_enabled == matrix_mode_cheat_enabled)
    g_world_hooks.matrix_mode_cheat_enabled = nullptr;
}
