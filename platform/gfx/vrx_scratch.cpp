/*
 * Builds one-frame meshes inside the render list's arena. vrxCreateScratchMesh takes a record and
 * a vertex array from the list allocator and links them by arena offsets, and the material, strip,
 * vertex and sphere calls then write through one shared pointer to the newest record.
 * vrxListAddScratchMesh works on the mesh it is given instead, puts quad corners in drawing order
 * and passes the mesh to vrxListAddMesh. Creation therefore comes first, and filling must be
 * finished before queueing.
 */
#include "platform/gfx/vrx_scratch.h"

#include "core/error.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_system.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// One arena record: the mesh, its one section and material, and the building state.
struct vrxScratchMesh
{
  // Must stay the first member: vrxListAddScratchMesh casts the vrxMesh pointer back to the whole
  // record.
  vrxMesh mesh;
  vrxMeshSection section;
  vrxMaterial material;
  // Vertices added so far; the capacity is section.NVerts, which adding does not change.
  std::uint32_t count;
  bool reported_overflow;
  // The corners of its quads are in the order the quad primitive needs.
  bool quads_ordered;
};

vrxScratchMesh* vrxScratch = nullptr;

std::uint32_t arena_offset(const void* p)
{
  return static_cast<std::uint32_t>(static_cast<const unsigned char*>(p) - vrxListArena());
}

// Truncated to 16 bits; what is not a number is 0.
std::int16_t fixed16(float v, float scale)
{
  const float scaled = v * scale;
  // Tested after the multiplication, so infinities and products too large for a float also give 0.
  if (!std::isfinite(scaled))
    return 0;
  // 2147483520 is the largest float below 2^31; without the clamp the conversion to 32 bits could
  // be undefined. The low 16 bits are then kept: with scale 512, 1.5 gives 768, but 64 gives
  // 32768, which wraps to -32768.
  const float clamped = scaled < -2147483520.0f ? -2147483520.0f : (scaled > 2147483520.0f ? 2147483520.0f : scaled);
  return static_cast<std::int16_t>(static_cast<std::int32_t>(clamped));
}

// The next vertex of the current scratch mesh, or null (reported once a mesh) when it is full.
vrxScratchVertex* next_vertex(float x, float y, float z, unsigned color)
{
  if (!vrxScratch)
    return nullptr;
  vrxScratchMesh& s = *vrxScratch;
  if (s.count >= s.section.NVerts) {
    if (!s.reported_overflow)
      vrxPrintf("vrxScratchAddVertex: more vertices than the %u the scratch mesh has room for; the rest are left out.\n",
                s.section.NVerts);
    s.reported_overflow = true;
    return nullptr;
  }
  auto* v = vrxMeshAt<vrxScratchVertex>(&s.mesh, s.section.Verts) + s.count++;
  v->position[0] = x;
  v->position[1] = y;
  v->position[2] = z;
  // The top byte goes first: 0xFF8000C0 is stored as FF, 80, 00, C0.
  for (int i = 0; i < 4; ++i)
    v->color[i] = static_cast<std::uint8_t>(color >> (24 - 8 * i));
  return v;
}

void set_uv(vrxScratchVertex* v, float u, float t)
{
  v->uv[0] = fixed16(u, 512.0f);
  v->uv[1] = fixed16(t, 512.0f);
}

}

void vrxScratchMeshInit()
{
  vrxScratch = nullptr;
}

void vrxScratchMeshReset()
{
  vrxScratch = nullptr;
}

vrxMesh* vrxCreateScratchMesh(int n)
{
  vrxWaitForSender();
  auto* s = static_cast<vrxScratchMesh*>(vrxListAlloc(sizeof(vrxScratchMesh), 16));
  if (!s) {
    vrxPrintf("vrxCreateScratchMesh: couldn't allocate vrxScratchMesh.\n");
    vrxScratch = nullptr;
    return nullptr;
  }
  vrxScratch = s;
  // Clears the vertex count and both once-only marks, as well as the fields not set below.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  const std::size_t bytes = static_cast<std::size_t>(n < 0 ? 0 : n) * sizeof(vrxScratchVertex);
  // A negative n ends here with null. The size is compared as size_t before it is narrowed to
  // unsigned, so a huge n cannot wrap to a small block. On failure the record already taken is not
  // handed back.
  void* verts = n >= 0 && bytes <= vrxListWorkSize ? vrxListAlloc(static_cast<unsigned>(bytes), 16) : nullptr;
  if (!verts) {
    vrxPrintf("vrxCreateScratchMesh: couldn't allocate vertices.\n");
    vrxScratch = nullptr;
    return nullptr;
  }
  // Vertices never added lie at the origin and draw nothing.
  std::memset(verts, 0, bytes);
  vrxMesh& m = s->mesh;
  m.Base = arena_offset(&m);
  m.NSections = 1;
  m.Sections = arena_offset(&s->section);
  // A unit sphere about the origin holds until one of the sphere calls replaces it.
  m.SphereCenter[3] = 1.0f;
  m.SphereRadius = 1.0f;
  s->section.Material = arena_offset(&s->material);
  s->section.NVerts = static_cast<std::uint32_t>(n);
  s->section.Verts = arena_offset(verts);
  s->material.Flags = 0x9000;
  return &m;
}

