/*
 * Fires the web ball through the rocket action it extends, adding a pose for the hero's movement
 * mode and a price in webbing. The pose is chosen on entry, and the price is paid once, in the
 * frame the base action reports the shot.
 */
#include "hero/tarnok_impactweb_ai_action.h"

#include "ai/ai_interface.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/grenade.h"
#include "items/thrown_item.h"

void tarnok_impactweb_ai_action::going_into_service()
{
  // Fetched first, because choose_pose may ask is_charged, which reads it.
  hero_goal = hero_goal_of(*this);
  choose_pose();
  paid = false;
  if (weapon)
    weapon->draw(false);
  fire_rocket_ai_action::going_into_service();
}

bool tarnok_impactweb_ai_action::is_charged() const
{
  return hero_goal && weapon && weapon == hero_goal->get_adv_impact_web_item();
}

void tarnok_impactweb_ai_action::choose_pose()
{
  ai_locomotion_tarnok* loco = hero_locomotion_of(*this);
  // Without the hero locomotion the hero counts as standing.
  const int mode = loco ? loco->mode : ai_locomotion_tarnok::LOCO_MODE_STANDING_AND_RUNNING;
  switch (mode)
  {
  case ai_locomotion_tarnok::LOCO_MODE_SWINGING:
    anim_prefix = "SWING_";
    // loco cannot be null in this case: without a locomotion the mode is the standing one.
    loco->break_web(true);
    break;
  case ai_locomotion_tarnok::LOCO_MODE_JUMPING:
    anim_prefix = "JUMP_";
    break;
  case ai_locomotion_tarnok::LOCO_MODE_HANGING:
    anim_prefix = "HANG_";
    // Hanging, the hero keeps his web for the plain ball and lets go only for the charged one.
    if (is_charged())
      loco->break_web(true);
    break;
  case ai_locomotion_tarnok::LOCO_MODE_FALLING:
    anim_prefix = "FALL_";
    break;
  default:
  {
    const ai_interface* brain = get_ai_interface();
    anim_prefix = brain && brain->get_flag(ai_interface::flag_crouched) ? "CROUCH_" : "";
  }
  }
}

bool tarnok_impactweb_ai_action::frame_advance(float dt)
{
  const bool finished = fire_rocket_ai_action::frame_advance(dt);
  // fired can stay true over several frames; paid keeps the cost to one charge.
  if (fired && !paid)
  {
    // Done right after the shot, while last_grenade_spawned is still this ball.
    if (weapon && weapon->has(thrown_item::GUIDED) && !target)
      drop_guidance();
    pay();
  }
  return finished;
}

void tarnok_impactweb_ai_action::drop_guidance() const
{
  const grenade* ball = weapon->last_grenade_spawned;
  physical_interface* flight = ball ? ball->physical_ifc() : nullptr;
  if (guidance_system* guidance = flight ? flight->get_guidance_sys() : nullptr)
    guidance->homing = 0;
}

void tarnok_impactweb_ai_action::pay()
{
  paid = true;
  // A cost of 10 with a web_cost_mod of 0.5 takes 5.
  if (hero_goal)
    hero_goal->dec_webbing((is_charged() ? hero_goal->adv_impact_web_cost : hero_goal->impact_web_cost) *
                           hero_goal->web_cost_mod);
}

void tarnok_impactweb_ai_action::going_out_of_service()
{
  if (entity* hero = get_my_entity())
    if (entity_anim_tree* base = hero->get_anim_tree(0))
      base->set_time(0.0f);
  fire_rocket_ai_action::going_out_of_service();
  hero_goal = nullptr;
}
