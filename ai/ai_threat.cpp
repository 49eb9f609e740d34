// A brain's threats, fear and radio traffic: which enemy it faces, how afraid it is, and
// what it tells and hears from its allies.
#include "ai/ai_interface.h"
#include "ai/brain_sides.h"

#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/item.h"

#include <algorithm>
#include <cmath>

namespace
{
// The time a new threat is kept before a hit may turn the brain to another: 3 to 5 s.
float threat_switch_time() { return 4.0f + (2.0f * tarnok::random() - 1.0f); }

float distance2_between(const entity* a, const entity* b)
{
  // The floor of 1 makes everything within one unit equally near.
  return std::max((a->get_abs_position() - b->get_abs_position()).length2(), 1.0f);
}

bool is_retaliation_type(int type) { return (type >= 1 && type <= 4) || type == 8; }

} // namespace

int ai_interface::side_strength(uint32_t team_word)
{
  // The low byte is left out. For example 0x0A050001 gives 0 + 5 + 10 = 15, and the largest result
  // is 3 * 255 = 765, the divisor used in calculate_fear.
  return static_cast<int>(((team_word >> 8) & 0xFFu) + ((team_word >> 16) & 0xFFu) + ((team_word >> 24) & 0xFFu));
}

bool ai_interface::on_one_side(uint32_t a, uint32_t b)
{
  for (int shift : {8, 16, 24})
    if (((a >> shift) & 0xFFu) && ((b >> shift) & 0xFFu))
      return true;
  return false;
}

int ai_interface::compare_threats(const ai_threat& a, const ai_threat& b)
{
  // A positive result puts a behind b: scores of 4 and 8 give 1. Scores within 0.001 count as
  // equal, and then the nearer one leads.
  float d = b.score - a.score;
  if (std::fabs(d) <= 0.001f)
    d = a.distance2 - b.distance2;
  return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}

void ai_interface::add_attacker(ai_interface* attacker)
{
  // Each attacker is listed once, because the size of the list feeds both the threat scores and
  // the fear.
  if (attacker && std::find(attackers.begin(), attackers.end(), attacker) == attackers.end())
    attackers.push_back(attacker);
}

void ai_interface::remove_attacker(ai_interface* attacker)
{
  auto it = std::find(attackers.begin(), attackers.end(), attacker);
  if (it != attackers.end())
    attackers.erase(it);
}

void ai_interface::process_threat(float dt)
{
  if (threat_period >= 0.0f)
  {
    threat_switch_timer = std::max(0.0f, threat_switch_timer - dt);
    // A dead threat is cleared before the assessment, so its successor counts as a new threat and
    // not as a changed or lost one.
    entity* dead = current_threat.get_entity();
    if (dead && !dead->is_alive())
    {
      // Left in place, the dead entity would be taken as the desired threat again further down.
      if (get_desired_threat() == dead)
        desired_threat = 0;
      drop_threat();
      threat_switch_timer = 0.0f;
      set_flag(flag_threat_locked, false);
      // The relief shrinks as fear_factor grows: 20 at a factor of 1, 10 at 2. The test above also
      // guards the division.
      if (fear_factor > 0.0f)
        pain = std::max(0.0f, pain - 20.0f / fear_factor);
    }
    else if (entity* d = get_desired_threat(); d && !d->is_alive())
      desired_threat = 0;
    entity* t0 = current_threat.get_entity();
    const entity* desired = get_desired_threat();
    // Three events do not wait for the timer: a hit once the switch time has run out, a detection
    // by the eyes without a threat, and a desired threat that is not the current one. Passing the
    // whole countdown as dt brings it to 0 and makes the assessment run now.
    const bool at_once = (get_flag(flag_hit) && threat_switch_timer == 0.0f) ||
                         (!t0 && get_flag(flag_eyes_detected)) || (desired && desired != t0);
    threat_assesment(at_once ? threat_countdown : dt);
    entity* t = current_threat.get_entity();
    set_flag(flag_new_threat, t && !t0);
    set_flag(flag_lost_threat, !t && t0 && t0->is_alive());
    set_flag(flag_threat_changed, t && t0 && t != t0);
    if (my_entity && get_flag(flag_new_threat))
      my_entity->raise_signal(entity::AI_NEW_THREAT);
    if (my_entity && get_flag(flag_lost_threat))
      my_entity->raise_signal(entity::AI_LOST_THREAT);
  }
  if (entity* t = current_threat.get_entity())
  {
    // The radius of 10 favours a threat already held: with a min_dist of 1.5 and a max_dist of 20
    // it passes the range test in any direction within 11.5, and inside the arc up to 30.
    set_flag(flag_threat_in_sight, eyes.check_ent(t, 10.0f));
    // Out of sight the last known position is kept, except that a threat just taken supplies a
    // position even if unseen, unless it is locked.
    if (get_flag(flag_threat_in_sight) ||
        (get_flag(flag_new_threat | flag_threat_changed) && !get_flag(flag_threat_locked)))
      last_threat_pos = t->get_abs_position();
  }
  else
    set_flag(flag_threat_in_sight, false);
  if (!get_flag(flag_hit))
    return;
  investigate_damage = last_damage;
  flags2 |= flags2_investigate_damage;
  // Without a threat to face, the brain turns to where such a hit landed.
  if (!current_threat.get_entity() && last_damage.type >= 2 && last_damage.type <= 5)
  {
    stop_movement(false);
    face_point(last_damage.point, 2.0f);
  }
}

