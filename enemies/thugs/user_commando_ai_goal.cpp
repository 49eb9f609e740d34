/*
 * Runs an armed thug from a pad. Each frame it works out distance and angle to the threat, lets a
 * pending reload settle, cocks guns, reads the hand buttons, steers, aims the arms and then passes
 * on to the base goal. Guns and buttons are looked at only while no action is running, so one
 * hand's action holds back the other, while steering and aiming go on regardless. The weapon slots
 * and action list come from the armed thug goal and are shared with it.
 */
#include "enemies/thugs/user_commando_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "ai/weapon_handling_ai_actions.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "items/melee_item.h"

namespace
{
constexpr float quarter_turn = 1.570796f;
constexpr float walk_push = 0.25f;
constexpr float run_push = 0.65f;
constexpr float turn_push = 0.5f;
constexpr float walk_ahead = 5.0f;
constexpr float walk_radius = 0.25f;
constexpr float step_back_time = 1.0f;

// The pad's holster and reload keep the aiming flag for a pistol only, "dual" or not.
constexpr uint32_t pad_flag_keepers = handheld_item::AI_PISTOL;

// A control counts as held only at its full value of 1, so a button pressed halfway does nothing.
bool held_down(int control) { return ai_control_state(control) >= 1.0f; }
} // namespace

user_commando_ai_goal::user_commando_ai_goal(ai_interface* owner_in) : commando_ai_goal(owner_in)
{
  type_name = pstring("user_commando");
  aim_speed = 1.0f;
}

float user_commando_ai_goal::calculate_priority(float)
{
  // The vote may be asked for again and again, so the hero is disabled only while the count is at
  // zero or below; otherwise the disables would pile up.
  if (ai_interface* hero = world_hero_brain(); hero && hero->get_disable_count() <= 0)
    hero->push_disable();
  return priority = 1.0f;
}

float user_commando_ai_goal::frame_advance(float dt)
{
  owner->set_flag(ai_interface::flag_threat_locked, false);
  entity* target = owner->get_current_threat().get_entity();
  float dist = 0.0f;
  float angle = 0.0f;
  // Without a target both numbers stay 0 and arm aiming is skipped, yet the hands and the steering
  // still work.
  if (target)
  {
    const vector3d at = owner->get_last_threat_pos();
    dist = (at - get_my_entity()->get_abs_position()).length();
    angle = owner->get_xz_rotation_to_point(at);
  }
  settle_reload();
  if (!has_actions())
    cock_guns();
  if (!has_actions())
    work_hands(target, dt, angle, dist);
  steer(dt);
  if (target)
    aim_arms(dt, angle, dist);
  return ai_goal::frame_advance(dt);
}

void user_commando_ai_goal::cock_guns()
{
  for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
    if (gun* g = current_gun(h); g && g->safety_on)
    {
      cock_gun_ai_action* c = cock_gun_ai_action::acquire(this);
      c->weapon = g;
      add_action(c);
    }
}

void user_commando_ai_goal::work_hands(entity* target, float dt, float angle, float dist)
{
  const int draw_control[2] = {draw_right_control, draw_left_control};
  const int use_control[2] = {use_right_control, use_left_control};
  const int reload_control[2] = {reload_right_control, reload_left_control};
  for (int h = RIGHT; h <= LEFT && !has_actions(); ++h)
  {
    // Drawing reacts to the change of the control, use and reload to its level. The order also
    // ranks them: with use and reload both held, reload is not looked at.
    if (ai_control_delta(draw_control[h]) >= 1.0f)
      draw_or_holster(h);
    else if (held_down(use_control[h]))
      use_hand(h, target, dt, angle, dist);
    else if (held_down(reload_control[h]))
      if (gun* g = current_gun(h); g && g->is_reloaded())
        start_reload(h, pad_flag_keepers);
  }
}

void user_commando_ai_goal::draw_or_holster(int hand)
{
  if (current[hand].item != 0)
  {
    put_away(hand, pad_flag_keepers);
    return;
  }
  if (!select_weapon(static_cast<eHand>(hand), -1.0f, GUN))
    return;
  // The choice moves into the hand and its slot is emptied, so it isn't held in both.
  current[hand] = chosen[hand];
  chosen[hand] = commando_weapon();
  draw_item_ai_action* d = draw_item_ai_action::acquire(this);
  d->weapon = current[hand].get_item();
  add_action(d);
}

void user_commando_ai_goal::use_hand(int hand, entity* target, float dt, float angle, float dist)
{
  if (gun* g = current_gun(hand))
  {
    if (!g->is_reloaded())
      return;
    fire_gun_ai_action* f = fire_gun_ai_action::acquire(this);
    f->weapon = g;
    f->fire_time = 0.0f;
    f->cocking = false;
    f->aimer = current[hand].aimer;
    f->shot_count = 1;
    fire_action[hand] = add_action(f);
    return;
  }
  handheld_item* i = current[hand].get_item();
  melee_item* swung = i && current[hand].kind == MELEE ? static_cast<melee_item*>(i) : nullptr;
  do_attack(target, dt, angle, dist, swung);
}

void user_commando_ai_goal::steer(float dt)
{
  const float turn = ai_control_state(turn_control);
  // Past 0.5 the rate is fixed: a quarter turn per second, about 0.052 radians in a frame of 1/30
  // second.
  if (turn >= turn_push)
    owner->apply_rotation(-quarter_turn * dt, false);
  else if (turn <= -turn_push)
    owner->apply_rotation(quarter_turn * dt, false);
  entity* me = get_my_entity();
  const vector3d forward = me->get_abs_po().get_facing();
  const float walk = ai_control_state(walk_control);
  // Forward is negative: -0.3 walks, -0.7 runs.
  if (walk <= -walk_push)
  {
    owner->stop_jockey();
    owner->goto_position(me->get_abs_position() + forward * walk_ahead, walk_radius, walk <= -run_push, false, false);
  }
  else if (walk >= walk_push)
  {
    // Any walk is cancelled once, before backing off begins.
    if (!owner->is_jockeying())
      owner->stop_movement(false);
    owner->jockey_dir_time(-forward, step_back_time);
  }
  else
    owner->stop_movement(false);
}
