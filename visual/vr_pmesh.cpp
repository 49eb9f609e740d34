/*
 * Reads a mesh with optional detail levels from a chunk file and answers questions about its size,
 * faces and materials. Reading takes header chunks until one is not recognised, passes that chunk
 * and the rest to the body reader, then trims, sorts and measures in finish_reading. Count chunks
 * size the arrays and running counters fill them, so a count must come before its items. A mesh
 * with one detail level gives up its face array for two compact ones, and the accessors tell the
 * two forms apart by whether faces is empty.
 */
#include "visual/vr_pmesh.h"

#include "core/chunk_file.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/error_context.h"
#include "core/filespec.h"
#include "visual/material.h"

#include <algorithm>
#include <cmath>

instance_bank<vr_pmesh> vr_pmesh_bank;

namespace
{
const chunk_flavor CHUNK_BONES{"nobones"};
const chunk_flavor CHUNK_BONE_NAME{"bonename"};
const chunk_flavor CHUNK_DETAIL{"detail"};
const chunk_flavor CHUNK_LODSTART{"lodstart"};
const chunk_flavor CHUNK_BONE{"bone"};

bool ends_block(const chunk_flavor& f) { return f == CHUNK_END || f == chunk_flavor(""); }

// Colours and normals from a file are clamped to their range; a NaN reads as 0.
std::uint8_t color_byte(float v) { return v > 0.0f ? static_cast<std::uint8_t>(std::min(v, 1.0f) * 255.0f) : 0; }

// The NaN test comes first because std::clamp would let a NaN through and its conversion to an
// integer is undefined. The cast drops the fraction: -0.5 gives -63.
std::int8_t normal_byte(float v) { return v == v ? static_cast<std::int8_t>(std::clamp(v, -1.0f, 1.0f) * 127.0f) : 0; }

// The file's directory plus "gct\".
stringx texture_dir_of(chunk_file& file) { return file.get_dir() + "gct\\"; }
} // namespace

// The bit of value 4 is set whatever the caller passes. The bit of value 1 makes materials read
// later go without LIT.
vr_pmesh::vr_pmesh(unsigned int flags_in) : visual_rep(VISREP_PMESH, true), flags(flags_in | 4) {}

vr_pmesh::vr_pmesh(const stringx& file, unsigned int flags_in) : vr_pmesh(flags_in)
{
  // Cut at the extension of the last path component, not at the first "." of the path.
  const filespec file_parts(file);
  // The name stays as it was asked for, while the file opened has the extension ".txtmesh": a
  // request for "x.tpm" reads "x.txtmesh".
  name = file;
  chunk_file f;
  f.open(file_parts.path + file_parts.name + ".txtmesh", 1);
  if (f.get_mode())
    internal_serial_in(f);
}

vr_pmesh::vr_pmesh(chunk_file& file, unsigned int flags_in) : vr_pmesh(flags_in)
{
  name = file.get_name();
  has_pivot = false;
  internal_serial_in(file);
}

vr_pmesh::~vr_pmesh() = default;

// A bad count is reported and becomes 0, so callers that ignore the result size their arrays to
// nothing and later items are turned away as beyond the declared counts.
bool vr_pmesh::read_count(chunk_file& file, const char* what, int& n)
{
  serial_in(file, &n);
  if (n >= 0 && n <= max_count)
    return true;
  error("%s: bad %s count %d", file.get_name().c_str(), what, n);
  n = 0;
  return false;
}

