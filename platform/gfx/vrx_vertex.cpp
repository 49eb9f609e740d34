/*
 * Sets up the processor for one mesh section and sends its vertices, mostly as 16-bit indices.
 * vrxSetupVtxFmt describes the attributes, coordinate generators and arrays and returns a selector
 * of texture layers; vrxSendVerts must follow it, adds the bits for how indices are read, and
 * calls the matching entry of vrxSendFuncs. The two share array pointers held in globals here,
 * which the send functions, vrxGenEnvCoords and the bounding boxes read back. A run whose box
 * cannot fill a pixel is skipped, and boxes of banked meshes are kept until
 * vrxForgetSectionBounds.
 */
#include "platform/gfx/vrx_vertex.h"

#include "console/gx.h"
#include "console/vi.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

namespace gx = console::gx;

// For a skinned section, maps a colour record to its skinned vertex: with VertMap[7] equal to 3,
// index 7 sends position and normal 3 and record 7. Null for other sections.
const std::uint16_t* VertMap = nullptr;
const float* vrxEnvMapVertP = nullptr;
const std::int16_t* vrxEnvMapVertN = nullptr;
int vrxVCMapCoordInd = 0;

namespace {

// The send function of a selector: one vertex a step, each attribute's 16-bit value in
// attribute order (position, normal or its normal-binormal-tangent, colours, texture
// coordinates); the environment coordinate is generated, never sent.
template <int Sel>
void send(int count, const std::uint16_t* indices)
{
  // Base, detail and light map coordinates share one record with the colour, so each is sent as
  // the colour index again. The count must equal the texture attributes vrxSetupVtxFmt describes,
  // or the processor would read the stream out of step.
  constexpr int coords = ((Sel & vrxSendBase) ? 1 : 0) + ((Sel & vrxSendDetail) ? 1 : 0) +
                         ((Sel & vrxSendLightMap) ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    std::uint16_t position, normal, color;
    if constexpr (Sel & vrxSendNoIndex) {
      position = normal = color = static_cast<std::uint16_t>(i);
    } else if constexpr (Sel & vrxSendTwoColors) {
      position = indices[3 * i];
      normal = indices[3 * i + 1];
      color = indices[3 * i + 2];
    } else {
      color = indices[i];
      position = normal = VertMap[color];
    }
    gx::index16(position);
    if constexpr ((Sel & vrxSendEnvironment) && (Sel & vrxSendTwoColors))
      vrxGenEnvCoords(position, normal);
    else
      gx::index16(normal);
    gx::index16(color);
    if constexpr (Sel & vrxSendTwoColors)
      gx::index16(color);
    for (int k = 0; k < coords; ++k)
      gx::index16(color);
  }
}

// Detail coordinates come only with base ones; scratch sections never carry the
// environment bit; every combination sends something.
constexpr bool sent(int sel)
{
  const int layers = sel & 0xF;
  if (layers == 0 || ((sel & vrxSendDetail) && !(sel & vrxSendBase)))
    return false;
  return !((sel & vrxSendNoIndex) && (sel & vrxSendEnvironment)) && (sel & 0x30) != 0x30;
}

template <int... Sel>
constexpr std::array<vrxSendFunc, 48> send_table(std::integer_sequence<int, Sel...>)
{
  return {{(sent(Sel) ? &send<Sel> : nullptr)...}};
}

constexpr auto table = send_table(std::make_integer_sequence<int, 48>{});

void describe(gx::attribute a)
{
  gx::set_vertex_description(a, gx::attribute_input::index16);
}

void identity_2x4(float m[2][4])
{
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c)
      m[r][c] = r == c ? 1.0f : 0.0f;
}

// Drops whole repeats, which a repeating texture does not show, and keeps the sign: 2.25 gives
// 0.25 and -2.25 gives -0.25. An offset that is infinite or not a number becomes 0.
float fraction(float v)
{
  return std::isfinite(v) ? v - std::trunc(v) : 0.0f;
}

