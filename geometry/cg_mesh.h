#pragma once

#include "core/stringx.h"
#include "core/vector.h"
#include "visual/instance_bank.h"
#include "geometry/collision_geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

// One triangle of a collision mesh image, in host order once the image is fixed up.
struct cg_mesh_face
{
  std::uint16_t vert[3];
  std::uint16_t unused0;
  float radius;
  std::uint32_t unused1;
  vector3d normal;
  vector3d center;
  std::uint32_t unused2[2];
};

static_assert(sizeof(cg_mesh_face) == 48);

// Four faces in order, each value in its own lane, so that a contact test takes four at a
// time. Edge k runs from corner k to corner k + 1 (corner 2 to corner 0 for the last); its box
// runs from edge_low to edge_high, each the std::min and std::max of the two corners.
struct alignas(16) cg_face_lanes
{
  float corner[3][3][4];
  float edge[3][3][4];
  float edge_low[3][3][4];
  float edge_high[3][3][4];
  float normal[3][4];
  float center[3][4];
  float radius[4];
};

// The triangle-mesh collision shape. The file image is used in place: swapped to host
// order and its faces sorted along x once, so that queries look up only the faces whose
// x range meets theirs.
class cg_mesh : public collision_geometry
{
public:
  static constexpr std::uint32_t version = 0x00030000;
  static constexpr unsigned int entity_collision = 0x4;
  static constexpr unsigned int camera_collision = 0x8;
  // Wider meshes would need bucket tables of unbounded size.
  static constexpr int max_buckets = 1 << 20;

  // Loads through the file manager; the unsigned argument is not used.
  cg_mesh(const stringx& file, unsigned int);
  // Uses an image already in memory; it must outlive the mesh and every instance.
  cg_mesh(unsigned char* image, int size, const stringx& name);
  // Shares the image and the tables; the flags start at their default.
  cg_mesh(const cg_mesh&) = default;
  cg_mesh& operator=(const cg_mesh&) = delete;

  collision_geometry* make_instance(entity* e) const override;
  float get_radius() const override { return radius; }
  void estimate_physical_properties(entity* e, float density) override;
  void get_closest_point_along_dir(vector3d* out, const vector3d& dir) const override;
  void get_min_extent(vector3d* out) const override;
  void get_max_extent(vector3d* out) const override;
  unsigned get_type() const override { return MESH; }
  bool is_entity_collision() const override { return flags & entity_collision; }
  bool is_camera_collision() const override { return flags & camera_collision; }

  bool is_loaded() const { return faces != nullptr || verts != nullptr; }
  int get_num_faces() const { return face_count; }
  int get_num_verts() const { return vert_count; }
  const cg_mesh_face& get_face(int i) const { return faces[i]; }
  const vector3d& get_vert(int i) const { return verts[i].position; }
  const vector3d& face_vert(const cg_mesh_face& f, int corner) const { return verts[f.vert[corner]].position; }
  // Faces 4 * i to 4 * i + 3 in group i; the lanes past the last face hold zeros.
  const cg_face_lanes* get_face_lanes() const { return lanes ? lanes->data() : nullptr; }

  unsigned int get_flags() const { return flags; }
  void set_flags(unsigned int f) { flags = f; }

  // The box around every vertex, as stored.
  const vector3d& get_vertex_min() const { return vertex_min; }
  const vector3d& get_vertex_max() const { return vertex_max; }
  // The largest magnitude of any coordinate of that box.
  float get_vertex_extent() const { return vertex_extent; }
  // Whether every face has a unit normal square to it and no angle too sharp: then a face
  // test finds contacts only on the face itself.
  bool faces_hold_up() const { return sound_faces; }

  int get_low_index(float x) const;
  int get_high_index(float x) const;
  float get_min_key() const { return min_key; }
  int get_max_bucket_index() const { return max_bucket_index; }

  static int compare_face(const void* a, const void* b);

private:
  struct vert_record
  {
    vector3d position;
    std::uint32_t unused;
  };
  static_assert(sizeof(vert_record) == 16);

  void load(unsigned char* image, int size, const stringx& name);
  bool check_header(const unsigned char* image, int size, bool fixed, const stringx& name);
  bool check_faces(const unsigned char* face_bytes, bool fixed, const stringx& name) const;
  void fix_up(unsigned char* image);
  // The faces of an image fixed up before are already in order.
  void sort_faces(bool sort, const stringx& name);
  void compute_radius();
  void compute_vertex_box();
  void fill_face_lanes();
  bool face_holds_up(const cg_mesh_face& f) const;
  int bucket(float x) const;

  unsigned char* file_image = nullptr;
  vert_record* verts = nullptr;
  cg_mesh_face* faces = nullptr;
  int vert_count = 0;
  int face_count = 0;
  float min_key = 0.0f;
  std::vector<int> low_index;
  std::vector<int> high_index;
  unsigned int flags = entity_collision;
  int max_bucket_index = -1;
  float radius = 0.0f;
  vector3d vertex_min{0.0f, 0.0f, 0.0f};
  vector3d vertex_max{0.0f, 0.0f, 0.0f};
  float vertex_extent = 0.0f;
  bool sound_faces = false;
  // Shared with the instances, as the image is.
  std::shared_ptr<std::vector<cg_face_lanes>> lanes;
};

// Meshes of stationary entities, shared by file name.
extern instance_bank<cg_mesh> cg_mesh_bank;
