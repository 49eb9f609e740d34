/*
 * Builds the bytes of a GCNM mesh file from mesh descriptions, and reads such descriptions from a
 * line-based text form. write_mesh_file checks the meshes first, then reserves the header and the
 * row of mesh records, and write_mesh fills each record while appending the tables it points to.
 * They all grow one mesh_image, whose offsets count from the start of the file, so a record can
 * still be patched after later data is added. read_mesh_source feeds its lines to a source_reader,
 * which fills the same mesh_source vector the writer takes.
 */
#include "tools/mesh_writer.h"

#include "console/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Each size ends right after the last field written below: 0x58 + 4 = 0x5C for a mesh record, 0x54
// + 4 = 88 for a section, 0xE4 + 4 = 232 for a material. A field past that would run into the next
// data.
constexpr std::uint32_t mesh_record_size = 0x5C;
constexpr std::uint32_t section_size = 88;
constexpr std::uint32_t material_size = 232;
constexpr int max_bones = 64;

// A growing file image with big-endian numbers. Callers keep offsets, not pointers, because
// reserve can move the storage. The write methods check no bounds, so space must be reserved
// before it is written.
class mesh_image
{
public:
  // Room for n bytes at the end, 4-byte aligned; its offset.
  std::uint32_t reserve(std::size_t n)
  {
    // Rounds the end up to a multiple of four: 18 bytes give (18 + 3) / 4 * 4 = 20. Padding and
    // new bytes are zero, so a field left unwritten reads as 0.
    const std::size_t at = (bytes.size() + 3) / 4 * 4;
    bytes.resize(at + n, '\0');
    return static_cast<std::uint32_t>(at);
  }
  void u32(std::uint32_t at, std::uint32_t v) { put_be_u32(&bytes[at], v); }
  void f32(std::uint32_t at, float v) { put_be_f32(&bytes[at], v); }
  void u16(std::uint32_t at, std::uint16_t v) { put_be_u16(&bytes[at], v); }
  // Stores v as a 16-bit fixed-point number. With scale 512, 1.5 becomes 768 and anything from 64
  // up sticks at 32767; the clamp keeps the cast in range.
  void s16(std::uint32_t at, float v, float scale)
  {
    const float scaled = std::round(std::clamp(v * scale, -32768.0f, 32767.0f));
    put_be_u16(&bytes[at], static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)));
  }
  void byte(std::uint32_t at, std::uint8_t v) { bytes[at] = static_cast<char>(v); }
  void name(std::uint32_t at, const std::string& n)
  {
    // Stores the name in lower case, cut at 32 bytes. A shorter name ends in the zeros that
    // reserve left; one of 32 or more gets no closing zero here.
    for (std::size_t i = 0; i < n.size() && i < 32; ++i)
      bytes[at + i] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[i])));
  }

  std::string bytes;
};

struct sphere
{
  float centre[3];
  float radius;
};