void ai_interface::take_desired_threat(entity* desired)
{
  current_threat = ai_threat{};
  current_threat.target = script_handles::of(desired);
  // Expects a non-null entity. The score and level are fixed at 255 instead of computed, since a
  // desired threat does not compete with others.
  current_threat.distance2 = my_entity ? distance2_between(my_entity, desired) : 1.0f;
  current_threat.score = 255.0f;
  current_threat.level = 255;
  if (ai_interface* brain = desired->ai_ifc())
    brain->add_attacker(this);
}

void ai_interface::threat_assesment(float dt)
{
  entity* desired = get_desired_threat();
  // With a negative period nothing is searched or scored: the desired threat, or none, is the
  // threat, whatever the countdown says.
  if (threat_period < 0.0f)
  {
    if (desired != current_threat.get_entity())
      drop_threat();
    if (desired)
      take_desired_threat(desired);
    return;
  }
  threat_countdown -= dt;
  if (threat_countdown > 0.0f)
    return;
  if (threat_period > 0.0f)
    while (threat_countdown <= 0.0f)
      threat_countdown += threat_period;
  else
    threat_countdown = 0.0f;
  // Copied because drop_threat comes before the comparisons below, which restart the switch time
  // only when the threat really changes.
  const ai_threat old = current_threat;
  if (desired)
  {
    drop_threat();
    take_desired_threat(desired);
    if (desired != old.get_entity())
      threat_switch_timer = threat_switch_time();
    return;
  }
  // Runs while the current threat is still held, since the eyes treat the current threat as fully
  // visible.
  if (calc_all_threats(dt, &old, true, true) == 0)
  {
    drop_threat();
    return;
  }
  drop_threat();
  current_threat = threats.front();
  ai_interface* brain = current_threat.get_brain();
  if (brain)
    brain->add_attacker(this);
  if (brain != old.get_brain())
    threat_switch_timer = threat_switch_time();
}