// Adds the caller's offset to the material's scroll, taken at 60 retraces a second. After 150
// retraces a ScrollU of 0.5 gives 2.5 * 0.5 = 1.25, loaded as 0.25.
void load_offset_matrix(const vrxMaterial* m, const vrxRenderParams* params)
{
  float u = 0.0f, v = 0.0f;
  if (params && (params->Flags & vrxRenderTexOffset)) {
    u = params->TexOffsetU;
    v = params->TexOffsetV;
  }
  if (m->Flags & vrxMatScroll) {
    const float seconds = static_cast<float>(console::vi::get_retrace_count()) / 60.0f;
    u += seconds * m->ScrollU;
    v += seconds * m->ScrollV;
  }
  float t[2][4];
  identity_2x4(t);
  t[0][3] = fraction(u);
  t[1][3] = fraction(v);
  gx::load_texture_matrix(t, 2);
}

// The sphere map's last step: -1..1 to 0..1, t downward.
void load_sphere_post_matrix()
{
  static constexpr float post[3][4] = {{0.5f, 0, 0, 0.5f}, {0, -0.5f, 0, 0.5f}, {0, 0, 0, 1}};
  gx::load_post_matrix(post, 0);
}

// Texture matrix 3 of a sphere map from the normals of a space mapped by to_world: the
// 3x3 part of to_world x world-to-view, transposed, with translation (0, 0, 1).
void load_environment_matrix(const float to_world[4][4])
{
  float m[4][4];
  vrxMulMatrix(m, to_world, vrxDrawScene->world_to_view);
  float t[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      t[r][c] = m[c][r];
    // Adding 1 to z after the rotation gives the half-way vector a sphere map is read by: a normal
    // of (0, 0, 1) in view space becomes (0, 0, 2), which once normalised lands at the map's
    // centre.
    t[r][3] = r == 2 ? 1.0f : 0.0f;
  }
  gx::load_texture_matrix_3x4(t, 3);
}

// Matrices here multiply row vectors and keep translation in row 3; the processor wants column
// vectors, with translation in column 3.
void transpose_3x4(float out[3][4], const float m[4][4])
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      out[r][c] = m[c][r];
}

void normal_matrix_of(float out[3][3], const float m[4][4], bool transposed)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r][c] = transposed ? m[c][r] : m[r][c];
}

// The position array the section's vertices are sent from, as given to the processor.
struct position_array
{
  const unsigned char* base = nullptr;
  int stride = 0;
} positions;

// Position arrays are set through here so that bounds_of reads the same memory the processor does.
// Calling gx::set_array for positions directly would leave the boxes measuring the previous array.
void set_positions(const void* base, int stride)
{
  positions = {static_cast<const unsigned char*>(base), stride};
  gx::set_array(gx::attr_position, base, stride);
}

struct position_box
{
  float lo[3];
  float hi[3];
};

// The box round the positions the count vertices of the selector's send function index,
// which are three floats each; none when one of them is not a number, for it bounds nothing.
std::optional<position_box> bounds_of(int selector, int count, const std::uint16_t* indices)
{
  // Starts inside out, so the first ordinary position sets both ends, and a run of no vertices
  // leaves it unordered, which the test at the end turns into no box.
  position_box box = {{HUGE_VALF, HUGE_VALF, HUGE_VALF}, {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF}};
  for (int i = 0; i < count; ++i) {
    const std::uint16_t at = (selector & vrxSendNoIndex)     ? static_cast<std::uint16_t>(i)
                             : (selector & vrxSendTwoColors) ? indices[3 * i]
                                                             : VertMap[indices[i]];
    float p[3];
    std::memcpy(p, positions.base + static_cast<std::ptrdiff_t>(at) * positions.stride, sizeof p);
    for (int k = 0; k < 3; ++k) {
      box.lo[k] = std::min(box.lo[k], p[k]);
      box.hi[k] = std::max(box.hi[k], p[k]);
    }
  }
  for (int k = 0; k < 3; ++k)
    if (!(box.lo[k] <= box.hi[k]))
      return std::nullopt;
  return box;
}

bool box_may_fill(const std::optional<position_box>& box)
{
  return !box || gx::box_may_fill(box->lo, box->hi);
}

bool boxes_tested()
{
  return positions.base && gx::boxes_may_be_skipped();
}

