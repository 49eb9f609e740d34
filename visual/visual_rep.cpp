#include "visual/visual_rep.h"

#include "core/chunk_file.h"
#include "visual/vr_pmesh.h"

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

namespace
{
// The names a mesh is read from, case ignored.
bool names_text_mesh(const stringx& path)
{
  stringx lower = path;
  lower.to_lower();
  return lower.find(".tpm") >= 0 || lower.find(".txtmesh") >= 0 || lower.find(".ter") >= 0;
}

// Nothing is drawn yet, so of a mesh only its bounding radius is kept.
void read_text_mesh(visual_rep& rep, const stringx& path, unsigned int flags)
{
  chunk_file file;
  file.open(path, 1);
  if (!file.get_mode())
    return;
  const vr_pmesh mesh(file, flags);
  rep.radius = mesh.get_radius(0.0f);
  file.close();
}
} // namespace

visual_rep* load_new_visual_rep(const stringx& path, unsigned int flags)
{
  if (visual_rep* found = find_visual_rep(path))
    return found;
  bank().push_back(std::make_unique<visual_rep>(path));
  if (names_text_mesh(path))
    read_text_mesh(*bank().back(), path, flags);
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
