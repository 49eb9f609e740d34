// The brains of each side, so that a search for enemies or for given teams looks only at
// the brains it could accept.
#pragma once

#include "ai/ai_interface.h"

#include <cstdint>
#include <vector>

namespace brain_sides
{
// Off, the searches that go through for_brains_on look at every brain: the reference the
// narrowed searches are held to.
inline bool narrowed = true;

// The registry places, ascending, of the brains whose side bits (a team word above its
// id byte) meet `sides`. Made again whenever a brain comes or goes or the sides version
// changes; the list holds until the next call.
const std::vector<int>& brains_on(uint32_t sides);

// Calls `visit` with every brain whose side bits may meet `sides`, in registry order: only
// those while narrowed, every brain otherwise. `visit` must not make or destroy brains,
// change a team or start another search through the lists.
template <class visitor>
void for_brains_on(uint32_t sides, visitor&& visit)
{
  const std::vector<ai_interface*>& all = ai_interface::get_all();
  if (!narrowed)
  {
    for (ai_interface* b : all)
      visit(b);
    return;
  }
  for (const int i : brains_on(sides))
    visit(all[static_cast<std::size_t>(i)]);
}
} // namespace brain_sides
