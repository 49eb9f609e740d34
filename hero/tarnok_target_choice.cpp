// The hero's choice of a target for each kind of action, all weighed by one score.

#include "ai/ai_interface.h"
#include "ai/ai_sense.h"
#include "ai/web_trap_face.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/manip_obj.h"
#include "entity/physical_interface.h"
#include "entity/switch_obj.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/tarnok_target_choice.h"

#include "ai/web_trap_face.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/grenade.h"
#include "geometry/collision_tests.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
namespace hero_target_rules {

// As a starting bar it admits candidates behind the hero. calc_score also returns it to refuse a
// candidate, and since offer needs a strictly higher score, a refused one cannot win.
constexpr float lowest_score = -std::numeric_limits<float>::max();
constexpr unsigned seen_by_eyes = 8;
constexpr unsigned no_ray = 0;
constexpr unsigned beamable_ray = 4;
constexpr unsigned terrain_and_beamable_ray = 5;
// 72 degrees, the tolerance calc_score gives to get_motion_dir.
constexpr float stick_tolerance = 1.2566371f;
// Compared with the y of the hero's up axis: below about -0.83 he is tilted more than some 146
// degrees from upright.
constexpr float upside_down_y = -0.830078125f;
constexpr float target_pi = 3.14159265f;

// Shared by all searches and never reset; ray_hit alone raises it.
unsigned rays_cast = 0;

bool targetable(const entity* e) { return e->is_alive() && e->allow_targeting(); }

// Ordinary entities pass without further checks; special targets must also be alive and allow
// targeting.
bool passes_special_check(const entity* e) { return !e->is_special_target() || targetable(e); }

bool is_switch(const entity* e) { return e->get_flavor() == SWITCH && e->is_a_switch(); }

bool is_manip(const entity* e) { return e->get_flavor() == MANIP; }

// The flavor test has to come first, since the cast to switch_obj relies on it.
bool web_targetable_switch(const entity* e)
{
  if (!is_switch(e))
    return false;
  const auto* s = static_cast<const switch_obj*>(e);
  return s->can_web_target() && s->can_be_flipped();
}

bool is_live_grenade(const entity* e)
{
  return e->is_a_grenade() && static_cast<const grenade*>(e)->is_live_grenade();
}

bool is_prone(const entity* e) { return e->ai_ifc() && e->ai_ifc()->is_prone(); }

bool standing(const entity* e) { return e->physical_ifc() && e->physical_ifc()->is_effectively_standing(); }

// An enemy the web trap holds weighs less the tighter it is tied: the shot goes to free ones.
float web_shot_weight(const ai_interface* ai)
{
  // The trap is recognized by the enemy's current goal. An enemy with another goal, or none,
  // counts as free and weighs 2.
  const auto* trap = dynamic_cast<const web_trap_face*>(ai->get_current_goal());
  if (!trap)
    return 2.0f;
  const float percent = trap->get_trap_percent();
  // Untied gives 0.25, half tied 0.125, and 95 percent or more 0.0125. The clamp keeps the weight
  // above 0, because calc_score refuses a candidate whose two weights are both 0.
  return 0.25f * (1.0f - std::clamp(percent, 0.0f, 0.95f));
}

// The running best of one choice: a candidate wins when its score is above the bar.
class target_search
{
public:
  // A bar of 0 admits only candidates on the side the score looks toward; lowest_score admits
  // those behind as well. The goal must have an entity and an owner, which calc_best_target checks
  // beforehand. The position is read once, through hero, so hero must stay declared before at.
  target_search(const tarnokX_ai_goal& g, float start_bar)
      : goal(g), hero(g.get_my_entity()), brain(g.get_owner()), at(hero->get_abs_position()),
        bar(start_bar)
  {
  }

  float score(entity* e, float a, float d, bool stick) const { return goal.calc_score(e, a, d, stick); }
  float eye_range() const { return brain->get_eyes().get_max_dist(); }

