#pragma once

#include "core/shapes.h"
#include "core/vector.h"

#include <vector>

class cg_mesh;
class collision_capsule;
struct cg_mesh_face;

// Contact tests between placed collision shapes. Each touch appends its point and the
// normals seen from the first and from the second shape to three parallel lists; the
// lists are never shortened. A shape's mesh coordinates are taken as they are stored.

using contact_list = std::vector<vector3d>;

// Test flags.
// Mesh against mesh: only the first contact per face of the second mesh.
inline constexpr unsigned int contact_first_per_face = 0x1;
// Mesh against mesh: every face, no cull by the relative velocity.
inline constexpr unsigned int contact_no_cull = 0x2;
// Capsule against mesh: every face, not only the bucket range of the capsule.
inline constexpr unsigned int contact_whole_mesh = 0x4;

// distance receives the distance of the cores' closest points, dir (when given) the
// vector from B's closest point to A's. Flags and velocity are not used.
bool collide_capsule_capsule(const capsule& A, const capsule& B, contact_list* hits, contact_list* normals1,
                             contact_list* normals2, float& distance, unsigned int flags,
                             const vector3d& relative_velocity, vector3d* dir);
// Whether collide_capsule_capsule surely finds the capsules apart; never for values that are
// not finite, and only for cores near enough parallel, as upright characters' are.
bool capsules_out_of_reach(const capsule& A, const capsule& B);
// The faces in the capsule's bucket range, or every face; flags and velocity are not used.
bool collide_capsule_mesh(const collision_capsule* cap, const cg_mesh* mesh, contact_list* hits,
                          contact_list* normals1, contact_list* normals2, unsigned int flags,
                          const vector3d& relative_velocity);
bool collide_capsule_full_mesh(const collision_capsule* cap, const cg_mesh* mesh, contact_list* hits,
                               contact_list* normals1, contact_list* normals2, unsigned int flags,
                               const vector3d& relative_velocity);
// The bounds test and the contact test of collision_geometry::collides for a capsule carried
// into a mesh's own coordinates, where the capsule's owner stands at `at` and the mesh at
// `mesh_at`; capsule_first says which shape is the pair's first (its normals go to normals1).
bool carried_capsule_bounds_touch(const collision_capsule& cap, const vector3d& at, const cg_mesh& mesh,
                                  const vector3d& mesh_at, bool capsule_first);
bool collide_carried_capsule_mesh(const collision_capsule& cap, const vector3d& at, const cg_mesh& mesh,
                                  const vector3d& mesh_at, bool capsule_first, contact_list* hits,
                                  contact_list* normals1, contact_list* normals2, unsigned int flags);
// One contact on the face or, off it, on the first edge the core reaches.
bool collide_capsule_polygon(const collision_capsule& cap, const cg_mesh_face* face, const cg_mesh* mesh,
                             contact_list* hits, contact_list* normals1, contact_list* normals2,
                             const vector3d& relative_velocity);
// Whether the segment from a to b cannot come within r of the core from c0 to c1, so that
// the segment's capsule test would find nothing; never for values that are not finite.
bool segment_out_of_reach(const vector3d& a, const vector3d& b, const vector3d& c0, const vector3d& c1, float r);
// Whether no face of the mesh can touch the placed capsule, so that the face tests would
// find nothing; never for a mesh whose faces do not hold up.
bool mesh_out_of_reach(const collision_capsule& cap, const cg_mesh& mesh);
// Whether the segment from a to b can cross no face of the mesh, so that the segment's mesh
// test would find nothing; never for a mesh whose faces do not hold up or values that are
// not finite.
bool segment_mesh_out_of_reach(const vector3d& a, const vector3d& b, const cg_mesh& mesh);
// Without contact_no_cull, faces turned along the relative velocity are skipped.
bool collide_mesh_mesh(const cg_mesh* m1, const cg_mesh* m2, contact_list* hits, contact_list* normals1,
                       contact_list* normals2, unsigned int flags, const vector3d& relative_velocity);
// Where the first edge of either face that meets the other face crosses it.
bool collide_polygon_polygon(const cg_mesh_face* f1, const cg_mesh* m1, const cg_mesh_face* f2, const cg_mesh* m2,
                             vector3d& out);
