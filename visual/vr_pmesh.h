#pragma once

#include "core/vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class chunk_file;

// The polygon mesh as far as the world's portals need it: wedge positions and faces
// read from a text mesh body, bounds, and the rectangle form.
class vr_pmesh
{
public:
  // Indices are 16-bit, so larger counts cannot be meant.
  static constexpr int max_count = 65536;

  struct wedge
  {
    vector3d pos;
    int vert;
  };
  struct face
  {
    std::uint16_t wedges[3];
    std::uint16_t material;
  };

  explicit vr_pmesh(unsigned int flags = 0);
  vr_pmesh(chunk_file& file, unsigned int flags);
  virtual ~vr_pmesh() = default;
  vr_pmesh(const vr_pmesh&) = delete;
  vr_pmesh& operator=(const vr_pmesh&) = delete;

  // Reads a mesh body up to its "chunkend", then runs compute_info.
  void internal_serial_in(chunk_file& file);
  // Bounding box centre of the wedges and the radius about it.
  virtual void compute_info();
  // Four wedges at the origin, faces (0, 1, 2) and (2, 3, 0).
  void make_rectangle();

  int get_max_faces(float) const { return static_cast<int>(faces.size()); }
  int get_num_wedges() const { return static_cast<int>(wedges.size()); }
  const wedge& get_wedge(int i) const { return wedges[static_cast<size_t>(i)]; }
  wedge& get_wedge(int i) { return wedges[static_cast<size_t>(i)]; }
  const vector3d& get_wedge_pos(unsigned int i) const { return wedges[i].pos; }
  unsigned int get_wedge_ref(unsigned int triangle, int corner) const { return faces[triangle].wedges[corner]; }
  const face& get_face(int i) const { return faces[static_cast<size_t>(i)]; }
  const vector3d& get_center(float) const { return center; }
  float get_radius(float) const { return radius; }
  unsigned int get_flags() const { return flags; }

private:
  bool read_count(chunk_file& file, const char* what, int& n);
  void read_wedge(chunk_file& file);
  void read_face(chunk_file& file, bool with_flags);

  std::vector<vector3d> verts;
  std::vector<wedge> wedges;
  std::vector<face> faces;
  int verts_read = 0;
  int wedges_read = 0;
  int faces_read = 0;
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  unsigned int flags;
};