  // The entities of the enemy brains within r, seen by the hero's eyes unless flags say else.
  std::vector<entity*> enemies(float r, unsigned flags = seen_by_eyes) const
  {
    return brains(brain->get_enemy_team(), flags, r);
  }
  std::vector<entity*> brains(unsigned team_mask, unsigned flags, float r) const
  {
    std::vector<ai_interface*> found;
    brain->find_ais_by_team(&found, team_mask, flags, r);
    std::vector<entity*> out;
    for (ai_interface* ai : found)
      if (ai->get_my_entity())
        out.push_back(ai->get_my_entity());
    return out;
  }
  // The search's entities within r of the point (the hero's position when null).
  std::vector<entity*> nearby(int flags, float r, const vector3d* point = nullptr) const
  {
    // The hero's region is passed only when the search is centered on him; another point goes
    // without one. The shared result list is returned by value, so a later search does not disturb
    // a caller's loop.
    hero->find_entities(flags, point ? *point : at, r, point ? nullptr : hero->get_primary_region(), true);
    return *entity::found_entities;
  }
  // What the ray from the hero to e first hits: null for nothing, the hit entity, or the
  // hero himself for terrain.
  entity* ray_hit(const entity* e, unsigned flags) const
  {
    ++rays_cast;
    vector3d hit;
    vector3d normal;
    entity* hit_entity = nullptr;
    if (!find_intersection(at, e->get_abs_position(), hero->get_primary_region(), flags, &hit, &normal, nullptr,
                           &hit_entity))
      return nullptr;
    // Returning the hero for terrain lets callers tell a wall from a clear line without a second
    // result. They must compare with t.hero before treating the hit as an obstacle entity.
    return hit_entity ? hit_entity : hero;
  }
  bool ray_clear(const entity* e, unsigned flags) const
  {
    // Terrain comes back as the hero, which is not e, so it counts as blocked.
    const entity* hit = ray_hit(e, flags);
    return !hit || hit == e;
  }
  // e becomes the best when s beats the bar and, with ray flags, the ray to it is clear.
  void offer(entity* e, float s, unsigned ray)
  {
    // The score is tested first, so no ray is cast for a candidate that would lose anyway. On a
    // tie the earlier candidate stays.
    if (s > bar && (ray == no_ray || ray_clear(e, ray)))
      take(e, s);
  }
  // Sets the best without any test, so it may also lower the bar or store null;
  // choose_vehicle_cone uses the null to cancel a choice.
  void take(entity* e, float s)
  {
    best = e;
    bar = s;
  }
  // The locked threat the ray reaches, or null.
  entity* locked_threat() const
  {
    // A lock behind terrain or another entity counts as no lock here. Range, score and life are
    // left to the caller.
    entity* t = brain->threat_locked() ? brain->get_desired_threat() : nullptr;
    return t && ray_clear(t, terrain_and_beamable_ray) ? t : nullptr;
  }
  float distance2(const entity* e) const { return (e->get_abs_position() - at).length2(); }

  const tarnokX_ai_goal& goal;
  entity* hero;
  ai_interface* brain;
  vector3d at;
  entity* best = nullptr;
  float bar;
};

// Enemies and objects share one bar, so an object wins only by outscoring the best enemy. With
// priority 1, a grenade straight ahead at 2 scores 0.5 and beats an enemy ahead at 4 with 0.25.
entity* choose_threat(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), beamable_ray);
  for (entity* e : t.nearby(0x50050, t.eye_range())) {
    bool qualifies = false;
    // Grenades are settled first, so one that is not live cannot qualify through the later
    // branches.
    if (e->is_a_grenade())
      qualifies = is_live_grenade(e);
    else if (is_manip(e))
      qualifies = e->is_visible() && e->damage_ifc() && targetable(e);
    else
      qualifies = !e->ai_ifc() && e->get_flavor() != SWITCH && targetable(e);
    if (qualifies)
      t.offer(e, t.score(e, 1.0f, 1.0f, true), terrain_and_beamable_ray);
  }
  return t.best;
}

// Goes in strict order: a locked threat, then the best enemy, then objects. An object is
// considered only when no enemy was chosen, however well it would score.
entity* choose_impact_web(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  if (entity* locked = t.locked_threat())
    return locked;
  // Hanging nearly head down, the hero may also pick targets that score below 0, those behind him.
  if (t.hero->get_abs_po().get_y_facing().y < upside_down_y)
    t.bar = lowest_score;
  const bool stick = !goal.classic_controls_enabled();
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), no_ray);
  if (t.best)
    return t.best;
  for (entity* e : t.nearby(0x10030, t.eye_range())) {
    // Switches are exempt from the damage component test, since they are judged by whether a web
    // can flip them.
    if (e->ai_ifc() || is_manip(e) || (e->get_flavor() != SWITCH && !e->damage_ifc()))
      continue;
    const bool qualifies = e->get_flavor() == SWITCH ? e->is_visible() && web_targetable_switch(e)
                                                     : passes_special_check(e);
    if (qualifies)
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), terrain_and_beamable_ray);
  }
  return t.best;
}

