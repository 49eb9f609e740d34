#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "world/ai_polypath.h"
#include "enemies/grimbo/grimbo_skirmish_ai_goal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
using S = grimbo_skirmish_ai_goal;

constexpr float own_blast_reach = 5.0f;
constexpr float falloff_probe = 50.0f;
constexpr int falloff_probe_flags = 0x401;
constexpr float request_notice_seconds = 4.5f;
constexpr float own_blast_notice_seconds = 1.0f;
} // namespace

std::span<const tuning_key<grimbo_skirmish_ai_goal>> grimbo_skirmish_ai_goal::skirmish_tuning()
{
  static const tuning_key<S> keys[] = {
      real_key<S>("skirmish_mode", "SKIRMISH_MODE", &S::skirmish_mode),
      real_key<S>("transit_chance_to_zoom_ahead", "TRANSIT_CHANCE_TO_ZOOM_AHEAD", &S::transit_chance_to_zoom_ahead),
      real_key<S>("ram_strafe_percent", "RAM_STRAFE_PERCENT", &S::ram_strafe_percent),
      real_key<S>("ram_damage", "RAM_DAMAGE", &S::ram_damage),
      real_key<S>("ram_force", "RAM_FORCE", &S::ram_force),
      real_key<S>("transit_forwardosity", "TRANSIT_FORWARDOSITY", &S::transit_forwardosity),
      real_key<S>("throw_reload_duration", "THROW_RELOAD_DURATION", &S::throw_reload_duration),
      real_key<S>("throw_reload_variance", "THROW_RELOAD_VARIANCE", &S::throw_reload_variance),
      real_key<S>("dog_fight_distance", "DOG_FIGHT_DISTANCE", &S::dog_fight_distance),
      real_key<S>("dog_fight_timeout", "DOG_FIGHT_TIMEOUT", &S::dog_fight_timeout),
      real_key<S>("skirmish_dog_fight_patience", "SKIRMISH_DOG_FIGHT_PATIENCE", &S::skirmish_dog_fight_patience),
      real_key<S>("transit_dog_fight_patience", "TRANSIT_DOG_FIGHT_PATIENCE", &S::transit_dog_fight_patience),
      real_key<S>("behind_kivora_patience", "BEHIND_KIVORA_PATIENCE", &S::behind_kivora_patience),
      real_key<S>("patience_variance", "PATIENCE_VARIANCE", &S::patience_variance),
      real_key<S>("hover_duration", "HOVER_DURATION", &S::hover_duration),
      real_key<S>("hover_variance", "HOVER_VARIANCE", &S::hover_variance),
      real_key<S>("hover_circle_strafe_chance", "HOVER_CIRCLE_STRAFE_CHANCE", &S::hover_circle_strafe_chance),
      real_key<S>("slide_distance", "SLIDE_DISTANCE", &S::slide_distance),
      real_key<S>("slide_engage_distance", "SLIDE_ENGAGE_DISTANCE", &S::slide_engage_distance),
      real_key<S>("enable_strafe", "ENABLE_STRAFE", &S::enable_strafe),
      real_key<S>("enable_escape", "ENABLE_ESCAPE", &S::enable_escape),
      real_key<S>("enable_dogfight", "ENABLE_DOGFIGHT", &S::enable_dogfight),
      flag_key<S>("evade_all_damage", "EVADE_ALL_DAMAGE", &S::evade_all_damage),
      real_key<S>("enable_falloff_glider", "ENABLE_FALLOFF_GLIDER", &S::enable_falloff_glider),
      real_key<S>("max_x", "MAX_X", &S::max_x),
      real_key<S>("max_y", "MAX_Y", &S::max_y),
      real_key<S>("max_z", "MAX_Z", &S::max_z),
      real_key<S>("min_x", "MIN_X", &S::min_x),
      real_key<S>("min_y", "MIN_Y", &S::min_y),
      real_key<S>("min_z", "MIN_Z", &S::min_z),
  };
  return keys;
}

void grimbo_skirmish_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(skirmish_tuning(), *this, f, keyword))
    grimbo_ai_goal::handle_chunk(f, keyword);
}