// Centres on the middle of the bounding box and reaches to the farthest vertex, which need not
// give the smallest sphere. A box from -1 to 1 on each axis gives centre 0 and radius sqrt(3),
// about 1.73.
sphere bounds(const std::vector<const mesh_vertex*>& vertices)
{
  if (vertices.empty())
    return {{0, 0, 0}, 0};
  float lo[3], hi[3];
  for (int i = 0; i < 3; ++i)
    lo[i] = hi[i] = vertices[0]->position[i];
  for (const mesh_vertex* v : vertices)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v->position[i]);
      hi[i] = std::max(hi[i], v->position[i]);
    }
  sphere s{{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}, 0};
  for (const mesh_vertex* v : vertices) {
    const float d[3] = {v->position[0] - s.centre[0], v->position[1] - s.centre[1], v->position[2] - s.centre[2]};
    s.radius = std::max(s.radius, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  return s;
}

void write_color(mesh_image& img, std::uint32_t at, std::uint32_t rgba)
{
  for (int i = 0; i < 4; ++i)
    img.byte(at + i, static_cast<std::uint8_t>(rgba >> (24 - 8 * i)));
}

void write_layer(mesh_image& img, std::uint32_t at, const mesh_layer& l)
{
  img.name(at, l.texture);
  img.u32(at + 0x24, l.blend_mode);
  img.f32(at + 0x28, l.blend_const);
}

std::uint32_t write_material(mesh_image& img, const mesh_material& m)
{
  const std::uint32_t at = img.reserve(material_size);
  // A layer's flag is raised when it has a texture name, so the caller need not set it. Bits
  // already in m.flags are kept, even for a layer without a texture.
  std::uint32_t flags = m.flags;
  if (!m.map.texture.empty())
    flags |= 0x10;
  if (!m.light_map.texture.empty())
    flags |= 0x20;
  if (!m.detail_map.texture.empty())
    flags |= 0x40;
  if (!m.environment_map.texture.empty())
    flags |= 0x80;
  img.u32(at, flags);
  write_layer(img, at + 0x10, m.map);
  write_layer(img, at + 0x3C, m.light_map);
  write_layer(img, at + 0x68, m.detail_map);
  img.f32(at + 0x94, m.detail_u_scale);
  img.f32(at + 0x98, m.detail_v_scale);
  img.f32(at + 0x9C, m.detail_range);
  write_layer(img, at + 0xA4, m.environment_map);
  img.u32(at + 0xD0, m.material_color);
  img.f32(at + 0xDC, m.forced_sort_distance);
  img.f32(at + 0xE0, m.scroll_u);
  img.f32(at + 0xE4, m.scroll_v);
  return at;
}

void write_indices(mesh_image& img, std::uint32_t section, const std::vector<std::uint16_t>& indices)
{
  img.u32(section + 0x20, static_cast<std::uint32_t>(indices.size()));
  if (indices.empty())
    return;
  const std::uint32_t at = img.reserve(indices.size() * 2);
  img.u32(section + 0x24, at);
  for (std::size_t i = 0; i < indices.size(); ++i)
    img.u16(at + static_cast<std::uint32_t>(2 * i), indices[i]);
}

// Packs 12 bytes a vertex: four of colour, then the two texture coordinate pairs at 512 to the
// unit. Rigid and skinned sections share this layout.
void write_color_uvs(mesh_image& img, std::uint32_t at, const std::vector<mesh_vertex>& vertices)
{
  for (const mesh_vertex& v : vertices) {
    write_color(img, at, v.color);
    img.s16(at + 4, v.uv[0], 512.0f);
    img.s16(at + 6, v.uv[1], 512.0f);
    img.s16(at + 8, v.light_map_uv[0], 512.0f);
    img.s16(at + 10, v.light_map_uv[1], 512.0f);
    at += 12;
  }
}

void write_rigid(mesh_image& img, std::uint32_t section, const mesh_section& s)
{
  // Positions, normals and colours lie in separate arrays with the same numbering, so each strip
  // vertex is written three times, once per array. The strip 0 1 2 becomes 0 0 0 1 1 1 2 2 2, and
  // the section's index count is 9.
  std::vector<std::uint16_t> indices;
  for (int v : strip_of(s.triangles))
    indices.insert(indices.end(), 3, static_cast<std::uint16_t>(v));
  write_indices(img, section, indices);
  if (s.vertices.empty())
    return;
  const std::uint32_t positions = img.reserve(s.vertices.size() * 12);
  const std::uint32_t normals = img.reserve(s.vertices.size() * 6);
  const std::uint32_t colors = img.reserve(s.vertices.size() * 12);
  for (std::size_t i = 0; i < s.vertices.size(); ++i) {
    const mesh_vertex& v = s.vertices[i];
    for (int k = 0; k < 3; ++k) {
      img.f32(positions + static_cast<std::uint32_t>(12 * i + 4 * k), v.position[k]);
      img.s16(normals + static_cast<std::uint32_t>(6 * i + 2 * k), v.normal[k], 16384.0f);
    }
  }
  write_color_uvs(img, colors, s.vertices);
  img.u32(section + 0x44, positions);
  img.u32(section + 0x4C, normals);
  img.u32(section + 0x54, colors);
}

// The one bone that moves the whole vertex, or -1 when it has none, has several or is marked
// counted.
int rigid_bone(const mesh_vertex& v)
{
  return v.bones.size() == 1 && !v.counted ? v.bones[0].first : -1;
}

// Group 0 is for one bone, 1 for two, 2 for three or more and for counted vertices.
int skin_group(const mesh_vertex& v)
{
  if (v.counted || v.bones.size() > 2)
    return 2;
  return v.bones.size() == 2 ? 1 : 0;
}

// Vertices skinned into the work buffer come first, by group; the others follow in the
// skin-record array as bind-pose records of their bone's batch.
void write_skinned(mesh_image& img, std::uint32_t section, const mesh_section& s, int bones)
{
  // A triangle whose corners all follow the same single bone goes to that bone's batch. Any other,
  // such as one with corners on bones 2, 2 and 5, goes to the first draw and marks its corners as
  // skinned.
  std::vector<std::array<int, 3>> first_draw;
  std::vector<std::vector<std::array<int, 3>>> batches(static_cast<std::size_t>(bones));
  std::vector<bool> skinned(s.vertices.size(), false);
  for (const auto& t : s.triangles) {
    const int b = rigid_bone(s.vertices[t[0]]);
    if (b >= 0 && rigid_bone(s.vertices[t[1]]) == b && rigid_bone(s.vertices[t[2]]) == b) {
      batches[b].push_back(t);
      continue;
    }
    first_draw.push_back(t);
    for (int v : t)
      skinned[v] = true;
  }
  // order[r] is the vertex that gets record r. One pass per group sorts the skinned vertices by
  // group and keeps the source order inside each.
  std::vector<int> order;
  std::uint32_t group_counts[3] = {0, 0, 0};
  for (int g = 0; g < 3; ++g)
    for (std::size_t v = 0; v < s.vertices.size(); ++v)
      if (skinned[v] && skin_group(s.vertices[v]) == g) {
        order.push_back(static_cast<int>(v));
        ++group_counts[g];
      }
  const auto skin_count = static_cast<std::uint32_t>(order.size());
  for (std::size_t v = 0; v < s.vertices.size(); ++v)
    if (!skinned[v])
      order.push_back(static_cast<int>(v));
  // The inverse of order: map[v] is the record of vertex v. If vertices 3 (one bone) and 1 (two
  // bones) of four are skinned, order is 3 1 0 2 and map is 2 1 3 0.
  std::vector<std::uint16_t> map(s.vertices.size());
  for (std::size_t r = 0; r < order.size(); ++r)
    map[static_cast<std::size_t>(order[r])] = static_cast<std::uint16_t>(r);

  std::vector<std::uint16_t> indices;
  std::vector<std::uint32_t> counts;
  // All strips share one index list, and counts tells them apart by length. An empty batch still
  // adds a 0, because a batch's place in counts stands for its bone. The indices are source vertex
  // numbers, not record numbers.
  auto add_strip = [&](const std::vector<std::array<int, 3>>& triangles) {
    const std::vector<int> strip = strip_of(triangles);
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
    for (int v : strip)
      indices.push_back(static_cast<std::uint16_t>(v));
  };
  add_strip(first_draw);
  for (const auto& batch : batches)
    add_strip(batch);
  // The table is now the first draw's length, one length per bone and the three group sizes: bones
  // + 4 numbers, so 6 for a mesh of 2 bones.
  counts.insert(counts.end(), group_counts, group_counts + 3);
  write_indices(img, section, indices);

  const auto n = static_cast<std::uint32_t>(s.vertices.size());
  img.u32(section + 0x18, static_cast<std::uint32_t>(bones));
  // The list names every mesh bone in order, so bone numbers in the skin records need no
  // translation.
  const std::uint32_t bone_list = img.reserve(4u * static_cast<std::uint32_t>(bones));
  for (int b = 0; b < bones; ++b)
    img.u32(bone_list + 4u * static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b));
  img.u32(section + 0x1C, bone_list);
  img.u32(section + 0x28, n);
  img.u32(section + 0x34, skin_count);
  const std::uint32_t batch_counts = img.reserve(counts.size() * 4);
  for (std::size_t i = 0; i < counts.size(); ++i)
    img.u32(batch_counts + static_cast<std::uint32_t>(4 * i), counts[i]);
  img.u32(section + 0x30, batch_counts);
  if (n == 0)
    return;
  const std::uint32_t verts = img.reserve(n * 12);
  write_color_uvs(img, verts, s.vertices);
  img.u32(section + 0x2C, verts);
  // Colours and indices keep the source numbering while the skin records are sorted, so this table
  // leads from a vertex to its record.
  const std::uint32_t vert_map = img.reserve(n * 2);
  for (std::uint32_t v = 0; v < n; ++v)
    img.u16(vert_map + 2 * v, map[v]);
  img.u32(section + 0x3C, vert_map);
  // A record is 28 bytes: position 12, normal 6, bone count 2, then four bone numbers and four
  // weights of one byte each.
  const std::uint32_t records = img.reserve(n * 28);
  for (std::uint32_t r = 0; r < n; ++r) {
    const mesh_vertex& v = s.vertices[static_cast<std::size_t>(order[r])];
    const std::uint32_t at = records + 28 * r;
    for (int k = 0; k < 3; ++k) {
      img.f32(at + 4 * static_cast<std::uint32_t>(k), v.position[k]);
      img.s16(at + 12 + 2 * static_cast<std::uint32_t>(k), v.normal[k], 16384.0f);
    }
    img.u16(at + 18, static_cast<std::uint16_t>(v.bones.size()));
    for (std::size_t j = 0; j < v.bones.size() && j < 4; ++j) {
      img.byte(at + 20 + static_cast<std::uint32_t>(j), static_cast<std::uint8_t>(v.bones[j].first));
      // Weights become 0 to 255: 0.5 * 255 = 127.5 is stored as 128. Slots past the vertex's last
      // bone stay 0.
      img.byte(at + 24 + static_cast<std::uint32_t>(j),
               static_cast<std::uint8_t>(std::lround(std::clamp(v.bones[j].second, 0.0f, 1.0f) * 255.0f)));
    }
  }
  img.u32(section + 0x44, records);
}

