/*
 * Gives the enemy goals their shared helpers: script numbers turned into ints and flags, arguments
 * packed for level hooks, a damage callback that can be taken back, a search for incoming
 * grenades, and small formulas for range and aim. An entity that has to be remembered is kept by
 * script handle and looked up again at use. Random values come from enemy_random, so tests can fix
 * them in advance.
 */
#include "enemies/enemy_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "core/transform.h"
#include "enemies/enemy_random.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/grenade.h"
#include "entity/item.h"
#include "items/thrown_item.h"
#include "world/world_dynamics_system.h"

#include <cmath>
#include <cstdint>
#include <vector>

int script_whole(float value)
{
  // NaN fails both range tests below, and casting it to int is undefined, so it has to be caught
  // first.
  if (std::isnan(value))
    return 0;
  // Beyond the int range the value saturates.
  if (value >= 2147483648.0f)
    return INT32_MAX;
  if (value <= -2147483648.0f)
    return INT32_MIN;
  // The value is inside the int range by now, so the cast is defined: 2.9 gives 2 and -2.9 gives
  // -2.
  return static_cast<int>(value);
}

// Fractions are cut off first, so 0.9 and -0.9 read as false while 1 and -1 read as true.
bool script_flag(float value) { return script_whole(value) != 0; }

void warn_unknown_chunk(const ai_goal& goal, const stringx& keyword)
{
  const entity* e = goal.get_my_entity();
  warning("Unknown chunk '%s' in goal '%s' for entity %s", keyword.c_str(), goal.get_type().unpack_string(),
          e ? e->get_name().c_str() : "");
}

script_call_arg hook_entity(entity* e)
{
  script_call_arg a;
  a.kind = script_call_arg::ENTITY;
  a.entity = script_handles::of(e);
  return a;
}

script_call_arg hook_num(float value)
{
  script_call_arg a;
  a.kind = script_call_arg::NUM;
  a.num = value;
  return a;
}

script_call_arg hook_vector(const vector3d& value)
{
  script_call_arg a;
  a.kind = script_call_arg::VECTOR;
  a.vec = value;
  return a;
}

uint32_t start_level_hook(const stringx& signature, std::initializer_list<script_call_arg> args)
{
  if (!g_ai_service_hooks.start_script_function)
    return 0;
  const uint32_t id = g_ai_service_hooks.start_script_function(signature, std::vector<script_call_arg>(args));
  if (id != 0)
  {
    // The printed line names an entity only when it is the first argument; otherwise it shows "-".
    const entity* first = args.size() > 0 && args.begin()->kind == script_call_arg::ENTITY
                              ? script_handles::find_as<entity>(args.begin()->entity)
                              : nullptr;
    ai_event_line("hook %s %s", signature.c_str(), first ? first->get_name().c_str() : "-");
  }
  return id;
}

void damage_callback_link::add(entity* e, callback cb, void* user)
{
  // The old callback goes before the new entity is checked, so adding to a null entity leaves the
  // link empty.
  remove();
  class signal* s = e ? e->signal_ptr(entity::DAMAGED) : nullptr;
  if (!s)
    return;
  character = script_handles::of(e);
  id = s->add_callback(cb, static_cast<char*>(user), false);
}

void damage_callback_link::remove()
{
  // When the lookup finds no character, only the two ids are cleared. With id at 0 a second call
  // does nothing, as when the destructor follows an explicit remove.
  if (id != 0)
    if (entity* e = script_handles::find_as<entity>(character))
      e->signal_ptr(entity::DAMAGED)->kill_callback(id);
  id = 0;
  character = 0;
}

namespace
{
bool grenade_approaches(grenade& g, const vector3d& at, float margin, bool rocket_noses)
{
  const thrown_item* weapon = g.get_weapon();
  // With a margin of 2 and a blast radius of 3, a grenade up to 5 away counts.
  const float reach = margin + (weapon ? weapon->radius : 0.0f);
  const vector3d to_me = at - g.get_abs_position();
  if (to_me.length2() > reach * reach)
    return false;
  // A positive dot product means the grenade is closing in. One at rest gives 0 and can pass only
  // by the nose test below.
  const physical_interface* phys = g.physical_ifc();
  if (!phys || dot(phys->get_velocity(), to_me) > 0.0f)
    return true;
  return rocket_noses && g.is_a_rocket() && dot(g.get_abs_po().get_facing(), to_me) > 0.0f;
}
} // namespace

void scan_approaching_grenades(const vector3d& at, float margin, const std::function<bool()>& keep_on,
                               const std::function<void(grenade&)>& visit, bool rocket_noses)
{
  // By index: a visit may launch or clear grenades.
  const std::vector<grenade*>& all = thrown_item::all_grenades;
  for (std::size_t i = 0; i < all.size() && keep_on(); ++i)
    if (grenade* g = all[i]; g && g->is_live_grenade() && grenade_approaches(*g, at, margin, rocket_noses))
      visit(*g);
}

entity* world_hero() { return g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr; }

ai_interface* world_hero_brain()
{
  entity* hero = world_hero();
  return hero ? hero->ai_ifc() : nullptr;
}

entity* member_or_self(entity& e, stringx& member_name)
{
  if (member_name.length() == 0 || !e.is_a_conglomerate())
    return &e;
  if (entity* member = static_cast<conglomerate&>(e).get_member(member_name))
    return member;
  member_name = stringx();
  return &e;
}

bool in_hit_reaction(const ai_interface& ai)
{
  const ai_goal* current = ai.get_current_goal();
  if (!current)
    return false;
  const pstring& name = current->get_type();
  return name == pstring("EXPLODED") || name == pstring("WOUNDED") || name == pstring("PRONE");
}

stringx crouched_name(const ai_interface& ai, const char* name)
{
  return ai.get_flag(ai_interface::flag_crouched) ? stringx("CROUCH_") + name : stringx(name);
}

void say_taunt(ai_interface& ai, float priority, float silence)
{
  ai.get_voice_box().say(VOICE_TAUNT, priority, 1.0f, silence);
}

vector3d side_step_offset(const po& frame, float a, bool positive_side, float length)
{
  // With a = 0.5 and length 2 the offset is 1 to the side and 3 back.
  const float b = 2.0f - a;
  const vector3d side = frame.get_x_facing() * (positive_side ? a : -a);
  return (side - frame.get_z_facing() * b) * length;
}

float weapon_sweet_spot(float min_range, float max_range, uint32_t ai_flags)
{
  const float f = (ai_flags & handheld_item::AI_CLOSE_RANGE) ? 0.15f : (ai_flags & handheld_item::AI_FAR_RANGE) ? 0.85f : 0.5f;
  return min_range + f * (max_range - min_range);
}

float range_usefulness(float dist, float min_range, float max_range, uint32_t ai_flags)
{
  // For a short-range weapon from 0 to 20 the sweet spot is 3, so a distance of 11.5 gives 1 - 8.5
  // / 17 = 0.5. Distances outside the range give negative values.
  const float g = weapon_sweet_spot(min_range, max_range, ai_flags);
  const float span = dist >= g ? max_range - g : g - min_range;
  if (span <= 0.0f)
    return 1.0f;
  return 1.0f - (dist >= g ? dist - g : g - dist) / span;
}

vector3d draw_aim_error(float accuracy)
{
  const float s = 3.0f * (1.0f - accuracy);
  // Each axis takes one draw, in the order x, y, z, even at accuracy 1 where the error is zero.
  const float x = s * enemy_random::signed_unit();
  const float y = s * enemy_random::signed_unit();
  const float z = s * enemy_random::signed_unit();
  return {x, y, z};
}
