#pragma once

#include "core/vector.h"
#include "core/region_graph.h"
#include "entity/query_flags.h"

class entity;

// Segment and sphere queries against the running level: the terrain's partition tree
// and the colliding entities of the region a query starts in and of the regions behind
// the open portals it reaches. Each top-level query visits a region or an entity once.

// The first hit of the segment a to b. hit and normal are written on a hit; hit_region
// and hit_entity (either may be null) only for an entity hit.
bool find_intersection(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags, vector3d* hit,
                       vector3d* normal, region_node** hit_region, entity** hit_entity);
// The first hit of the segment from the sector `from` lies in, with faces turned toward the
// segment only: the hit and normal line_info::check_collision(flags, false) finds on a fresh
// line, without the hit's frame and region. hit and normal are written on a hit only.
bool find_first_hit(const vector3d& from, const vector3d& to, unsigned int flags, vector3d& hit, vector3d& normal);
// The entity part alone, from one region onward through portals.
bool find_intersection_with_entities(const vector3d& a, const vector3d& b, region_node* region, unsigned int flags,
                                     vector3d* hit, vector3d* normal, region_node** hit_region,
                                     entity** hit_entity);
// Whether the sphere touches the terrain or an accepted entity; the contact nearest found.
bool find_sphere_intersection(const vector3d& centre, float radius, region_node* region, unsigned int flags,
                              vector3d* hit, vector3d* normal, region_node** hit_region, entity** hit_entity);
bool find_sphere_intersection_with_entities(const vector3d& centre, float radius, region_node* region,
                                            unsigned int flags, vector3d* hit, vector3d* normal,
                                            region_node** hit_region, entity** hit_entity);
// The contact of the sphere with the first camera-collision mesh of the region it
// touches, faces turned against dir only.
bool find_intersection_with_camera_collision_entity(const vector3d& centre, float radius, const vector3d& dir,
                                                    region_node* region, vector3d& out);
// Whether the sphere lies wholly in free space; out receives the contact otherwise.
bool in_world(const vector3d& centre, float radius, const vector3d& dir, region_node* region, vector3d& out,
              bool test_camera_entities);
// The squared distance to the nearest player's view camera; 100,000,000 without one.
float dist_to_nearest_view_camera_sq(const vector3d& p);

// Kind bits of a classified line_info hit. The surface bits are ours: terrain, a
// camera-collision surface, an entity-collision surface.
enum line_kind : int
{
  LINE_NONCRAWL = 0x1,
  LINE_CAMERA_SURFACE = 0x2,
  LINE_ENTITY_SURFACE = 0x4,
  LINE_SMALLCRAWL = 0x8,
  LINE_TERRAIN_SURFACE = 0x10,
  LINE_MUSTCRAWL = 0x20
};

// A reusable segment query that remembers where and what it hit, in world coordinates
// and in the hit entity's own frame, so that the hit can follow a moving entity.
class line_info
{
public:
  line_info();

  // Resets the results and the start region.
  void clear();
  // Runs the query on start to end; allow_reverse traces a segment that starts outside
  // the world from its end instead.
  bool check_collision(int flags, bool allow_reverse);
  // Recomputes the world hit from the local one on the hit entity's present pose.
  void update();

  vector3d start{0.0f, 0.0f, 0.0f};
  vector3d end{0.0f, 0.0f, 0.0f};
  region_node* start_region = nullptr;
  bool hit = false;
  bool used = false;
  entity* hit_entity = nullptr;
  vector3d hit_point{0.0f, 0.0f, 0.0f};
  vector3d hit_normal{0.0f, 0.0f, 1.0f};
  region_node* hit_region = nullptr;
  int kind = 0;
  vector3d local_point{0.0f, 0.0f, 0.0f};
  vector3d local_normal{0.0f, 0.0f, 1.0f};

private:
  void reset_results();
  void classify(unsigned int flags);
};