// Puts the first problem found in why and returns false. The writers index materials, vertices and
// bones without tests of their own, so this must pass before they run.
bool check(const mesh_source& m, std::string& why)
{
  const int bones = static_cast<int>(m.bones.size());
  if (bones > max_bones) {
    why = m.name + ": more than 64 bones";
    return false;
  }
  for (const mesh_section& s : m.sections) {
    if (s.material < 0 || s.material >= static_cast<int>(m.materials.size())) {
      why = m.name + ": a section names no material of the mesh";
      return false;
    }
    // Indices are 16 bits wide; 65,535 vertices use 0 to 65,534, so 0xFFFF never occurs as an
    // index.
    if (s.vertices.size() > 65535) {
      why = m.name + ": more than 65,535 vertices in a section";
      return false;
    }
    for (const auto& t : s.triangles)
      for (int v : t)
        if (v < 0 || v >= static_cast<int>(s.vertices.size())) {
          why = m.name + ": a triangle names a vertex the section does not have";
          return false;
        }
    for (const mesh_vertex& v : s.vertices) {
      if (bones > 0 && (v.bones.empty() || v.bones.size() > 4)) {
        why = m.name + ": a vertex of a skinned mesh follows no bone or more than four";
        return false;
      }
      // In a mesh without bones this refuses any bone a vertex names, so the vertices of an
      // unskinned mesh must have empty bone lists.
      for (const auto& b : v.bones)
        if (b.first < 0 || b.first >= bones) {
          why = m.name + ": a vertex follows a bone the mesh does not have";
          return false;
        }
    }
  }
  return true;
}