// False means the chunk is not a header chunk, not that reading failed. Its flavor has already
// been taken from the file, so the caller has to pass it on to the body reader.
bool vr_pmesh::read_header_chunk(chunk_file& file, const chunk_flavor& flavor)
{
  int n = 0;
  if (flavor == CHUNK_NUM_VERTS)
  {
    read_count(file, "vertex", n);
    verts.assign(static_cast<size_t>(n), vert{});
    // Detail levels run from 0 to the vertex count inclusive, hence one entry more: 4 vertices
    // need 5.
    detail_wedge_count.assign(static_cast<size_t>(n) + 1, 0);
    verts_read = skins_read = 0;
  }
  else if (flavor == CHUNK_VERT)
  {
    vector3d v;
    serial_in(file, &v);
    // The pivot is subtracted as each vertex arrives, so it affects just the vertices that follow
    // the pivot chunk.
    if (verts_read < static_cast<int>(verts.size()))
      verts[static_cast<size_t>(verts_read++)].pos = has_pivot ? v - pivot : v;
    else
      error("%s: more vertices than declared", file.get_name().c_str());
  }
  else if (flavor == CHUNK_SKIN)
  {
    serial_in(file, &n);
    vert skin;
    // Each declared pair is read, even past the fourth, so that the file stands at the next chunk
    // afterwards.
    for (int i = 0; i < std::max(n, 0); ++i)
    {
      int b = 0;
      float w = 0.0f;
      serial_in(file, &b);
      serial_in(file, &w);
      if (i < 4)
      {
        skin.bones[i] = static_cast<std::uint8_t>(b);
        skin.weights[i] = w;
      }
    }
    skin.bone_count = std::clamp(n, 0, 4);
    if (n > 4)
      error("%s: skin of %d bones, at most 4 are kept", file.get_name().c_str(), n);
    // Skins carry no index: the first belongs to the first vertex, and so on. The whole record is
    // replaced, so the position is carried over, and a vertex must be read before its skin.
    if (skins_read < static_cast<int>(verts.size()))
    {
      skin.pos = verts[static_cast<size_t>(skins_read)].pos;
      verts[static_cast<size_t>(skins_read++)] = skin;
    }
    else
      error("%s: more skins than vertices", file.get_name().c_str());
  }
  else if (flavor == CHUNK_PIVOT)
  {
    serial_in(file, &pivot);
    has_pivot = true;
  }
  else if (flavor == CHUNK_BONES)
    read_bones(file);
  else if (flavor == CHUNK_NUM_WEDGES)
  {
    read_count(file, "wedge", n);
    wedges.assign(static_cast<size_t>(n), wedge{});
    wedge_detail.assign(static_cast<size_t>(n), detail_t{});
    wedge_vert.assign(static_cast<size_t>(n), 0);
    wedge_lodstart.assign(static_cast<size_t>(n), 0);
    wedges_read = 0;
  }
  else if (flavor == chunk_flavor("meshname") || flavor == chunk_flavor("nodename"))
  {
    stringx ignored;
    serial_in(file, &ignored);
  }
  else if (flavor == chunk_flavor("version"))
    serial_in(file, &n);
  else if (flavor != CHUNK_MESH && flavor != CHUNK_WEDGE_REF && flavor != CHUNK_NO_WARNINGS)
    return false;
  // The marker flavors tested last have no value to read and are simply accepted.
  return true;
}

void vr_pmesh::read_bones(chunk_file& file)
{
  int n = 0;
  if (!read_count(file, "bone", n))
    return;
  for (int i = 0; i < n; ++i)
  {
    chunk_flavor flavor;
    // The flavor that opens the bone's block is read and not checked; the loop then starts with
    // the first chunk inside it.
    serial_in(file, &flavor);
    bone b;
    for (serial_in(file, &flavor); !ends_block(flavor); serial_in(file, &flavor))
    {
      if (flavor == CHUNK_BONE_NAME)
        serial_in(file, &b.name);
      else if (flavor == CHUNK_PIVOT)
      {
        // The file gives twelve numbers column by column: the first four go to m[0][0], m[1][0],
        // m[2][0] and m[3][0]. The last column is not stored and is filled in below.
        for (int column = 0; column < 3; ++column)
          for (int row = 0; row < 4; ++row)
            serial_in(file, &b.pivot.m[row][column]);
        b.pivot.m[0][3] = b.pivot.m[1][3] = b.pivot.m[2][3] = 0.0f;
        b.pivot.m[3][3] = 1.0f;
      }
      else
        error("Unknown chunk type: %s in file %s", flavor.c_str(), file.get_name().c_str());
    }
    bones.push_back(b);
  }
}

