#pragma once

#include "geometry/partition3.h"
#include "geometry/region.h"

#include <deque>
#include <vector>

// An open leaf of the partition tree: the region it belongs to (null when none).
struct sector
{
  region_node* node = nullptr;
};

// The terrain's solid-leaf partition tree: in front of a node's plane lies its front
// child, behind it its back child; an empty front child is open space (a sector), an
// empty back child solid matter. Nodes live in a deque, so they never move while the
// tree grows.
class tree_t
{
public:
  // The queries recurse once per level; deeper trees are refused at load.
  static constexpr int max_depth = 500;

  struct node
  {
    node* back = nullptr;
    node* front = nullptr;
    partition3 value;
  };

  // A position in the tree: a parent and a side (0 front child, 1 back child, 2 the root).
  struct branch
  {
    node* parent = nullptr;
    int side = 2;
    int depth = 0;
  };

  // Appends a node at the branch and returns it; side 2 restarts the tree with it as root.
  node* insert(const branch& at, const partition3& value);
  void clear();
  const node* get_root() const { return root; }
  int get_node_count() const { return node_count; }

  // The sector holding p, or null in solid matter or an empty tree.
  sector* find_sector(const vector3d& p) const;
  // find_sector for four points at once, out[k] for p[k].
  void find_four_sectors(const vector3d* const (&p)[4], sector* (&out)[4]) const;
  // Where the segment first enters solid matter; normal is also the root's reference.
  bool find_intersection(const vector3d& a, const vector3d& b, vector3d& hit, vector3d& normal) const;
  // True when the sphere lies wholly in open space; otherwise hit and normal describe
  // the contact.
  bool in_world(const vector3d& centre, float radius, const vector3d& dir, vector3d& normal, vector3d& hit) const;

  // 0 front, 1 behind, 2 straddling (point and normal written), 3 on the plane.
  static int split(const partition3& p, const vector3d& a, const vector3d& b, float& da, float& db, vector3d& point,
                   vector3d& normal);

private:
  struct segment_query
  {
    bool split = false;
    bool far = false;
    vector3d* hit;
    vector3d* normal;
  };
  struct sphere_query
  {
    vector3d centre;
    float radius;
    vector3d dir;
    vector3d* normal;
    vector3d* hit;
    std::vector<partition3>& touching;
  };

  static sector* find_sector_from(const node* n, const vector3d& p);
  bool segment_step(segment_query& q, const node* n, bool via_back, const vector3d& start, const vector3d& end,
                    const vector3d& ref) const;
  bool sphere_step(sphere_query& q, const node* n, bool via_back) const;
  static bool solid_contact(sphere_query& q);

  std::deque<node> nodes;
  node* root = nullptr;
  int node_count = 0;
};
