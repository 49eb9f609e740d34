/*
 * Turns a big-endian triangle-mesh image into a collision shape that reads its vertices and faces
 * in place. Both constructors lead to load(), which checks the header and the faces before it
 * changes a byte, swaps the image to host order once, then sorts the faces by centre x and builds
 * the bucket tables. Radius, vertex box and four-lane copies come after the sort, because a
 * refused span empties the mesh and the lanes follow the final face order. Queries turn an x into
 * a face index through the tables.
 */
#include "geometry/cg_mesh.h"

#include "console/byte_order.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "geometry/geometry_hooks.h"
#include "core/error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Six 4-byte words: tag, version, vertex count, vertex offset, face count, face offset. The
// offsets count from the start of the image.
constexpr int header_size = 24;
constexpr std::uint64_t vert_size = 16;
constexpr std::uint64_t face_size = 48;
// The mark a fixed-up image carries in place of "COLL": a second user of the same
// image neither swaps nor sorts it again.
constexpr char fixed_mark[4] = {'Z', 'O', 'L', 'L'};

std::uint32_t word_at(const unsigned char* p, bool host)
{
  if (!host)
    return be_u32(p);
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void swap_word(unsigned char* p)
{
  const std::uint32_t v = be_u32(p);
  std::memcpy(p, &v, 4);
}

void swap_half(unsigned char* p)
{
  const std::uint16_t v = be_u16(p);
  std::memcpy(p, &v, 2);
}

float float_at(const unsigned char* p, bool host)
{
  return std::bit_cast<float>(word_at(p, host));
}
}

instance_bank<cg_mesh> cg_mesh_bank;

cg_mesh::cg_mesh(const stringx& file, unsigned int) : collision_geometry(nullptr, MESH)
{
  filespec fspec(file);
  int size = 0;
  unsigned char* image = file_manager::instance ? file_manager::instance->acquire_memory_image(fspec, &size) : nullptr;
  if (!image)
  {
    error("Couldn't acquire memory image '%s' for collision geometry.", file.c_str());
    return;
  }
  load(image, size, file);
}

cg_mesh::cg_mesh(unsigned char* image, int size, const stringx& name) : collision_geometry(nullptr, MESH)
{
  if (image)
    load(image, size, name);
}

void cg_mesh::load(unsigned char* image, int size, const stringx& name)
{
  if (size < header_size)
  {
    error("corruption collision mesh file '%s'", name.c_str());
    return;
  }
  const bool fixed = std::memcmp(image, fixed_mark, 4) == 0;
  if (!check_header(image, size, fixed, name))
    return;
  vert_count = static_cast<int>(word_at(image + 8, fixed));
  face_count = static_cast<int>(word_at(image + 16, fixed));
  const std::uint32_t face_offset = word_at(image + 20, fixed);
  // Checked before fix_up() writes anything, so a refused image keeps its tag and its file order.
  // check_faces() reads both counts, so they are set first and cleared again on failure.
  if (!check_faces(image + face_offset, fixed, name))
  {
    vert_count = face_count = 0;
    return;
  }
  if (!fixed)
    fix_up(image);
  file_image = image;
  verts = reinterpret_cast<vert_record*>(image + word_at(image + 12, true));
  faces = reinterpret_cast<cg_mesh_face*>(image + face_offset);
  sort_faces(!fixed, name);
  compute_radius();
  compute_vertex_box();
  fill_face_lanes();
}

void cg_mesh::fill_face_lanes()
{
  // Rounds up to whole groups: 5 faces need (5 + 3) / 4 = 2, and face 4 lands in group 1, lane 0.
  lanes = std::make_shared<std::vector<cg_face_lanes>>(static_cast<std::size_t>(face_count + 3) / 4, cg_face_lanes{});
  for (int i = 0; i < face_count; ++i)
  {
    cg_face_lanes& g = (*lanes)[static_cast<std::size_t>(i / 4)];
    const int lane = i % 4;
    const cg_mesh_face& f = faces[i];
    const auto put = [lane](float (&to)[3][4], const vector3d& v) {
      to[0][lane] = v.x;
      to[1][lane] = v.y;
      to[2][lane] = v.z;
    };
    for (int k = 0; k < 3; ++k)
    {
      const vector3d &a = face_vert(f, k), &b = face_vert(f, (k + 1) % 3);
      put(g.corner[k], a);
      put(g.edge[k], b - a);
      put(g.edge_low[k], {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)});
      put(g.edge_high[k], {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)});
    }
    put(g.normal, f.normal);
    put(g.center, f.center);
    g.radius[lane] = f.radius;
  }
}

