/*
 * Fights from two stances, steered by the brain's crouched flag and close_timer.
 * calculate_priority votes 1 for a threat or an expired close_timer, and going_into_service takes
 * the matching path, deploying or undeploying. close_timer grows only while the goal is out of
 * service with the crouched flag still set. In service, frame_advance finishes a stand-up before
 * anything else, deploys if standing, and calls fire_deployed for a threat once the stance
 * animation in slot 9 has ended. Cannon pointers and aim nodes are held from entry to exit.
 */
#include "enemies/machines/sentry_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/gun.h"
#include "entity/item.h"
#include "entity/visual_item.h"

#include <algorithm>

namespace
{
using sentry = sentry_combat_ai_goal;

// handle_chunk, set_num, get_num and copy_data all work from these rows, so a new tunable field
// needs only its row here. Fields left out, such as the timers and cannons, keep their defaults in
// a copy.
constexpr tuning_key<sentry> sentry_keys[] = {
    priority_mod_key<sentry>(),
    real_key<sentry>("comfort_threshhold", "COMFORT_THRESHHOLD", &sentry::comfort_threshhold),
    real_key<sentry>("wait_to_close_timer", "WAIT_TO_CLOSE_TIMER", &sentry::wait_to_close_timer),
    real_key<sentry>("distance_to_threat", "DISTANCE_TO_THREAT", &sentry::distance_to_threat),
    real_key<sentry>("firing_time", "FIRING_TIME", &sentry::firing_time),
    real_key<sentry>("firing_delay", "FIRING_DELAY", &sentry::firing_delay),
    real_key<sentry>("deploy_speed", "DEPLOY_SPEED", &sentry::deploy_speed),
    real_key<sentry>("undeploy_speed", "UNDEPLOY_SPEED", &sentry::undeploy_speed),
    real_key<sentry>("rotation_speed", "ROTATION_SPEED", &sentry::rotation_speed),
};

constexpr int sentry_idle_slot = 0;
constexpr int sentry_right_aim_slot = 4;
constexpr int sentry_left_aim_slot = 5;
// The stance change has its own slot, so the idle in slot 0 can start right after it, and
// anim_finished on this slot tells when the change is over.
constexpr int sentry_stance_slot = 9;
constexpr unsigned int sentry_stance_flags = 0x209;
constexpr unsigned int sentry_idle_flags = 0x205;
constexpr unsigned int sentry_aim_flags = 0xa24;
constexpr float sentry_busy_rotation_speed = 0.1f;

// The static is built on first use and then lives on, so the loops below can hold its address.
const pstring& sentry_left_arm()
{
  static const pstring name("L_ARM");
  return name;
}
const pstring& sentry_right_arm()
{
  static const pstring name("R_ARM");
  return name;
}
} // namespace

sentry_combat_ai_goal::sentry_combat_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("SENTRY_COMBAT");
}

std::span<const tuning_key<sentry_combat_ai_goal>> sentry_combat_ai_goal::tuning() { return sentry_keys; }

ai_goal* sentry_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new sentry_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void sentry_combat_ai_goal::copy_data(const sentry_combat_ai_goal& from) { copy_tuning(tuning(), *this, from); }

void sentry_combat_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool sentry_combat_ai_goal::set_num(const pstring& name, float value) { return set_tuning(tuning(), *this, name, value); }

bool sentry_combat_ai_goal::get_num(const pstring& name, float& value) const
{
  // Computed from the stance and absent from the table, so it can be read here but set_num has no
  // row for it.
  if (name == pstring("IS_DEPLOYED"))
  {
    value = is_deployed() ? 1.0f : 0.0f;
    return true;
  }
  return get_tuning(tuning(), *this, name, value);
}

bool sentry_combat_ai_goal::is_deployed() const { return owner->get_flag(ai_interface::flag_crouched); }

int sentry_combat_ai_goal::get_state() const
{
  // Tested first because undeploy clears the crouched flag at once, while close_timer stays over
  // the limit until the animation ends. Testing the flag first would report standing during the
  // stand-up.
  if (close_timer >= wait_to_close_timer)
    return closing;
  if (!is_deployed())
    return standing;
  return get_my_entity()->anim_finished(sentry_stance_slot) ? deployed : deploying;
}