// Writes the number of wedges read so far into the levels from running_level up to, but not
// including, up_to. If 10 wedges are read at level 0 and the next has level 3, entries 0, 1 and 2
// become 10. This relies on wedges coming in rising order of level.
void vr_pmesh::fill_detail_table(int up_to)
{
  const int last = std::min(up_to, static_cast<int>(detail_wedge_count.size()));
  for (int level = std::max(running_level, 0); level < last; ++level)
    detail_wedge_count[static_cast<size_t>(level)] = wedges_read;
}

// The block is read to its end before the counts are checked, so a rejected wedge still leaves the
// file at the next chunk.
void vr_pmesh::read_wedge(chunk_file& file)
{
  unsigned short vert_index = 0;
  serial_in(file, &vert_index);
  wedge w;
  detail_t detail;
  int lodstart = 0;
  int coords = 0;
  int bone_byte = -1;
  chunk_flavor sub;
  for (serial_in(file, &sub); !ends_block(sub); serial_in(file, &sub))
  {
    float v[4] = {};
    if (sub == CHUNK_TEXTURE_COORD)
    {
      serial_in(file, &v[0]);
      serial_in(file, &v[1]);
      // Both numbers are already read, so a surplus pair is dropped without upsetting what
      // follows.
      if (coords < max_texture_coords)
        w.uv[coords] = {v[0], v[1]};
      else
        error("Maximum of allowed texture coords on a pmesh is %d", max_texture_coords);
      ++coords;
    }
    else if (sub == CHUNK_NORMAL)
    {
      for (int i = 0; i < 3; ++i)
        serial_in(file, &v[i]);
      for (int i = 0; i < 3; ++i)
        w.normal[i] = normal_byte(v[i]);
    }
    else if (sub == CHUNK_COLOR)
    {
      for (float& c : v)
        serial_in(file, &c);
      w.color = color32(color_byte(v[0]), color_byte(v[1]), color_byte(v[2]), color_byte(v[3]));
    }
    else if (sub == CHUNK_DETAIL)
    {
      int level = 0;
      unsigned short parent = 0;
      serial_in(file, &level);
      serial_in(file, &parent);
      // One detail chunk is enough to stretch the table over the full range of levels;
      // finish_reading fills what the wedges leave open.
      max_detail = static_cast<int>(verts.size());
      // A level equal to the vertex count is allowed, as the table has one entry more than there
      // are vertices.
      if (level < 0 || level > static_cast<int>(verts.size()))
      {
        error("%s: wedge %d detail level %d beyond the declared vertices", file.get_name().c_str(), wedges_read,
              level);
        level = 0;
      }
      detail = {static_cast<short>(level), static_cast<short>(parent)};
      has_detail = has_detail || level > 0;
    }
    else if (sub == CHUNK_LODSTART)
    {
      serial_in(file, &lodstart);
      // Kept to what the 16-bit field can hold.
      lodstart = std::clamp(lodstart, 0, 32767);
    }
    else if (sub == CHUNK_BONE)
    {
      serial_in(file, &bone_byte);
    }
  }
  if (wedges_read >= get_num_wedges() || vert_index >= verts.size())
  {
    error("%s: wedge %d (vertex %d) beyond the declared counts", file.get_name().c_str(), wedges_read, vert_index);
    return;
  }
  const vert& source = verts[vert_index];
  // The wedge takes its own copy of the vertex data, so vertices and skins must come before the
  // wedges that use them; a later skin would not reach this wedge.
  w.pos = source.pos;
  w.bone_count = source.bone_count;
  std::copy(source.bones, source.bones + 4, w.bones);
  std::copy(source.weights, source.weights + 4, w.weights);
  // A bone named in the wedge itself counts only when its vertex has no skin; -1 means none was
  // given. bone_count stays 0 in that case.
  if (bone_byte >= 0 && source.bone_count == 0)
    w.bones[0] = static_cast<std::uint8_t>(bone_byte);
  // One wedge with an alpha below 255 moves the whole mesh to the translucent pass, see
  // render_passes_needed.
  translucent_verts = translucent_verts || w.color.a != 255;
  // Has to run before wedges_read goes up, as the lower levels do not include this wedge.
  if (detail.level != running_level)
  {
    fill_detail_table(detail.level);
    running_level = detail.level;
  }
  const auto i = static_cast<size_t>(wedges_read++);
  wedges[i] = w;
  wedge_detail[i] = detail;
  wedge_vert[i] = vert_index;
  wedge_lodstart[i] = static_cast<std::uint16_t>(lodstart);
}