bool web_shot_object(const entity* e)
{
  return e->get_flavor() == SWITCH ? web_targetable_switch(e) : passes_special_check(e);
}

// Grenades within the web's reach that beat the choice so far.
void grenade_override(const tarnokX_ai_goal& goal, target_search& t)
{
  // Call this after the main choice is in t: a grenade must beat that choice's score, or 0 when
  // there is none.
  if (!goal.allow_grenade_override)
    return;
  for (entity* e : t.nearby(0x10040, goal.web_tieup_length))
    t.offer(e, t.score(e, 1.0f, 1.0f, true), terrain_and_beamable_ray);
}

// Along the aimed look-around line: the candidate it touches nearest to its start.
entity* choose_along_look(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  line_info line;
  line.start = goal.look_around_from;
  line.end = line.start + normalized(goal.look_around_to - goal.look_around_from) * goal.web_tieup_length;
  line.check_collision(0x2605, false);
  // The line is cut at its first hit, so candidates beyond a wall are not tested.
  const vector3d end = line.hit ? line.hit_point : line.end;
  const float length = (end - line.start).length();
  if (length < 0.001f)
    return nullptr;
  // A sphere around the midpoint with half the length as radius just encloses the segment: a line
  // of 10 is searched within 5 of its middle. The enemies below are gathered around the hero
  // instead.
  const vector3d middle = (line.start + end) * 0.5f;
  std::vector<entity*> candidates;
  for (entity* e : t.nearby(0x10060, length * 0.5f, &middle))
    if (web_shot_object(e))
      candidates.push_back(e);
  for (entity* e : t.enemies(length))
    if (targetable(e) && !is_prone(e))
      candidates.push_back(e);
  entity* nearest = nullptr;
  float nearest_d2 = std::numeric_limits<float>::max();
  for (entity* e : candidates) {
    vector3d touch;
    vector3d normal;
    // The segment ends on this entity's surface, so its known hit point is used instead of testing
    // the segment again.
    if (e == line.hit_entity)
      touch = line.hit_point;
    else if (!collide_segment_entity(line.start, end, e, &touch, &normal, 0.5f, true))
      continue;
    const float d2 = (touch - line.start).length2();
    if (d2 < nearest_d2) {
      nearest = e;
      nearest_d2 = d2;
    }
  }
  return nearest;
}

entity* choose_web_shot(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  const float reach = goal.web_tieup_length;
  // A lock that is prone or too far leaves the choice empty, and then only a grenade can fill it;
  // other enemies are not looked at. A lock the ray cannot reach counts as none and falls through
  // to the free search.
  if (entity* locked = t.locked_threat()) {
    if (!is_prone(locked) && t.distance2(locked) <= reach * reach)
      t.take(locked, t.score(locked, 1.0f, 1.0f, true));
    grenade_override(goal, t);
    return t.best;
  }
  const ai_locomotion_tarnok* loco = goal.get_hero_locomotion();
  // In the look-around view the line decides alone, so the scored search below is skipped.
  if (loco && loco->look_around_view())
    return choose_along_look(goal);
  for (entity* e : t.enemies(reach))
    if (targetable(e) && !is_prone(e)) {
      // Given as both weights, w counts squared for targets ahead: a free enemy gets a factor of
      // 4, one just caught 0.0625.
      const float w = web_shot_weight(e->ai_ifc());
      t.offer(e, t.score(e, w, w, true), beamable_ray);
    }
  for (entity* e : t.nearby(0x10060, reach))
    if (web_shot_object(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), terrain_and_beamable_ray);
  return t.best;
}

entity* choose_web_laser(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  // The threat is read directly instead of through locked_threat so that the angle is tested
  // before a ray is cast. A lock that fails either test leads to the free search.
  entity* threat = t.brain->threat_locked() ? t.brain->get_desired_threat() : nullptr;
  if (threat && t.brain->get_xz_rotation_to_point(threat->get_abs_position()) < target_pi / 2.0f &&
      t.ray_clear(threat, terrain_and_beamable_ray)) {
    t.take(threat, t.score(threat, 1.0f, 1.0f, true));
    grenade_override(goal, t);
    return t.best;
  }
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), beamable_ray);
  for (entity* e : t.nearby(0x50050, t.eye_range())) {
    // For a grenade being live is enough; other objects need a damage component and must be
    // neither carried objects, switches nor things with a brain.
    const bool qualifies = e->is_a_grenade() ? is_live_grenade(e)
                                             : !is_manip(e) && e->damage_ifc() && !e->ai_ifc() &&
                                                   e->get_flavor() != SWITCH && targetable(e);
    if (qualifies)
      t.offer(e, t.score(e, 1.0f, 1.0f, true), terrain_and_beamable_ray);
  }
  return t.best;
}

