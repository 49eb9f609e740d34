// The hero locomotion's controller input: the control schemes, the stick as a
// camera-relative motion request, the locks and the direction queries.

#include "camera/camera.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/random.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_hooks.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace
{
constexpr float loco_pi = std::numbers::pi_v<float>;
constexpr float stick_dead_zone = 0.1f;
// Heights of a unit surface normal: a floor tilts up to about 51 degrees from level, a ceiling up
// to about 34 degrees, and what lies between is a wall.
constexpr float floor_limit = 0.634765625f;
constexpr float ceiling_limit = -0.830078125f;
constexpr float nearly_one = 0.99999988f;
constexpr int camera_look_around = 7;
constexpr int camera_axis = 9;

// A heading brought into [-pi, pi] by one turn.
float half_turn(float a)
{
  if (a > loco_pi)
    return a - 2.0f * loco_pi;
  if (a < -loco_pi)
    return a + 2.0f * loco_pi;
  return a;
}

float uniform_draw() { return static_cast<float>(tarnok::rand()) / 32767.0f; }

// -1, 0 or 1 by a fresh draw.
float monkey_axis_draw()
{
  const float u = uniform_draw();
  return u <= 0.33f ? 1.0f : (u <= 0.66f ? 0.0f : -1.0f);
}

void force_button(game_button& b, float value)
{
  b.override(0.0f, value, value != b.state ? 2.0f : 0.0f);
}
} // namespace

void ai_locomotion_tarnok::remap_controls()
{
  applied_classic_controls = hero_setting("CLASSIC_CONTROLS", 0.0f) != 0.0f && !playing_grimbo;
  if (control_block < 0 || control_block > 3)
    control_block = 0;
  // The control ids come in blocks of 20. Block 2 starts at 224, so button_a gets 224 and button_b
  // 231, or 233 with classic controls.
  const int b = 184 + 20 * control_block;
  const auto assign_button = [](game_button& r, int id) {
    r.control = id;
    r.clear();
  };
  const auto assign_axis = [](game_axis& r, int id) {
    r.control = id;
    r.clear();
  };
  assign_button(button_a, b);
  assign_button(button_b, applied_classic_controls ? b + 9 : b + 7);
  assign_button(button_c, b + 4);
  assign_button(button_d, b + 8);
  assign_button(button_e, b + 6);
  assign_button(button_f, b + 5);
  assign_button(glider_button_a, b + 8);
  assign_button(glider_button_b, b + 6);
  assign_axis(stick_x_axis, b + 11);
  assign_axis(stick_y_axis, b + 10);
  assign_axis(alt_x_axis, b + 15);
  assign_axis(alt_y_axis, b + 14);
  applied_swap_swing_zip = hero_setting("SWAP_SWING_ZIP", 0.0f) != 0.0f;
  // The swap must follow the assignments, which would undo it. The control configuration below
  // changes button_a alone, so it does not disturb the swap.
  if (applied_swap_swing_zip)
    std::swap(button_b, button_d);
  applied_control_config = static_cast<int16_t>(hero_setting("CONTROL_CONFIG", 0.0f));
  if (applied_control_config == 1 || applied_control_config == 3)
    assign_button(button_a, b + 3);
  else if (applied_control_config != 0 && applied_control_config != 2)
    warning("Invalid control config '%d' Valid are 0-3!", applied_control_config);
  applied_swap_dpad_analog = hero_setting("SWAP_DPAD_ANALOG", 0.0f) != 0.0f;
  if (applied_swap_dpad_analog)
  {
    std::swap(stick_x_axis, alt_x_axis);
    std::swap(stick_y_axis, alt_y_axis);
  }
}

// Null when the hook is not set, gives no entity or gives one that is not a camera, so callers
// must be ready for that.
camera* ai_locomotion_tarnok::view_camera() const
{
  entity* e = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(control_block) : nullptr;
  return e && e->is_a_camera() ? static_cast<camera*>(e) : nullptr;
}

bool ai_locomotion_tarnok::look_around_view() const
{
  return hero_camera && hero_camera->get_mode() == camera_look_around && view_camera() == hero_camera;
}