// The vertices of a face are indices of wedges, so the wedge count must be known before the first
// face.
void vr_pmesh::read_face(chunk_file& file, const chunk_flavor& flavor)
{
  face f;
  for (std::uint16_t& v : f.wedges)
    serial_in(file, &v);
  int material_index = 0;
  serial_in(file, &material_index);
  if (flavor == CHUNK_FACE_WITH_FLAGS)
    serial_in(file, &f.flags);
  else if (flavor == CHUNK_PROGRESSIVE_FACE)
  {
    chunk_flavor sub;
    for (serial_in(file, &sub); !ends_block(sub); serial_in(file, &sub))
    {
      if (sub == CHUNK_FLAGS)
        serial_in(file, &f.flags);
      else if (sub == CHUNK_DETAIL)
        serial_in(file, &f.level);
      else
        error("%s: unknown chunk '%s'.", file.get_name().c_str(), sub.c_str());
    }
  }
  const bool in_range = std::all_of(f.wedges, f.wedges + 3, [this](std::uint16_t v) { return v < wedges.size(); });
  // The material is checked here against the general limit alone, because materials may still
  // follow in the file; finish_reading compares it with those really read.
  if (faces_read >= max_faces || !in_range || material_index < 0 || material_index >= max_count)
  {
    error("%s: face %d beyond the declared counts", file.get_name().c_str(), faces_read);
    return;
  }
  f.material = static_cast<std::uint16_t>(material_index);
  faces[static_cast<size_t>(faces_read++)] = f;
}

void vr_pmesh::read_vsplit(chunk_file& file)
{
  unsigned short unused = 0;
  for (int i = 0; i < 3; ++i)
    serial_in(file, &unused);
  unsigned int split_faces[2] = {};
  serial_in(file, &split_faces[0]);
  serial_in(file, &split_faces[1]);
  int n = 0;
  read_count(file, "wedge split", n);
  // The first split is level 1, leaving 0 for the base mesh. If the third split names faces 10 and
  // 11, both become level 3 and appear from there on.
  const int level = ++vsplits_read;
  for (unsigned int f : split_faces)
  {
    // This value stands for no face and is passed over without a report.
    if (f == 0xffffffffu)
      continue;
    if (f < static_cast<unsigned int>(faces_read))
      faces[f].level = static_cast<std::uint16_t>(level);
    else
      error("%s: vsplit face %u beyond the faces read", file.get_name().c_str(), f);
  }
  for (int i = 0; i < n; ++i)
  {
    unsigned short parent = 0, child = 0;
    serial_in(file, &parent);
    serial_in(file, &child);
    // The child wedge appears at this level and remembers the parent it splits from. Both indices
    // are checked, though the level is stored in the child's entry.
    if (child < wedges.size() && parent < wedges.size())
      wedge_detail[child] = {static_cast<short>(level), static_cast<short>(parent)};
    else
      error("%s: vsplit wedge %d beyond the declared wedges", file.get_name().c_str(), child);
  }
  max_detail = level;
}