bool ai_interface::threat_candidate(ai_interface* o, const entity* current, const entity* retaliated,
                                    bool weighted, bool use_eyes, ai_threat& out) const
{
  entity* oe = o->my_entity;
  if (!is_enemy(o) || !o->is_active() || !oe->is_alive() || !oe->is_visible())
    return false;
  const bool is_current = current == oe;
  const bool hit_by_o = retaliated == oe;
  const float d2 = distance2_between(my_entity, oe);
  bool forced = false;
  float extra = 0.0f;
  // Sight is eased in three cases. A locked current threat needs no sight test, an unlocked one
  // gets max_dist as extra radius, and the source of a retaliated hit gets half of that or, at
  // close quarters, no test either.
  if (threat_locked() && is_current)
    forced = true;
  else if (is_current)
    extra = eyes.max_dist;
  else if (hit_by_o)
  {
    // With a min_dist of 1.5 the close distance is 3; it stays between 3 and 6 whatever the eyes
    // are set to.
    const float c = std::clamp(2.0f * eyes.min_dist, 3.0f, 6.0f);
    const entity* weapon = last_damage.get_weapon();
    forced = d2 <= c * c && is_retaliation_type(last_damage.type) && (!weapon || weapon->is_a_melee_item());
    extra = 0.5f * eyes.max_dist;
  }
  // Without the eyes a plain distance check decides, and neither forced nor the extra radius has
  // any effect.
  if (use_eyes ? !(forced || eyes.check_ent(oe, extra)) : d2 > eyes.max_dist * eyes.max_dist)
    return false;
  // Only the side bits this brain counts as hostile add up; if none are shared, the other brain is
  // no threat.
  const int level = side_strength(enemy_mask & o->team);
  if (level == 0)
    return false;
  // Unweighted threats all score 1, so the compare orders them by distance alone.
  float score = 1.0f;
  if (weighted)
  {
    score = static_cast<float>(level);
    if (is_current)
      score *= 2.0f;
    // Each attacker halves the score, which spreads allies over several enemies. A level of 4 with
    // two attackers gives 1, or 6 if it also struck this brain with a weapon. The cap of 126 keeps
    // the power of two finite.
    if (!o->attackers.empty())
      score /= std::ldexp(1.0f, static_cast<int>(std::min<std::size_t>(o->attackers.size(), 126)));
    if (hit_by_o)
      score *= last_damage.get_weapon() ? 6.0f : 3.0f;
  }
  out = ai_threat{};
  out.target = script_handles::of(oe);
  out.distance2 = d2;
  out.score = score;
  out.level = level;
  return true;
}

int ai_interface::calc_all_threats(float, const ai_threat* current, bool weighted, bool use_eyes)
{
  threats.clear();
  if (!my_entity)
    return 0;
  threats.reserve(all_ai_interfaces.size());
  // The attacker a hit since the last frame lets the brain turn on, unless its threat is new.
  const entity* retaliated = threat_switch_timer == 0.0f && get_flag(flag_hit) ? last_damage.get_attacker() : nullptr;
  const entity* current_entity = current ? current->get_entity() : nullptr;
  // Only the enemy sides' brains can be threats.
  brain_sides::for_brains_on(enemy_mask & ~0xFFu, [&](ai_interface* o) {
    ai_threat t;
    if (o == this || !threat_candidate(o, current_entity, retaliated, weighted, use_eyes, t))
      return;
    // An insertion by the compare: it needs no strict weak order (close scores count as
    // equal) and gives every run the same order, the earlier brain first among equals.
    auto at = threats.end();
    // With scores 5 and 3 in the list, a new 4 moves past the 3 and stops behind the 5, so the
    // front is the threat to take.
    while (at != threats.begin() && compare_threats(*(at - 1), t) > 0)
      --at;
    threats.insert(at, t);
  });
  return static_cast<int>(threats.size());
}

void ai_interface::calculate_fear(float dt)
{
  if (pain > 0.0f)
    pain = std::max(0.0f, pain - dt * fear_decay);
  if (fear > 0.0f)
    fear = std::max(0.0f, fear - dt * fear_decay);
  fear_countdown -= dt;
  if (fear_countdown <= 0.0f)
  {
    fear_countdown = 0.25f;
    // Fear is rebuilt from nothing every quarter second and only decays in between, while pain
    // carries on from hit to hit.
    fear = 0.0f;
    if (fear_factor > 0.0f)
    {
      // Being attacked by several raises fear: at a factor of 1, two attackers give 20.
      fear += fear_factor * 10.0f * static_cast<float>(attackers.size());
      if (const ai_interface* brain = current_threat.get_brain())
      {
        // Company against the same enemy lowers it: with three attackers on that enemy, the two
        // besides this brain take off 10 at a factor of 1.
        fear -= 5.0f * (static_cast<float>(brain->attackers.size()) - 1.0f) / fear_factor;
        const float s = static_cast<float>(side_strength(brain->team) - side_strength(team)) / 765.0f;
        // The difference s lies between -1 and 1. A stronger enemy's share is multiplied by the
        // factor and a weaker one's divided by it: at a factor of 2, an s of 0.5 adds 10 while
        // -0.5 takes off only 2.5.
        fear += s > 0.0f ? 10.0f * s * fear_factor : 10.0f * s / fear_factor;
      }
    }
  }
  if (get_flag(flag_hit))
  {
    float m = last_damage.type == 5 ? 1.5f : last_damage.type == 3 ? 0.75f : last_damage.type == 6 ? 2.0f : 1.0f;
    // A reference, so the stored damage direction itself becomes a unit vector; one of almost no
    // length is left alone.
    vector3d& dir = last_damage.direction;
    if (dir.length2() > 1e-10f)
      dir.normalize();
    const float c = my_entity ? dot(dir, my_entity->get_abs_po().get_facing()) : 1.0f;
    // The weight depends on the cosine c between the damage direction and the facing: 1 when they
    // agree, 1.5 at a right angle and 3 when they are opposite. Type 5 in the opposite case gives
    // 1.5 * 3 = 4.5, thus 22.5 pain at a factor of 1.
    m *= 0.5f * (c - 1.0f) * (c - 1.0f) + 1.0f;
    if (fear_factor > 0.0f)
      pain += 5.0f * m * fear_factor;
  }
  // Keeps the sum of fear and pain from falling below 0; it comes last so that this frame's pain
  // is included.
  if (fear < -pain)
    fear = -pain;
}

