#pragma once

#include <vector>

class entity;
class item;

// The running level; only what the entity code asks of it so far.
class world_dynamics_system
{
public:
  float get_global_time_dilation() const { return global_time_dilation; }
  void set_global_time_dilation(float d) { global_time_dilation = d; }

  void add_item(item* it);
  void remove_item(item* it);
  void guarantee_active(entity* e);
  // An entity being destroyed leaves every list.
  void forget(entity* e);
  const std::vector<item*>& get_items() const { return items; }
  const std::vector<entity*>& get_guaranteed_active() const { return guaranteed_active; }

private:
  float global_time_dilation = 1.0f;
  std::vector<item*> items;
  std::vector<entity*> guaranteed_active;
};

extern world_dynamics_system* g_world_ptr;
