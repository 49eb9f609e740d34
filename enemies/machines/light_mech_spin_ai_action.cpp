/*
 * Runs a spinning attack as an AI action: a start animation, a loop that lasts until its timers
 * run out or the threat comes close, and an end animation on leaving service. frame_advance does
 * the work and reports completion through its return value, while entry and exit start and stop
 * the loop sound and fire the level hooks. The flags looping, winding_down and finished carry the
 * phase from frame to frame and are cleared on exit, which readies the object for another run.
 */
#include "enemies/machines/light_mech_spin_ai_action.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/swing_attack_face.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/sound_group.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int spin_slot = 7;
constexpr int spin_start_wait_slot = 2;
constexpr unsigned int spin_once_flags = 0xa01;
constexpr unsigned int spin_loop_flags = 0xa05;
// Squared, 3 units times 3, so the distance test needs no square root.
constexpr float spin_reach2 = 9.0f;

// Points too close together to give a direction yield a zero vector, which avoids dividing by a
// length near zero.
vector3d unit_from_to(const vector3d& from, const vector3d& to)
{
  const vector3d d = to - from;
  const float l2 = d.length2();
  return l2 > min_length2 ? d * (1.0f / std::sqrt(l2)) : vector3d{0.0f, 0.0f, 0.0f};
}
} // namespace

void light_mech_spin_ai_action::going_into_service()
{
  ai_action::going_into_service();
  // The clock starts here, so the start animation uses up part of the spin time. With the defaults
  // the draw lies between 2 and 4 s.
  spin_timer = enemy_random::spread(spin_time, spin_time_var);
  wind_down_timer = 0.0f;
  entity* me = get_my_entity();
  get_ai_interface()->play_animation("SPIN_ATTACK_START", spin_slot, spin_once_flags, nullptr, true);
  start_level_hook(stringx("lightmech_spin_start(entity)"), {hook_entity(me)});
  loop_sound = 0;
  if (sound_interface* s = me->sound_ifc())
    if (const sg_entry* entry = s->play_looping_3d_sound_grp(pstring("spin_attack"), 1.0f, 1.0f))
      loop_sound = entry->last_sound;
}

void light_mech_spin_ai_action::going_out_of_service()
{
  if (loop_sound)
    sound_interface::stop_sound(loop_sound);
  loop_sound = 0;
  get_ai_interface()->play_animation("SPIN_ATTACK_END", spin_slot, spin_once_flags, nullptr, true);
  looping = false;
  finished = false;
  winding_down = false;
  start_level_hook(stringx("lightmech_spin_end(entity)"), {hook_entity(get_my_entity())});
  ai_action::going_out_of_service();
}

bool light_mech_spin_ai_action::frame_advance(float dt)
{
  count_down(spin_timer, dt);
  count_down(wind_down_timer, dt);
  entity* me = get_my_entity();
  if (!looping)
  {
    if (me->anim_finished(spin_start_wait_slot))
    {
      get_ai_interface()->play_animation("SPIN_ATTACK_LOOP", spin_slot, spin_loop_flags, nullptr, true);
      looping = true;
    }
    return finished;
  }
  // winding_down limits this to one draw; without it the expired spin timer would renew the
  // wind-down every frame and the action could not time out. A spin of 3 s and a wind-down of 2.5
  // s end it about 5.5 s after entry.
  if (spin_timer <= 0.0f && !winding_down)
  {
    wind_down_timer = enemy_random::spread(wind_down_time, wind_down_time_var);
    winding_down = true;
  }
  if (winding_down && wind_down_timer <= 0.0f)
    finished = true;
  // Without a threat there is nothing to reach; the timers alone end the spin.
  entity* threat = get_ai_interface()->get_current_threat().get_entity();
  if (threat && (threat->get_abs_position() - me->get_abs_position()).length2() <= spin_reach2)
  {
    strike(*me, *threat);
    finished = true;
  }
  return finished;
}

void light_mech_spin_ai_action::strike(entity& me, entity& threat)
{
  // Sampled before any damage is applied, so the hit itself cannot alter the answer.
  const bool swung_at = hero_swing_attack_running(&threat);
  damage_interface* d = threat.damage_ifc();
  if (!d)
    return;
  if (sound_interface* s = threat.sound_ifc())
  {
    s->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
    s->play_3d_sound_grp(pstring("PAIN"), 1.0f, 1.0f);
  }
  // The fraction is dropped: 12.9 strikes for 12, in both directions.
  const int amount = static_cast<int>(damage);
  const vector3d zero{0.0f, 0.0f, 0.0f};
  const vector3d mine = me.get_abs_position();
  const vector3d theirs = threat.get_abs_position();
  d->apply_damage(&me, amount, DAMAGE_BLAST, mine, unit_from_to(mine, theirs), 0, pstring(""), zero);
  if (!swung_at)
    return;
  if (damage_interface* own = me.damage_ifc())
    own->apply_damage(&threat, amount, DAMAGE_BLAST, theirs, unit_from_to(theirs, mine), 0, pstring(""), zero);
  get_ai_interface()->flags2 |= ai_interface::flags2_keep_damage;
}
