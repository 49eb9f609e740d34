#include "ai/anim_ai_action.h"

#include "ai/ai_goal.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"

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