bool cg_mesh::check_header(const unsigned char* image, int size, bool fixed, const stringx& name)
{
  if (!fixed && (std::memcmp(image, "COLL", 4) != 0 || image[4] != 0))
  {
    error("corruption collision mesh file '%s'", name.c_str());
    return false;
  }
  if (word_at(image + 4, fixed) != version)
  {
    error("unsupported collision mesh version in file '%s'", name.c_str());
    return false;
  }
  // Worked in 64 bits so that a huge count can't wrap: 0x10000000 vertices of 16 bytes would come
  // to 0 in 32 bits and pass the size test.
  const std::uint64_t verts_n = word_at(image + 8, fixed), verts_at = word_at(image + 12, fixed);
  const std::uint64_t faces_n = word_at(image + 16, fixed), faces_at = word_at(image + 20, fixed);
  const std::uint64_t verts_end = verts_at + verts_n * vert_size, faces_end = faces_at + faces_n * face_size;
  const bool in_file = verts_at >= header_size && faces_at >= header_size && verts_end <= std::uint64_t(size) &&
                       faces_end <= std::uint64_t(size);
  // fix_up() would swap the shared bytes of overlapping arrays twice. An empty array overlaps
  // nothing, whatever its offset.
  const bool apart = verts_end <= faces_at || faces_end <= verts_at || verts_n == 0 || faces_n == 0;
  const bool aligned = verts_at % 4 == 0 && faces_at % 4 == 0 && reinterpret_cast<std::uintptr_t>(image) % 4 == 0;
  if (!in_file || !apart || !aligned)
  {
    error("collision mesh file '%s' has vertex or face arrays outside the file", name.c_str());
    return false;
  }
  return true;
}

bool cg_mesh::check_faces(const unsigned char* face_bytes, bool fixed, const stringx& name) const
{
  for (int i = 0; i < face_count; ++i)
  {
    const unsigned char* f = face_bytes + i * face_size;
    for (int k = 0; k < 3; ++k)
    {
      std::uint16_t v;
      if (fixed)
        std::memcpy(&v, f + 2 * k, 2);
      else
        v = be_u16(f + 2 * k);
      if (v >= vert_count)
      {
        error("collision mesh file '%s': face %d uses vertex %d of %d", name.c_str(), i, v, vert_count);
        return false;
      }
    }
    // The sort and the bucket tables work on the radius and the centre's x; a NaN there would
    // leave compare_face() without the consistent order qsort needs.
    const float r = float_at(f + 8, fixed), cx = float_at(f + 28, fixed);
    if (!std::isfinite(r) || r < 0.0f || !std::isfinite(cx))
    {
      error("collision mesh file '%s': face %d has a bad centre or radius", name.c_str(), i);
      return false;
    }
  }
  return true;
}

void cg_mesh::fix_up(unsigned char* image)
{
  // Starts after the tag, which is text and not a number. The offsets must be in host order before
  // the loops below read them.
  for (int off = 4; off < header_size; off += 4)
    swap_word(image + off);
  std::memcpy(image, fixed_mark, 4);
  unsigned char* v = image + word_at(image + 12, true);
  for (int i = 0; i < vert_count; ++i)
    for (int k = 0; k < 3; ++k)
      swap_word(v + i * vert_size + 4 * k);
  unsigned char* f = image + word_at(image + 20, true);
  for (int i = 0; i < face_count; ++i)
  {
    // Three 16-bit indices from byte 0, the radius at 8, then normal and centre as six floats from
    // 16 to 39. The unused fields keep their file order.
    unsigned char* face = f + i * face_size;
    for (int k = 0; k < 3; ++k)
      swap_half(face + 2 * k);
    swap_word(face + 8);
    for (int k = 0; k < 6; ++k)
      swap_word(face + 16 + 4 * k);
  }
}

