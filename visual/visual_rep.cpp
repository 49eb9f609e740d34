#include "visual/visual_rep.h"

#include <memory>
#include <vector>

namespace
{
std::vector<std::unique_ptr<visual_rep>>& bank()
{
  static std::vector<std::unique_ptr<visual_rep>> reps;
  return reps;
}
} // namespace

visual_rep* find_visual_rep(const stringx& name)
{
  for (const auto& r : bank())
    if (r->shared && r->get_name() == name)
      return r.get();
  return nullptr;
}

visual_rep* load_new_visual_rep(const stringx& path, unsigned int)
{
  if (visual_rep* found = find_visual_rep(path))
    return found;
  bank().push_back(std::make_unique<visual_rep>(path));
  return bank().back().get();
}

visual_rep* new_visrep_instance(visual_rep* rep) { return rep; }

visual_rep* new_visrep_copy(visual_rep* rep)
{
  bank().push_back(std::make_unique<visual_rep>(*rep));
  bank().back()->shared = false;
  return bank().back().get();
}

void purge_visual_reps() { bank().clear(); }
