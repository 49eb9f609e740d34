/*
 * Fires a single web bolt a short delay after the arm is raised. Going into service picks a jump
 * or fall animation, or a turned arm aimer, and starts the delay; each frame then refreshes the
 * aim point from the target's handle until the delay runs out and the bolt is fired. Firing pays
 * the fluid, then either catches a grenade or asks the brain what is struck, and passes that
 * result on to the level scripts and the damage step. Going out of service puts back the aimer and
 * ends the animation, both of which would otherwise outlast the action.
 */
#include "hero/tarnok_weblaser_ai_action.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/time_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/grenade.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int laser_aim_slot = 5;
constexpr unsigned int laser_air_flags = 0xa20;
constexpr unsigned int laser_aim_arm_flags = 0x224;
constexpr float laser_aimer_speed_mod = 10.0f;
constexpr float laser_slow_motion_chance = 0.1f;
constexpr unsigned int laser_style_move = 45;
constexpr int laser_death_ray_factor = 100;
constexpr float laser_min_aim_length = 1e-10f;

void laser_slow_motion()
{
  if (tarnok::random() < laser_slow_motion_chance)
    g_matrix_emulator.enter_the_matrix(0.75f, 0.075f);
}
} // namespace

void tarnok_weblaser_ai_action::setup(entity* target_in, bool right, bool lock, int damage_in)
{
  target = script_handles::of(target_in);
  // Seeded here so that a target lost before the first frame still leaves the bolt a place to fly
  // to.
  aim_point = target_in ? target_in->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
  right_arm = right;
  locked = lock;
  damage = damage_in;
}

entity* tarnok_weblaser_ai_action::get_target() const { return script_handles::find_as<entity>(target); }

entity* tarnok_weblaser_ai_action::arm_bone(const char* right, const char* left) const
{
  entity* hero = get_my_entity();
  if (!hero || !hero->is_a_conglomerate())
    return nullptr;
  // Null when the hero is no conglomerate, so callers need a fallback; fire() then starts the bolt
  // at the hero's own position.
  return static_cast<conglomerate*>(hero)->get_member(stringx(right_arm ? right : left));
}

void tarnok_weblaser_ai_action::going_into_service()
{
  ai_action::going_into_service();
  const ai_locomotion_tarnok* loco = hero_locomotion_of(*this);
  // Without the hero locomotion the hero counts as swinging: the arm aims.
  const int mode = loco ? loco->mode : ai_locomotion_tarnok::LOCO_MODE_SWINGING;
  ai_interface* brain = get_ai_interface();
  // Cleared first because the airborne branch never sets it, and a non-null aimer is what tells
  // frame_advance() and going_out_of_service() that there is one to steer and restore.
  aimer = nullptr;
  if (mode == ai_locomotion_tarnok::LOCO_MODE_JUMPING || mode == ai_locomotion_tarnok::LOCO_MODE_FALLING)
  {
    if (brain)
      brain->play_animation(mode == ai_locomotion_tarnok::LOCO_MODE_JUMPING ? "JUMP_WEB_LASER" : "FALL_WEB_LASER",
                            laser_aim_slot, laser_air_flags, nullptr, true);
  }
  else if (brain)
  {
    aimer = brain->get_aimer(right_arm ? r_arm_aimer : l_arm_aimer);
    if (aimer)
    {
      aimer->set_rot_speed_mod(laser_aimer_speed_mod);
      aimer->set_active(true);
    }
    brain->play_animation(right_arm ? "AIM_ARM_R" : "AIM_ARM_L", laser_aim_slot, laser_aim_arm_flags, nullptr, true);
  }
  hero_goal = hero_goal_of(*this);
  delay = fire_delay;
}

