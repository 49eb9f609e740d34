#include "ai/ai_interface.h"

#include "entity/chunk_section.h"
#include "entity/entity.h"
#include "world/capsule_alter_sys.h"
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

void ai_interface::push_disable_all(bool)
{
  ++disable_all_count;
  for_each_brain([](ai_interface& ai) { ai.push_disable(); });
}

void ai_interface::pop_disable_all(bool)
{
  if (disable_all_count > 0)
    --disable_all_count;
  for_each_brain([](ai_interface& ai) { ai.pop_disable(); });
}

void ai_interface::read_data(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
    if (label == "capsule_alter:")
      create_capsule_alter()->read_data(f);
}

void ai_interface::copy(const ai_interface* from)
{
  flags = from->flags;
  team = from->team;
  enemy_mask = from->enemy_mask;
  if (from->capsule_alter)
    create_capsule_alter()->copy(from->capsule_alter.get());
}

capsule_alter_sys* ai_interface::create_capsule_alter()
{
  if (!capsule_alter)
    capsule_alter = std::make_unique<capsule_alter_sys>(my_entity);
  return capsule_alter.get();
}

ai_interface::ai_interface(entity* owner) : entity_interface(owner) { all_ai_interfaces.push_back(this); }

ai_interface::~ai_interface() { std::erase(all_ai_interfaces, this); }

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