// Works out the two stored inversions for this frame. flip_forward is a separate result that is
// only ever set to true here, so the caller must start it at false.
void ai_locomotion_tarnok::invert_stick(bool& flip_forward)
{
  const entity* e = get_my_entity();
  const camera* view = view_camera();
  // Without a view camera the stick is read as under a normal one, looking level.
  const vector3d camera_forward = view ? view->get_abs_po().get_z_facing() : vector3d{0.0f, 0.0f, 1.0f};
  const bool look_around = look_around_view();
  if (mode != LOCO_MODE_STANDING_AND_RUNNING && mode != LOCO_MODE_CROUCHED_AND_CRAWLING)
    invert_stick_forward = false;
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
  {
    vector3d n = e->get_abs_po().get_y_facing();
    if (in_transition && e->is_a_conglomerate())
      if (const entity* spine = static_cast<const conglomerate*>(e)->get_member(stringx("BIP01 SPINE2")))
        n = spine->get_abs_po().get_z_facing();
    const float d = view ? dot(n, e->get_abs_position() - view->get_abs_position()) : 0.0f;
    const bool ceiling = n.y < ceiling_limit;
    const bool floor = n.y > floor_limit;
    const bool wall = !ceiling && !floor;
    if (ceiling && d < 0.0f)
      invert_stick_side = false;
    // stick_side is still last frame's value here. While the stick is held to a side the inversion
    // stays as it was, so a camera passing to the other side of a wall does not reverse the hero
    // in mid-push.
    if (!(std::fabs(stick_side) >= stick_dead_zone && prev_mode == LOCO_MODE_CROUCHED_AND_CRAWLING))
      invert_stick_side = wall && d > 0.2f && !look_around;
    if (look_around)
    {
      invert_stick_side = false;
      const float c = camera_forward.y;
      if (ceiling || floor)
      {
        // With an ordinary view, say c at 0.2, a ceiling is toggled once and ends inverted, a
        // floor twice and ends as it began. Looking straight down from a ceiling skips both
        // toggles and flips forward.
        if (-nearly_one <= c && c < nearly_one)
          invert_stick_side = !invert_stick_side;
        if (floor && std::fabs(c) < nearly_one)
          invert_stick_side = !invert_stick_side;
        if (ceiling && c < -nearly_one)
          flip_forward = true;
      }
      else if (dot(camera_forward, e->get_abs_po().get_y_facing()) > 0.00001f)
        flip_forward = true;
    }
  }
  else
  {
    invert_stick_side = hero_camera && hero_camera->get_mode() == camera_axis && prev_mode == LOCO_MODE_ZIPPING;
    if (camera_forward.y >= nearly_one && look_around)
      flip_forward = true;
  }
  if (flip_stick_side)
    invert_stick_side = !invert_stick_side;
  // Input relative to the character does not depend on the view, so this comes last and overrules
  // the inversions above.
  if (get_char_rel_movement())
    invert_stick_side = invert_stick_forward = false;
}

void ai_locomotion_tarnok::read_stick()
{
  prev_stick_forward = stick_forward;
  prev_stick_side = stick_side;
  bool flip_forward = false;
  invert_stick(flip_forward);
  float f = stick_y_axis.state;
  if (invert_stick_forward)
    f = -f;
  if (flip_forward)
    f = -f;
  const float s = invert_stick_side ? -stick_x_axis.state : stick_x_axis.state;
  // One axis past the dead zone brings in both: with 0.8 and 0.05 the small value is kept, so
  // directions near an axis do not snap to it.
  if (std::fabs(f) >= stick_dead_zone || std::fabs(s) >= stick_dead_zone)
  {
    stick_forward = f;
    stick_side = s;
    if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING)
    {
      // An axis back in its dead zone loses its inversion, so the next push is judged by the view
      // at that time.
      if (std::fabs(f) < stick_dead_zone)
        invert_stick_forward = false;
      if (std::fabs(s) < stick_dead_zone)
        invert_stick_side = false;
    }
  }
  else
    stick_forward = stick_side = 0.0f;
}

