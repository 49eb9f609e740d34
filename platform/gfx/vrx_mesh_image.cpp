// The one pass over a mesh file image: every record and array is checked against the file
// as it is reached and turned into this machine's byte order. Arrays may be shared (two
// sections reading one position array, one material): each element is swapped once, and
// a stretch of the file read as two different things refuses the file.

#include "platform/gfx/vrx_mesh.h"

#include "console/byte_order.h"
#include "core/error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// What a stretch of the file is read as; each element's layout lists its 4-byte words (w),
// 2-byte values (h) and bytes left as they are (b).
enum element_kind : std::uint16_t {
  // The values start at 1 because 0 in claims stands for a unit not read yet. They also index
  // mesh_element_bytes, so a new kind needs its size at the same place there and a case in
  // layout_of.
  kind_header = 1, kind_mesh, kind_lod, kind_bone, kind_section, kind_material, kind_u16, kind_u32, kind_position,
  kind_normal, kind_color_uv, kind_skin
};

// Runs at compile time so that the asserts below can compare a layout with its struct:
// header_layout gives 4 bytes and 3 words, 4 + 3 * 4 = 16. A struct that changes size without its
// layout then stops the build.
constexpr std::uint32_t layout_bytes(const char* layout)
{
  std::uint32_t n = 0;
  for (; *layout; ++layout)
    n += *layout == 'w' ? 4 : *layout == 'h' ? 2 : 1;
  return n;
}

constexpr char header_layout[] = "bbbbwww";
constexpr char mesh_layout[] = "wwww" "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" "wwwwwwwwwww";
constexpr char lod_layout[] = "ww" "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
constexpr char bone_layout[] = "wwwwwwwwwwwwwwww";
constexpr char section_layout[] = "wwwwwwwwwwwwwwwwwwwwww";
// Names and the words the library does not read stay as they are.
constexpr char material_layout[] = "w" "bbbbbbbbbbbb" "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" "www"
                                   "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" "www"
                                   "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" "wwwwwwbbbb"
                                   "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" "wwww" "bbbbbbbb" "www";
constexpr char skin_layout[] = "wwwhhhhbbbbbbbb";
constexpr char color_uv_layout[] = "bbbbhhhh";
static_assert(layout_bytes(header_layout) == sizeof(vrxMeshFileHeader));
static_assert(layout_bytes(mesh_layout) == sizeof(vrxMesh));
static_assert(layout_bytes(lod_layout) == sizeof(vrxMeshLOD));
static_assert(layout_bytes(section_layout) == sizeof(vrxMeshSection));
static_assert(layout_bytes(material_layout) == sizeof(vrxMaterial));
static_assert(layout_bytes(skin_layout) == sizeof(vrxSkinRecord));
static_assert(layout_bytes(color_uv_layout) == sizeof(vrxColorUV));

const char* layout_of(element_kind k)
{
  switch (k) {
  case kind_header: return header_layout;
  case kind_mesh: return mesh_layout;
  case kind_lod: return lod_layout;
  case kind_bone: return bone_layout;
  case kind_section: return section_layout;
  case kind_material: return material_layout;
  case kind_u16: return "h";
  case kind_u32: return "w";
  case kind_position: return "www";
  case kind_normal: return "hhh";
  case kind_color_uv: return color_uv_layout;
  case kind_skin: return skin_layout;
  }
  // Reached only by a value outside the cases; an empty layout swaps nothing.
  return "";
}

// Entry 0 is a filler, so a kind finds its own size without an adjustment: kind_position is 9, and
// entry 9 holds 12.
constexpr std::uint32_t mesh_element_bytes[] = {0,
                                           layout_bytes(header_layout),
                                           layout_bytes(mesh_layout),
                                           layout_bytes(lod_layout),
                                           layout_bytes(bone_layout),
                                           layout_bytes(section_layout),
                                           layout_bytes(material_layout),
                                           2,
                                           4,
                                           12,
                                           6,
                                           layout_bytes(color_uv_layout),
                                           layout_bytes(skin_layout)};
static_assert(std::size(mesh_element_bytes) == kind_skin + 1);

std::uint32_t element_size(element_kind k)
{
  return mesh_element_bytes[k];
}

// The element pass claims and swaps by halves of the file, so every element is whole halves.
static_assert(std::all_of(std::begin(mesh_element_bytes), std::end(mesh_element_bytes), [](std::uint32_t n) { return n % 2 == 0; }));