void write_mesh(mesh_image& img, std::uint32_t record, const mesh_source& m)
{
  const bool skinned = !m.bones.empty();
  // Bits 0x20 and 0x100 follow from the data, bones and levels of detail, so whatever the caller
  // put in those two is dropped.
  std::uint32_t flags = m.flags & ~0x120u;
  if (skinned)
    flags |= 0x20;
  if (!m.lods.empty())
    flags |= 0x100;
  img.u32(record + 0x04, flags);
  img.u32(record + 0x08, mesh_record_size);
  img.name(record + 0x10, m.name);
  std::vector<const mesh_vertex*> all;
  for (const mesh_section& s : m.sections)
    for (const mesh_vertex& v : s.vertices)
      all.push_back(&v);
  const sphere whole = bounds(all);
  for (int i = 0; i < 3; ++i)
    img.f32(record + 0x30 + 4 * static_cast<std::uint32_t>(i), m.has_sphere ? m.sphere[i] : whole.centre[i]);
  img.f32(record + 0x3C, 1.0f);
  img.f32(record + 0x40, m.has_sphere ? m.sphere[3] : whole.radius);
  img.u32(record + 0x44, static_cast<std::uint32_t>(m.lods.size()));
  if (!m.lods.empty()) {
    // A level takes 40 bytes: its range at 4 and its name from 8 to the end; the first four stay
    // zero.
    const std::uint32_t lods = img.reserve(m.lods.size() * 40);
    for (std::size_t i = 0; i < m.lods.size(); ++i) {
      img.f32(lods + static_cast<std::uint32_t>(40 * i) + 4, m.lods[i].range);
      img.name(lods + static_cast<std::uint32_t>(40 * i) + 8, m.lods[i].name);
    }
    img.u32(record + 0x48, lods);
  }
  img.u32(record + 0x4C, static_cast<std::uint32_t>(m.bones.size()));
  if (skinned) {
    const std::uint32_t bones = img.reserve(m.bones.size() * 64);
    for (std::size_t b = 0; b < m.bones.size(); ++b)
      for (int k = 0; k < 16; ++k)
        img.f32(bones + static_cast<std::uint32_t>(64 * b + 4 * k), m.bones[b][static_cast<std::size_t>(k)]);
    img.u32(record + 0x50, bones);
  }
  img.u32(record + 0x54, static_cast<std::uint32_t>(m.sections.size()));
  if (m.sections.empty())
    return;
  // The section records are reserved as one block before their data, because they are found by
  // index; materials and arrays land behind it.
  const std::uint32_t sections = img.reserve(m.sections.size() * section_size);
  img.u32(record + 0x58, sections);
  // Remembers where each material was written, so sections that share one point to the same copy.
  // A material no section uses never reaches the file.
  std::map<int, std::uint32_t> materials;
  for (std::size_t i = 0; i < m.sections.size(); ++i) {
    const mesh_section& s = m.sections[i];
    const std::uint32_t at = sections + static_cast<std::uint32_t>(i) * section_size;
    if (!materials.count(s.material))
      materials[s.material] = write_material(img, m.materials[static_cast<std::size_t>(s.material)]);
    img.u32(at, materials[s.material]);
    std::vector<const mesh_vertex*> own;
    for (const mesh_vertex& v : s.vertices)
      own.push_back(&v);
    const sphere b = bounds(own);
    img.f32(at + 0x04, b.radius);
    for (int k = 0; k < 3; ++k)
      img.f32(at + 0x08 + 4 * static_cast<std::uint32_t>(k), b.centre[k]);
    if (skinned)
      write_skinned(img, at, s, static_cast<int>(m.bones.size()));
    else
      write_rigid(img, at, s);
  }
}

}