void ai_interface::process_radio(float dt)
{
  radio_report_timer = std::max(0.0f, radio_report_timer - dt);
  entity* t = current_threat.get_entity();
  // News of a threat goes out at once, without regard to the report timer and without restarting
  // it.
  if (get_flag(flag_new_threat | flag_threat_changed) && t)
  {
    ai_radio_message m(this, RADIO_NEW_THREAT, static_cast<float>(current_threat.level));
    m.set_subject(t);
    m.pos1 = t->get_abs_position();
    radio.broadcast_message(AUDIENCE_ALLIES, m);
  }
  else if ((t || (flags2 & flags2_report_requested)) && radio_report_timer == 0.0f && my_entity)
  {
    // A requested report with no threat to name is about the brain itself, with a fixed strength
    // of 128.
    entity* about = t ? t : my_entity;
    ai_radio_message m(this, RADIO_THREAT_REPORT, t ? static_cast<float>(current_threat.level) : 128.0f);
    m.set_subject(about);
    m.pos1 = about->get_abs_position();
    radio.broadcast_message(AUDIENCE_ALLIES, m);
    radio_report_timer = 0.5f;
    flags2 &= ~flags2_report_requested;
  }
  const ai_radio_message& m = radio.get_message();
  if (m.pending && m.kind >= 0 && m.kind <= 15)
    act_on_message(m);
}

void ai_interface::act_on_message(const ai_radio_message& m)
{
  const bool ridden = get_vehicle_driver() != nullptr;
  const ai_interface* sender = m.get_sender();
  const bool from_mount = sender && sender == get_vehicle_slave();
  switch (m.kind)
  {
  case RADIO_THREAT_REPORT:
  case RADIO_NEW_THREAT: {
    // Only a brain without a threat of its own follows up an ally's report, and not while it is
    // ridden or when its own mount is the sender.
    if (current_threat.get_entity() || ridden || from_mount || !sender || !my_entity)
      return;
    const ai_interface& s = *sender;
    const uint32_t id = team & 0xFFu;
    const entity* se = s.my_entity;
    const bool near_ally = ai_interface::on_one_side(team, s.team) && se &&
                           (se->get_abs_position() - my_entity->get_abs_position()).length2() <
                               ears.max_dist * ears.max_dist &&
                           se->get_primary_region() == my_entity->get_primary_region();
    // A sender with the same nonzero low team byte is followed from any distance; another ally
    // must share a side, be within hearing range and stand in the same region. Anyone else merely
    // turns towards the place, if the eyes pass it.
    if ((id != 0 && id == (s.team & 0xFFu)) || near_ally)
      goto_position(m.pos1, 3.0f, true, true, false);
    else if (eyes.check_pos(m.pos1, eyes.max_dist, nullptr))
      face_point(m.pos1, 1.0f);
    return;
  }
  case RADIO_HURT:
    // A flat amount, not scaled by fear_factor as a hit of one's own is.
    pain += 5.0f;
    return;
  case RADIO_COME_HERE:
    if (!ridden && !from_mount)
      goto_position(m.pos1, 2.0f, true, true, true);
    return;
  case RADIO_ATTACK_THIS:
    // Nothing is attacked here; the next process_threat sees that the desired threat differs from
    // the current one and assesses at once.
    set_desired_threat(m.get_subject());
    return;
  default:
    return;
  }
}
