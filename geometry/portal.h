#pragma once

#include "core/shapes.h"
#include "visual/vr_pmesh.h"
#include "geometry/region.h"

// The opening between two regions: a flat polygon reduced on loading to a slightly
// enlarged rectangle in its own plane, with a centre, radius, thickness and normal.
class portal : public vr_pmesh
{
public:
  static constexpr int max_simple_vertices = 32;

  // Reads its mesh from the open file at once.
  explicit portal(chunk_file& file);
  portal(region_node* front, region_node* back);

  bool is_active() const { return closed == 0; }
  bool touches_sphere(const sphere& s) const;
  bool touches_segment(const vector3d& a, const vector3d& b) const;

  void compute_info() override;

  // The portal's own centre and radius; the mesh's level-of-detail forms stay reachable.
  using vr_pmesh::get_center;
  using vr_pmesh::get_radius;
  const vector3d& get_center() const { return center; }
  float get_radius() const { return radius; }
  float get_thickness() const { return thickness; }
  const vector3d& get_normal() const { return normal; }
  const plane& get_plane() const { return portal_plane; }
  region_node* get_front() const { return front_node; }
  region_node* get_back() const { return back_node; }
  void set_nodes(region_node* front, region_node* back);
  unsigned char get_closed() const { return closed; }
  void set_closed(unsigned char c) { closed = c; }

private:
  void make_bounding_rectangle();

  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float thickness = 0.0f;
  vector3d normal{0.0f, 0.0f, 0.0f};
  float flatness = 0.0f;
  region_node* front_node = nullptr;
  region_node* back_node = nullptr;
  plane portal_plane;
  unsigned char closed = 0;
  bool computing = false;
};

// Keeps the part of a convex quad in front of the plane; the pointer list ends in null.
void ClipQuadToPlane(const plane& p, const vector3d** quad, vector3d* out);
void ClipQuadToPlaneDists(const vector3d** quad, vector3d* out, const float* dists);