// Joins separate triangles into one strip in the order given, without looking for shared edges.
// The triangles 0 1 2 and 3 4 5 give 0 1 2 2 2 3 3 4 5; n triangles give 6n - 3 entries, and none
// give an empty strip.
std::vector<int> strip_of(const std::vector<std::array<int, 3>>& triangles)
{
  std::vector<int> strip;
  for (const auto& t : triangles) {
    if (strip.empty()) {
      strip.insert(strip.end(), t.begin(), t.end());
      continue;
    }
    // The join repeats the last vertex and the new first one, so that every triangle
    // across it has two equal corners. The strip's length stays odd, so the new triangle
    // starts at an even place, which keeps its winding.
    strip.push_back(strip.back());
    strip.push_back(strip.back());
    strip.push_back(t[0]);
    strip.push_back(t[0]);
    strip.push_back(t[1]);
    strip.push_back(t[2]);
  }
  return strip;
}

// Appends 24 vertices and 12 triangles behind what the section already holds. Faces do not share
// corners, since a corner has a different normal on each of its three faces.
void add_box(mesh_section& section, const float lo[3], const float hi[3], std::uint32_t color, bool inward, int bone)
{
  // Each face: its normal axis and sign, and two axes across it whose cross product is
  // the normal.
  struct face
  {
    int axis;
    float sign;
    int u, v;
  };
  static constexpr face faces[6] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1},
                                    {2, -1, 1, 0}};
  for (const face& f : faces) {
    const auto first = static_cast<int>(section.vertices.size());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
      mesh_vertex v;
      v.position[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
      v.position[f.u] = c[0] > 0 ? hi[f.u] : lo[f.u];
      v.position[f.v] = c[1] > 0 ? hi[f.v] : lo[f.v];
      v.normal[0] = v.normal[1] = v.normal[2] = 0;
      v.normal[f.axis] = inward ? -f.sign : f.sign;
      v.color = color;
      v.uv[0] = v.light_map_uv[0] = c[0];
      v.uv[1] = v.light_map_uv[1] = 1.0f - c[1];
      // A negative bone leaves the vertex without one, which check accepts only in a mesh that has
      // no bones.
      if (bone >= 0)
        v.bones = {{bone, 1.0f}};
      section.vertices.push_back(v);
    }
    // Corners 0, 1, 2 run so that (1 - 0) x (2 - 0) is the outward normal.
    if (inward) {
      // Swapping the last two corners reverses the winding, to match the normal turned inward.
      section.triangles.push_back({first, first + 2, first + 1});
      section.triangles.push_back({first, first + 3, first + 2});
    } else {
      section.triangles.push_back({first, first + 1, first + 2});
      section.triangles.push_back({first, first + 2, first + 3});
    }
  }
}