// Whether the count vertices the send function of the selector sends from the indices may
// fill a pixel.
bool may_fill(int selector, int count, const std::uint16_t* indices)
{
  return !boxes_tested() || box_may_fill(bounds_of(selector, count, indices));
}

// A run of vertices of a banked mesh read from its own arrays, which stay as loaded until the
// mesh is freed: a rigid section's (batch -1), or the batch of a skinned section's bone.
struct kept_run
{
  const vrxMeshSection* section;
  int batch;
  bool operator==(const kept_run&) const = default;
};

struct kept_run_hash
{
  std::size_t operator()(const kept_run& r) const
  {
    return std::hash<const void*>{}(r.section) ^ std::hash<int>{}(r.batch);
  }
};

// Keyed by section address, so entries must be dropped through vrxForgetSectionBounds before the
// mesh's memory can be reused. A stored empty value is an answer too: the run has no box and is
// drawn each time.
std::unordered_map<kept_run, std::optional<position_box>, kept_run_hash> kept_boxes;

// The same as may_fill, the box found once.
bool kept_run_may_fill(kept_run run, int selector, int count, const std::uint16_t* indices)
{
  if (!boxes_tested())
    return true;
  const auto [at, fresh] = kept_boxes.try_emplace(run);
  if (fresh)
    at->second = bounds_of(selector, count, indices);
  return box_may_fill(at->second);
}

void begin(unsigned mesh_flags, int n)
{
  const gx::primitive p = mesh_flags & vrxMeshTriangles ? gx::primitive::triangles
                          : mesh_flags & vrxMeshQuads   ? gx::primitive::quads
                                                        : gx::primitive::triangle_strip;
  gx::begin(p, 0, n);
}

}

const vrxSendFunc vrxSendFuncs[48] = {
    table[0],  table[1],  table[2],  table[3],  table[4],  table[5],  table[6],  table[7],  table[8],  table[9],
    table[10], table[11], table[12], table[13], table[14], table[15], table[16], table[17], table[18], table[19],
    table[20], table[21], table[22], table[23], table[24], table[25], table[26], table[27], table[28], table[29],
    table[30], table[31], table[32], table[33], table[34], table[35], table[36], table[37], table[38], table[39],
    table[40], table[41], table[42], table[43], table[44], table[45], table[46], table[47]};

