#include "ai/anim_ai_action.h"

#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_point_search.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"

#include <cmath>

void anim_ai_action::setup(const stringx& name, int slot, const stringx& sound, bool loop, bool reverse,
                           bool option3_in, bool option4_in, bool option5_in, float scale)
{
  anim_name = name;
  anim_slot = slot;
  sound_name = sound;
  option1 = loop;
  option2 = reverse;
  option3 = option3_in;
  option4 = option4_in;
  option5 = option5_in;
  time_scale = scale;
  play_direct = false;
  variant_value = 0;
  variant_bits = 0;
}

unsigned int anim_ai_action::play_flags() const
{
  unsigned int f = 0x4001u | (option1 ? 0x4u : 0x8u);
  if (option2)
    f |= 0x2u;
  if (option3)
    f |= 0x200u;
  if (option4)
    f |= 0x800u;
  if (option5)
    f |= 0x20u;
  return f;
}

void anim_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr;
  if (!e)
    return;
  unsigned int f = play_flags();
  if (play_direct)
    e->play_anim(anim_slot, anim_name, 0.0f, f, -1);
  else if (animation_interface* table = e->animation_ifc())
  {
    int bits = 0;
    const stringx file =
        table->extract_random_anim_info_id_map_anim(pstring(anim_name), &variant_value, nullptr, nullptr, &bits);
    variant_bits = static_cast<uint32_t>(bits);
    if (!file.length())
      e->kill_anim(anim_slot);
    else
    {
      if (variant_bits & 0x04000000u)
        f |= 0x2u;
      if (variant_bits & 0x08000000u)
        f |= 0x800u;
      if (variant_bits & 0x10000000u)
        f &= ~0x800u;
      e->play_anim(anim_slot, file, 0.0f, f, -1);
    }
  }
  if (!e->anim_finished(anim_slot))
    e->get_anim_tree(anim_slot)->set_timescale_factor(time_scale);
  if (sound_name.length() && e->sound_ifc())
    e->sound_ifc()->play_3d_sound_grp(pstring(sound_name), 1.0f, 1.0f);
}

bool anim_ai_action::frame_advance(float)
{
  const entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr;
  return !e || e->anim_finished(anim_slot);
}

void anim_ai_action::going_out_of_service()
{
  if (entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr)
    e->kill_anim(anim_slot);
  time_scale = 1.0f;
  ai_action::going_out_of_service();
}

void script_ai_action::going_into_service()
{
  const entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr;
  thread_id = e ? e->start_script_thread(function_name, false) : 0;
  ai_action::going_into_service();
}

bool script_ai_action::frame_advance(float) { return !entity::script_thread_running(thread_id); }

namespace
{
constexpr unsigned attack_signal = 8;
constexpr float attack_over_priority = 256.0f;
constexpr float search_point_radius = 2.0f;
constexpr float search_arrival = 1.5f;

ai_interface* action_brain_of(const ai_action& a) { return a.get_owner() ? a.get_owner()->get_owner() : nullptr; }
} // namespace

void attack_ai_action::going_into_service()
{
  anim_ai_action::going_into_service();
  struck = false;
  if (entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr)
    e->clear_signal_raised(attack_signal);
}

bool attack_ai_action::frame_advance(float dt)
{
  const bool finished = anim_ai_action::frame_advance(dt);
  entity* e = get_owner() ? get_owner()->get_my_entity() : nullptr;
  if (!e || struck || !(finished || e->signal_raised(attack_signal)))
    return finished;
  e->clear_signal_raised(attack_signal);
  struck = true;
  const ai_interface* ai = action_brain_of(*this);
  if (entity* target = ai ? ai->get_attack_target() : nullptr)
    strike(*e, *target);
  return finished;
}

void attack_ai_action::strike(entity& me, entity& target) const
{
  const vector3d d = target.get_abs_position() - me.get_abs_position();
  const float dist = d.length();
  const vector3d forward = me.get_abs_po().get_facing();
  const vector3d dir = dist < 0.000001f ? forward : d / dist;
  if (!(dist < reach + me.get_radius() + target.get_radius()) || dot(dir, normalized(forward)) < 0.0f ||
      !target.damage_ifc())
    return;
  target.damage_ifc()->apply_damage(&me, variant_value, static_cast<eDamageType>(damage_type), me.get_abs_position(),
                                    dir, 0, pstring(""), vector3d{0.0f, 0.0f, 0.0f});
}

void attack_ai_action::going_out_of_service()
{
  anim_ai_action::going_out_of_service();
  ai_interface* ai = action_brain_of(*this);
  if (!ai)
    return;
  entity* target = ai->get_attack_target();
  if (ai_interface* victim = target ? target->ai_ifc() : nullptr)
    ai->send_message(victim, ai_radio_message(ai, RADIO_ATTACK_OVER, attack_over_priority));
  ai->set_attack_target(nullptr);
}

bool search_ai_action::frame_advance(float dt)
{
  search_time -= dt;
  ai_interface* ai = action_brain_of(*this);
  const entity* e = ai ? ai->get_my_entity() : nullptr;
  if (e && ai->reached_dest())
    ai->goto_position(find_point_nearby(e->get_abs_position(), search_point_radius, vector3d{1.0f, 0.0f, 1.0f}),
                      search_arrival, true, true, false);
  return search_time <= 0.0f;
}
