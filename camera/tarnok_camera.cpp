#include "camera/tarnok_camera.h"

#include "core/script_handle.h"

chase_camera_hooks g_chase_camera_hooks;
bool g_grimbo_camera_boxes_enabled = false;
tarnok_camera* g_tarnok_camera_ptr = nullptr;

void y_euler_angle_t::set(float, float) {}
void y_euler_angle_t::frame_advance(float) {}
void y_euler_angle_t::jump_to(float v) { value = target = v; time_left = rate = 0.0f; }

tarnok_camera::tarnok_camera(const entity_id& id, entity* hero) : game_camera(id, hero, TARNOK_CAMERA) {}

tarnok_camera::~tarnok_camera()
{
  if (g_tarnok_camera_ptr == this)
    g_tarnok_camera_ptr = nullptr;
}

void tarnok_camera::frame_advance(float dt) { camera::frame_advance(dt); }
void tarnok_camera::sync(camera& other) { camera::sync(other); }
void tarnok_camera::change_mode(int32_t new_mode, float) { mode = new_mode; }
void tarnok_camera::set_xz_distance(float, float) {}
void tarnok_camera::set_y_distance(float, float) {}
void tarnok_camera::set_y_euler_angle(float, float) {}
float tarnok_camera::get_xz_distance() const { return mode_params[NORMAL_MODE].xz_distance.value; }
void tarnok_camera::set_camera_hint(camera_hint_t h) { hint_mask |= h; }
void tarnok_camera::set_start_position() {}
void tarnok_camera::do_critical_processing(float) {}
void tarnok_camera::critical_process_mode(float, camera_defining_params&) {}
void tarnok_camera::process_normal_mode(float, bool) {}
void tarnok_camera::move_to_desired_pos(float) {}

chase_camera_locomotion* tarnok_camera::get_locomotion() const
{
  const entity* hero = get_target();
  return hero && g_chase_camera_hooks.hero_locomotion ? g_chase_camera_hooks.hero_locomotion(hero) : nullptr;
}

entity* tarnok_camera::get_lock_entity() const { return script_handles::find_as<entity>(lock_entity); }
void tarnok_camera::set_lock_entity(entity* e) { lock_entity = script_handles::of(e); }