// half_size is the distance from the centre to each face, so 1.0 gives a box 2 units wide around
// the origin.
mesh_source box_mesh_source(const std::string& name, float half_size, const std::string& texture)
{
  mesh_source m;
  m.name = name;
  mesh_material mat;
  mat.name = "box";
  mat.flags = 0x800;
  mat.map.texture = texture;
  m.materials.push_back(mat);
  m.sections.emplace_back();
  const float lo[3] = {-half_size, -half_size, -half_size}, hi[3] = {half_size, half_size, half_size};
  add_box(m.sections.back(), lo, hi, 0xFFFFFFFF, false);
  return m;
}

std::string region_mesh_file(const std::string& region)
{
  return write_mesh_file({box_mesh_source(region, 1.0f)});
}

// Returns the whole file or an empty string; error, when given, gets the reason and is left alone
// on success.
std::string write_mesh_file(const std::vector<mesh_source>& meshes, std::string* error)
{
  std::string why;
  if (meshes.empty())
    why = "no meshes";
  for (const mesh_source& m : meshes)
    if (why.empty())
      check(m, why);
  if (!why.empty()) {
    if (error)
      *error = why;
    return {};
  }
  mesh_image img;
  img.reserve(16);
  std::memcpy(img.bytes.data(), "GCNM", 4);
  img.u32(4, 9);
  img.u32(8, static_cast<std::uint32_t>(meshes.size()));
  // The records form one row behind the header: the first at 16, the second at 16 + 92 = 108. As
  // the header holds the start of the file, 0 is never the offset of a table and can mark one that
  // is absent.
  const std::uint32_t records = img.reserve(meshes.size() * mesh_record_size);
  for (std::size_t i = 0; i < meshes.size(); ++i)
    write_mesh(img, records + static_cast<std::uint32_t>(i) * mesh_record_size, meshes[i]);
  // Reserving nothing pads the end to four bytes. Only then is the total size known, so it is
  // stored last.
  img.reserve(0);
  img.u32(12, static_cast<std::uint32_t>(img.bytes.size()));
  return img.bytes;
}

