#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/gun_ai_actions.h"
#include "core/path_graph.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "items/thrown_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

int grimbo_cover_pair::compare_criteria = 1;

int grimbo_cover_pair::compare(const void* a, const void* b)
{
  const float sa = static_cast<const grimbo_cover_pair*>(a)->score;
  const float sb = static_cast<const grimbo_cover_pair*>(b)->score;
  if (sa > sb)
    return compare_criteria == 1 ? 1 : -1;
  if (sa < sb)
    return compare_criteria == 1 ? -1 : 1;
  return 0;
}

namespace
{
using S = grimbo_skirmish_ai_goal;

constexpr float ram_grace = 4.0f;
constexpr float strafe_limit = 30.0f;
constexpr float evade_jockey_speed = 50.0f;
constexpr float skirmish_grenade_margin = 10.0f;
constexpr float hover_full_turn = 6.2831853f;
constexpr float notice_seconds = 4.5f;
constexpr float brief_notice_seconds = 0.5f;
constexpr float evade_notice_seconds = 2.0f;
constexpr float zoom_notice_seconds = 5.0f;

vector3d ram_unit_if_long(const vector3d& v) { return v.length2() > 1e-10f ? v / v.length() : v; }

// The search shared by skirmish and transit points: the candidates of the path graph by
// score, lowest first; accept says which nodes may be had at all.
template <class Accept>
std::vector<grimbo_cover_pair> rank_nodes(const path_graph& g, const S& goal, const vector3d& threat_pos,
                                          const vector3d& view_dir, float min_dist, float max_dist, float facing_fudge,
                                          float penalty, Accept accept)
{
  std::vector<grimbo_cover_pair> candidates;
  const bool limits = min_dist >= 0.0f || max_dist >= 0.0f;
  for (int i = 0; i < g.get_num_nodes(); ++i)
  {
    const vector3d p = g.get_node(i)->position;
    if (!accept(p) || goal.check_if_point_invades_personal_space(p))
      continue;
    const vector3d v = p - threat_pos;
    const float d2 = v.length2();
    if (limits && min_dist >= 0.0f && !(d2 > min_dist * min_dist))
      continue;
    if (limits && max_dist >= 0.0f && !(d2 < max_dist * max_dist))
      continue;
    candidates.push_back({p, d2 + (dot(v, view_dir) < facing_fudge ? penalty : 0.0f)});
  }
  if (candidates.size() > 1)
  {
    grimbo_cover_pair::compare_criteria = 1;
    std::qsort(candidates.data(), candidates.size(), sizeof(grimbo_cover_pair), grimbo_cover_pair::compare);
  }
  return candidates;
}

const vector3d& pick_among_best(const std::vector<grimbo_cover_pair>& c)
{
  const int n = static_cast<int>(c.size());
  return c[static_cast<std::size_t>(enemy_random::choice(n < 5 ? n : 5))].point;
}
} // namespace

bool grimbo_skirmish_ai_goal::find_skirmish_point(const vector3d& threat_pos, const vector3d& view_dir, vector3d& out,
                                                  float min_dist, float max_dist) const
{
  const path_graph* g = owner->get_current_path_graph();
  if (!g)
    return false;
  const auto candidates = rank_nodes(*g, *this, threat_pos, view_dir, min_dist, max_dist, 0.2f, 1000.0f,
                                     [](const vector3d&) { return true; });
  if (candidates.empty())
    return false;
  out = pick_among_best(candidates);
  return true;
}

bool grimbo_skirmish_ai_goal::find_transit_point(const vector3d& threat_pos, const vector3d& view_dir, vector3d& out,
                                                 float min_dist, float max_dist)
{
  const path_graph* g = owner->get_current_path_graph();
  if (!g)
    return false;
  const auto candidates =
      rank_nodes(*g, *this, threat_pos, view_dir, min_dist, max_dist, forward_facing_fudge_factor, 100.0f,
                 [this](const vector3d& p) { return (p - transit_goal).length2() < transit_progress; });
  if (candidates.empty())
    return false;
  out = pick_among_best(candidates);
  const float g2 = (out - transit_goal).length2();
  const float old_progress = transit_progress;
  const bool zoom = enemy_random::chance(transit_chance_to_zoom_ahead);
  transit_progress = transit_forwardosity * g2 * (zoom ? 0.7f : 1.0f);
  ai_post_message(zoom_notice_seconds, zoom ? "zooming (old %g) (new %g)" : "not zooming (old %g) (new %g)",
                  static_cast<double>(std::sqrt(old_progress)), static_cast<double>(std::sqrt(transit_progress)));
  transit_progress = std::max(transit_progress, 100.0f);
  return true;
}