void vr_pmesh::read_body_chunk(chunk_file& file, const chunk_flavor& flavor)
{
  int n = 0;
  if (flavor == CHUNK_WEDGE)
    read_wedge(file);
  else if (flavor == CHUNK_NUM_FACES)
  {
    read_count(file, "face", n);
    faces.assign(static_cast<size_t>(n), face{});
    max_faces = n;
    faces_read = 0;
  }
  else if (flavor == CHUNK_FACE || flavor == CHUNK_FACE_WITH_FLAGS || flavor == CHUNK_PROGRESSIVE_FACE)
    read_face(file, flavor);
  else if (flavor == CHUNK_MATERIAL)
  {
    if (materials.size() >= static_cast<size_t>(max_count))
      error("%s: too many materials", file.get_name().c_str());
    // The material is built even when the list is full, because its constructor reads the chunk
    // from the file; the surplus one is then thrown away.
    auto m = std::make_unique<material>(file, texture_dir, (flags & 1u) ? 0u : material::LIT, 0u);
    if (materials.size() < static_cast<size_t>(max_count))
      materials.push_back(std::move(m));
  }
  else if (flavor == CHUNK_VSPLIT)
    read_vsplit(file);
  else if (flavor == CHUNK_MESH_FLAGS)
  {
    unsigned int ignored = 0;
    serial_in(file, &ignored);
  }
  else if (flavor == CHUNK_LOD)
    serial_in(file, &lod);
  else
    error("Unknown chunk type: %s in file %s", flavor.c_str(), file.get_name().c_str());
}

void vr_pmesh::internal_serial_in(chunk_file& file)
{
  const ectx context(file.get_name());
  texture_dir = texture_dir_of(file);
  running_level = 0;
  chunk_flavor flavor;
  // When the header reader refuses a flavor, the loop ends with it still in hand, and the body
  // loop starts from it without reading another.
  for (serial_in(file, &flavor); !ends_block(flavor) && read_header_chunk(file, flavor); serial_in(file, &flavor))
  {
  }
  // The lod data is set up between the two phases, because a lod chunk in the body reads into it.
  lod.init();
  lod.setup_bank(file);
  for (; !ends_block(flavor); serial_in(file, &flavor))
    read_body_chunk(file, flavor);
  finish_reading(file);
}

// The order of steps matters: unread faces are cut off, then faces with bad materials, then the
// face totals are taken, and only then may optimize run, which compares those totals and can empty
// the face array.
void vr_pmesh::finish_reading(chunk_file& file)
{
  // What the counts declare and the file does not hold was cut off.
  const auto short_of = [&](const char* what, int read, int declared) {
    if (read < declared)
      error("%s: %d of its %d %s are there; the file ends early", file.get_name().c_str(), read, declared, what);
  };
  short_of("vertices", verts_read, static_cast<int>(verts.size()));
  short_of("wedges", wedges_read, get_num_wedges());
  short_of("faces", faces_read, max_faces);
  if (verts.empty() && wedges.empty() && faces_read == 0)
    error("%s: the mesh file holds no mesh", file.get_name().c_str());
  lod.sort_meshes();
  const bool quiet = os_developer_options::instance &&
                     os_developer_options::instance->get_flag(os_developer_options::NO_WARNINGS);
  if (wedges_read == 0 && !quiet)
    warning(stringx(error_context::instance ? error_context::instance->get_context() : "") + " invalid mesh (no wedges)");
  // Faces declared but never read would name wedge 0 three times; drop them.
  faces.resize(static_cast<size_t>(faces_read));
  max_faces = faces_read;
  // Closes the table: the levels from the last one met up to max_detail get the full wedge count.
  fill_detail_table(max_detail + 1);
  // Without any materials there is nothing to compare with, so the faces stay, whatever index they
  // carry.
  if (!materials.empty())
    std::erase_if(faces, [&](const face& f) {
      if (f.material < materials.size())
        return false;
      error("%s: face material %d beyond the %zu materials", file.get_name().c_str(), f.material, materials.size());
      return true;
    });
  // Taken again after the removal. When min_faces equals it, no face has a level above 0 and the
  // mesh has a single detail level.
  max_faces = static_cast<int>(faces.size());
  min_faces = static_cast<int>(std::count_if(faces.begin(), faces.end(), [](const face& f) { return f.level == 0; }));
  optimize();
  mark_self_lit_verts();
  compute_info();
  if (min_faces == max_faces)
    wedge_lodstart.clear();
}