void vrxScratchSetMaterial(vrxMaterial* material)
{
  if (!vrxScratch || !material)
    return;
  // Replaces every material field, the flags set at creation included. Being a copy, it can gain
  // the translucent flag without changing the caller's material.
  vrxScratch->material = *material;
  if (material->MapBlendMode != 0 && material->MapBlendMode != 1)
    vrxScratch->material.Flags |= vrxMatTranslucent;
}

void vrxScratchAddStrip(unsigned length)
{
  if (!vrxScratch)
    return;
  // The primitive belongs to the whole mesh, so the last valid call decides for all its vertices.
  // If the fatal handler returns, the flags stay as they were.
  std::uint32_t& flags = vrxScratch->mesh.Flags;
  if (length == 3)
    flags = (flags | vrxMeshTriangles) & ~vrxMeshQuads;
  else if (length == 4)
    flags = (flags | vrxMeshQuads) & ~vrxMeshTriangles;
  else
    vrxFatal("vrxScratchAddStrip: strips can only be of 3 or 4 length.\n");
}

void vrxScratchAddVertexPC(float x, float y, float z, unsigned color)
{
  next_vertex(x, y, z, color);
}

void vrxScratchAddVertexPCUV(float x, float y, float z, unsigned color, float u, float v)
{
  if (vrxScratchVertex* p = next_vertex(x, y, z, color))
    set_uv(p, u, v);
}

void vrxScratchAddVertexPNCUV(float x, float y, float z, float nx, float ny, float nz, unsigned color, float u,
                              float v)
{
  vrxScratchVertex* p = next_vertex(x, y, z, color);
  if (!p)
    return;
  // The other two adders leave the normal at the zeros written at creation.
  p->normal[0] = fixed16(nx, 16384.0f);
  p->normal[1] = fixed16(ny, 16384.0f);
  p->normal[2] = fixed16(nz, 16384.0f);
  set_uv(p, u, v);
}

void vrxScratchSetSphere(float centre[4], float radius)
{
  if (!vrxScratch)
    return;
  std::memcpy(vrxScratch->mesh.SphereCenter, centre, sizeof(float[4]));
  vrxScratch->mesh.SphereRadius = radius;
}

void vrxScratchCalcSphere()
{
  if (!vrxScratch)
    return;
  // No vertex is read, so the call may come before or after they are added.
  const float centre[4] = {0, 0, 0, 1};
  std::memcpy(vrxScratch->mesh.SphereCenter, centre, sizeof centre);
  vrxScratch->mesh.SphereRadius = 0.0f;
}

void vrxListAddScratchMesh(vrxMesh* mesh, const float local_to_world[4][4], vrxRenderParams* params)
{
  vrxWaitForSender();
  if (!mesh || !(mesh->Flags & vrxMeshScratch))
    return;
  auto* s = reinterpret_cast<vrxScratchMesh*>(mesh);
  const std::uint32_t n = s->section.NVerts;
  if (n == 0)
    return;
  // Quad corners come in strip order; the quad primitive takes them round the edge. Done
  // once, so that a mesh queued again keeps the order.
  if ((mesh->Flags & vrxMeshQuads) && !s->quads_ordered) {
    // Corners added after the first queueing would miss this pass and stay in strip order.
    auto* v = vrxMeshAt<vrxScratchVertex>(mesh, s->section.Verts);
    // Corners 0, 1, 2, 3 become 0, 1, 3, 2. An incomplete last group is left alone: with n = 6
    // only the first four are touched.
    for (std::uint32_t i = 0; i + 3 < n; i += 4)
      std::swap(v[i + 2], v[i + 3]);
    s->quads_ordered = true;
  }
  vrxListAddMesh(mesh, local_to_world, params);
}
