/*
 * Runs the pumpkin and razorbat attacks as actions. The two pumpkin actions wrap a grenade throw
 * and a rocket shot: before the base action starts they find the goal that pays and draw the
 * weapon, and after each base frame they charge that goal once the pumpkin is gone. The razorbat
 * action plays its own animation and has player_goal release the bat at the animation's mark.
 */
#include "hero/player_grimbo_ai_actions.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "hero/player_grimbo_ai_goal.h"
#include "items/thrown_item.h"

namespace
{
constexpr unsigned release_play_flags = 0xa09;

// The type name is compared before the cast; with an owner of another type the result is null and
// the throw costs nothing.
tarnokX_ai_goal* paying_goal(ai_goal* owner)
{
  static const pstring hero_type("TARNOKX");
  return owner && owner->get_type() == hero_type ? static_cast<tarnokX_ai_goal*>(owner) : nullptr;
}

// Charged once, on the frame the pumpkin has left the hand.
template <class A>
void charge_when_gone(A& a, bool gone)
{
  // The flag stops a second payment on later frames; going into service resets it, so each run
  // pays anew.
  if (!gone || a.charged)
    return;
  a.charged = true;
  if (a.hero_goal)
    a.hero_goal->dec_webbing(a.cost);
}

// The pumpkin goes to the drawn hand unseen until the throw shows it.
void take_in_hand(thrown_item* weapon)
{
  if (weapon)
    weapon->draw(false);
}

// Riding a vehicle or having no physics counts as being in the air too.
bool in_the_air(ai_interface& brain)
{
  const entity* e = brain.get_my_entity();
  const physical_interface* phys = e ? e->physical_ifc() : nullptr;
  return brain.get_vehicle_slave() || !phys || !phys->is_effectively_standing();
}
} // namespace

void grimbo_pumpkin_grenade_ai_action::going_into_service()
{
  hero_goal = paying_goal(get_owner());
  charged = false;
  take_in_hand(weapon);
  throw_grenade_ai_action::going_into_service();
}

bool grimbo_pumpkin_grenade_ai_action::frame_advance(float dt)
{
  // The base runs first, so a pumpkin that leaves on this frame is also paid for on it.
  const bool done = throw_grenade_ai_action::frame_advance(dt);
  charge_when_gone(*this, thrown);
  return done;
}

void grimbo_pumpkin_missile_ai_action::going_into_service()
{
  hero_goal = paying_goal(get_owner());
  charged = false;
  take_in_hand(weapon);
  fire_rocket_ai_action::going_into_service();
}

bool grimbo_pumpkin_missile_ai_action::frame_advance(float dt)
{
  const bool done = fire_rocket_ai_action::frame_advance(dt);
  charge_when_gone(*this, fired);
  return done;
}

void grimbo_release_razorbat_ai_action::going_into_service()
{
  ai_action::going_into_service();
  if (entity* e = get_my_entity())
  {
    ai_interface* brain = get_ai_interface();
    const bool flying = brain && in_the_air(*brain);
    const char* name = flying ? (right_hand ? "FLY_RELEASE_R" : "FLY_RELEASE_L") : (right_hand ? "RELEASE_R" : "RELEASE_L");
    play_first_found(*e, {stringx(name)}, weapon_anim_slot, release_play_flags);
    // A mark still raised from an earlier animation would release the bat on the first frame.
    e->clear_signal_raised(weapon_action_mark);
  }
  released = false;
}

bool grimbo_release_razorbat_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  const bool finished = e->anim_finished(weapon_anim_slot);
  // The animation's end counts as well, so one that never raises the mark still releases the bat,
  // and released keeps the two from doing it twice.
  if (!released && (e->signal_raised(weapon_action_mark) || finished))
  {
    e->clear_signal_raised(weapon_action_mark);
    if (player_goal)
      player_goal->release_razorbat();
    released = true;
  }
  return finished;
}

void grimbo_release_razorbat_ai_action::going_out_of_service()
{
  if (entity* e = get_my_entity())
    e->kill_anim(weapon_anim_slot);
  ai_action::going_out_of_service();
}