// Walks the layout and the bytes together. be_u32 and be_u16 read the big-endian value and memcpy
// writes it back in this machine's order. On a little-endian machine a second call on the same
// bytes would undo the first, so claim_element comes here only for an element it has just claimed.
void swap_element(unsigned char* p, element_kind k)
{
  for (const char* layout = layout_of(k); *layout; ++layout) {
    if (*layout == 'w') {
      const std::uint32_t v = be_u32(p);
      std::memcpy(p, &v, 4);
      p += 4;
    } else if (*layout == 'h') {
      const std::uint16_t v = be_u16(p);
      std::memcpy(p, &v, 2);
      p += 2;
    } else {
      p += 1;
    }
  }
}

void swap_mesh_words(unsigned char* p, std::size_t bytes)
{
  for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
    const std::uint32_t v = be_u32(p + at);
    std::memcpy(p + at, &v, 4);
  }
}

void swap_mesh_halves(unsigned char* p, std::size_t bytes)
{
  for (std::size_t at = 0; at + 2 <= bytes; at += 2) {
    const std::uint16_t v = be_u16(p + at);
    std::memcpy(p + at, &v, 2);
  }
}

// As swap_element on each of count elements in a row, whole arrays at a time where the
// layout is one kind of value.
void swap_mesh_run(unsigned char* p, std::uint64_t count, element_kind k)
{
  const std::uint32_t n = element_size(k);
  switch (k) {
  case kind_u16:
  case kind_normal:
    swap_mesh_halves(p, count * n);
    return;
  // Bone matrices and section records are words throughout, so they go with the plain word arrays.
  // If either layout gains an 'h' or a 'b', its kind must move to the default case, or whole runs
  // would be swapped differently from single elements.
  case kind_u32:
  case kind_position:
  case kind_bone:
  case kind_section:
    swap_mesh_words(p, count * n);
    return;
  // The four colour bytes that lead each element are stepped over; the rest is 2-byte values.
  case kind_color_uv:
    for (std::uint64_t i = 0; i < count; ++i)
      swap_mesh_halves(p + i * n + 4, n - 4);
    return;
  default:
    for (std::uint64_t i = 0; i < count; ++i)
      swap_element(p + i * n, k);
  }
}

// Read at each call of vrxFixUpMeshFile. When false, claim tries a whole array at once before it
// goes element by element.
bool mesh_check_by_element = false;

// Works in place on an image the caller owns, for one pass. The checks depend on order: claim
// first bounds and swaps a record or array, and only then is it read through at(). The claims
// table and mesh_index last for the whole pass, so sharing is noticed across meshes and a message
// from a nested check can name its mesh.
class image_check
{
public:
  // The unit count is rounded up, so an odd last byte has a unit too: 7 bytes give 4 units.
  image_check(unsigned char* data, std::uint32_t size, const char* path, bool by_element)
      : data(data), size(size), path(path), claims((size + 1) / 2, 0), by_element(by_element)
  {
  }

  bool run();

private:
  // In the format attribute the hidden this pointer counts as argument 1, which makes format 2 and
  // the first value 3.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // count elements of kind k at offset; an offset of 0 holds nothing.
  bool claim(std::uint32_t offset, std::uint64_t count, element_kind k, const char* what);
  bool claim_element(std::uint32_t offset, element_kind k);
  // As claim_element on each of count elements in a row that lies in the file, when no
  // byte of them is claimed yet; false, claiming nothing, otherwise.
  bool claim_fresh_run(std::uint32_t offset, std::uint64_t count, element_kind k);
  // Makes no check of its own. The offset must already be claimed as the kind that matches T;
  // before that the fields are still in file order and may lie past the end.
  template <typename T>
  T* at(std::uint32_t offset)
  {
    return reinterpret_cast<T*>(data + offset);
  }
  bool check_mesh(std::uint32_t offset);
  bool check_section(const vrxMesh& mesh, const vrxMeshSection& s, int index);
  bool check_rigid(const vrxMeshSection& s);
  bool check_skinned(const vrxMesh& mesh, const vrxMeshSection& s);
  bool check_skin_records(const vrxMesh& mesh, const vrxMeshSection& s, const std::uint32_t* counts,
                          std::uint32_t records);

  unsigned char* data;
  std::uint32_t size;
  const char* path;
  // Per 2-byte unit of the file: 0, or the kind it was read as and its place in the element.
  std::vector<std::uint16_t> claims;
  // Whether every element is claimed on its own, as the reference for whole runs.
  bool by_element;
  std::uint32_t mesh_index = 0;
};

