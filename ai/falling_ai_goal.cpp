#include "ai/falling_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int falling_slot = 9;

struct falling_names
{
  pstring max_fall_time{"MAX_FALL_TIME"};
  pstring kill_height{"KILL_HEIGHT"};
  pstring zero_damage{"ZERO_DAMAGE"};
};
const falling_names& falling_keys()
{
  static const falling_names names;
  return names;
}

bool physics_stands(const entity& e) { return e.physical_ifc() && e.physical_ifc()->is_effectively_standing(); }
} // namespace

falling_ai_goal::falling_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("FALLING"); }

ai_goal* falling_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new falling_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void falling_ai_goal::copy_data(const falling_ai_goal& from)
{
  max_fall_time = from.max_fall_time;
  kill_height = from.kill_height;
}

void falling_ai_goal::set_kill_height(float height)
{
  if (height > 0.0f)
  {
    kill_height = height;
    return;
  }
  const entity* e = get_my_entity();
  warning("Kill height %g of goal '%s' for entity %s is not above 0; %g is kept", static_cast<double>(height),
          type_name.unpack_string(), e ? e->get_name().c_str() : "", static_cast<double>(kill_height));
}

void falling_ai_goal::critical_processing(float dt)
{
  const entity* e = get_my_entity();
  const physical_interface* phys = e ? e->physical_ifc() : nullptr;
  if (!e)
    return;
  const float height = e->get_abs_position().y;
  if (phys && !phys->is_effectively_standing() && !owner->is_prone() && phys->is_flagged(physical_interface::GRAVITY))
  {
    fall_timer += dt;
    if (!in_service || height > fall_start_height)
      fall_start_height = height;
  }
  else
  {
    fall_timer = 0.0f;
    if (!in_service)
      fall_start_height = height;
  }
}

float falling_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  const entity* e = get_my_entity();
  priority = 0.0f;
  if (fall_timer > max_fall_time || falling)
    priority = landed && e && !e->is_alive() ? 1000.5f : 999.1f;
  return priority;
}

void falling_ai_goal::going_into_service()
{
  in_service = true;
  owner->set_flag(ai_interface::flag_prone_back | ai_interface::flag_prone_front | ai_interface::flag_laid_while_prone |
                      ai_interface::flag_knocked_down,
                  false);
  owner->flags2 &= ~ai_interface::flags2_item_explosion;
  falling = true;
  landed = land_anim_played = false;
  if (!owner->play_animation(pstring("FALLING"), falling_slot, 0x805, nullptr, true))
    owner->play_animation(pstring("EXPLODE_FLY_FRONT"), falling_slot, 0x805, nullptr, true);
}

void falling_ai_goal::apply_fall_damage(entity& e, float drop) const
{
  damage_interface* damage = e.damage_ifc();
  if (drop <= 3.0f || !damage || zero_damage || !(damage->get_damage_modifier() > 0.0f))
    return;
  const float full = static_cast<float>(damage->get_hit_points().maximum) + 1.0f;
  // Saturated: a long fall with a tiny multiplier is the largest blow, not an overflow.
  const int amount = std::max(1, num_to_int(drop / kill_height * full / damage->get_damage_modifier()));
  damage->apply_damage(&e, amount, DAMAGE_PLAIN, e.get_abs_position(), {0.0f, 1.0f, 0.0f}, 0, pstring(),
                       {0.0f, 0.0f, 0.0f});
  owner->flags2 |= ai_interface::flags2_keep_damage;
}

void falling_ai_goal::land(entity& e)
{
  apply_fall_damage(e, fall_start_height - e.get_abs_position().y);
  landed = true;
  if (!land_anim_played)
  {
    const bool alive = e.is_alive();
    land_anim_played =
        owner->play_animation(pstring(alive ? "FALLING_LAND" : "FALLING_LAND_DEAD"), falling_slot, 0x801, nullptr, true);
    if (!land_anim_played && !alive)
      land_anim_played = owner->play_animation(pstring("EXPLODE_LAND_FRONT"), falling_slot, 0x801, nullptr, true);
  }
  if (!e.is_alive())
  {
    owner->lay_prone(true);
    owner->set_flag(ai_interface::flag_knocked_down, false);
    owner->flags2 &= ~ai_interface::flags2_item_explosion;
  }
  fall_timer = 0.0f;
  fall_start_height = e.get_abs_position().y;
}

float falling_ai_goal::frame_advance(float dt)
{
  entity& e = *get_my_entity();
  if (physics_stands(e))
    land(e);
  else
    land_anim_played = false;
  if (landed && (!land_anim_played || e.anim_finished(falling_slot)))
    falling = false;
  return ai_goal::frame_advance(dt);
}

void falling_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(falling_slot);
  falling = landed = false;
  ai_goal::going_out_of_service();
}

void falling_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "kill_height")
  {
    float height = 0.0f;
    serial_in(f, &height);
    set_kill_height(height);
  }
  else if (keyword == "max_fall_time")
    serial_in(f, &max_fall_time);
  else if (keyword == "zero_damage" || keyword == "non_zero_damage")
    zero_damage = keyword == "zero_damage";
  else
    ai_goal::handle_chunk(f, keyword);
}

bool falling_ai_goal::set_num(const pstring& name, float value)
{
  const falling_names& k = falling_keys();
  if (name == k.max_fall_time)
    max_fall_time = value;
  else if (name == k.kill_height)
    set_kill_height(value);
  else if (name == k.zero_damage)
    zero_damage = num_to_int(value) != 0;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool falling_ai_goal::get_num(const pstring& name, float& value) const
{
  const falling_names& k = falling_keys();
  if (name == k.max_fall_time)
    value = max_fall_time;
  else if (name == k.kill_height)
    value = kill_height;
  else if (name == k.zero_damage)
    value = flag_to_num(zero_damage);
  else
    return ai_goal::get_num(name, value);
  return true;
}
