#include "items/thrown_item.h"

#include "world/world_dynamics_system.h"

#include <algorithm>

namespace
{
std::vector<thrown_item*>& live_grenades()
{
  static std::vector<thrown_item*> grenades;
  return grenades;
}
} // namespace

thrown_item::thrown_item(const entity_id& id, unsigned int flags) : item(id, ITEM, flags)
{
  live_grenades().push_back(this);
}

thrown_item::~thrown_item() { std::erase(live_grenades(), this); }

// The list changes as grenades go, so a copy is walked.
void thrown_item::clear_all()
{
  const std::vector<thrown_item*> grenades = live_grenades();
  for (thrown_item* g : grenades)
    if (g_world_ptr)
      g_world_ptr->destroy_entity(g);
}

const std::vector<thrown_item*>& thrown_item::get_live_grenades() { return live_grenades(); }

void thrown_item::intercept()
{
  std::erase(live_grenades(), this);
  set_visible(false);
}