void grimbo_skirmish_ai_goal::goto_point(const vector3d& p, float radius, bool run)
{
  owner->goto_position(p, radius, run, true, false);
}

// A search within the distance bands, again without limits when that finds nothing.
void grimbo_skirmish_ai_goal::escape_search(bool transit)
{
  const vector3d at = threat()->get_abs_position();
  const vector3d view = camera_facing();
  if (transit)
  {
    if (!find_transit_point(at, view, move_target, kinda_close, too_far))
      find_transit_point(at, view, move_target, -1.0f, -1.0f);
  }
  else if (!find_skirmish_point(at, view, move_target, kinda_close, too_far))
    find_skirmish_point(at, view, move_target, -1.0f, -1.0f);
}

void grimbo_skirmish_ai_goal::frame_advance_escape(float)
{
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    escape_step = brain.has(MOD_MOVE) ? 1 : brain.has(MOD_TRANSIT) ? 2 : 0;
  }
  switch (escape_step)
  {
  case 0:
  case 1:
    // The search is around the threat: without one it waits.
    if (!threat())
      break;
    escape_search(escape_step == 1);
    goto_point(move_target, escape_step == 1 ? 4.0f : 3.0f, false);
    escape_step = 3;
    break;
  case 2:
    goto_point(transit_goal, 4.0f, false);
    escape_step = 3;
    break;
  case 3:
    if (owner->reached_dest())
      escape_step = 4;
    else if (brain.has(MOD_TRANSIT) && threat())
      try_to_do_an_attack(escape_attacks, &threat_info);
    break;
  case 4:
  case 5:
    escape_step = 6;
    break;
  default:
    brain.set_state(BRAIN_IDLE, 1);
    break;
  }
}

float grimbo_skirmish_ai_goal::draw_side_factor(const vector3d& side)
{
  const float s = dot(camera_facing(), side);
  return s > 0.5f ? 1.0f : s < -0.5f ? -1.0f : enemy_random::signed_unit();
}

void grimbo_skirmish_ai_goal::strafe_start()
{
  const entity* t = threat();
  const bool ram = !(enemy_random::unit() > ram_strafe_percent) ||
                   (threat_is_hero && !hero_swinging() && threat_info.unit_vector_self_to_target(false)->y > 0.5f);
  if (ram)
  {
    ai_post_message(notice_seconds, "Here I come!");
    render_text = pstring("STRAFE_RAM");
    goto_point(t->get_abs_position(), 3.0f, true);
    strafe_step = 1;
    return;
  }
  ai_post_message(notice_seconds, "Slide slide, slip and slide!");
  render_text = pstring("STRAFE_SLIDE");
  const po& tp = t->get_abs_po();
  side_factor = draw_side_factor(tp.get_x_facing());
  move_target = t->get_abs_position() + tp.get_z_facing() * (side_factor * slide_distance) + vector3d{0.0f, 1.0f, 0.0f};
  goto_point(move_target, 3.0f, true);
  strafe_step = 2;
}

void grimbo_skirmish_ai_goal::ram_hit()
{
  entity* t = threat();
  const vector3d at = get_my_entity()->get_abs_position();
  const vector3d dir = ram_unit_if_long(t->get_abs_position() - at);
  if (t->has_damage_ifc() && t->is_alive())
    t->damage_ifc()->apply_damage(t, static_cast<int>(ram_damage), DAMAGE_BLAST, at, dir, 0, pstring(""),
                                  vector3d{0.0f, 0.0f, 0.0f});
  if (!t->ai_ifc() && t->physical_ifc())
    t->physical_ifc()->apply_force_increment(ram_unit_if_long(dir + vector3d{0.0f, 1.0f, 0.0f}) * ram_force,
                                             physical_interface::IMPULSE_FORCE, IGNORE_LOC, 0);
}

void grimbo_skirmish_ai_goal::strafe_ram(float)
{
  const vector3d at = threat()->get_abs_position();
  const bool napalm = active_weapon == WEAPON_NAPALM_RUN;
  if (!owner->reached_dest() && sight_grace > 0.0f)
  {
    goto_point(at + vector3d{0.0f, napalm ? 2.0f : 0.0f, 0.0f}, 3.0f, true);
    if (!has_actions())
      try_to_do_an_attack(strafe_attacks, &threat_info);
    return;
  }
  if (napalm && !probe_hit())
  {
    goto_point(at + vector3d{0.0f, 2.0f, 0.0f} + get_my_entity()->get_abs_po().get_z_facing() * 5.0f, 3.0f, true);
    return;
  }
  if (threat_info.distance_to_target(false) < ultra_close)
    ram_hit();
  strafe_step = 6;
}