void vr_pmesh::optimize()
{
  // Stable, so faces of one material and level keep their file order.
  std::stable_sort(faces.begin(), faces.end(), [](const face& a, const face& b) {
    // Faces of one material lie together with the lowest levels first, so those shown at a given
    // level form the front part of each material's run.
    return a.material != b.material ? a.material < b.material : a.level < b.level;
  });
  material_first_face.clear();
  // emplace does not replace an existing key, so the first index wins: materials 0, 0, 2 give 0
  // for material 0 and 2 for material 2.
  for (size_t i = 0; i < faces.size(); ++i)
    material_first_face.emplace(faces[i].material, static_cast<int>(i));
  // A mesh with several levels still needs the level in each face, so it keeps the full array.
  if (min_faces != max_faces)
    return;
  wedge_refs.clear();
  reduced_faces.clear();
  for (const face& f : faces)
  {
    wedge_refs.insert(wedge_refs.end(), f.wedges, f.wedges + 3);
    reduced_faces.push_back({f.material, 0, f.flags});
  }
  // The empty array is what tells get_wedge_ref and get_face_material to use the compact form;
  // max_faces still holds the number of triangles.
  faces.clear();
}

void vr_pmesh::mark_self_lit_verts()
{
  if (!materials.empty())
    for (wedge& w : wedges)
      w.marker = 0;
}

void vr_pmesh::compute_info()
{
  // With no wedges the limits would stay inside out and give no usable centre.
  if (wedges.empty())
  {
    center = ZEROVEC;
    radius = 0.0f;
    return;
  }
  vector3d lo{3.40282e38f, 3.40282e38f, 3.40282e38f}, hi{-3.40282e38f, -3.40282e38f, -3.40282e38f};
  for (const wedge& w : wedges)
  {
    // fmin and fmax return the other operand when one is a NaN, so a NaN coordinate does not
    // spread into the box.
    lo = {std::fmin(lo.x, w.pos.x), std::fmin(lo.y, w.pos.y), std::fmin(lo.z, w.pos.z)};
    hi = {std::fmax(hi.x, w.pos.x), std::fmax(hi.y, w.pos.y), std::fmax(hi.z, w.pos.z)};
  }
  center = 0.5f * (lo + hi);
  float best = 0.0f;
  // The centre is that of the box, but the radius goes to the farthest wedge, which can be nearer
  // than a box corner. Wedges at x 0 and x 4 give centre 2 and radius 2.
  for (const wedge& w : wedges)
    best = std::fmax(best, (w.pos - center).length2());
  radius = std::sqrt(best);
}

// Sets up normals, texture coordinates and two triangles, but no corner positions. Both faces are
// level 0, so optimize turns them at once into the wedge references 0, 1, 2, 2, 3, 0.
void vr_pmesh::make_rectangle()
{
  static constexpr float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  verts.assign(4, vert{});
  wedges.assign(4, wedge{});
  wedge_detail.assign(4, detail_t{});
  wedge_vert = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i)
  {
    wedge& w = wedges[static_cast<size_t>(i)];
    w.normal[0] = 127;
    w.uv[0] = {uvs[i][0], uvs[i][1]};
  }
  faces.assign(2, face{});
  faces[0].wedges[0] = 0, faces[0].wedges[1] = 1, faces[0].wedges[2] = 2;
  faces[1].wedges[0] = 2, faces[1].wedges[1] = 3, faces[1].wedges[2] = 0;
  verts_read = wedges_read = 4;
  faces_read = min_faces = max_faces = 2;
  optimize();
  mark_self_lit_verts();
  compute_info();
}