int cg_mesh::compare_face(const void* a, const void* b)
{
  const float xa = static_cast<const cg_mesh_face*>(a)->center.x;
  const float xb = static_cast<const cg_mesh_face*>(b)->center.x;
  return xa < xb ? -1 : (xa > xb ? 1 : 0);
}

// Cuts the x range of the faces into buckets one unit wide and stores the first and last face that
// may reach into each. Faces are ordered by centre, not by where they begin or end, so a stored
// range can hold faces that miss the bucket, but no face that meets it is left out.
void cg_mesh::sort_faces(bool sort, const stringx& name)
{
  if (face_count == 0)
    return;
  float lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (int i = 0; i < face_count; ++i)
  {
    lo = std::fmin(lo, faces[i].center.x - faces[i].radius);
    hi = std::fmax(hi, faces[i].center.x + faces[i].radius);
  }
  if (sort)
    std::qsort(faces, static_cast<size_t>(face_count), sizeof(cg_mesh_face), compare_face);
  // Double keeps the difference of two large floats from overflowing. The added 1 carries the
  // buckets past hi: -2.5 to 4 gives 7.5, so 7 buckets reaching 4.5. The negated test below also
  // refuses a NaN span.
  const double span = 1.0 + (static_cast<double>(hi) - lo);
  if (!(span < max_buckets))
  {
    error("collision mesh file '%s' spans too far along x", name.c_str());
    faces = nullptr;
    verts = nullptr;
    face_count = vert_count = 0;
    return;
  }
  min_key = lo;
  const int n = static_cast<int>(span);
  low_index.assign(static_cast<size_t>(n), 0);
  high_index.assign(static_cast<size_t>(n), 0);
  int j = 0;
  for (int i = 0; i < n; ++i)
  {
    // j never moves back: a face that ends left of this bucket also ends left of the later ones.
    while (j < face_count && faces[j].center.x + faces[j].radius < min_key + static_cast<float>(i))
      ++j;
    low_index[static_cast<size_t>(i)] = j;
  }
  int k = face_count - 1;
  for (int i = n - 1; i >= 0; --i)
  {
    while (k > -1 && faces[k].center.x - faces[k].radius > min_key + static_cast<float>(i) + 1.0f)
      --k;
    high_index[static_cast<size_t>(i)] = k;
  }
  max_bucket_index = n - 1;
}

void cg_mesh::compute_radius()
{
  float best = 0.0f;
  for (int i = 0; i < vert_count; ++i)
    best = std::fmax(best, verts[i].position.length2());
  radius = std::sqrt(best);
}

void cg_mesh::compute_vertex_box()
{
  // With no vertices the extents keep their starting values, so the minimum lies above the maximum
  // and vertex_extent is the largest float.
  get_min_extent(&vertex_min);
  get_max_extent(&vertex_max);
  vertex_extent = std::max({std::fabs(vertex_min.x), std::fabs(vertex_min.y), std::fabs(vertex_min.z),
                            std::fabs(vertex_max.x), std::fabs(vertex_max.y), std::fabs(vertex_max.z)});
  sound_faces = faces != nullptr;
  for (int i = 0; sound_faces && i < face_count; ++i)
    sound_faces = face_holds_up(faces[i]);
}