entity* choose_web_yank(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  const float reach = goal.web_yank_length;
  // A lock beyond the yank length yields no target at all, rather than some nearer enemy.
  if (entity* locked = t.locked_threat())
    return t.distance2(locked) <= reach * reach ? locked : nullptr;
  const bool stick = !goal.classic_controls_enabled();
  for (entity* e : t.enemies(reach))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), beamable_ray);
  return t.best;
}

// Breakable things: no brain, neither carried objects nor switches, with a damage component.
bool breakable(const entity* e)
{
  return !e->ai_ifc() && !is_manip(e) && e->get_flavor() != SWITCH && e->allow_targeting() && e->damage_ifc();
}

entity* choose_melee(const tarnokX_ai_goal& goal)
{
  // Starting from the lowest bar lets an enemy behind the hero be chosen when nothing better is
  // there.
  target_search t(goal, lowest_score);
  for (entity* e : t.enemies(3.0f))
    if (!is_prone(e) && targetable(e)) {
      // Two weights of 2 make a close enemy ahead count four times: priority 1 at distance 2
      // scores 2. One behind would score below 0 and is scored again by distance alone, giving 0.5
      // at the same distance, so it still beats an enemy ahead at 4 with 0.25.
      float s = t.score(e, 2.0f, 2.0f, true);
      if (s < 0.0f)
        s = t.score(e, 0.0f, 1.0f, true);
      t.offer(e, s, beamable_ray);
    }
  // Remembered because t.best changes during the second loop, while the enemy to skip is the
  // winner of the first.
  const entity* close = t.best;
  for (entity* e : t.enemies(6.0f))
    if (!is_prone(e) && e != close && targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), beamable_ray);
  // Objects must score above 0 even if the best enemy lies behind with a negative score, so the
  // hero does not turn round to hit a crate.
  t.bar = std::max(t.bar, 0.0f);
  for (entity* e : t.nearby(0x50010, 3.0f))
    if (breakable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), terrain_and_beamable_ray);
  return t.best;
}

entity* choose_lockon(const tarnokX_ai_goal& goal)
{
  target_search t(goal, lowest_score);
  // With lock_use_los off the flags are 0 and no ray is cast, so enemies out of sight can be
  // locked too.
  for (entity* e : t.enemies(t.eye_range(), goal.lock_use_los ? seen_by_eyes : 0))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), no_ray);
  return t.best;
}

// The best score of the enemies within 3 that the ray reaches, at least the floor: what a
// nearby object must beat to be chosen over fighting.
float enemy_bar(target_search& t, float floor)
{
  float bar = lowest_score;
  for (entity* e : t.enemies(3.0f))
    if (targetable(e)) {
      const float s = t.score(e, 1.0f, 1.0f, true);
      if (s > bar && t.ray_clear(e, beamable_ray))
        bar = s;
    }
  return std::max(bar, floor);
}

// Nothing, the switch or a part of the switch's own conglomerate.
bool switch_ray_clear(target_search& t, entity* sw)
{
  entity* hit = t.ray_hit(sw, terrain_and_beamable_ray);
  // The hero as result means terrain, so he is ruled out before the owners are compared.
  if (!hit || hit == sw)
    return true;
  return hit != t.hero && hit->get_conglom_owner() == sw->get_conglom_owner();
}

entity* choose_switch(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  // Behind the hero a score is cosine times distance, so this floor of about -3.5 admits a switch
  // 2.5 straight behind (-2.5). An enemy ahead at 2 with priority 1 raises the bar to 0.5, which a
  // switch ahead at 2.5 (0.4) does not beat.
  t.bar = enemy_bar(t, 5.0f * std::cos(3.0f * target_pi / 4.0f));
  for (entity* e : t.nearby(0x10020, 5.0f)) {
    if (!is_switch(e))
      continue;
    const auto* sw = static_cast<const switch_obj*>(e);
    // The search above covers 5, which leaves room for a radius modifier of up to 2.
    const float reach = 2.5f * sw->get_radius_mod();
    if (!sw->can_be_flipped() || sw->ignore_hero() || t.distance2(e) > reach * reach)
      continue;
    const float s = t.score(e, 1.0f, 1.0f, true);
    if (s > t.bar && switch_ray_clear(t, e))
      t.take(e, s);
  }
  return t.best;
}

