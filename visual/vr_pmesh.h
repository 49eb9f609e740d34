#pragma once

#include "core/vector.h"
#include "visual/lod_info.h"
#include "visual/visual_rep.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class chunk_file;
class material;

// A triangle mesh read from a text mesh file: wedges, faces sorted by material, bones,
// progressive detail and level-of-detail companions. Portals and collision read its faces.
class vr_pmesh : public visual_rep
{
public:
  // Indices are 16-bit, so larger counts cannot be meant.
  static constexpr int max_count = 65536;
  static constexpr int max_texture_coords = 2;

  struct vert
  {
    vector3d pos{0.0f, 0.0f, 0.0f};
    int bone_count = 0;
    std::uint8_t bones[4] = {};
    float weights[4] = {};
  };
  struct wedge
  {
    vector3d pos{0.0f, 0.0f, 0.0f};
    std::uint8_t marker = 1;
    std::int8_t normal[3] = {};
    color32 color{255, 255, 255, 255};
    int bone_count = 0;
    std::uint8_t bones[4] = {};
    float weights[4] = {};
    vector2d uv[2] = {};
  };
  struct face
  {
    std::uint16_t wedges[3] = {};
    std::uint16_t material = 0;
    std::uint16_t level = 0;
    std::uint16_t flags = 0;
  };
  struct reduced_face
  {
    std::uint16_t material = 0xffff;
    std::uint16_t zero = 0xffff;
    std::uint16_t flags = 0;
  };
  struct detail_t
  {
    short level = 0;
    short parent = -1;
  };
  struct bone
  {
    stringx name;
    matrix4x4 pivot = identity_matrix;
  };

  explicit vr_pmesh(unsigned int flags = 0);
  // Reads "<name up to its extension>.txtmesh".
  vr_pmesh(const stringx& file, unsigned int flags);
  vr_pmesh(chunk_file& file, unsigned int flags);
  ~vr_pmesh() override;
  vr_pmesh(const vr_pmesh&) = delete;
  vr_pmesh& operator=(const vr_pmesh&) = delete;

  // Reads a mesh header and body up to its "chunkend", then sorts, compacts and measures.
  void internal_serial_in(chunk_file& file);
  // Bounding box centre of the wedges and the radius about it.
  virtual void compute_info();
  // A unit quad of four wedges at the origin, faces (0, 1, 2) and (2, 3, 0).
  void make_rectangle();
  // Frees what only loading needs.
  void shrink_memory_footprint();

  void render_instance(unsigned int flags, instance_render_info* info, short* frame_map) override;
  int get_min_faces(float) const override { return min_faces; }
  int get_max_faces(float) const override { return max_faces; }
  const vector3d& get_center(float) const override { return center; }
  float get_radius(float) const override { return radius; }
  float compute_xz_radius_rel_center(const po& p) const override;
  bool get_distance_fade_ok() const override { return !translucent_verts; }
  int get_anim_length() const override;
  bool is_uv_animated() const override;
  void set_light_method(light_method_t m) override;
  int render_passes_needed() const override;
  int get_max_detail() const { return max_detail; }

  int get_num_wedges() const { return static_cast<int>(wedges.size()); }
  const wedge& get_wedge(int i) const { return wedges[static_cast<size_t>(i)]; }
  wedge& get_wedge(int i) { return wedges[static_cast<size_t>(i)]; }
  const vector3d& get_wedge_pos(unsigned int i) const { return wedges[i].pos; }
  // A face corner's wedge, from the full faces or the compact form.
  unsigned int get_wedge_ref(unsigned int triangle, int corner) const;
  // The face's material index, from either form.
  unsigned int get_face_material(unsigned int triangle) const;
  bool has_full_faces() const { return !faces.empty(); }
  const face& get_face(int i) const { return faces[static_cast<size_t>(i)]; }
  const detail_t& get_wedge_detail(int i) const { return wedge_detail[static_cast<size_t>(i)]; }
  int get_detail_wedge_count(int level) const { return detail_wedge_count[static_cast<size_t>(level)]; }
  const std::map<std::uint16_t, int>& get_material_first_face() const { return material_first_face; }
  int get_num_materials() const { return static_cast<int>(materials.size()); }
  material* get_material(int i) const { return materials[static_cast<size_t>(i)].get(); }
  const std::vector<bone>& get_bones() const { return bones; }
  bool has_translucent_verts() const { return translucent_verts; }
  bool get_has_detail() const { return has_detail; }
  const lod_info& get_lod() const { return lod; }
  int get_wedge_lodstart(int i) const { return wedge_lodstart.empty() ? 0 : wedge_lodstart[static_cast<size_t>(i)]; }
  int get_num_source_verts() const { return static_cast<int>(verts.size()); }
  unsigned int get_flags() const { return flags; }

private:
  bool read_count(chunk_file& file, const char* what, int& n);
  bool read_header_chunk(chunk_file& file, const chunk_flavor& flavor);
  void read_body_chunk(chunk_file& file, const chunk_flavor& flavor);
  void read_bones(chunk_file& file);
  void read_wedge(chunk_file& file);
  void read_face(chunk_file& file, const chunk_flavor& flavor);
  void read_vsplit(chunk_file& file);
  void fill_detail_table(int up_to);
  void finish_reading(chunk_file& file);
  void optimize();
  void mark_self_lit_verts();

  lod_info lod;
  std::vector<vert> verts;
  std::vector<wedge> wedges;
  std::vector<detail_t> wedge_detail;
  int min_faces = 0;
  std::vector<int> detail_wedge_count;
  std::vector<face> faces;
  std::vector<reduced_face> reduced_faces;
  int max_faces = 0;
  std::vector<std::unique_ptr<material>> materials;
  std::vector<std::uint16_t> wedge_vert;
  std::vector<std::uint16_t> wedge_refs;
  std::vector<std::uint16_t> wedge_lodstart;
  std::map<std::uint16_t, int> material_first_face;
  std::vector<bone> bones;
  bool translucent_verts = false;
  bool has_detail = false;
  vector3d center{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  vector3d pivot{0.0f, 0.0f, 0.0f};
  bool has_pivot = false;
  unsigned int flags;
  int max_detail = 0;
  // Reading state.
  int verts_read = 0;
  int skins_read = 0;
  int wedges_read = 0;
  int faces_read = 0;
  int vsplits_read = 0;
  int running_level = 0;
  stringx texture_dir;
};

// The global mesh bank, keyed by bare file name.
extern instance_bank<vr_pmesh> vr_pmesh_bank;
