#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The writer of the graphics library's mesh files (".gcmesh", big-endian, version 9):
// rigid and skinned meshes, several to a file, with level-of-detail lists and materials of
// every layer, from a description in code or in a readable text form.
//
// Text form, one item a line, "#" starting a comment:
//   mesh NAME                       a new mesh; the lines below describe it
//   flags HEX                       mesh flags besides skinning and the level of detail
//   sphere X Y Z R                  its bounding sphere (else worked out)
//   lod RANGE NAME                  a level-of-detail entry
//   bone M00 M01 ... M33            a bind-pose matrix (row vectors); bones make it skinned
//   material NAME                   a new material; the lines below describe it
//     flags HEX                     material flags besides the layer bits
//     map|light_map|environment_map TEXTURE MODE CONST
//     detail_map TEXTURE MODE CONST USCALE VSCALE RANGE
//     color R G B A | sort_distance D | scroll U V
//   section MATERIAL                a new section drawn with the named material
//     vertex X Y Z NX NY NZ R G B A U V LU LV [BONE WEIGHT]...
//     triangle A B C                vertices of the section, front face clockwise on screen
//     box X0 Y0 Z0 X1 Y1 Z1 R G B A [inward] [bone B]
// Colours are 0 to 255; texture coordinates 1.0 across a texture.

struct mesh_vertex
{
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  // Red in the most significant byte.
  std::uint32_t color = 0xFFFFFFFF;
  float uv[2] = {0, 0};
  float light_map_uv[2] = {0, 0};
  // Skinned meshes: the bones the vertex follows, with their weights (one bone: whole).
  std::vector<std::pair<int, float>> bones;
  // Skinned in the counted group even with fewer than three bones.
  bool counted = false;
};

struct mesh_layer
{
  // Empty: no such layer.
  std::string texture;
  std::uint32_t blend_mode = 0;
  float blend_const = 1.0f;
};

struct mesh_material
{
  std::string name;
  // Besides the layer bits, which follow the layers given.
  std::uint32_t flags = 0;
  mesh_layer map, light_map, detail_map, environment_map;
  float detail_u_scale = 1.0f, detail_v_scale = 1.0f, detail_range = 0.0f;
  // As the file holds it: red in the lowest byte.
  std::uint32_t material_color = 0xFFFFFFFF;
  float forced_sort_distance = 0.0f;
  float scroll_u = 0.0f, scroll_v = 0.0f;
};

struct mesh_section
{
  // Index into the mesh's materials; sections may share one.
  int material = 0;
  std::vector<mesh_vertex> vertices;
  std::vector<std::array<int, 3>> triangles;
};

struct mesh_lod
{
  float range = 0.0f;
  std::string name;
};

struct mesh_source
{
  std::string name;
  // Besides skinning (0x20) and the level-of-detail list (0x100), which follow the source.
  std::uint32_t flags = 0;
  bool has_sphere = false;
  float sphere[4] = {0, 0, 0, 0};
  std::vector<mesh_lod> lods;
  // Bind-pose matrices, row by row; a mesh with bones is skinned.
  std::vector<std::array<float, 16>> bones;
  std::vector<mesh_material> materials;
  std::vector<mesh_section> sections;
};

// The file; empty, with the reason, when a source does not fit the format (more than 64
// bones or 65,535 vertices a section, an index or bone out of range, no meshes).
std::string write_mesh_file(const std::vector<mesh_source>& meshes, std::string* error = nullptr);
// The triangles as one strip, joined by repeated vertices so that it draws no other
// triangle; each keeps its winding.
std::vector<int> strip_of(const std::vector<std::array<int, 3>>& triangles);
// The 24 vertices and 12 triangles of the box [lo, hi], facing out (or in), following one
// bone when bone is not negative; each face carries the texture once.
void add_box(mesh_section& section, const float lo[3], const float hi[3], std::uint32_t color, bool inward,
             int bone = -1);
// A rigid box of one section centred on the origin, its material drawing the texture
// named in mode 0 (untextured when empty), culling back faces.
mesh_source box_mesh_source(const std::string& name, float half_size, const std::string& texture = "");
// The file of a region's mesh as a terrain names it: a box of that name.
std::string region_mesh_file(const std::string& region);
// The text form above; false, with the line and reason, when it cannot be read.
bool read_mesh_source(const std::string& text, std::vector<mesh_source>& meshes, std::string& error);
