#include "ai/ai_interface.h"

#include "entity/chunk_section.h"
#include "entity/entity.h"
#include "world/world_dynamics_system.h"

void ai_interface::read_data(chunk_file& f) { skip_section(f); }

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