// ---- The text form

namespace {

// Keeps a reference to the caller's vector, which must outlive the reader. Lines add to the last
// mesh, material or section, so their order matters.
class source_reader
{
public:
  explicit source_reader(std::vector<mesh_source>& out) : meshes(out) {}
  bool line(std::istringstream& in, const std::string& word, std::string& why);

private:
  // Looked up anew for each line, since adding a mesh can move the earlier ones.
  mesh_source* mesh() { return meshes.empty() ? nullptr : &meshes.back(); }
  bool numbers(std::istringstream& in, float* out, int n) const
  {
    for (int i = 0; i < n; ++i)
      if (!(in >> out[i]))
        return false;
    return true;
  }
  bool material_line(std::istringstream& in, const std::string& word, std::string& why);
  bool section_line(std::istringstream& in, const std::string& word, std::string& why);

  std::vector<mesh_source>& meshes;
  // What the lines describe: the mesh, its last material or its last section.
  enum { in_mesh, in_material, in_section } scope = in_mesh;
};

// Rounds each number, limits it to 0 to 255 and packs red highest: 255 128 0 255 gives 0xFF8000FF.
std::uint32_t rgba_of(const float c[4])
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<std::uint32_t>(std::clamp(std::lround(c[i]), 0L, 255L));
  return v;
}

bool source_reader::material_line(std::istringstream& in, const std::string& word, std::string& why)
{
  mesh_material& m = mesh()->materials.back();
  mesh_layer* layer = word == "map" ? &m.map
                      : word == "light_map" ? &m.light_map
                      : word == "detail_map" ? &m.detail_map
                      : word == "environment_map" ? &m.environment_map
                                                  : nullptr;
  if (layer) {
    float k[2];
    if (!(in >> layer->texture) || !numbers(in, k, 2))
      return (why = "a layer wants a texture, a mode and a constant", false);
    layer->blend_mode = static_cast<std::uint32_t>(k[0]);
    layer->blend_const = k[1];
    if (layer == &m.detail_map) {
      float d[3];
      if (!numbers(in, d, 3))
        return (why = "a detail layer wants its two scales and range", false);
      m.detail_u_scale = d[0];
      m.detail_v_scale = d[1];
      m.detail_range = d[2];
    }
    return true;
  }
  if (word == "flags")
    return static_cast<bool>(in >> std::hex >> m.flags >> std::dec) || (why = "flags want a hex number", false);
  float v[4];
  if (word == "color") {
    if (!numbers(in, v, 4))
      return (why = "a colour wants four numbers", false);
    // For 255 128 0 255, rgba is 0xFF8000FF and the stored value 0xFF0080FF.
    const std::uint32_t rgba = rgba_of(v);
    // Red in the lowest byte, as materials hold it.
    m.material_color = ((rgba >> 24) & 0xFF) | ((rgba >> 8) & 0xFF00) | ((rgba << 8) & 0xFF0000) | (rgba << 24);
    return true;
  }
  if (word == "sort_distance")
    return numbers(in, &m.forced_sort_distance, 1) || (why = "a sort distance wants a number", false);
  if (word == "scroll" && numbers(in, v, 2)) {
    m.scroll_u = v[0];
    m.scroll_v = v[1];
    return true;
  }
  return (why = "'" + word + "' is not a material line", false);
}

