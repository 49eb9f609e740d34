#pragma once

#include "core/stringx.h"
#include "geometry/partition_tree.h"
#include "geometry/region.h"

#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class chunk_file;
struct chunk_flavor;
class entity;
class portal;

// The level's static geometry as the game logic sees it: regions joined by portals into
// a graph, and the partition tree whose open leaves (sectors) name their regions.
// The height the ground queries give where there is no ground.
inline constexpr float no_ground = -10000.0f;

class terrain
{
public:
  static entity* last_elevation_entity;

  // The extension of the level's file name is replaced by ".terx".
  explicit terrain(const stringx& level_file);
  ~terrain();
  terrain(const terrain&) = delete;
  terrain& operator=(const terrain&) = delete;

  region_node* find_region(const stringx& name) { return region_graph_.find(name); }
  sector* find_sector(const vector3d& p) const { return tree.find_sector(p); }
  // The region node of the sector holding p; null outside every sector.
  region_node* find_sector_node(const vector3d& p) const
  {
    const sector* s = find_sector(p);
    return s ? s->node : nullptr;
  }
  bool find_intersection(const vector3d& a, const vector3d& b, vector3d& hit, vector3d& normal) const
  {
    return tree.find_intersection(a, b, hit, normal);
  }
  bool in_world(const vector3d& centre, float radius, const vector3d& dir, vector3d& normal, vector3d& hit) const
  {
    return tree.in_world(centre, radius, dir, normal, hit);
  }
  // Ground height under p (-10000 when none), probing from 0.1 above to 5.9 below.
  float get_elevation(const vector3d& p, vector3d& normal, region_node* where, unsigned char* unused,
                      entity** hit_entity);
  // The first surface along -direction within 6 units; direction receives its normal.
  vector3d get_elevation_adv(const vector3d& p, vector3d& direction, region_node* where, entity** hit_entity);
  void sort_entities_within_each_region();
  void optimize() {}

  const std::vector<region*>& get_regions() const { return regions; }
  const std::list<portal*>& get_portals() const { return portals; }
  const std::deque<sector>& get_sectors() const { return sectors; }
  const tree_t& get_tree() const { return tree; }
  const stringx& get_name() const { return file_name; }

  friend void serial_in(chunk_file& file, terrain* t);

private:
  using named_portal = std::pair<portal*, stringx>;

  void read_regions(chunk_file& file);
  void read_portal_meshes(const stringx& dir, const stringx& level);
  void read_portal(chunk_file& file, const stringx& dir);
  void read_tree_sections(chunk_file& file, chunk_flavor& item);
  void _load_tree(chunk_file& file);
  void _recursive_load_tree(chunk_file& file, std::vector<tree_t::branch>& pending);
  // Reports, naming the section, a file that ran out before its reader was done.
  bool ends_early(const chunk_file& file, const char* section) const;

  stringx file_name;
  region_graph region_graph_;
  std::vector<region*> regions;
  std::list<portal*> portals;
  // Sectors are only ever appended, and a deque never moves its elements.
  std::deque<sector> sectors;
  tree_t tree;
  std::vector<named_portal> portal_meshes;
  bool have_portal_meshes = false;
};

void serial_in(chunk_file& file, terrain* t);