bool tarnok_weblaser_ai_action::frame_advance(float dt)
{
  // Clamped at zero, so a long frame cannot leave a negative delay: from 0.2 with a dt of 0.125 it
  // goes to 0.075, then to 0, and the bolt leaves in the second frame.
  delay = std::max(delay - dt, 0.0f);
  // Done before the delay is tested, so the firing frame uses the target's newest position; once
  // the handle finds nothing, the last position stays.
  if (const entity* t = get_target())
    aim_point = t->get_abs_position();
  if (aimer && aimer->is_active())
    aimer->set_target(aim_point);
  if (delay > 0.0f)
    return false;
  if (entity* hero = get_my_entity())
    fire(*hero);
  return true;
}

void tarnok_weblaser_ai_action::intercept(entity& t) const
{
  catch_grenade(static_cast<grenade&>(t));
  laser_slow_motion();
}

void tarnok_weblaser_ai_action::fire(entity& hero)
{
  // Paid before anything is resolved, so a miss costs as much as a hit.
  if (hero_goal)
    hero_goal->dec_webbing(hero_goal->web_laser_cost * hero_goal->web_cost_mod);
  const entity* hand = arm_bone("BIP01 R HAND", "BIP01 L HAND");
  const vector3d from = hand ? hand->get_abs_position() : hero.get_abs_position();
  vector3d dir = aim_point - hero.get_abs_position();
  // A target at the hero's own position gives no direction; dir then stays near zero instead of
  // being divided by zero.
  if (const float length = dir.length(); length >= laser_min_aim_length)
    dir = dir / length;
  // The size of this cosine is passed to the query for an unlocked shot: 1 straight ahead, 0.5 at
  // 60 degrees off, and 1 again directly behind because the sign is dropped. A locked shot passes
  // 1 at any angle.
  const float c = dot(dir, hero.get_abs_po().get_facing());
  entity* struck = nullptr;
  vector3d point{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
  entity* t = get_target();
  // On this path struck stays null, so neither the hit script nor the damage below applies to a
  // caught grenade.
  if (t && t->is_a_grenade())
    intercept(*t);
  else if (ai_interface* brain = get_ai_interface())
    brain->compute_combat_target(aim_point, &struck, &point, &normal, nullptr, locked ? 1.0f : std::fabs(c));
  start_hero_script(right_arm ? "tarnok_web_shot_fired_right(entity,entity,vector3d,vector3d)"
                              : "tarnok_web_shot_fired_left(entity,entity,vector3d,vector3d)",
                    {entity_arg(&hero), entity_arg(arm_bone("BIP01 R FOREARM", "BIP01 L FOREARM")), vector_arg(from),
                     vector_arg(aim_point)});
  if (struck)
    start_hero_script("tarnok_web_shot_hit(entity,entity,vector3d,vector3d)",
                      {entity_arg(&hero), entity_arg(struck), vector_arg(point), vector_arg(normal)});
  play_hero_sound(&hero, "WEB_SHOT");
  hit(hero, struck, point, normal);
}

void tarnok_weblaser_ai_action::hit(entity& hero, entity* struck, const vector3d& point, const vector3d& normal) const
{
  damage_interface* d = struck ? struck->damage_ifc() : nullptr;
  if (!d)
    return;
  // The death ray raises only the damage dealt: with 20 set, the target takes 2000 while the style
  // move is still given 20.
  const int amount = developer_flag(os_developer_options::DEATH_RAY) ? damage * laser_death_ray_factor : damage;
  d->apply_damage(&hero, amount, DAMAGE_DIRECTED, point, -normal, 0, pstring(), ZEROVEC);
  if (g_world_hooks.style_add_move)
    g_world_hooks.style_add_move(laser_style_move, damage);
  laser_slow_motion();
}

void tarnok_weblaser_ai_action::going_out_of_service()
{
  // The speed set in going_into_service() must go back to 1 here, or the aimer would keep the
  // raised value after the action.
  if (aimer)
  {
    aimer->set_rot_speed_mod(1.0f);
    aimer->set_active(false);
    aimer = nullptr;
  }
  if (entity* hero = get_my_entity())
    hero->kill_anim(laser_aim_slot);
  hero_goal = nullptr;
  ai_action::going_out_of_service();
}