bool source_reader::section_line(std::istringstream& in, const std::string& word, std::string& why)
{
  mesh_section& s = mesh()->sections.back();
  float v[14];
  if (word == "vertex") {
    if (!numbers(in, v, 14))
      return (why = "a vertex wants 14 numbers", false);
    mesh_vertex x;
    std::copy(v, v + 3, x.position);
    std::copy(v + 3, v + 6, x.normal);
    x.color = rgba_of(v + 6);
    std::copy(v + 10, v + 12, x.uv);
    std::copy(v + 12, v + 14, x.light_map_uv);
    int bone;
    float weight;
    // The rest of the line is bone and weight pairs; how many there are and which bones they name
    // is tested only by check.
    while (in >> bone >> weight)
      x.bones.push_back({bone, weight});
    s.vertices.push_back(x);
    return true;
  }
  if (word == "triangle") {
    // Vertex numbers count from 0 within the section, including the 24 of each box. They are
    // tested only when the file is written, so a triangle may come before its vertices.
    std::array<int, 3> t{};
    if (!(in >> t[0] >> t[1] >> t[2]))
      return (why = "a triangle wants three vertices", false);
    s.triangles.push_back(t);
    return true;
  }
  if (word == "box") {
    if (!numbers(in, v, 10))
      return (why = "a box wants two corners and a colour", false);
    bool inward = false;
    int bone = -1;
    std::string extra;
    while (in >> extra) {
      if (extra == "inward")
        inward = true;
      else if (extra != "bone" || !(in >> bone))
        return (why = "a box takes only 'inward' and 'bone B'", false);
    }
    add_box(s, v, v + 3, rgba_of(v + 6), inward, bone);
    return true;
  }
  return (why = "'" + word + "' is not a section line", false);
}

// Mesh words are tried before scope is looked at, so sphere, lod and bone also work after a
// material or section line. Flags reach the mesh only while scope is in_mesh; after a material
// line they belong to the material.
bool source_reader::line(std::istringstream& in, const std::string& word, std::string& why)
{
  if (word == "mesh") {
    meshes.emplace_back();
    scope = in_mesh;
    return static_cast<bool>(in >> meshes.back().name) || (why = "a mesh wants a name", false);
  }
  mesh_source* m = mesh();
  if (!m)
    return (why = "the first line must be 'mesh NAME'", false);
  if (word == "material") {
    m->materials.emplace_back();
    scope = in_material;
    return static_cast<bool>(in >> m->materials.back().name) || (why = "a material wants a name", false);
  }
  if (word == "section") {
    std::string name;
    in >> name;
    // A section refers to a material already read in the same mesh; of two with the same name, the
    // first is taken.
    const auto found = std::find_if(m->materials.begin(), m->materials.end(),
                                    [&](const mesh_material& x) { return x.name == name; });
    if (found == m->materials.end())
      return (why = "section of an unknown material '" + name + "'", false);
    m->sections.emplace_back();
    m->sections.back().material = static_cast<int>(found - m->materials.begin());
    scope = in_section;
    return true;
  }
  if (word == "sphere") {
    m->has_sphere = numbers(in, m->sphere, 4);
    return m->has_sphere || (why = "a sphere wants a centre and a radius", false);
  }
  if (word == "lod") {
    mesh_lod l;
    if (!(in >> l.range >> l.name))
      return (why = "a level of detail wants a range and a name", false);
    m->lods.push_back(l);
    return true;
  }
  if (word == "bone") {
    std::array<float, 16> b{};
    if (!numbers(in, b.data(), 16))
      return (why = "a bone wants 16 numbers", false);
    m->bones.push_back(b);
    return true;
  }
  if (scope == in_mesh && word == "flags")
    return static_cast<bool>(in >> std::hex >> m->flags >> std::dec) || (why = "flags want a hex number", false);
  if (scope == in_material)
    return material_line(in, word, why);
  if (scope == in_section)
    return section_line(in, word, why);
  return (why = "'" + word + "' is not a mesh line", false);
}

}

// Appends to meshes and stops at the first bad line; what was read before it stays in the vector.
// error is set only on failure. Whether the meshes can be written is decided later, by
// write_mesh_file.
bool read_mesh_source(const std::string& text, std::vector<mesh_source>& meshes, std::string& error)
{
  std::istringstream lines(text);
  std::string line;
  source_reader reader(meshes);
  // Blank and comment lines are counted too, so number matches the line in the text.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
      continue;
    std::string why;
    if (!reader.line(in, word, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}
