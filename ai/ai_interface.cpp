#include "ai/ai_interface.h"

#include "entity/chunk_section.h"
#include "entity/entity.h"
#include "world/world_dynamics_system.h"

namespace
{
template <class F>
void for_each_brain(F f)
{
  if (!g_world_ptr)
    return;
  for (entity* e : g_world_ptr->get_entities())
    if (e && e->ai_ifc())
      f(*e->ai_ifc());
}
} // namespace

void ai_interface::push_disable_all(bool) { for_each_brain([](ai_interface& ai) { ai.push_disable(); }); }

void ai_interface::pop_disable_all(bool) { for_each_brain([](ai_interface& ai) { ai.pop_disable(); }); }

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