void ai_locomotion_tarnok::drive_random_input()
{
  const os_developer_options* options = os_developer_options::instance;
  if (!options || options->get_int(os_developer_options::MONKEY_MODE) <= 0)
    return;
  // The chance is one of not acting: 0.98 leaves about 2 percent a frame for a new action after a
  // stick change, 0.9 about 10 percent after a button.
  const float u = uniform_draw() - monkey_chance;
  const int k = tarnok::rand() % 3;
  if (u > 0.0f)
  {
    if (k == 0)
    {
      monkey_forward = monkey_axis_draw();
      monkey_side = monkey_axis_draw();
      monkey_chance = 0.98f;
    }
    else
    {
      force_button(k == 1 ? button_d : button_a, uniform_draw() <= 0.5f ? 1.0f : -1.0f);
      monkey_chance = 0.9f;
    }
  }
  // The stick's values were shifted into the previous ones when it was read.
  stick_forward = monkey_forward;
  stick_side = monkey_side;
}

void ai_locomotion_tarnok::clear_buttons()
{
  for (game_button* b : {&button_a, &button_b, &button_c, &button_d, &button_e, &button_f, &glider_button_a,
                         &glider_button_b})
    b->clear();
}

void ai_locomotion_tarnok::read_buttons(float dt)
{
  button_b.update(dt);
  button_a.update(dt);
  const bool locked = control_lock_timer > 0.0f;
  // Taken before clear_buttons can wipe the buttons below, so a press still counts while
  // action_holds_controls is set; the lock timer alone suppresses it.
  jump_pressed = !locked && button_a.pressed;
  zip_pressed = !locked && button_b.pressed;
  if (!action_holds_controls && !lock_controls && !locked)
  {
    for (game_button* b : {&button_c, &button_f, &button_d, &button_e})
      b->update(dt);
    if (adv_glider_controls)
    {
      glider_button_a.update(dt);
      glider_button_b.update(dt);
    }
    return;
  }
  // A full lock also wipes the previous values, so no stick change shows across it. The other
  // locks zero just the magnitude, and the direction can still be queried.
  if (lock_controls)
    stick_forward = stick_side = prev_stick_forward = prev_stick_side = stick_magnitude = prev_stick_magnitude =
        stick_angle = prev_stick_angle = 0.0f;
  else
    stick_magnitude = 0.0f;
  steady_stick_time = 0.0f;
  flip_stick_side = false;
  clear_buttons();
}

void ai_locomotion_tarnok::update_controller(float dt)
{
  read_stick();
  drive_random_input();
  prev_stick_angle = stick_angle;
  prev_stick_magnitude = stick_magnitude;
  if (stick_forward != 0.0f || stick_side != 0.0f)
  {
    // Raw -1 on the forward axis gives angle 0, the side axis at 1 gives pi/2, and forward at 1
    // gives pi. A diagonal of 1 and 1 has length 1.41 and is capped at 1.
    stick_angle = clip_angle(loco_pi / 2.0f - safe_atan2(-stick_forward, stick_side));
    stick_magnitude = std::min(1.0f, std::sqrt(stick_forward * stick_forward + stick_side * stick_side));
  }
  else
    stick_angle = stick_magnitude = 0.0f;
  read_buttons(dt);
  if (suppress_button_a || (web_aim && !applied_classic_controls))
    button_a.clear();
  if (disable_swing)
  {
    button_d.clear();
    button_f.clear();
  }
  if (disable_zip)
    button_b.clear();
  if (stick_magnitude > 0.0f)
    button_e.clear();
  // A centred stick ends the inversions and the lock. read_buttons can zero the magnitude, so this
  // has to follow it.
  if (stick_magnitude == 0.0f)
    invert_stick_forward = invert_stick_side = control_orientation_locked = flip_stick_side = false;
  if (control_orientation_locked)
  {
    float a = stick_angle;
    float l = locked_stick_angle;
    if (std::min(a, l) < loco_pi / 2.0f && std::max(a, l) > 1.5f * loco_pi)
      (a > l ? a : l) -= 2.0f * loco_pi;
    // Moving 30 degrees from the recorded angle counts as a new direction: the lock, the
    // correction and the flipped side end together.
    if (std::fabs(a - l) >= loco_pi / 6.0f)
    {
      control_orientation_locked = false;
      finished_auto_correct();
      flip_stick_side = false;
    }
  }
  prev_run_input = run_input;
  const float sensitivity = hero_setting("RUN_SENSITIVITY", 0.9f);
  // Two thresholds keep running from flickering: at a sensitivity of 0.9 it starts at 0.9 and
  // lasts until the stick falls below 0.45.
  run_input = stick_magnitude >= (run_input ? 0.5f * sensitivity : sensitivity);
  stick_held_time = stick_magnitude > 0.0f ? stick_held_time + dt : 0.0f;
}

