// Feeds arbitrary bytes to the collision mesh reader as a file image, twice (the second
// user finds the image already fixed up), and runs the mesh queries and capsule contact
// tests over the result.
#include "fuzz/fuzz_disc.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/collision_tests.h"
#include "geometry/contact_tests.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > (1u << 20))
    return 0;
  std::vector<std::uint32_t> words(size / 4 + 1);
  std::memcpy(words.data(), data, size);
  unsigned char* image = reinterpret_cast<unsigned char*>(words.data());
  const int length = static_cast<int>(size);
  for (int pass = 0; pass < 2; ++pass)
  {
    cg_mesh mesh(image, length, stringx("fuzz.colb"));
    vector3d hit, normal, out;
    const vector3d points[] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.5f, 2}, {100, -100, 7}};
    for (const vector3d& a : points)
      for (const vector3d& b : points)
      {
        collide_segment_mesh(a, b, &mesh, hit, normal, 0x2, b - a);
        collide_segment_mesh(a, b, &mesh, hit, normal, 0, b - a);
      }
    contact_list hits, normals1, normals2;
    for (const vector3d& c : points)
    {
      collide_sphere_mesh(c, 1.5f, ZEROVEC, &mesh, hit, normal);
      // With no owner the capsule's bounding sphere stands at the origin.
      collision_capsule cap;
      cap.set_capsule({c, c + vector3d{0.5f, 1.0f, 0.0f}, 0.6f});
      cap.xform(po_identity_matrix);
      collide_capsule_full_mesh(&cap, &mesh, &hits, &normals1, &normals2, 0, ZEROVEC);
      collide_capsule_mesh(&cap, &mesh, &hits, &normals1, &normals2, 0, ZEROVEC);
    }
    mesh.get_min_extent(&out);
    mesh.get_max_extent(&out);
    mesh.get_closest_point_along_dir(&out, {0, 1, 0});
  }
  return 0;
}
