/*
 * Pins a character to one spot and turns hits on it into throws. The damage callback is linked
 * only between going_into_service and going_out_of_service; it sets hit, and frame_advance calls
 * start_throw once no action is running. The anchor is a single value shared by all instances, so
 * the last goal to enter service decides where each of them holds its character.
 */
#include "enemies/bosses/duskel_test_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/weapon_handling_ai_actions.h"
#include "enemies/bosses/duskel_ai_actions.h"
#include "enemies/class_wide_value.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/item.h"

namespace
{
constexpr unsigned int test_idle_flags = 0xa05;
constexpr float duskel_test_priority = 10.0f;

class_wide_value<vector3d> duskel_pos(vector3d(0.0f, 0.0f, 0.0f));

vector3d pit_target()
{
  const entity* pit = find_pit_target();
  return pit ? pit->get_abs_position() : vector3d(0.0f, 0.0f, 0.0f);
}
} // namespace

vector3d& duskel_test_ai_goal::anchor() { return duskel_pos.get(); }

duskel_test_ai_goal::duskel_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("DUSKEL_TEST");
}

ai_goal* duskel_test_ai_goal::make_copy(ai_interface* to) const { return new duskel_test_ai_goal(to); }

float duskel_test_ai_goal::calculate_priority(float) { return priority = duskel_test_priority; }

void duskel_test_ai_goal::going_into_service()
{
  in_service = true;
  entity* me = get_my_entity();
  if (auto* machete = duskel_machete(me))
  {
    draw_item_ai_action* d = draw_item_ai_action::acquire(this);
    d->weapon = machete;
    add_action(d);
  }
  if (!owner->play_animation("COMBAT_IDLE", 0, test_idle_flags, nullptr, true))
    owner->play_animation("IDLE", 0, test_idle_flags, nullptr, true);
  damage_link.add(me, duskel_test_damage_callback, this);
  hit = false;
  // Must be set before the first frame_advance, which moves the character to this point.
  anchor() = me->get_abs_position();
}

void duskel_test_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  damage_link.remove();
  ai_goal::going_out_of_service();
  dump_actions();
}

void duskel_test_ai_goal::start_throw()
{
  // Cleared before the threat is checked, so a hit without a threat can't cause a throw later.
  hit = false;
  // A throw needs a victim: a hit with nobody to throw is let go.
  entity* threat = owner->get_current_threat().get_entity();
  if (!threat)
    return;
  duskel_throw_ai_action* t = duskel_throw_ai_action::acquire(this);
  t->setup(threat, pit_target());
  add_action(t);
}

float duskel_test_ai_goal::frame_advance(float dt)
{
  entity* me = get_my_entity();
  // Rewritten every frame, which undoes any drift since the last one.
  entity_set_abs_position(me, anchor());
  me->invalidate_frame_delta();
  // A hit during a throw stays marked and is answered when that throw ends; several such hits give
  // one throw, since hit is a flag and not a count.
  if (!has_actions() && hit)
    start_throw();
  ai_goal::frame_advance(dt);
  return priority;
}

void duskel_test_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<duskel_test_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  if (damage_interface* d = me ? me->damage_ifc() : nullptr)
    d->edit_last_hit().amount = 0;
  goal->hit = true;
}
