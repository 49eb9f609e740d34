#include "ai/ai_action.h"

namespace
{
uint32_t next_action_id = 0;
}

ai_action::ai_action(ai_goal* owner_in) : owner(owner_in), id(++next_action_id) {}

std::vector<ai_action::cache*>& ai_action::ai_caches()
{
  // Pools live as long as the program: a class's pool is made once, on its first use.
  static std::vector<cache*> caches;
  return caches;
}

void ai_action::reserve_ai_caches()
{
  for (cache* c : ai_caches())
    c->reserve();
}

void ai_action::release_ai_caches()
{
  for (cache* c : ai_caches())
    c->release_all();
}
