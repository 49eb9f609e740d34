#include "world/world_dynamics_system.h"

#include "items/item.h"

#include <algorithm>

world_dynamics_system* g_world_ptr = nullptr;

template <class T>
static void add_once(std::vector<T*>& list, T* object)
{
  if (object && std::find(list.begin(), list.end(), object) == list.end())
    list.push_back(object);
}

void world_dynamics_system::add_item(item* it) { add_once(items, it); }

void world_dynamics_system::guarantee_active(entity* e) { add_once(guaranteed_active, e); }

void world_dynamics_system::remove_item(item* it) { std::erase(items, it); }

void world_dynamics_system::forget(entity* e)
{
  std::erase_if(items, [e](const item* it) { return it == e; });
  std::erase(guaranteed_active, e);
}
