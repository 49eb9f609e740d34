#pragma once

#include "core/vector.h"

#include <string>
#include <vector>

// A material block of a text mesh or a billboard: texture, blend and flags.
struct material_source
{
  std::string texture;
  int blend_mode = -1; // -1: no "texinfo"
  float blend_value = 1.0f;
  int flags = -1;     // -1: no "flags"
  int texflags = -1;  // -1: no "texflags"
  float u_scroll = 0.0f, v_scroll = 0.0f;
  bool diffuse = false;
  float diffuse_values[4] = {1, 1, 1, 1};
};

struct wedge_source
{
  int vert = 0;
  float u = 0.0f, v = 0.0f;
  vector3d normal{0.0f, 0.0f, 1.0f};
  float color[4] = {1, 1, 1, 1};
  int detail_level = -1; // -1: no "detail"
  int detail_parent = 0;
};

struct face_source
{
  int wedges[3] = {0, 1, 2};
  int material = 0;
};

struct vsplit_source
{
  unsigned int faces[2] = {0xffffffffu, 0xffffffffu};
  std::vector<std::pair<int, int>> wedge_splits; // parent, new wedge
};

struct lod_source
{
  float range = 0.0f;
  std::string name;
};

// A text mesh: its header (vertices, pivot), body (wedges, faces, materials, vsplits, lods).
struct text_mesh_source
{
  std::vector<vector3d> verts;
  std::vector<wedge_source> wedges;
  std::vector<face_source> faces;
  std::vector<material_source> materials;
  std::vector<vsplit_source> vsplits;
  std::vector<lod_source> lods;
};

// The chunks of one material block, without its leading "material".
std::string write_material_block(const material_source& m);
// A ".txtmesh" body ending with its "chunkend".
std::string write_text_mesh(const text_mesh_source& mesh);
// A level-of-detail companion holding the named meshes.
std::string write_lod_companion(const std::vector<std::pair<std::string, text_mesh_source>>& meshes);
// A square of two faces, side 2 about the origin in the x-y plane, shifted by offset.
text_mesh_source square_mesh(const vector3d& offset = {0.0f, 0.0f, 0.0f}, int materials = 0);

// A ".tbb" billboard: a material, size, flags and optional axis.
struct billboard_source
{
  material_source material;
  float width = 1.0f, height = 1.0f;
  std::string flags;
  bool has_axis = false;
  vector3d axis{0.0f, 1.0f, 0.0f};
};
std::string write_billboard(const billboard_source& b);

// A particle file: its particles' visual (a named file, or a billboard written inline),
// the fourteen fixed values, then optional keyword lines and forces.
struct particle_force_source
{
  std::string kind = "constant";
  vector3d v{0.0f, 0.0f, 0.0f};
  float strength = 0.0f;
  float limit = 1000.0f;
};
struct particle_source
{
  std::string visrep; // empty: the billboard below follows inline
  billboard_source billboard;
  float life = 1.0f, life_variance = 0.5f;
  int rate = 10;
  float rate_variance = 0.8f, speed = 1.0f, speed_variance = 0.8f, spread_angle = 1.5708f, tilt_angle = 0.392699f;
  float size_variance = 0.5f, grow_time = 0.0f, shrink_time = 2.0f, inherit = 1.0f, box_xz = 2.0f, box_y = 2.0f;
  // Written as they stand, one a line: "flags \"LOCAL_SPACE\"", "onfor 1", ...
  std::vector<std::string> lines;
  std::vector<particle_force_source> forces;
};
std::string write_particle_file(const particle_source& p);
// A new-style entity file of kind "partsys" naming the particle file (no ".ent").
std::string write_partsys_entity(const std::string& node, const std::string& particle_name);
