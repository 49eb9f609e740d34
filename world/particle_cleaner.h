#pragma once

#include <vector>

class particle_generator;

// The world's list of generators that own particle buffers; each frame it frees those of
// the generators that can no longer show anything.
class particle_cleaner
{
public:
  particle_cleaner() = default;
  ~particle_cleaner() { clean_up_all_particles(); }
  particle_cleaner(const particle_cleaner&) = delete;
  particle_cleaner& operator=(const particle_cleaner&) = delete;

  void add_particle_list(particle_generator* g) { list.push_back(g); }
  void remove_particle_list(particle_generator* g);
  // Frees the buffers of listed generators neither active nor still visible.
  void clean_up_particles();
  void clean_up_all_particles();

  const std::vector<particle_generator*>& get_list() const { return list; }
  // Live particles of every listed generator.
  int live_particle_count() const;

private:
  std::vector<particle_generator*> list;
};

// The world's frame-end call: cleans the running world's particles.
void clean_up_world_particles();
