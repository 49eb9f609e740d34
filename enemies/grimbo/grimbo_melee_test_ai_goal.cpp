/*
 * Alternates two attacks against the current threat, turning grimbo toward it every frame.
 * frame_advance first closes a finished dash, then starts the next attack once the pause is over,
 * no dash is running and no action is left. choose_an_attack flips a counter between the dash and
 * the ground zero. The dash is movement, not an action, so the blurring flag tracks it until the
 * destination is reached, and end_blur then restores reactions and speed.
 */
#include "enemies/grimbo/grimbo_melee_test_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/transform.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "enemies/grimbo/grimbo_melee_ai_actions.h"
#include "entity/entity.h"
#include "world/intersection_queries.h"

namespace
{
constexpr uint32_t melee_test_reactions = ai_interface::flag_hit_reactions | ai_interface::flag_knockdowns;
constexpr float melee_test_pause = 6.0f;
constexpr float melee_test_turn = 3.0f;
constexpr float melee_test_blur_speed = 6.0f;
constexpr unsigned int melee_test_clearance_query = 0x2003;

void melee_test_set_speed(ai_interface& ai, float modifier)
{
  if (ai_locomotion* l = ai.get_locomotion())
    l->set_speed_modifier(modifier);
}
} // namespace

grimbo_melee_test_ai_goal::grimbo_melee_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("GRIMBO_TEST");
}

ai_goal* grimbo_melee_test_ai_goal::make_copy(ai_interface* to) const { return new grimbo_melee_test_ai_goal(to); }

void grimbo_melee_test_ai_goal::critical_processing(float dt) { count_down(attack_timer, dt); }

float grimbo_melee_test_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  // Having a target is the whole test; its distance and health are not looked at.
  priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
  return priority;
}

void grimbo_melee_test_ai_goal::going_into_service()
{
  in_service = true;
  // A zero timer lets the first attack start at once, and a zero count makes that attack the dash.
  attack_timer = 0.0f;
  blurring = false;
  attack_count = 0;
}

void grimbo_melee_test_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  ai_goal::going_out_of_service();
}

void grimbo_melee_test_ai_goal::end_blur()
{
  start_level_hook(stringx("grimbo_blur_attack_finish(entity)"), {hook_entity(get_my_entity())});
  // Pairs with the clearing in grimbo_blur_attack: hit reactions and knockdowns are off during the
  // dash and both bits are set again here.
  owner->flags |= melee_test_reactions;
  melee_test_set_speed(*owner, 1.0f);
  blurring = false;
}

float grimbo_melee_test_ai_goal::frame_advance(float dt)
{
  if (const entity* target = owner->get_current_threat().get_entity())
    owner->face_point(target->get_abs_position(), melee_test_turn);
  if (blurring && owner->reached_dest())
    end_blur();
  if (!blurring && attack_timer <= 0.0f && !has_actions())
  {
    // The pause is set before the attack starts, so it runs during the attack. One that outlasts
    // the 6 units of time is followed by the next as soon as it ends.
    attack_timer = melee_test_pause;
    choose_an_attack();
  }
  ai_goal::frame_advance(dt);
  return priority;
}

void grimbo_melee_test_ai_goal::choose_an_attack()
{
  // From 0 the count goes to 1, a dash; the next step reaches 2 and wraps to 0, a ground zero. The
  // -1 left by a dash without a target steps to 0 as well.
  if (++attack_count > 1)
    attack_count = 0;
  if (attack_count == 0)
    start_ground_zero();
  else
  {
    blurring = true;
    grimbo_blur_attack();
  }
}

void grimbo_melee_test_ai_goal::start_ground_zero()
{
  // The action comes from a pool and may carry values from an earlier run, so its fields are
  // filled in before add_action. The wave time is drawn around 4 with a spread of 1.
  auto* a = grimbo_ground_zero_ai_action::acquire(this);
  a->center = get_my_entity()->get_abs_position();
  a->radius = 15.0f;
  a->wave_time_base = 4.0f;
  a->wave_time_spread = 1.0f;
  a->damage = 30.0f;
  a->wave_time = enemy_random::spread(a->wave_time_base, a->wave_time_spread);
  a->blasts_left = 2;
  a->hold_timer = false;
  a->end_now = false;
  ground_zero_action = a;
  add_action(a);
}

void grimbo_melee_test_ai_goal::grimbo_blur_attack()
{
  entity* me = get_my_entity();
  start_level_hook(stringx("grimbo_blur_attack_start(entity)"), {hook_entity(me)});
  const entity* target = owner->get_current_threat().get_entity();
  if (!target)
  {
    // The next choice is a ground zero.
    attack_count = -1;
    return;
  }
  po turn;
  // A draw of 0 turns the target's facing by 45 degrees and a draw of 1 by 180, which keeps the
  // end point out of the space straight ahead of the target.
  turn.set_rotate_y(0.785398f + 2.35619f * enemy_random::unit());
  const vector3d direction = turn.non_affine_slow_xform(target->get_abs_po().get_z_facing());
  vector3d destination = target->get_abs_position() + direction * enemy_random::spread(5.0f, 3.0f);
  vector3d hit;
  vector3d normal;
  if (region_node* region = me->get_primary_region();
      region && find_intersection(me->get_abs_position(), destination, region, melee_test_clearance_query, &hit,
                                  &normal, nullptr, nullptr))
    destination += normal * 0.5f;
  owner->flags &= ~melee_test_reactions;
  melee_test_set_speed(*owner, melee_test_blur_speed);
  owner->goto_position(destination, 1.0f, true, true, false);
}
