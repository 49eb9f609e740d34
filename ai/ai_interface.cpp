#include "ai/ai_interface.h"

#include "entity/chunk_section.h"
#include "entity/entity.h"

void ai_interface::read_data(chunk_file& f) { skip_section(f); }

bool ai_interface::is_enemy(const ai_interface* other) const
{
  const uint32_t id = team & 0xFFu;
  if (!other || (id != 0 && id == (other->team & 0xFFu)))
    return false;
  return (other->team & enemy_mask & ~0xFFu) != 0;
}

void ai_interface::set_target_priority(float priority, bool pass_on)
{
  target_priority = priority;
  if (pass_on && my_entity && my_entity->damage_ifc())
    my_entity->damage_ifc()->set_target_priority(priority, false);
}
