/*
 * Gives tests a collision mesh built from plain triangles, a segment test against it in any frame,
 * and turned frames to try it in.
 */
#include "support/mesh_image.h"

#include "core/random.h"
#include "core/transform.h"
#include "geometry/collision_tests.h"

#include <cstring>
#include <string>

mesh_image::mesh_image(const std::vector<colmesh_triangle>& triangles)
{
  const std::string bytes = write_collision_mesh(triangles);
  // Rounded up to whole words, so 10 bytes take 3; the words also give the image four-byte
  // alignment.
  storage.resize((bytes.size() + 3) / 4);
  std::memcpy(storage.data(), bytes.data(), bytes.size());
  // The mesh reads from storage, which must not be resized afterwards; it is told the unpadded
  // byte count.
  mesh = std::make_unique<cg_mesh>(reinterpret_cast<unsigned char*>(storage.data()), static_cast<int>(bytes.size()),
                                   stringx("test.colb"));
}

bool hit_mesh_in_frame(const po& frame, const vector3d& a, const vector3d& b, const cg_mesh* mesh, bool accurate,
                       vector3d& hit, vector3d& normal)
{
  vector3d local_hit, local_normal;
  if (!collide_segment_mesh(frame.inverse_xform(a), frame.inverse_xform(b), mesh, local_hit, local_normal,
                            accurate ? 0x2 : 0, normalized(frame.non_affine_inverse_xform(b - a))))
    return false;
  // The hit is a point and takes the frame's translation; the normal is a direction and only
  // turns. On a miss both outputs stay untouched.
  hit = frame.slow_xform(local_hit);
  normal = frame.non_affine_slow_xform(local_normal);
  return true;
}

po turned_frame(int q)
{
  const float angle = static_cast<float>(tarnok::rand() % 10000) / 10000.0f - 0.5f;
  po frame;
  if (q % 3 == 0)
    frame.set_rotate_y(angle * 6.0f);
  else if (q % 3 == 1)
    frame.set_rotate_x(angle);
  else
    frame.set_rotate_z(angle);
  return frame;
}