bool stackable(const entity* e) { return is_manip(e) && static_cast<const manip_obj*>(e)->is_stackable(); }

// Not steeply below the hero, nor more than 1.5 above him.
bool within_reach_height(const target_search& t, const entity* e)
{
  const vector3d offset = e->get_abs_position() - t.at;
  // Down to 0.5 below him passes at once. Lower, the slope decides: 1 down and 1 across gives
  // -0.71 and passes, 1 down and 0.5 across gives -0.89 and is refused.
  return offset.y < -0.5f ? normalized(offset).y >= -0.85f : offset.y <= 1.5f;
}

// Another carried object in the way does not block, so one standing behind others in a pile can
// still be reached.
bool pickup_ray_clear(target_search& t, const entity* e)
{
  const entity* hit = t.ray_hit(e, terrain_and_beamable_ray);
  return !hit || hit == e || (hit != t.hero && is_manip(hit));
}

entity* choose_manip_pickup(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  // The floor is about -1.8: an object 1 straight behind scores -1 and passes, one 2.5 straight
  // behind scores -2.5 and does not.
  t.bar = enemy_bar(t, 2.5f * std::cos(3.0f * target_pi / 4.0f));
  const physical_interface* own = t.hero->physical_ifc();
  const entity* attached = own ? own->get_control_parent() : nullptr;
  for (entity* e : t.nearby(0x50010, 2.5f)) {
    // Skips what the hero is attached to and objects whose physics are enabled.
    if (!is_manip(e) || e == attached || (e->physical_ifc() && e->physical_ifc()->is_enabled()))
      continue;
    const float s = t.score(e, 1.0f, 1.0f, true);
    bool examine = s > t.bar;
    // Between two stackable objects height replaces the score: the higher one wins if the two are
    // less than 1 apart horizontally, so a pile is taken from the top. The take below may then
    // lower the bar.
    if (t.best && stackable(e) && stackable(t.best)) {
      const vector3d apart = e->get_abs_position() - t.best->get_abs_position();
      examine = apart.xz_length2() < 1.0f && e->get_abs_position().y > t.best->get_abs_position().y;
    }
    if (examine && within_reach_height(t, e) && pickup_ray_clear(t, e))
      t.take(e, s);
  }
  return t.best;
}

entity* choose_throw(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  const bool on_ground = standing(t.hero);
  entity* threat = t.brain->threat_locked() ? t.brain->get_desired_threat() : nullptr;
  // On the ground a lock is accepted in any direction; in the air it must score above 0, so it
  // cannot lie behind. A lock that fails leads to the free search.
  if (threat && (on_ground || t.score(threat, 1.0f, 1.0f, true) > 0.0f) &&
      t.ray_clear(threat, terrain_and_beamable_ray))
    return threat;
  // In the air only what lies within 60 degrees of the facing.
  const auto throw_score = [&t, on_ground](entity* e) {
    // With the distance weight at 0 the score is priority times cosine, and 0.5 is 60 degrees at
    // priority 1. The -1 returned lies under the starting bar of 0, so it is a refusal.
    if (!on_ground && t.score(e, 1.0f, 0.0f, false) < 0.5f)
      return -1.0f;
    return t.score(e, 1.0f, 1.0f, on_ground);
  };
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, throw_score(e), no_ray);
  if (t.best)
    return t.best;
  for (entity* e : t.nearby(0x50010, t.eye_range()))
    if (breakable(e))
      t.offer(e, throw_score(e), terrain_and_beamable_ray);
  return t.best;
}

entity* choose_civilian(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  // Asks for brains of every team and then drops the hero's enemies, so neutral and friendly
  // characters both remain.
  for (entity* e : t.brains(0xFFFFFFFFu, seen_by_eyes, 2.5f)) {
    const ai_interface* ai = e->ai_ifc();
    if (ai && !ai->is_prone() && !t.brain->is_enemy(ai) && e->is_alive() && e->is_special_target() &&
        ai->can_be_carried())
      t.offer(e, t.score(e, 1.0f, 1.0f, true), no_ray);
  }
  return t.best;
}