// Worked in double, so that only the stored values decide.
bool cg_mesh::face_holds_up(const cg_mesh_face& f) const
{
  struct d3
  {
    double x, y, z;
  };
  const auto at = [&](int corner) {
    const vector3d& v = face_vert(f, corner);
    return d3{v.x, v.y, v.z};
  };
  const auto sub = [](const d3& a, const d3& b) { return d3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  const auto cross_of = [](const d3& a, const d3& b) {
    return d3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const auto len = [](const d3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); };
  const d3 v[3] = {at(0), at(1), at(2)};
  const d3 n{f.normal.x, f.normal.y, f.normal.z};
  if (!std::isfinite(len(n)) || std::fabs(len(n) - 1.0) > 1e-4)
    return false;
  // Each corner's angle at least a thousandth of a radian and short of a straight one.
  for (int k = 0; k < 3; ++k)
  {
    const d3 a = sub(v[(k + 1) % 3], v[k]), b = sub(v[(k + 2) % 3], v[k]);
    // The cross product's length is both edge lengths times the sine of the angle, so one test
    // catches angles near zero and near straight. Two edges of 100 at 0.0005 radian give about 5
    // against a limit of 10, and fail.
    if (!(len(cross_of(a, b)) >= 1e-3 * len(a) * len(b)))
      return false;
  }
  const d3 t = cross_of(sub(v[1], v[0]), sub(v[2], v[0]));
  return len(cross_of(n, t)) <= 1e-4 * len(t);
}

int cg_mesh::bucket(float x) const
{
  const float d = x - min_key;
  // Clamped in float first: a far or NaN x must not overflow the conversion.
  if (!(d > 0.0f))
    return 0;
  if (d >= static_cast<float>(max_bucket_index))
    return max_bucket_index;
  return static_cast<int>(d);
}

int cg_mesh::get_low_index(float x) const
{
  return max_bucket_index < 0 ? 0 : low_index[static_cast<size_t>(bucket(x))];
}

// The low index at a query's left end and the high index at its right end bound the faces to test.
// Without buckets they are 0 and -1, an empty range.
int cg_mesh::get_high_index(float x) const
{
  return max_bucket_index < 0 ? -1 : high_index[static_cast<size_t>(bucket(x))];
}

// Picks the vertex with the smallest projection on dir, the one furthest against it; the first
// wins a tie. An empty mesh gives the zero vector.
void cg_mesh::get_closest_point_along_dir(vector3d* out, const vector3d& dir) const
{
  float best = 1e9f;
  *out = ZEROVEC;
  for (int i = 0; i < vert_count; ++i)
  {
    const float p = dot(verts[i].position, dir);
    if (p < best)
    {
      best = p;
      *out = verts[i].position;
    }
  }
}

void cg_mesh::get_min_extent(vector3d* out) const
{
  vector3d m{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  for (int i = 0; i < vert_count; ++i)
  {
    const vector3d& v = verts[i].position;
    m = {std::fmin(m.x, v.x), std::fmin(m.y, v.y), std::fmin(m.z, v.z)};
  }
  *out = m;
}

void cg_mesh::get_max_extent(vector3d* out) const
{
  vector3d m{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (int i = 0; i < vert_count; ++i)
  {
    const vector3d& v = verts[i].position;
    m = {std::fmax(m.x, v.x), std::fmax(m.y, v.y), std::fmax(m.z, v.z)};
  }
  *out = m;
}

// The copy points into the same image and shares the lanes. Its flags are set anew because the
// copy constructor has brought over this mesh's.
collision_geometry* cg_mesh::make_instance(entity* e) const
{
  auto* copy = new cg_mesh(*this);
  copy->owner = e;
  copy->flags = entity_collision;
  return copy;
}

// Sums signed tetrahedra from the origin to each face: area times the plane's height over the
// origin, divided by 3. Faces turned towards the origin subtract, so a closed mesh wound outwards
// gives its volume wherever the origin lies. Corners (0,0,3), (2,0,3), (0,2,3) have area 2 and
// height 3, and add 2.
void cg_mesh::estimate_physical_properties(entity* e, float density)
{
  float volume = 0.0f;
  for (int i = 0; i < face_count; ++i)
  {
    const cg_mesh_face& f = faces[i];
    const vector3d& v0 = face_vert(f, 0);
    const vector3d e1 = face_vert(f, 1) - v0, e2 = face_vert(f, 2) - v0;
    const float len1 = e1.length();
    // A zero edge can't be divided by, and a zero area leaves no normal to scale to unit length.
    if (len1 == 0.0f)
      continue;
    const vector3d u1 = e1 / len1;
    const float area = 0.5f * len1 * (e2 - dot(e2, u1) * u1).length();
    if (area == 0.0f)
      continue;
    vector3d n = cross(e1, e2);
    n.normalize();
    volume += area * dot(v0, n) / 3.0f;
  }
  g_geometry_hooks.take_body_estimate(*e, volume, density, radius);
}