// The returned selector holds the layer bits alone; vrxSendVerts adds those for the index layout.
// The order in which layers are set up decides which coordinate each one gets, and the attributes
// follow the order in which send writes them.
int vrxSetupVtxFmt(vrxMesh* mesh, vrxMeshSection* section, vrxMaterial* m, vrxRenderParams* params)
{
  const bool skinned = mesh->Flags & vrxMeshSkinned;
  const bool scratch = mesh->Flags & vrxMeshScratch;
  // c counts generated coordinates and a counts texture attributes in the stream; they part when a
  // layer needs no attribute. With base, environment and light map, the light map is coordinate 2
  // made from attribute 1, and the layers add up to 3.
  int selector = 0, c = 0, a = 0;
  // Which part of a colour-and-texture record (or scratch vertex) each texture attribute reads.
  bool light_map_attr[3] = {false, false, false};
  gx::clear_vertex_description();
  describe(gx::attr_position);
  const bool nbt = (m->Flags & vrxMatEnvironmentMap) && !vrxSection.skip_environment;
  if (nbt) {
    // The normal goes in directly as nine floats, since vrxGenEnvCoords computes a binormal for
    // each vertex that no array holds.
    gx::set_vertex_description(gx::attr_normal, gx::attribute_input::direct);
    gx::set_vertex_attribute_format(0, gx::attr_normal, 9, gx::component::f32, 0);
  } else {
    describe(gx::attr_normal);
    gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::s16, 14);
  }
  describe(gx::attr_color0);
  if (m->Flags & vrxMatMap) {
    describe(gx::attr_tex0);
    if ((m->Flags & vrxMatScroll) || (params && (params->Flags & vrxRenderTexOffset))) {
      load_offset_matrix(m, params);
      gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, 2);
    } else {
      gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
    }
    selector |= vrxSendBase;
    c = a = 1;
  }
  if (m->Flags & vrxMatDetailMap) {
    describe(static_cast<gx::attribute>(gx::attr_tex0 + a));
    const float scale[2][4] = {{m->DetailMapUScale, 0, 0, 0}, {0, m->DetailMapVScale, 0, 0}};
    gx::load_texture_matrix(scale, 1);
    gx::set_tex_coord_gen(c, static_cast<gx::tex_gen_source>(a), 1);
    selector |= vrxSendDetail;
    ++c;
    ++a;
  }
  if (m->Flags & (vrxMatEnvironmentMap | vrxMatNormalEnvironment)) {
    // There are two ways to make the sphere map. This one feeds the normal through texture matrix
    // 3, which vrxSendVerts loads later; the other takes the binormal computed for each vertex.
    // vrxMatNormalEnvironment sets no selector bit, so vrxSendVerts tests the material for it
    // again.
    if (skinned || (m->Flags & vrxMatNormalEnvironment)) {
      load_sphere_post_matrix();
      gx::set_tex_coord_gen(c, gx::tex_gen_type::mtx3x4, gx::tex_gen_source::normal, 3, true, 0);
      if (!(m->Flags & vrxMatNormalEnvironment))
        selector |= vrxSendEnvironment;
      ++c;
    } else if (nbt) {
      load_sphere_post_matrix();
      gx::set_tex_coord_gen(c, gx::tex_gen_type::mtx3x4, gx::tex_gen_source::binormal, gx::identity_matrix, true, 0);
      selector |= vrxSendEnvironment;
      ++c;
    }
  }
  if (m->Flags & vrxMatLightMap) {
    describe(static_cast<gx::attribute>(gx::attr_tex0 + a));
    light_map_attr[a] = true;
    gx::set_tex_coord_gen(c, static_cast<gx::tex_gen_source>(a), gx::identity_matrix);
    selector |= vrxSendLightMap;
    ++c;
    ++a;
  }
  // Made from the vertex position, so nothing is added to the stream and a stays as it is. Only
  // the u and v columns of the product are kept, transposed.
  if (vrxSection.projected_light && TheProjLight) {
    float local_to_uv[4][4];
    vrxMulMatrix(local_to_uv, vrxMeshLocalToWorld, TheProjLight->WorldToUV);
    float t[2][4];
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 4; ++k)
        t[r][k] = local_to_uv[k][r];
    gx::load_texture_matrix(t, 4);
    gx::set_tex_coord_gen(c, gx::tex_gen_source::position, 4);
    ++c;
  }
  if (vrxSection.second_color)
    describe(gx::attr_color1);
  if (vrxSection.color_correction) {
    vrxVCMapCoordInd = c;
    gx::set_tex_coord_gen(c, gx::tex_gen_source::color0, gx::identity_matrix);
    gx::set_tex_coord_gen(c + 1, gx::tex_gen_source::color1, gx::identity_matrix);
    c += 2;
  }
  gx::set_tex_coord_gen_count(c);

  VertMap = nullptr;
  // A section of no vertices has no record array to point into.
  auto texture_arrays = [&](const unsigned char* records, int stride, int uv, int light_map_uv) {
    for (int k = 0; k < a; ++k)
      gx::set_array(static_cast<gx::attribute>(gx::attr_tex0 + k),
                    records ? records + (light_map_attr[k] ? light_map_uv : uv) : nullptr, stride);
  };
  // Skinned positions and normals come from the 32-byte work entries, while colours and
  // coordinates stay in the section's 12-byte records: colour at 0, texture coordinate at 4, light
  // map coordinate at 8.
  if (skinned) {
    const auto* verts = vrxMeshAt<const unsigned char>(mesh, section->Verts);
    set_positions(vrxSkinWork, 32);
    gx::set_array(gx::attr_normal, vrxSkinWork ? vrxSkinWork[0] + 4 : nullptr, 32);
    gx::set_array(gx::attr_color0, verts, 12);
    texture_arrays(verts, 12, 4, 8);
    VertMap = vrxMeshAt<const std::uint16_t>(mesh, section->VertMap);
  } else if (scratch) {
    const auto* verts = vrxMeshAt<const unsigned char>(mesh, section->Verts);
    set_positions(verts, 32);
    gx::set_array(gx::attr_normal, verts + 12, 32);
    gx::set_array(gx::attr_color0, verts + 20, 32);
    texture_arrays(verts, 32, 24, 28);
  } else {
    const auto* colors = vrxMeshAt<const unsigned char>(mesh, section->ColorUVs);
    vrxEnvMapVertP = vrxMeshAt<const float>(mesh, section->Positions);
    vrxEnvMapVertN = vrxMeshAt<const std::int16_t>(mesh, section->Normals);
    set_positions(vrxEnvMapVertP, 12);
    gx::set_array(gx::attr_normal, vrxEnvMapVertN, 6);
    gx::set_array(gx::attr_color0, colors, 12);
    gx::set_array(gx::attr_color1, colors ? colors + 2 : nullptr, 12);
    texture_arrays(colors, 12, 4, 8);
  }
  return selector;
}