void grimbo_skirmish_ai_goal::strafe_slide()
{
  const entity* t = threat();
  if (threat_info.distance_to_target(false) > slide_engage_distance && sight_grace > 0.0f)
  {
    if (active_weapon == WEAPON_NAPALM_RUN)
      move_target = t->get_abs_position() + vector3d{0.0f, 3.0f, 0.0f};
    else
      move_target = t->get_abs_position() + t->get_abs_po().get_x_facing() * (side_factor * slide_distance) +
                    vector3d{0.0f, 1.0f, 0.0f};
    goto_point(move_target, 3.0f, true);
    if (!has_actions())
      try_to_do_an_attack(strafe_attacks, &threat_info);
    return;
  }
  strafe_step = 3;
  brain.priority = slide_priority;
  owner->begin_drive(true);
  owner->engage_newtonian_physics(true);
}

void grimbo_skirmish_ai_goal::strafe_drive()
{
  if (owner->get_velocity() > 2.0f && threat_info.distance_to_target(false) < 1.5f * slide_engage_distance &&
      sight_grace > 0.0f)
  {
    owner->face_point(threat()->get_abs_position(), 10.0f);
    if (!has_actions())
      try_to_do_an_attack(strafe_slide_attacks, &threat_info);
    return;
  }
  owner->engage_newtonian_physics(false);
  owner->end_drive();
  brain.priority = strafe_priority;
  strafe_step = 6;
}

void grimbo_skirmish_ai_goal::frame_advance_strafing_run(float dt)
{
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    strafe_step = 0;
    strafe_timer = strafe_limit;
  }
  // Without a threat there is nothing to fly at or attack this frame.
  if (!threat())
    return;
  if (strafe_timer <= 0.0f)
    sight_grace = strafe_timer;
  else if (in_sight())
    sight_grace = ram_grace;
  switch (strafe_step)
  {
  case 0:
    strafe_start();
    break;
  case 1:
    strafe_ram(dt);
    break;
  case 2:
    strafe_slide();
    break;
  case 3:
    strafe_drive();
    break;
  default:
    brain.set_state(BRAIN_ESCAPE, escape_priority);
    break;
  }
}

void grimbo_skirmish_ai_goal::hover_jockey()
{
  const entity* me = get_my_entity();
  po turn;
  turn.set_rot(*threat_info.unit_vector_self_to_target(false), hover_full_turn * enemy_random::unit());
  const vector3d direction = turn.non_affine_slow_xform(me->get_abs_po().get_y_facing());
  owner->jockey_dir_time(direction, 1.5f * enemy_random::unit());
  ai_post_message(brief_notice_seconds, "I'm jockeying");
  if (enemy_random::chance(hover_circle_strafe_chance) && threat_info.distance_to_target(false) < kinda_far)
  {
    hover_step = 4;
    side_factor = draw_side_factor(me->get_abs_po().get_x_facing());
  }
}

void grimbo_skirmish_ai_goal::circle_strafe()
{
  const po& me = get_my_entity()->get_abs_po();
  if (!owner->is_jockeying())
  {
    owner->jockey_dir_time((me.get_x_facing() + me.get_z_facing()) * side_factor, 1.5f * enemy_random::unit());
    ai_post_message(brief_notice_seconds, "I'm cirlcing");
  }
  gun* guns[2] = {dynamic_cast<gun*>(get_glider_weapon(L_AC)), dynamic_cast<gun*>(get_glider_weapon(R_AC))};
  if (!in_sight() || has_actions() || !guns[0] || !guns[1])
    return;
  for (gun* g : guns)
  {
    fire_gun_ai_action* a = fire_gun_ai_action::acquire(this);
    a->weapon = g;
    a->fire_time = 2.0f;
    a->shot_count = -1;
    a->cocking = false;
    a->aimer = nullptr;
    add_action(a);
  }
}