// The result is false in each case, so a check can report and leave in one return statement. A
// message longer than 199 characters is cut short.
bool image_check::fail(const char* format, ...)
{
  char what[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  error("vrxLoadMesh: %s: %s; the file is not loaded.", path, what);
  return false;
}

// Expects an element that is aligned and inside the file, which claim has made sure of. An element
// already read in the same way succeeds without a second swap; a fresh one is marked and swapped;
// anything else is an overlap and gives false.
bool image_check::claim_element(std::uint32_t offset, element_kind k)
{
  const std::uint32_t n = element_size(k);
  const std::uint32_t first = offset / 2, units = (n + 1) / 2;
  // The kind goes in the high byte and the place in the low one, so the six units of a position
  // are 0x0900 to 0x0905. An element can have at most 256 units, or 512 bytes, before places run
  // into the kind.
  auto code = [&](std::uint32_t u) { return static_cast<std::uint16_t>((k << 8) | u); };
  // Meeting the code of place 0 means an element of this kind starts exactly here. An array that
  // begins 4 bytes into a claimed position meets 0x0902 instead, drops to the test for free units
  // and is refused.
  if (claims[first] == code(0)) {
    for (std::uint32_t u = 0; u < units; ++u)
      if (claims[first + u] != code(u))
        return false;
    return true;
  }
  // All units are tested before the first is marked, so a refused element leaves both the claims
  // and the bytes as they were.
  for (std::uint32_t u = 0; u < units; ++u)
    if (claims[first + u] != 0)
      return false;
  for (std::uint32_t u = 0; u < units; ++u)
    claims[first + u] = code(u);
  swap_element(data + offset, k);
  return true;
}

bool image_check::claim_fresh_run(std::uint32_t offset, std::uint64_t count, element_kind k)
{
  const std::uint32_t units = element_size(k) / 2;
  std::uint16_t* const first = claims.data() + offset / 2;
  const std::size_t total = static_cast<std::size_t>(count) * units;
  // The claims are gathered with OR and tested once after the loop: a single unit in use makes the
  // result non-zero.
  std::uint16_t taken = 0;
  for (std::size_t u = 0; u < total; ++u)
    taken |= first[u];
  if (taken != 0)
    return false;
  for (std::size_t i = 0; i < total; i += units)
    for (std::uint32_t u = 0; u < units; ++u)
      first[i + u] = static_cast<std::uint16_t>((k << 8) | u);
  swap_mesh_run(data + offset, count, k);
  return true;
}

bool image_check::claim(std::uint32_t offset, std::uint64_t count, element_kind k, const char* what)
{
  // Comes before the offset tests, so an empty array may carry any offset, 0 included.
  if (count == 0)
    return true;
  const std::uint32_t n = element_size(k);
  // Sizes made of whole words need 4-byte alignment, such as 12 for a position; a normal of 6
  // bytes or a 2-byte index needs only 2.
  const std::uint32_t align = n % 4 == 0 ? 4 : 2;
  if (offset == 0)
    return fail("%s has %llu entries and no offset", what, static_cast<unsigned long long>(count));
  if (offset % align != 0)
    return fail("%s at 0x%x is not aligned", what, offset);
  // The first test keeps size - offset from wrapping, and dividing avoids a product that could
  // overflow. In a 100-byte file, positions at 64 have 36 / 12 = 3 places, so a count of 4 is
  // refused.
  if (offset > size || count > (size - offset) / n)
    return fail("%s (%llu entries at 0x%x) runs past the end of the file", what,
                static_cast<unsigned long long>(count), offset);
  // A run that touches earlier claims falls through to the loop, which sorts out partial sharing.
  // If 20 positions start where 10 were read before, the first 10 match their claims and the other
  // 10 are claimed and swapped.
  if (!by_element && claim_fresh_run(offset, count, k))
    return true;
  for (std::uint64_t i = 0; i < count; ++i)
    if (!claim_element(static_cast<std::uint32_t>(offset + i * n), k))
      return fail("%s at 0x%x overlaps other data", what, offset);
  return true;
}

bool image_check::run()
{
  if (size < sizeof(vrxMeshFileHeader) || std::memcmp(data, "GCNM", 4) != 0)
    return fail("no mesh file tag");
  // The result can be ignored: the size was tested above and nothing is claimed yet.
  claim_element(0, kind_header);
  const auto* header = at<vrxMeshFileHeader>(0);
  if (header->Version != vrxMeshFileVersion)
    return fail("version %u, expected %u", header->Version, vrxMeshFileVersion);
  if (header->NMeshes == 0)
    return fail("no meshes");
  std::uint32_t offset = sizeof(vrxMeshFileHeader);
  for (mesh_index = 0; mesh_index < header->NMeshes; ++mesh_index) {
    if (offset > size || size - offset < sizeof(vrxMesh))
      return fail("mesh %u of %u lies past the end of the file", mesh_index, header->NMeshes);
    if (!check_mesh(offset))
      return false;
    // RecordSize is readable only after check_mesh has swapped the record. The limits below move
    // the offset past the whole record and keep it within size, so the sum cannot wrap. A step
    // that is not a multiple of 4 is caught by the alignment test of the next mesh.
    const std::uint32_t step = at<vrxMesh>(offset)->RecordSize;
    if (step < sizeof(vrxMesh) || step > size - offset)
      return fail("mesh %u has a record size of %u", mesh_index, step);
    offset += step;
  }
  // Written last, so the pass sets this tag only once every mesh has been accepted;
  // vrxFixUpMeshFile looks for it.
  std::memcpy(data, "ZCNM", 4);
  return true;
}

bool image_check::check_mesh(std::uint32_t offset)
{
  if (!claim(offset, 1, kind_mesh, "a mesh record"))
    return false;
  vrxMesh& m = *at<vrxMesh>(offset);
  if (m.Flags & vrxMeshScratch)
    return fail("mesh %u carries the flags of a scratch mesh", mesh_index);
  // The library's own marks mean nothing on the disc: a file claiming a mesh fixed up
  // would keep its offsets unresolved.
  m.Flags &= ~(vrxMeshFixedUp | vrxMeshOwnsFile);
  if (m.NBones > vrxMaxBones)
    return fail("mesh %u has %u bones, more than %d", mesh_index, m.NBones, vrxMaxBones);
  // Holds in both directions: a skinned mesh must have bones and a rigid one must have none.
  if (((m.Flags & vrxMeshSkinned) != 0) != (m.NBones != 0))
    return fail("mesh %u is %s but has %u bones", mesh_index, m.Flags & vrxMeshSkinned ? "skinned" : "rigid",
                m.NBones);
  if (!claim(m.LODs, m.NLODs, kind_lod, "the level-of-detail list") ||
      !claim(m.Bones, m.NBones, kind_bone, "the bind-pose matrices") ||
      !claim(m.Sections, m.NSections, kind_section, "the section list"))
    return false;
  for (std::uint32_t i = 0; i < m.NSections; ++i)
    if (!check_section(m, *at<vrxMeshSection>(m.Sections + i * sizeof(vrxMeshSection)), static_cast<int>(i)))
      return false;
  return true;
}

bool image_check::check_section(const vrxMesh& mesh, const vrxMeshSection& s, int index)
{
  if (s.Material == 0)
    return fail("section %d of mesh %u has no material", index, mesh_index);
  if (!claim(s.Material, 1, kind_material, "a material") ||
      !claim(s.Indices, s.NIndices, kind_u16, "an index list"))
    return false;
  vrxMaterial& mat = *at<vrxMaterial>(s.Material);
  // These fields hold texture handles while drawing, so values from the file are dropped. Clearing
  // them again for a material shared by several sections changes nothing.
  mat.Map = mat.LightMap = mat.DetailMap = mat.EnvironmentMap = 0;
  return mesh.Flags & vrxMeshSkinned ? check_skinned(mesh, s) : check_rigid(s);
}

bool image_check::check_rigid(const vrxMeshSection& s)
{
  if (s.NIndices % 3 != 0)
    return fail("a rigid section of mesh %u has %u indices, not three a vertex", mesh_index, s.NIndices);
  // Indices come in threes, for position, normal and colour with texture. The file gives no array
  // lengths here, so each is taken as the largest index plus one: 0,0,0, 4,1,2 needs 5 positions,
  // 2 normals and 3 colour entries. A section without indices needs no arrays.
  std::uint32_t most[3] = {0, 0, 0};
  const auto* indices = at<std::uint16_t>(s.Indices);
  for (std::uint32_t i = 0; i < s.NIndices; ++i)
    most[i % 3] = std::max<std::uint32_t>(most[i % 3], indices[i] + 1u);
  return claim(s.Positions, most[0], kind_position, "a position array") &&
         claim(s.Normals, most[1], kind_normal, "a normal array") &&
         claim(s.ColorUVs, most[2], kind_color_uv, "a colour-and-texture array");
}

bool image_check::check_skinned(const vrxMesh& mesh, const vrxMeshSection& s)
{
  if (s.NBones > vrxMaxBones)
    return fail("a section of mesh %u lists %u bones, more than %d", mesh_index, s.NBones, vrxMaxBones);
  // The table is read up to mesh.NBones and also at s.NBones + 1 to + 3, so it must cover the
  // farther of the two. With 20 mesh bones and 5 in the section that is max(20, 8) + 1 = 21
  // entries; with 4 and 4 it is 8. The bone limit above keeps the + 3 from wrapping.
  const std::uint32_t entries = std::max(mesh.NBones, s.NBones + 3) + 1;
  if (!claim(s.Verts, s.NVerts, kind_color_uv, "a colour-and-texture array") ||
      !claim(s.VertMap, s.NVerts, kind_u16, "a vertex map") ||
      !claim(s.BoneList, s.NBones, kind_u32, "a bone list") ||
      !claim(s.BatchCounts, entries, kind_u32, "a batch count table"))
    return false;
  const auto* counts = at<std::uint32_t>(s.BatchCounts);
  // Summed in 64 bits so that large counts cannot wrap to a small total and pass the test against
  // NIndices, which bounds the index loop below.
  std::uint64_t batched = 0;
  for (std::uint32_t b = 0; b <= mesh.NBones; ++b)
    batched += counts[b];
  if (batched > s.NIndices)
    return fail("a section of mesh %u draws %llu vertices from %u indices", mesh_index,
                static_cast<unsigned long long>(batched), s.NIndices);
  const std::uint64_t skinned = std::uint64_t{counts[s.NBones + 1]} + counts[s.NBones + 2] + counts[s.NBones + 3];
  if (skinned != s.NSkinVerts || s.NSkinVerts > s.NVerts)
    return fail("a section of mesh %u skins %llu of %u vertices into room for %u", mesh_index,
                static_cast<unsigned long long>(skinned), s.NSkinVerts, s.NVerts);
  const auto* indices = at<std::uint16_t>(s.Indices);
  const auto* map = at<std::uint16_t>(s.VertMap);
  // Starts at the skinned vertices and grows to the highest record the vertex map names, since
  // vertices drawn after the first counts[0] indices may map past NSkinVerts.
  std::uint32_t records = s.NSkinVerts;
  for (std::uint64_t i = 0; i < batched; ++i) {
    const std::uint16_t v = indices[i];
    if (v >= s.NVerts)
      return fail("a section of mesh %u indexes vertex %u of %u", mesh_index, v, s.NVerts);
    if (i < counts[0] && map[v] >= s.NSkinVerts)
      return fail("a skinned vertex of mesh %u maps to %u of %u", mesh_index, map[v], s.NSkinVerts);
    records = std::max<std::uint32_t>(records, map[v] + 1u);
  }
  // The claim must come first: it bounds the records and puts them in this machine's order before
  // check_skin_records reads them.
  return claim(s.Positions, records, kind_skin, "a skin record array") &&
         check_skin_records(mesh, s, counts, records);
}

bool image_check::check_skin_records(const vrxMesh& mesh, const vrxMeshSection& s, const std::uint32_t* counts,
                                     std::uint32_t records)
{
  if (records == 0)
    return true;
  const auto* skin = at<vrxSkinRecord>(s.Positions);
  const std::uint32_t one = counts[s.NBones + 1], two = counts[s.NBones + 2];
  for (std::uint32_t r = 0; r < s.NSkinVerts; ++r) {
    // Records are grouped by influence count: one bone, then two, then as many as the record says.
    // With one = 10 and two = 5, record 12 has 2 influences and record 15 uses its NInfluences.
    // one + two cannot wrap, because the caller has matched the sum of all three groups to
    // NSkinVerts.
    const int n = r < one ? 1 : r < one + two ? 2 : skin[r].NInfluences;
    if (n < 1 || n > 4)
      return fail("skin record %u of mesh %u has %d influences", r, mesh_index, n);
    for (int j = 0; j < n; ++j)
      if (skin[r].Bones[j] >= mesh.NBones)
        return fail("skin record %u of mesh %u names bone %u of %u", r, mesh_index, skin[r].Bones[j], mesh.NBones);
  }
  return true;
}

}

bool vrxFixUpMeshFile(unsigned char* data, std::uint32_t size, const char* path)
{
  // An image that already carries the converted tag is left alone, since another pass would swap
  // its values again. When the pass below returns false the image may be partly swapped and still
  // has its old tag, so it must not be used or passed in again.
  if (size >= 4 && std::memcmp(data, "ZCNM", 4) == 0)
    return true;
  return image_check(data, size, path, mesh_check_by_element).run();
}

void vrxCheckMeshFilesByElement(bool by_element)
{
  mesh_check_by_element = by_element;
}
