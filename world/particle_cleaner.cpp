/*
 * Tracks generators holding particle buffers and frees those buffers once they are no longer
 * needed. It doesn't own the generators, so each must be unlisted before it is destroyed.
 */
#include "world/particle_cleaner.h"

#include "world/particle_generator.h"
#include "world/world_dynamics_system.h"

#include <algorithm>

void particle_cleaner::remove_particle_list(particle_generator* g)
{
  // Removes the first match only; an unlisted generator changes nothing.
  const auto it = std::find(list.begin(), list.end(), g);
  if (it != list.end())
    list.erase(it);
}

void particle_cleaner::clean_up_particles()
{
  std::erase_if(list, [](particle_generator* g) {
    if (g->is_active() || g->is_still_visible())
      return false;
    // Must not unlist the generator itself, as erase_if is walking the list.
    g->free_particle_buffers();
    return true;
  });
}

void particle_cleaner::clean_up_all_particles()
{
  for (particle_generator* g : list)
    g->free_particle_buffers();
  list.clear();
}

int particle_cleaner::live_particle_count() const
{
  int n = 0;
  for (const particle_generator* g : list)
    n += g->live_particle_count();
  return n;
}

void clean_up_world_particles()
{
  if (g_world_ptr)
    g_world_ptr->get_particle_cleaner().clean_up_particles();
}