// Sends the section in one run, or for a mesh with bones in a run of skinned vertices followed by
// one per bone that has any. The bone runs replace the position and normal arrays that
// vrxSetupVtxFmt left.
void vrxSendVerts(vrxMesh* mesh, vrxMeshSection* section, int selector, unsigned int mesh_flags,
                  vrxRenderParams*)
{
  const vrxMaterial* m = vrxSectionMaterial(mesh, section);
  // A layer taken from the vertex normals loads its own matrix.
  const bool environment_matrix = (selector & vrxSendEnvironment) || (m->Flags & vrxMatNormalEnvironment);
  int n;
  if (mesh_flags & vrxMeshScratch) {
    n = static_cast<int>(section->NVerts);
    selector |= vrxSendNoIndex;
  } else {
    // Rigid indices come three to a vertex, so 36 indices make 12 vertices. With bones the first
    // batch count replaces this number.
    n = static_cast<int>(section->NIndices / 3);
    if (vrxSection.second_color)
      selector |= vrxSendTwoColors;
  }
  const std::uint16_t* indices = vrxMeshAt<const std::uint16_t>(mesh, section->Indices);
  const vrxSendFunc send_func = vrxSendFuncs[selector & 0x3F];
  const auto* counts = vrxMeshAt<const std::uint32_t>(mesh, section->BatchCounts);
  const bool bones = mesh->NBones != 0 && counts;
  if (bones) {
    n = static_cast<int>(counts[0]);
    set_positions(vrxSkinWork, 32);
    gx::set_array(gx::attr_normal, vrxSkinWork ? vrxSkinWork[0] + 4 : nullptr, 32);
    gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::f32, 0);
    gx::load_position_matrix(vrxSkinPositionMatrix, 0);
    float normal[3][3];
    // World-to-local goes in untransposed: an inverse written for row vectors is, read by columns,
    // the inverse transpose that normals need.
    normal_matrix_of(normal, vrxMeshWorldToLocal, false);
    gx::load_normal_matrix(normal, 0);
    if (environment_matrix)
      load_environment_matrix(vrxMeshLocalToWorld);
  } else if (environment_matrix) {
    load_environment_matrix(vrxMeshLocalToWorld);
  }
  // The arrays may have changed under the same indices, so vertices cached from an earlier section
  // must be dropped. The same holds below, where the bone runs switch arrays.
  gx::invalidate_vertex_cache();
  if (!send_func)
    return;
  // Only a banked mesh's runs keep their box: rigid sections, which always send two colours,
  // and the bones' batches, which neither do nor read the skinned vertices.
  const bool banked = mesh->Flags & vrxMeshFixedUp;
  const bool rigid = !bones && banked && !(mesh_flags & vrxMeshScratch) && !(mesh->Flags & vrxMeshSkinned) &&
                     (selector & vrxSendTwoColors);
  if (n > 0 && (rigid ? kept_run_may_fill({section, -1}, selector, n, indices) : may_fill(selector, n, indices))) {
    begin(mesh_flags, n);
    send_func(n, indices);
  }
  if (!bones)
    return;
  const auto* records = vrxMeshAt<const unsigned char>(mesh, section->Positions);
  set_positions(records, 28);
  gx::set_array(gx::attr_normal, records + 12, 28);
  gx::set_vertex_attribute_format(0, gx::attr_normal, 3, gx::component::s16, 14);
  gx::invalidate_vertex_cache();
  const std::uint16_t* batch = indices;
  // counts[0] is the skinned run and counts[b + 1] belongs to bone b. With counts 6, 9, 0, 12,
  // bone 0 starts at index 6, and bones 1 and 2 both at 15. The start moves on before an empty
  // batch is skipped.
  for (std::uint32_t b = 0; b < mesh->NBones; ++b) {
    batch += counts[b];
    const auto count = static_cast<int>(counts[b + 1]);
    if (count == 0)
      continue;
    float to_camera[4][4], to_world[4][4], position[3][4], normal[3][3];
    vrxMulMatrix(to_camera, vrxBoneWork[b], vrxSkinMeshToCamera);
    transpose_3x4(position, to_camera);
    gx::load_position_matrix(position, 0);
    vrxMulMatrix(to_world, vrxBoneWork[b], vrxMeshLocalToWorld);
    normal_matrix_of(normal, to_world, true);
    gx::load_normal_matrix(normal, 0);
    if (environment_matrix)
      load_environment_matrix(to_world);
    // The key holds no selector, so a box is kept only for the one index layout in which VertMap
    // gives the positions.
    const bool kept = banked && !(selector & (vrxSendNoIndex | vrxSendTwoColors));
    // The box test is given corners in the bone's space and no matrix, so the position matrix
    // above must be loaded first.
    if (!(kept ? kept_run_may_fill({section, static_cast<int>(b)}, selector, count, batch)
               : may_fill(selector, count, batch)))
      continue;
    gx::begin(gx::primitive::triangle_strip, 0, count);
    send_func(count, batch);
  }
}