void grimbo_skirmish_ai_goal::frame_advance_hover(float dt)
{
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    hover_step = 0;
    hover_timer = enemy_random::spread(hover_duration, hover_variance);
  }
  if (!threat())
    return;
  if (hover_timer == 0.0f)
    hover_step = 6;
  const auto count = [&] { count_down(hover_timer, dt); };
  const vector3d at = threat()->get_abs_position();
  switch (hover_step)
  {
  case 0:
    count();
    hover_step = in_sight() ? 3 : 1;
    break;
  case 1:
    count();
    if (!find_skirmish_point(at, camera_facing(), move_target, kinda_close, too_far))
      find_skirmish_point(at, camera_facing(), move_target, -1.0f, -1.0f);
    goto_point(move_target, 3.0f, true);
    hover_step = 2;
    break;
  case 2:
    if (!owner->reached_dest() && !in_sight())
    {
      ai_post_message(brief_notice_seconds, "on the move");
      break;
    }
    count();
    if (!in_sight())
    {
      owner->face_point(at, 1.0f);
      hover_step = 1;
    }
    else
      hover_step = 3;
    break;
  case 3:
    count();
    owner->face_point(at, 1.0f);
    if (mode_timer[4] == 0.0f)
      hover_step = 5;
    else if (!owner->is_jockeying())
      hover_jockey();
    break;
  case 4:
    count();
    owner->face_point(at, 1.0f);
    circle_strafe();
    break;
  case 5:
    count();
    owner->face_point(at, 1.0f);
    if (!in_sight())
      hover_step = 1;
    else
    {
      try_to_do_an_attack(hover_attacks, &threat_info);
      hover_step = 3;
    }
    break;
  default:
    if (brain.has(MOD_SKIRMISH))
      brain.set_state(BRAIN_STRAFE, strafe_priority);
    else
      brain.set_state(BRAIN_ESCAPE, escape_priority);
    break;
  }
}

void grimbo_skirmish_ai_goal::frame_advance_dog_fight(float dt)
{
  if (brain.has(MOD_ENTERED))
  {
    brain.clear_state_modifier(MOD_ENTERED);
    dog_fight_step = 0;
    yaw_jitter = pitch_jitter = 0.0f;
    range_factor = 1.0f;
    dog_fight_timer = enemy_random::spread(dog_fight_timeout, patience_variance);
  }
  if (!threat())
    return;
  count_down(dog_fight_timer, dt);
  if (dog_fight_timer == 0.0f)
  {
    ai_post_message(notice_seconds, "Woof woof, time's up!");
    dog_fight_step = 2;
  }
  if (dog_fight_step == 2)
  {
    brain.set_state(BRAIN_ESCAPE, escape_priority);
    return;
  }
  const entity* t = threat();
  const vector3d facing = t->get_abs_po().get_z_facing();
  if (dog_fight_step == 0)
  {
    move_target = t->get_abs_position() + facing * dog_fight_distance;
    goto_point(move_target, 2.0f, true);
    owner->face_dir(facing, 1.0f);
    ai_post_message(notice_seconds, "Let's Dog-Fight!");
    dog_fight_step = 1;
    return;
  }
  if (condition_check(dt, COND_DOG_FIGHT, false) == 0)
  {
    ai_post_message(notice_seconds, "Woof woof I'm done dog fighting!");
    dog_fight_step = 2;
    return;
  }
  static constexpr float ranges[] = {-0.25f, 0.5f, 1.0f, 1.5f};
  static constexpr const char* range_notices[] = {"Zuper close range!", "Close range!", "normal range!", "Long range!"};
  const int r = enemy_random::choice(250);
  if (r < 4)
  {
    range_factor = ranges[r];
    ai_post_message(notice_seconds, "%s", range_notices[r]);
  }
  if (r < 6)
  {
    yaw_jitter = enemy_random::unit() - 0.5f;
    pitch_jitter = 0.5f * enemy_random::unit() - 0.25f;
  }
  else if (r == 6)
    yaw_jitter = pitch_jitter = 0.0f;
  po yaw;
  yaw.set_rotate_y(yaw_jitter);
  po pitch;
  pitch.set_rotate_x(pitch_jitter);
  move_target = t->get_abs_position() + (yaw * pitch).non_affine_slow_xform(facing * (range_factor * dog_fight_distance));
  owner->face_dir(facing, 1.0f);
  goto_point(move_target, 2.0f, true);
  try_to_do_an_attack(dog_fight_attacks, &threat_info);
}

void grimbo_skirmish_ai_goal::check_grenade_evasion(float)
{
  if (evading)
    return;
  const entity* me = get_my_entity();
  const entity* ridden = riding() ? ridden_entity() : nullptr;
  scan_approaching_grenades(
      me->get_abs_position(), skirmish_grenade_margin, [this] { return !evading; },
      [&](grenade& g) {
        const thrown_item* weapon = g.get_weapon();
        if (!weapon)
          return;
        const entity* from = weapon->get_owner();
        if (from == me || (ridden && from == ridden))
          return;
        evade();
      });
}

void grimbo_skirmish_ai_goal::evade()
{
  evading = true;
  listening = false;
  const po& me = get_my_entity()->get_abs_po();
  const float side = enemy_random::unit() >= 0.5f ? 5.0f : -5.0f;
  if (ai_locomotion* l = owner->get_locomotion())
  {
    saved_jockey_speed = l->jockey_speed;
    l->jockey_speed = evade_jockey_speed;
  }
  owner->jockey_to(me.get_position() + me.get_x_facing() * side);
  ai_post_message(evade_notice_seconds, "EVADING DAMAGE!");
}