// Wedges hold their own positions and weights, so the measuring methods work on as before. No
// wedge can be read afterwards, since each vertex index is checked against the emptied array.
void vr_pmesh::shrink_memory_footprint()
{
  wedge_vert.clear();
  wedge_vert.shrink_to_fit();
  verts.clear();
  verts.shrink_to_fit();
}

// The triangle must be below max_faces and the corner below 3; neither is checked. In the compact
// form, corner 1 of triangle 2 is entry 7.
unsigned int vr_pmesh::get_wedge_ref(unsigned int triangle, int corner) const
{
  if (!faces.empty())
    return faces[triangle].wedges[corner];
  return wedge_refs[3 * triangle + static_cast<unsigned int>(corner)];
}

unsigned int vr_pmesh::get_face_material(unsigned int triangle) const
{
  return faces.empty() ? reduced_faces[triangle].material : faces[triangle].material;
}

void vr_pmesh::render_instance(unsigned int render_flags, instance_render_info* info, short*)
{
  // The lod data picks the mesh for this instance, and nothing is drawn when it gives null. The
  // frame map is not passed on.
  if (vr_pmesh* m = lod.get_mesh_ptr(info))
    m->render_instance(render_flags, info, nullptr);
}

// Measured after the placement is applied, so scaling and tilting count, unlike in the stored
// radius. It transforms each wedge, so the cost grows with the mesh.
float vr_pmesh::compute_xz_radius_rel_center(const po& p) const
{
  const vector3d c = p.slow_xform(center);
  float best = 0.0f;
  for (const wedge& w : wedges)
    best = std::max(best, (p.slow_xform(w.pos) - c).xz_length2());
  return std::sqrt(best);
}

// The longest animation over the layers of each material; -1 marks a mesh without materials.
int vr_pmesh::get_anim_length() const
{
  if (materials.empty())
    return -1;
  int longest = 0;
  for (const auto& m : materials)
    for (int l = 0; l < material::layer_count; ++l)
      longest = std::max(longest, m->get_anim_length(l));
  return longest;
}

bool vr_pmesh::is_uv_animated() const
{
  return std::any_of(materials.begin(), materials.end(),
                     [](const auto& m) { return m->get_u_scroll() != 0.0f || m->get_v_scroll() != 0.0f; });
}

void vr_pmesh::set_light_method(light_method_t m)
{
  // The mesh's own bit is changed along with the materials, so a material read later gets the same
  // choice.
  if (m != LIGHT_METHOD_NONE)
    flags &= ~1u;
  else
    flags |= 1u;
  for (const auto& mat : materials)
  {
    mat->set_flags(m != LIGHT_METHOD_NONE ? mat->get_flags() | material::LIT : mat->get_flags() & ~material::LIT);
    mat->process_vertex_contexts();
  }
}

int vr_pmesh::render_passes_needed() const
{
  // Translucent vertices take the mesh out of the opaque pass entirely, whatever its materials
  // say.
  if (translucent_verts)
    return 2;
  int passes = 0;
  for (const auto& m : materials)
  {
    // The bits add up over the materials: an opaque one with a file in a layer above the first
    // gives 1 | 2, so 3 and both passes. No materials give 0.
    passes |= m->is_translucent() ? 2 : 1;
    for (int l = 1; l < material::layer_count; ++l)
      if (m->get_layer_file(l).length())
        passes |= 2;
  }
  return passes;
}
