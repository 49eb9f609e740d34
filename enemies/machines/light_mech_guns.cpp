/*
 * Carries out the shoot thought: it turns the mech to the engaged threat, aims the arms and, each
 * time the tracking timer runs out, lets each aiming arm fire a gun volley or a missile. Aiming
 * comes before firing in the frame because fire_side reads which arms are on. volley_started keeps
 * the choice of arms fixed during a volley, and once the actions end it sends the mech back to
 * moving. A side's volley id blocks further gun volleys until its arm is switched off.
 */
#include "enemies/machines/light_mech_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/grenade_ai_actions.h"
#include "ai/gun_ai_actions.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "items/thrown_item.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr float mech_arm_limit = 1.570796f;
constexpr float mech_both_arms_angle = -0.3f;
constexpr float mech_both_arms_chance = 0.1f;
constexpr float mech_aim_rot_speed = 50.0f;
constexpr float mech_missile_range = 20.0f;
constexpr float mech_missile_chance = 0.6f;
constexpr float mech_launch_ahead = 1000.0f;
constexpr unsigned int mech_aim_flags = 0xa24;
constexpr int mech_left_aim_slot = 4;
constexpr int mech_right_aim_slot = 5;
constexpr unsigned int mech_max_guns = 4;
} // namespace

void light_mech_combat_ai_goal::frame_advance_shooty(float dt, thought_condition_t)
{
  entity* t = engaged_threat();
  entity* me = get_my_entity();
  if (!t)
    return;
  const vector3d at = t->get_abs_position();
  owner->face_point(at, has_actions() ? 0.2f : 0.5f);
  angle_to_threat = owner->get_xz_rotation_to_point(at);
  // The mech still turns towards a dead threat, but neither the tracking timer nor the aiming goes
  // on.
  if (!t->is_alive())
    return;
  count_down(tracking_timer, dt);
  if (condition_check(dt, far) == far)
  {
    vector3d point = at;
    // One draw in six lowers the point by max_y_delta, the others raise it.
    point.y += enemy_random::draw() % 6 == 0 ? -max_y_delta : max_y_delta;
    if (stay_timer <= 0.0f)
    {
      send_to(point, comfort_threshhold * distance_to_threat);
      stay_timer = enemy_random::spread(stay_time, stay_time_var);
    }
  }
  // The volley has played out. The mech changes place unless a forced shot is waiting, and with
  // tracking off update_aiming lowers the arms, which frees their volley ids.
  if (!has_actions() && volley_started)
  {
    if (!fire_now && !fire_missile_now)
      thought = move;
    tracking = false;
  }
  if (fire_now || fire_missile_now)
  {
    // A forced shot empties the timer so that the decision falls due in this same frame, and
    // clears volley_started so that the arms may be chosen again.
    tracking_timer = 0.0f;
    tracking = true;
    volley_started = false;
  }
  update_aiming();
  update_gun_information();
  cached_distance2 = (at - me->get_abs_position()).length2();
}

void light_mech_combat_ai_goal::update_aiming()
{
  if (accuracy < 1.0f)
  {
    // An error is held until its timer runs out, so the aim drifts between points instead of
    // jumping every frame. An accuracy of 1 or more aims exactly.
    if (aim_error_timer <= 0.0f)
    {
      aim_error = draw_aim_error(accuracy);
      aim_error_timer = aim_error_interval(accuracy);
    }
  }
  else
    aim_error = {0.0f, 0.0f, 0.0f};
  if (!tracking_target())
  {
    activate_aimers(false, false);
    return;
  }
  if (!volley_started)
  {
    // Angles from -1.57 to 0 use the right arm and those up to 1.57 the left. At -0.2 the left arm
    // joins in one time in ten, at -0.5 never; at 2.0 the threat is behind and neither arm aims.
    const float a = angle_to_threat;
    if (a >= -mech_arm_limit && a <= 0.0f)
    {
      const bool both = enemy_random::chance(mech_both_arms_chance) && a > mech_both_arms_angle;
      activate_aimers(both, true);
    }
    else if (a > 0.0f && a <= mech_arm_limit)
      activate_aimers(true, false);
    else
      activate_aimers(false, false);
  }
  const entity* threat = owner->get_current_threat().get_entity();
  if (threat)
  {
    const vector3d aim_point = threat->get_abs_position() + aim_error;
    for (auto [aimer, on] : {std::pair{left_aimer, left_aimer_on}, std::pair{right_aimer, right_aimer_on}})
      if (on && aimer)
      {
        aimer->set_target(aim_point);
        aimer->set_rot_speed(mech_aim_rot_speed);
      }
  }
  if (owner->reached_dest() && volley_started && (fire_now || fire_missile_now))
  {
    fire_now = false;
    fire_missile_now = false;
  }
}

