#include "items/gun.h"

#include "core/pstring.h"
#include "entity/sound_interface.h"

#include <algorithm>

void gun::play_group(const char* group)
{
  if (sound_interface* s = sound_ifc())
    s->play_3d_sound_grp(pstring(group), 1.0f, 1.0f);
}

void gun::apply_effects(entity* user)
{
  if (continuous_fire && activated)
  {
    activated = false;
    return;
  }
  activated = continuous_fire;
  ++shot_counter;
  refire_countdown = refire_delay;
  if (clip_size > 0 && clip_left > 0)
    --clip_left;
  item::apply_effects(user);
}

void gun::frame_advance(float dt)
{
  handheld_item::frame_advance(dt);
  refire_countdown = std::max(0.0f, refire_countdown - dt);
}

void gun::reload_clip()
{
  clip_left = clip_size;
  safety = true;
  play_group("reload_sound");
}

void gun::remove_safety()
{
  if (!safety)
    return;
  play_group("cock_sound");
  safety = false;
}