bool jump_attack_candidate(const target_search& t, const entity* e)
{
  // The target must be more than 1 below the hero.
  return targetable(e) && e->damage_ifc() && e->get_abs_position().y < t.at.y - 1.0f;
}

entity* choose_jump_attack(const tarnokX_ai_goal& goal)
{
  constexpr float reach = 17.5f;
  target_search t(goal, lowest_score);
  entity* threat = t.brain->threat_locked() ? t.brain->get_desired_threat() : nullptr;
  // Height and distance are tested before the ray. A lock that fails one of them does not end the
  // choice; the enemies within reach are still weighed.
  if (threat && jump_attack_candidate(t, threat) && t.distance2(threat) <= reach * reach &&
      t.ray_clear(threat, terrain_and_beamable_ray))
    return threat;
  for (entity* e : t.enemies(reach))
    if (jump_attack_candidate(t, e))
      t.offer(e, t.score(e, 1.0f, 1.0f, true), no_ray);
  return t.best;
}

// Serves two kinds of action, which differ only in whether the stick may turn the direction of the
// score. Objects are considered only when no enemy was chosen.
entity* choose_vehicle_target(const tarnokX_ai_goal& goal, bool stick)
{
  target_search t(goal, 0.0f);
  if (entity* locked = t.locked_threat())
    return locked;
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), no_ray);
  if (t.best)
    return t.best;
  for (entity* e : t.nearby(0x10010, t.eye_range()))
    if (!e->ai_ifc() && e->damage_ifc() && !is_manip(e) && passes_special_check(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), terrain_and_beamable_ray);
  return t.best;
}

// The cosine a candidate at distance l must beat; 2 (none passes) from 40 on.
float cone_cos(float l, bool on_ground)
{
  constexpr float deg = target_pi / 180.0f;
  const float from = on_ground ? 10.0f : 15.0f;
  for (int band = 0; band < 4; ++band)
    if (l < 10.0f * static_cast<float>(band + 1))
      return std::cos((from + 5.0f * static_cast<float>(band)) * deg);
  return 2.0f;
}

// Scores by cosine over distance without calc_score, so neither target priority nor the stick
// plays a part.
entity* choose_vehicle_cone(const tarnokX_ai_goal& goal)
{
  target_search t(goal, 0.0f);
  const vector3d facing = t.hero->get_abs_po().get_z_facing();
  for (entity* e : t.enemies(40.0f)) {
    if (!targetable(e))
      continue;
    const vector3d offset = e->get_abs_position() - t.at;
    if (offset.length2() <= 0.0001f)
      continue;
    const float l = offset.length();
    const float c = dot(facing, offset / l);
    const float s = c / l;
    if (s <= t.bar)
      continue;
    const bool on_ground = standing(e);
    // Too close straight ahead: nothing, and what follows must score better still.
    if (l < (on_ground ? 5.0f : 3.0f)) {
      // Taking null drops the choice so far and keeps the bar: a standing enemy 4 straight ahead
      // sets 0.25, and one ahead at 20 with 0.05 can no longer win. Since the bar stays, the
      // outcome does not depend on which of the two comes first.
      if (c > std::cos(10.0f * target_pi / 180.0f))
        t.take(nullptr, s);
      continue;
    }
    if (c > cone_cos(l, on_ground))
      t.take(e, s);
  }
  return t.best;
}

entity* choose_villain_release(const tarnokX_ai_goal& goal)
{
  target_search t(goal, lowest_score);
  if (entity* locked = t.locked_threat())
    return locked;
  // While the hero has a vehicle slave the stick is left out of the score.
  const bool stick = !t.brain->get_vehicle_slave();
  for (entity* e : t.enemies(t.eye_range()))
    if (targetable(e))
      t.offer(e, t.score(e, 1.0f, 1.0f, stick), no_ray);
  return t.best;
}

bool follows_constant_target(tarnokX_ai_goal::eKivoraAction kind)
{
  using k = tarnokX_ai_goal;
  // The first test is a range over the enum, so it depends on the order of its values: a kind
  // placed between action_threat and action_lockon would follow the constant target too.
  return (kind >= k::action_threat && kind <= k::action_lockon) || kind == k::action_throw ||
         kind == k::action_jump_attack;
}

}  // namespace hero_target_rules
}  // namespace