void sentry_combat_ai_goal::critical_processing(float dt)
{
  if (!in_service && is_deployed())
    close_timer += dt;
}

float sentry_combat_ai_goal::calculate_priority(float dt)
{
  // Time is added before the vote: with the default wait of 15, a deployed sentry without a threat
  // at 14.5 and a dt of 0.5 votes 1 in this same call.
  sentry_combat_ai_goal::critical_processing(dt);
  const bool threat = owner->get_current_threat().get_entity() != nullptr;
  priority = threat || close_timer >= wait_to_close_timer ? 1.0f : 0.0f;
  return priority;
}

void sentry_combat_ai_goal::set_immovable(bool on) const
{
  if (physical_interface* phys = get_my_entity()->physical_ifc())
    phys->set_flag(physical_interface::IMMOVABLE, on);
}

void sentry_combat_ai_goal::play_stance_change(const char* name, float speed)
{
  entity* me = get_my_entity();
  owner->play_animation(name, sentry_stance_slot, sentry_stance_flags, nullptr, true);
  if (!me->anim_finished(sentry_stance_slot))
    if (entity_anim_tree* tree = me->get_anim_tree(sentry_stance_slot))
      tree->set_timescale_factor(speed);
}

void sentry_combat_ai_goal::deploy_to_crouch()
{
  entity* me = get_my_entity();
  owner->set_flag(ai_interface::flag_crouched, true);
  start_level_hook(stringx("sentry_deploy(entity)"), {hook_entity(me)});
  owner->get_voice_box().say(pstring("ACTIVATE"), 1.3f, 1.0f);
  set_immovable(true);
  owner->stop_movement(true);
  play_stance_change("TO_CROUCH", deploy_speed);
}

void sentry_combat_ai_goal::deploy()
{
  deploy_to_crouch();
  owner->play_animation("CROUCH_IDLE", sentry_idle_slot, sentry_idle_flags, nullptr, true);
}

// Leaves close_timer alone: frame_advance needs it over the limit to know that a stand-up is
// running.
void sentry_combat_ai_goal::undeploy()
{
  owner->set_flag(ai_interface::flag_crouched, false);
  start_level_hook(stringx("sentry_undeploy(entity)"), {hook_entity(get_my_entity())});
  owner->get_voice_box().say(pstring("DEACTIVATE"), 1.3f, 1.0f);
  set_immovable(false);
  play_stance_change("TO_STAND", undeploy_speed);
  owner->play_animation("IDLE", sentry_idle_slot, sentry_idle_flags, nullptr, true);
}

void sentry_combat_ai_goal::aimers_off_and_stop_aiming()
{
  owner->set_aimer_active(sentry_left_arm(), false);
  owner->set_aimer_active(sentry_right_arm(), false);
  entity* me = get_my_entity();
  me->kill_anim(sentry_right_aim_slot);
  me->kill_anim(sentry_left_aim_slot);
}

void sentry_combat_ai_goal::aim_with(const pstring& aimer, item* cannon) const
{
  auto* held = dynamic_cast<handheld_item*>(cannon);
  if (ai_auto_aim* a = owner->get_aimer(aimer); a && held)
    a->set_aim_nodes(held->get_visual_item(), nullptr);
}

void sentry_combat_ai_goal::going_into_service()
{
  in_service = true;
  entity* me = get_my_entity();
  left_cannon = me->find_item_by_id(stringx("l_ac"));
  right_cannon = me->find_item_by_id(stringx("r_ac"));
  aim_with(sentry_left_arm(), left_cannon);
  aim_with(sentry_right_arm(), right_cannon);
  // A threat wins over an expired timer, and clearing close_timer keeps frame_advance out of its
  // closing branch.
  if (owner->get_current_threat().get_entity())
  {
    close_timer = 0.0f;
    if (!is_deployed())
      deploy_to_crouch();
    owner->play_animation("CROUCH_IDLE", sentry_idle_slot, sentry_idle_flags, nullptr, true);
  }
  else
    undeploy();
}