float ai_locomotion_tarnok::get_heading() const
{
  const po& at = get_my_entity()->get_abs_po();
  const vector3d u = at.get_y_facing();
  if (mode == LOCO_MODE_CROUCHED_AND_CRAWLING && u.y >= ceiling_limit && u.y <= floor_limit)
  {
    // On a wall the facing may point straight up, so the heading comes from world up projected
    // onto the wall and turned into the hero's own axes. The projection's squared length equals
    // level, hence the division by its root, skipped near 0.
    const float level = u.x * u.x + u.z * u.z;
    vector3d w{-u.x * u.y, level, -u.z * u.y};
    if (level > 1e-10f)
      w = w * (1.0f / std::sqrt(level));
    w = at.non_affine_inverse_xform(w);
    return clip_angle(loco_pi / 2.0f + safe_atan2(w.z, w.x) + loco_pi);
  }
  const vector3d f = at.get_z_facing();
  return clip_angle(loco_pi / 2.0f - safe_atan2(f.z, f.x));
}

float ai_locomotion_tarnok::get_motion_diff() const
{
  if (stick_forward == 0.0f && stick_side == 0.0f)
    return 0.0f;
  float m = camera_heading + stick_angle;
  while (m >= 2.0f * loco_pi)
    m -= 2.0f * loco_pi;
  while (m < 0.0f)
    m += 2.0f * loco_pi;
  // Both angles lie within one turn, so a single correction is enough: heading 0.2 and motion 6.2
  // give -6.0, then 0.283.
  return half_turn(get_heading() - m);
}

ai_locomotion_tarnok::eTarnokLocoDir ai_locomotion_tarnok::get_motion_dir(float tolerance) const
{
  // Capped at 90 degrees. Where ranges overlap the first test wins, so forward and back go before
  // left and right; below 45 degrees gaps remain and give LOCO_DIR_NONE.
  const float t = std::min(tolerance, loco_pi / 2.0f);
  if (stick_forward == 0.0f && stick_side == 0.0f)
    return LOCO_DIR_NONE;
  const float d = get_motion_diff();
  if (std::fabs(d) <= t)
    return LOCO_DIR_FORWARD;
  if (std::fabs(std::fabs(d) - loco_pi) <= t)
    return LOCO_DIR_BACK;
  if (std::fabs(d - loco_pi / 2.0f) <= t)
    return LOCO_DIR_LEFT;
  if (std::fabs(d + loco_pi / 2.0f) <= t)
    return LOCO_DIR_RIGHT;
  return LOCO_DIR_NONE;
}

ai_locomotion_tarnok::eTarnokLocoDir ai_locomotion_tarnok::get_stick_motion_dir(float tolerance) const
{
  // Reads the raw axes, so neither the camera nor inversions or locks affect the answer. Forward
  // is tested from both ends of the circle: 6.2 is 0.083 short of a full turn.
  const float t = std::min(tolerance, loco_pi / 2.0f);
  const float v = stick_y_axis.state;
  const float h = stick_x_axis.state;
  if (std::fabs(v) <= 0.3f && std::fabs(h) <= 0.3f)
    return LOCO_DIR_NONE;
  const float a = clip_angle(loco_pi / 2.0f - safe_atan2(-v, h));
  if (a <= t || 2.0f * loco_pi - a <= t)
    return LOCO_DIR_FORWARD;
  if (std::fabs(a - loco_pi) <= t)
    return LOCO_DIR_BACK;
  if (std::fabs(a - loco_pi / 2.0f) <= t)
    return LOCO_DIR_RIGHT;
  if (std::fabs(a - 1.5f * loco_pi) <= t)
    return LOCO_DIR_LEFT;
  return LOCO_DIR_NONE;
}

// Locking again replaces the recorded angle, from which update_controller measures the move that
// releases the lock.
void ai_locomotion_tarnok::lock_control_orientation(bool lock)
{
  control_orientation_locked = lock;
  if (lock)
    locked_stick_angle = stick_angle;
  else
    flip_stick_side = false;
}