unsigned target_choice_rays_cast() { return hero_target_rules::rays_cast; }

// Rates e by priority, by angle from the hero's facing or the stick's direction, and by distance.
// Higher is better, and a negative score means behind that direction. A weight of 0 leaves its
// part out; if both are 0 the candidate is refused.
float tarnokX_ai_goal::calc_score(entity* e, float angle_weight, float dist_weight, bool use_stick) const
{
  const entity* hero = get_my_entity();
  if (!e || !hero || e == hero)
    return hero_target_rules::lowest_score;
  const po& frame = hero->get_abs_po();
  vector3d dir = frame.get_z_facing();
  const ai_locomotion_tarnok* loco = use_stick ? get_hero_locomotion() : nullptr;
  // While crawling, swinging or zipping the stick is ignored and the facing counts.
  if (loco && loco->mode != ai_locomotion_tarnok::LOCO_MODE_CROUCHED_AND_CRAWLING &&
      loco->mode != ai_locomotion_tarnok::LOCO_MODE_SWINGING && loco->mode != ai_locomotion_tarnok::LOCO_MODE_ZIPPING)
    switch (loco->get_motion_dir(hero_target_rules::stick_tolerance)) {
    case ai_locomotion_tarnok::LOCO_DIR_LEFT: dir = -frame.get_x_facing(); break;
    case ai_locomotion_tarnok::LOCO_DIR_RIGHT: dir = frame.get_x_facing(); break;
    case ai_locomotion_tarnok::LOCO_DIR_BACK: dir = -frame.get_z_facing(); break;
    default: break;
    }
  float p = 1.0f;
  if (e->ai_ifc())
    p = e->ai_ifc()->get_target_priority();
  else if (e->damage_ifc())
    p = e->damage_ifc()->get_target_priority();
  const vector3d offset = e->get_abs_position() - hero->get_abs_position();
  const float l = offset.length();
  // A priority of 0 or less takes an entity out of the choice. The length test also guards the
  // divisions by l below.
  if (p <= 0.0f || l <= 0.0001f)
    return hero_target_rules::lowest_score;
  if (angle_weight > 0.0f) {
    float s = p * angle_weight * dot(dir, offset / l);
    // Ahead, the score falls with distance: priority 1 gives 0.5 at 2 and 0.25 at 4. Behind, it is
    // multiplied by distance instead, giving -2 and -4, so the nearer still wins. Priority counts
    // squared ahead and cancels out behind.
    if (dist_weight > 0.0f)
      s *= s > 0.0f ? p * dist_weight / l : l * dist_weight / p;
    return s;
  }
  return dist_weight > 0.0f ? p * dist_weight / l : hero_target_rules::lowest_score;
}

// Each choice builds its target_search from the entity and owner tested here, so this check must
// stay in front of them.
entity* tarnokX_ai_goal::calc_best_target(eKivoraAction kind, bool force)
{
  namespace rules = hero_target_rules;
  if (!get_my_entity() || !owner)
    return nullptr;
  // With constant targeting the owner's desired threat is returned as it stands, without a test of
  // range, score or ray. Kinds that do not follow it get no target unless force is set.
  if (constant_targetting && !force)
    return rules::follows_constant_target(kind) ? owner->get_desired_threat() : nullptr;
  switch (kind) {
  case action_none: return nullptr;
  case action_threat: return rules::choose_threat(*this);
  case action_impact_web: return rules::choose_impact_web(*this);
  case action_web_shot: return rules::choose_web_shot(*this);
  case action_web_laser: return rules::choose_web_laser(*this);
  case action_web_yank: return rules::choose_web_yank(*this);
  case action_melee: return rules::choose_melee(*this);
  case action_lockon: return rules::choose_lockon(*this);
  case action_switch: return rules::choose_switch(*this);
  case action_manip_pickup: return rules::choose_manip_pickup(*this);
  case action_throw: return rules::choose_throw(*this);
  case action_civ_pickup: return rules::choose_civilian(*this);
  case action_jump_attack: return rules::choose_jump_attack(*this);
  case action_vehicle_target: return rules::choose_vehicle_target(*this, false);
  case action_vehicle_cone: return rules::choose_vehicle_cone(*this);
  case action_villain_target: return rules::choose_vehicle_target(*this, !owner->get_vehicle_slave());
  case action_villain_release: return rules::choose_villain_release(*this);
  }
  return nullptr;
}