bool grimbo_skirmish_ai_goal::set_num(const pstring& name, float value)
{
  static const pstring hail("HAIL_GLIDER");
  static const pstring dismount("DISMOUNT_GLIDER");
  static const pstring personal_space("PERSONAL_SPACE_DISTANCE");
  if (set_tuning(skirmish_tuning(), *this, name, value))
    return true;
  if (name == hail)
    hail_requested = script_flag(value);
  else if (name == dismount)
    dismount_requested = script_flag(value);
  else if (name == personal_space)
    personal_space_sq = value * value;
  else
  {
    if (hail_requested)
      ai_post_message(request_notice_seconds, "*** HAIL ***");
    if (dismount_requested)
      ai_post_message(request_notice_seconds, "*** DISMOUNT ***");
    return grimbo_ai_goal::set_num(name, value);
  }
  return true;
}

bool grimbo_skirmish_ai_goal::get_num(const pstring& name, float& value) const
{
  static const pstring personal_space("PERSONAL_SPACE_DISTANCE");
  if (get_tuning(skirmish_tuning(), *this, name, value))
    return true;
  if (name == personal_space)
  {
    value = personal_space_sq > 0.0f ? std::sqrt(personal_space_sq) : 0.0f;
    return true;
  }
  return grimbo_ai_goal::get_num(name, value);
}

void grimbo_skirmish_ai_goal::suit_up_glider_weapons(const entity* g)
{
  for (int s = 0; s < glider_slot_count; ++s)
    set_glider_weapon(static_cast<glider_slot>(s), g ? g->find_item_by_id(stringx(glider_slot_ids[s])) : nullptr);
}

void grimbo_skirmish_ai_goal::suit_up_grimbo_weapons(const entity* grimbo)
{
  for (int s = 0; s < grimbo_slot_count; ++s)
  {
    item* it = grimbo ? grimbo->find_item_by_id(stringx(grimbo_slot_ids[s])) : nullptr;
    set_grimbo_weapon(static_cast<grimbo_slot>(s), it && it->is_a_thrown_item() ? static_cast<thrown_item*>(it) : nullptr);
  }
}

bool grimbo_skirmish_ai_goal::is_listening() const
{
  if (!listening)
    return false;
  if (in_service)
    return true;
  const ai_goal* current = owner->get_current_goal();
  if (!current)
    return false;
  const pstring& type = current->get_type();
  return type == pstring("EXPLODED") || type == pstring("WOUNDED") || type == pstring("PRONE");
}

// A blast over walkable ground knocks the rider off his glider.
void grimbo_skirmish_ai_goal::handle_hit(entity& me)
{
  damage_info& hit = me.damage_ifc()->edit_last_hit();
  const entity* by = hit.get_weapon();
  if (by && by->is_a_thrown_item())
  {
    const entity* from = static_cast<const thrown_item*>(by)->get_owner();
    if (from == &me || (riding() && from == ridden_entity()))
    {
      if (threat() && threat_info.distance_to_target(true) > own_blast_reach)
      {
        ai_post_message(own_blast_notice_seconds, "Evade my own damage!");
        hit.amount = 0;
      }
      else
        ai_post_message(own_blast_notice_seconds, "It's hitting us both!");
    }
  }
  if (evade_all_damage)
  {
    hit.amount = 0;
    evade();
    return;
  }
  if (hit.type != DAMAGE_BLAST || !(enable_falloff_glider > 0.0f) || glider_role())
    return;
  line_info down;
  down.start = me.get_abs_position();
  down.end = down.start - vector3d{0.0f, falloff_probe, 0.0f};
  if (!down.check_collision(falloff_probe_flags, false))
    return;
  const ai_polypath* mesh = g_world_ptr ? g_world_ptr->get_polypath() : nullptr;
  const ai_polypath_cell* cell = mesh ? mesh->closest_cell(down.hit_point, down.hit_region, nullptr) : nullptr;
  if (cell && cell->intersect_segment(down.start, down.hit_point, nullptr))
    dismount_requested = true;
}

void grimbo_skirmish_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<grimbo_skirmish_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  if (!me || !me->has_damage_ifc())
    return;
  if (!goal->is_listening() || !me->is_alive())
  {
    if (goal->evading)
      me->damage_ifc()->edit_last_hit().amount = 0;
    return;
  }
  goal->handle_hit(*me);
}