void light_mech_combat_ai_goal::activate_aimers(bool left, bool right)
{
  struct side
  {
    // References, so the loop below writes straight into the goal's own fields.
    ai_auto_aim*& aimer;
    bool& on;
    uint32_t& volley;
    const char* aimer_name;
    const char* anim;
    int slot;
    bool want;
  };
  side sides[] = {
      {left_aimer, left_aimer_on, left_volley, "L_ARM", "LEFT_AIM", mech_left_aim_slot, left},
      {right_aimer, right_aimer_on, right_volley, "R_ARM", "RIGHT_AIM", mech_right_aim_slot, right},
  };
  for (side& s : sides)
  {
    if (s.want)
    {
      if (!s.aimer)
        s.aimer = owner->get_aimer(pstring(s.aimer_name));
      // Speed and animation are set only when an arm wakes up, so calling this every frame does
      // not restart them.
      if (s.aimer && !s.aimer->is_active())
      {
        s.aimer->set_active(true);
        s.aimer->set_rot_speed_mod(aim_speed_mod);
        owner->play_animation(s.anim, s.slot, mech_aim_flags, nullptr, true);
      }
    }
    else if (s.on)
    {
      if (s.aimer)
        s.aimer->set_active(false);
      get_my_entity()->kill_anim(s.slot);
      // Forgetting the id is what allows this side to fire guns again.
      s.volley = 0;
    }
    s.on = s.want;
  }
}

void light_mech_combat_ai_goal::update_gun_information()
{
  const bool due = tracking_timer <= 0.0f;
  if (due)
  {
    tracking_timer = tracking_time;
    tracking = true;
    // Tracking may only just have come on, so the arms are chosen again here; otherwise fire_side
    // would find them still off and the decision would be lost.
    update_aiming();
  }
  fire_side(true, due);
  fire_side(false, due);
}

void light_mech_combat_ai_goal::fire_side(bool left, bool due)
{
  uint32_t& volley = left ? left_volley : right_volley;
  const bool on = left ? left_aimer_on : right_aimer_on;
  ai_auto_aim* aimer = left ? left_aimer : right_aimer;
  // A side whose arm aimer is missing does not fire.
  if (volley != 0 || !on || !aimer || num_guns_active == 0 || !due)
    return;
  thrown_item* missile = left ? left_missile : right_missile;
  // Beyond 20 units a missile is chosen by a 0.6 roll, unless one is forced. A side that wants a
  // missile but has none fires nothing; it does not fall back on its guns.
  const bool want_missile = fire_missile_now || (relation.distance_to_target(false) > mech_missile_range &&
                                                 enemy_random::chance_at_most(mech_missile_chance));
  if (want_missile)
  {
    if (missile)
    {
      fire_rocket_ai_action* rocket = fire_rocket_ai_action::acquire(this);
      entity* threat = owner->get_current_threat().get_entity();
      // A seen threat is given to the rocket as an entity, an unseen one only as its present
      // position. With no threat the rocket aims 1000 units straight ahead.
      if (threat && owner->get_flag(ai_interface::flag_eyes_detected))
        rocket->setup(missile, threat, false);
      else if (threat)
        rocket->setup(missile, relation.target->get_abs_position(), false);
      else
      {
        const po& frame = get_my_entity()->get_abs_po();
        rocket->setup(missile, frame.get_position() + frame.get_z_facing() * mech_launch_ahead, true);
      }
      add_action(rocket);
      volley_started = true;
    }
    return;
  }
  gun* const* ppc = left ? left_ppc : right_ppc;
  std::vector<gun*> guns;
  // The cap keeps the index inside the four-gun arrays, so a setting of 7 fires at most 4. A
  // missing gun is not replaced by a later one.
  for (unsigned int i = 0; i < std::min(num_guns_active, mech_max_guns); ++i)
    if (ppc[i])
      guns.push_back(ppc[i]);
  // Missing guns are left out; a side without any fires nothing.
  if (guns.empty())
    return;
  // Set again for each volley, so a ppc_damage changed by script counts from the next one.
  for (gun* g : guns)
    g->damage = script_whole(ppc_damage);
  fire_gun_sequence_ai_action* seq = fire_gun_sequence_ai_action::acquire(this);
  seq->gun_delay = enemy_random::spread(firing_delay, firing_variance);
  seq->countdown = seq->gun_delay;
  seq->passes_left = script_whole(static_cast<float>(num_rounds));
  seq->guns = std::move(guns);
  volley = add_action(seq);
  volley_started = true;
}