// Call it while the mesh is still readable. Batches run from -1, the rigid key, to NBones - 1; the
// cast keeps the comparison signed, as -1 against an unsigned count would end the loop at once.
// Erasing a key that was never kept does nothing.
void vrxForgetSectionBounds(const vrxMesh* mesh)
{
  const vrxMeshSection* sections = vrxMeshSections(mesh);
  for (std::uint32_t i = 0; i < mesh->NSections; ++i)
    for (int batch = -1; batch < static_cast<int>(mesh->NBones); ++batch)
      kept_boxes.erase({&sections[i], batch});
}

// Reflects the eye ray about the world normal and adds the ray's length to z. With an eye ray of
// (0, 0, -1) and a normal of (0, 0, 1), d is -2, r is (0, 0, 1) and the binormal (0, 0, 2);
// normalised, the post matrix puts it at the map's centre, (0.5, 0.5).
void vrxGenEnvCoords(unsigned short p, unsigned short n)
{
  const float* pos = vrxEnvMapVertP + 3 * p;
  const std::int16_t* nrm = vrxEnvMapVertN + 3 * n;
  // 16384 stands for 1.0, matching the 14 fractional bits given with the s16 normal format.
  const float normal[3] = {nrm[0] / 16384.0f, nrm[1] / 16384.0f, nrm[2] / 16384.0f};
  const float (*m)[4] = vrxMeshLocalToWorld;
  float world_n[3], eye[3];
  for (int j = 0; j < 3; ++j) {
    world_n[j] = normal[0] * m[0][j] + normal[1] * m[1][j] + normal[2] * m[2][j];
    eye[j] = pos[0] * m[0][j] + pos[1] * m[1][j] + pos[2] * m[2][j] + m[3][j] - vrxCameraPosInWorld[j];
  }
  const float d = 2.0f * (eye[0] * world_n[0] + eye[1] * world_n[1] + eye[2] * world_n[2]);
  const float r[3] = {eye[0] - d * world_n[0], eye[1] - d * world_n[1], eye[2] - d * world_n[2]};
  const float rr = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  const float len = rr > 0.0f ? std::sqrt(rr) : 0.0f;
  const float binormal[3] = {r[0], r[1], r[2] + len};
  static constexpr float tangent[3] = {0, 0, 0};
  gx::normal_binormal_tangent(normal, binormal, tangent);
}
