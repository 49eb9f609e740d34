#include "ai/follow_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

namespace
{
constexpr float follow_priority = 0.15f;
constexpr float follow_sight_extra = 9999.0f;
constexpr float leader_ground_probe = 100.0f;

float next_follow_check_time() { return 0.5f + static_cast<float>(tarnok::rand()) / static_cast<float>(tarnok::rand_max); }

struct follow_names
{
  pstring max_dist{"MAX_DIST"};
  pstring leader{"LEADER"};
};
const follow_names& follow_keys()
{
  static const follow_names names;
  return names;
}
} // namespace

follow_ai_goal::follow_ai_goal(ai_interface* owner_in) : ai_goal(owner_in), check_timer(next_follow_check_time())
{
  type_name = pstring("FOLLOW");
}

ai_goal* follow_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new follow_ai_goal(to);
  g->max_dist = max_dist;
  g->leader_name = leader_name;
  return g;
}

entity* follow_ai_goal::get_leader() const { return script_handles::find_as<entity>(leader); }

vector3d follow_ai_goal::follow_point(const entity& l) const
{
  const vector3d p = l.get_abs_position();
  const ai_locomotion* loco = owner->get_locomotion();
  const physical_interface* phys = l.physical_ifc();
  if (!loco || loco->get_type() != ai_locomotion::WALK || (phys && phys->is_effectively_standing()))
    return p;
  vector3d hit;
  vector3d normal;
  if (find_intersection(p, p - vector3d{0.0f, leader_ground_probe, 0.0f}, l.get_primary_region(),
                        QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN, &hit, &normal, nullptr,
                        nullptr))
    return hit + normal;
  return p;
}

bool follow_ai_goal::can_see(const vector3d& p) const { return owner->get_eyes().check_pos(p, follow_sight_extra, nullptr); }

bool follow_ai_goal::leader_too_far() const
{
  const entity* l = get_leader();
  const entity* me = get_my_entity();
  if (!l || !me)
    return false;
  const vector3d p = follow_point(*l);
  return (p - me->get_abs_position()).xz_length2() > max_dist * max_dist || !can_see(p);
}

float follow_ai_goal::calculate_priority(float dt)
{
  priority = vote(dt);
  return priority;
}

float follow_ai_goal::vote(float dt)
{
  if (owner->get_disable_count() > 0)
    return 0.0f;
  if (!get_leader() && leader_name.length() && g_world_ptr)
  {
    leader = script_handles::of(g_world_ptr->get_entity(leader_name));
    if (!leader)
      error("'%s' is not a valid leader entity (follow goal)", leader_name.c_str());
  }
  if (!get_leader())
    return 0.0f;
  if (in_service && !owner->reached_dest())
    return follow_priority;
  // This goal's own score, while in service, counts too.
  const ai_goal* current = owner->get_current_goal();
  if (current && current->score() > follow_priority)
    return 0.0f;
  check_timer = std::max(check_timer - dt, 0.0f);
  if (check_timer > 0.0f)
    return 0.0f;
  const bool wanted = leader_too_far();
  check_timer = next_follow_check_time();
  return wanted ? follow_priority : 0.0f;
}

void follow_ai_goal::head_for(const vector3d& p, float dist2, bool visible)
{
  const float run_dist = 2.0f * max_dist;
  owner->goto_position(p, visible ? 0.5f * max_dist : 2.0f, dist2 >= run_dist * run_dist, true, false);
}

void follow_ai_goal::going_into_service()
{
  in_service = true;
  const entity* l = get_leader();
  const entity* me = get_my_entity();
  if (!l || !me)
    return;
  const vector3d p = follow_point(*l);
  head_for(p, (l->get_abs_position() - me->get_abs_position()).length2(), can_see(p));
}

float follow_ai_goal::frame_advance(float dt)
{
  entity* l = get_leader();
  const entity* me = get_my_entity();
  if (l && me)
  {
    const vector3d p = follow_point(*l);
    const vector3d here = me->get_abs_position();
    const float d2 = (p - here).xz_length2();
    const bool visible = can_see(p);
    if (owner->reached_dest() && (d2 > max_dist * max_dist || !visible))
      head_for(p, d2, visible);
    else if (d2 <= 0.5625f * max_dist * max_dist && visible)
      owner->goto_position(here, 25.0f, false, true, false);
    owner->force_lookat(l, true);
  }
  else
    owner->end_forced_look();
  return ai_goal::frame_advance(dt);
}

void follow_ai_goal::going_out_of_service()
{
  owner->end_forced_look();
  ai_goal::going_out_of_service();
}

void follow_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "max_dist")
    serial_in(f, &max_dist);
  else if (keyword == "leader")
  {
    serial_in(f, &leader_name);
    leader_name.to_upper();
  }
  else
    ai_goal::handle_chunk(f, keyword);
}

bool follow_ai_goal::set_num(const pstring& name, float value)
{
  if (!(name == follow_keys().max_dist))
    return ai_goal::set_num(name, value);
  max_dist = value;
  return true;
}

bool follow_ai_goal::get_num(const pstring& name, float& value) const
{
  if (!(name == follow_keys().max_dist))
    return ai_goal::get_num(name, value);
  value = max_dist;
  return true;
}

bool follow_ai_goal::set_str(const pstring& name, const stringx& value)
{
  if (!(name == follow_keys().leader))
    return false;
  leader_name = value;
  leader = 0;
  return true;
}

bool follow_ai_goal::get_str(const pstring& name, stringx& value) const
{
  if (!(name == follow_keys().leader))
    return false;
  value = leader_name;
  return true;
}