// The crouched and immovable flags are not touched here, so a deployed sentry leaves service still
// deployed and critical_processing can count toward closing.
void sentry_combat_ai_goal::going_out_of_service()
{
  close_timer = 0.0f;
  threat_distance2 = 0.0f;
  entity* me = get_my_entity();
  me->kill_anim(sentry_idle_slot);
  me->kill_anim(sentry_right_aim_slot);
  me->kill_anim(sentry_left_aim_slot);
  for (const pstring* name : {&sentry_left_arm(), &sentry_right_arm()})
    if (ai_auto_aim* a = owner->get_aimer(*name))
    {
      a->set_active(false);
      a->restore_aim_nodes();
    }
  left_cannon = nullptr;
  right_cannon = nullptr;
  ai_goal::going_out_of_service();
}

// A stand-up runs to its end even if a threat turns up: close_timer is cleared only when slot 9
// finishes, and the next frame then finds the sentry standing and deploys it. Without a threat,
// the same reset takes the vote back to 0.
float sentry_combat_ai_goal::frame_advance(float dt)
{
  entity* threat = owner->get_current_threat().get_entity();
  if (close_timer >= wait_to_close_timer)
  {
    aimers_off_and_stop_aiming();
    if (get_my_entity()->anim_finished(sentry_stance_slot))
      close_timer = 0.0f;
  }
  else if (!is_deployed())
  {
    aimers_off_and_stop_aiming();
    deploy();
    close_timer = 0.0f;
  }
  else if (threat && get_my_entity()->anim_finished(sentry_stance_slot))
    fire_deployed(dt, *threat);
  return ai_goal::frame_advance(dt);
}

void sentry_combat_ai_goal::fire_deployed(float dt, entity& threat)
{
  entity* me = get_my_entity();
  for (const pstring* name : {&sentry_left_arm(), &sentry_right_arm()})
    if (ai_auto_aim* a = owner->get_aimer(*name); a && !a->is_active())
      a->set_active(true);
  if (me->anim_finished(sentry_right_aim_slot))
    owner->play_animation("RIGHT_AC_AIM", sentry_right_aim_slot, sentry_aim_flags, nullptr, true);
  if (me->anim_finished(sentry_left_aim_slot))
    owner->play_animation("LEFT_AC_AIM", sentry_left_aim_slot, sentry_aim_flags, nullptr, true);
  const vector3d at = threat.get_abs_position();
  for (const pstring* name : {&sentry_left_arm(), &sentry_right_arm()})
    if (ai_auto_aim* a = owner->get_aimer(*name))
      a->set_target(at);
  // The delay counts only while no action is queued, so the default 3 seconds run from the end of
  // a burst, not its start. burst_timer begins at 0, so the first burst comes at once.
  if (!has_actions())
  {
    count_down(burst_timer, dt);
    if (burst_timer <= 0.0f)
    {
      burst_timer = firing_delay;
      for (item* cannon : {left_cannon, right_cannon})
        if (gun* g = dynamic_cast<gun*>(cannon))
        {
          fire_gun_ai_action* burst = fire_gun_ai_action::acquire(this);
          burst->weapon = g;
          burst->fire_time = firing_time;
          burst->shot_count = -1;
          burst->aimer = nullptr;
          add_action(burst);
        }
    }
  }
  // has_actions is asked again after a burst may have been added, so the turn slows from the
  // default 0.2 to 0.1 in the frame that firing starts.
  owner->face_point(at, has_actions() ? sentry_busy_rotation_speed : rotation_speed);
  // Both sides are squared, which saves a root. With the defaults, a threat at distance 12 gives
  // 144 against 100 and orders a move to within 10 * 0.5 = 5 of it; at exactly 10 nothing is
  // ordered.
  threat_distance2 = (at - me->get_abs_position()).length2();
  if (threat_distance2 > comfort_threshhold * comfort_threshhold)
    owner->goto_position(at, comfort_threshhold * distance_to_threat, true, true, false);
}
