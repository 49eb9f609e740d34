#include "ai/brain_sides.h"

#include "ai/ai_interface.h"

#include <algorithm>

namespace
{
// The brains of each side (a team's side bits), each side's in registry order, made again
// whenever the brains or their teams may have changed. A brain on no side is nobody's
// enemy and on no searched team, so it is on no list.
class side_index
{
public:
  const std::vector<int>& brains_on(uint32_t wanted)
  {
    refresh();
    const std::vector<int>* only = nullptr;
    gathered.clear();
    for (const side& s : sides)
    {
      if (!(s.bits & wanted))
        continue;
      if (!only && gathered.empty())
      {
        only = &s.brains;
        continue;
      }
      if (only)
        gathered = *only;
      only = nullptr;
      gathered.insert(gathered.end(), s.brains.begin(), s.brains.end());
    }
    if (only)
      return *only;
    std::sort(gathered.begin(), gathered.end());
    return gathered;
  }

private:
  struct side
  {
    uint32_t bits;
    std::vector<int> brains;
  };

  void refresh()
  {
    const std::vector<ai_interface*>& all = ai_interface::get_all();
    if (version == ai_interface::get_sides_version() && data == all.data() && size == all.size())
      return;
    version = ai_interface::get_sides_version();
    data = all.data();
    size = all.size();
    for (side& s : sides)
      s.brains.clear();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
      const uint32_t bits = all[i]->team & ~0xFFu;
      if (!bits)
        continue;
      auto at = std::find_if(sides.begin(), sides.end(), [bits](const side& s) { return s.bits == bits; });
      if (at == sides.end())
        at = sides.insert(sides.end(), side{bits, {}});
      at->brains.push_back(static_cast<int>(i));
    }
    std::erase_if(sides, [](const side& s) { return s.brains.empty(); });
  }

  unsigned version = 0;
  ai_interface* const* data = nullptr;
  std::size_t size = 0;
  std::vector<side> sides;
  std::vector<int> gathered;
};

side_index& sides_of_brains()
{
  static side_index made;
  return made;
}
} // namespace

const std::vector<int>& brain_sides::brains_on(uint32_t sides) { return sides_of_brains().brains_on(sides); }
