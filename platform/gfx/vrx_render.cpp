/*
 * Takes mesh instances from a request to drawn sections, in two stages. vrxListAddMesh culls the
 * instance, picks a level of detail and copies the matrices, parameters and bones into list
 * memory, then queues a node for each rigid section or one chain for a skinned mesh.
 * vrxRenderMeshCallback later loads the matrices once for a node and calls vrxRenderMesh for its
 * sections. That stage passes its matrices, switches and skinning space through globals, so
 * sections must be drawn one at a time and load_matrices must come first.
 */
#include "platform/gfx/vrx_render.h"

#include "console/gx.h"
#include "core/error.h"
#include "platform/gfx/vrx_blend.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_skin.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/gfx/vrx_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx = console::gx;

// Describes the section being drawn; vrxRenderMesh clears it before and after each one.
vrxSectionSwitches vrxSection = {};
// Counts requests turned away because the mesh name begins with "null".
int vrxBadMesh = 0;
float vrxMeshLocalToWorld[4][4];
float vrxMeshWorldToLocal[4][4];
// Filled by load_matrices up to the instance's bone count. refuse_bones holds that count to
// vrxMaxBones, so the limit and this size must be changed together.
float vrxBoneWork[64][4][4];
float vrxSkinPositionMatrix[3][4];
float vrxSkinMeshToCamera[4][4];

namespace {

void copy(float dst[4][4], const float src[4][4])
{
  std::memcpy(dst, src, sizeof(float[4][4]));
}

// A row vector (x, y, z, w) times a matrix.
void transform(float out[4], const float v[4], const float m[4][4])
{
  for (int j = 0; j < 4; ++j)
    out[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
}

// Any tint alpha other than exactly 1 counts as translucent; without parameters there is no tint.
bool translucent_tint(const vrxRenderParams* p)
{
  return p && (p->Flags & vrxRenderTint) && p->Tint[3] != 1.0f;
}

std::uint32_t texture_key(std::uint32_t handle)
{
  const vrxTexture* t = vrxTextureFromHandle(handle);
  return t ? t->Key : 0;
}

// How a section sorts: translucent by depth, opaque textured by its texture's key, else
// unsorted.
vrxSortInfo sort_of(const vrxMaterial& m, std::uint32_t flags, float depth)
{
  vrxSortInfo sort;
  sort.distance = depth;
  if (flags & vrxMatTranslucent) {
    sort.kind = 0;
    if (m.Flags & vrxMatForcedSort)
      sort.distance = m.ForcedSortDistance;
  } else if (flags & vrxMatLayers) {
    sort.kind = 1;
    if (flags & vrxMatMap) {
      sort.key = texture_key(m.Map);
    } else {
      // The last present of the detail, environment and light-map layers.
      if (flags & vrxMatDetailMap)
        sort.key = texture_key(m.DetailMap);
      if (flags & vrxMatEnvironmentMap)
        sort.key = texture_key(m.EnvironmentMap);
      if (flags & vrxMatLightMap)
        sort.key = texture_key(m.LightMap);
    }
  }
  return sort;
}

// The level-of-detail stand-in for a centre at this view depth, or the mesh itself.
vrxMesh* level_of_detail(vrxMesh* mesh, float depth)
{
  if (!(mesh->Flags & vrxMeshHasLODs))
    return mesh;
  const vrxMeshLOD* lods = vrxMeshLODs(mesh);
  // Picks the largest range below the depth, in whatever order the list is: with ranges 50, 100
  // and 200, a depth of 150 ends at 100. If the mesh named there is not in the bank, the result is
  // the full mesh and not the entry for 50.
  float best = 0.0f;
  vrxMesh* found = nullptr;
  bool looked = false;
  for (std::uint32_t i = 0; i < mesh->NLODs; ++i) {
    if (!(depth > lods[i].Range && lods[i].Range > best))
      continue;
    best = lods[i].Range;
    const vrxInstanceBank::Node* node = vrxMeshBank.Search(lods[i].Name);
    found = node ? static_cast<vrxMesh*>(node->value) : nullptr;
    looked = true;
  }
  return looked && found ? found : mesh;
}

bool refuse_bones(const vrxMesh* mesh, const vrxRenderParams* p)
{
  if (!(p->Flags & vrxRenderSkinned) || (p->NBones <= mesh->NBones && p->NBones <= vrxMaxBones))
    return false;
  vrxPrintf("vrxListAddMesh: %.32s: an instance of %u bones, for a mesh of %u; it is not drawn.\n",
            mesh->Name.text, p->NBones, mesh->NBones);
  return true;
}

void load_matrices(vrxMeshNode* n)
{
  const vrxMesh* mesh = n->mesh;
  copy(vrxMeshWorldToLocal, n->WorldToLocal);
  if (mesh->Flags & vrxMeshSkinned) {
    const vrxRenderParams& p = n->params;
    const float (*bind)[4][4] = vrxMeshBones(mesh);
    for (std::uint32_t i = 0; i < p.NBones && p.Bones; ++i) {
      if (p.Flags & vrxRenderBonesInMeshSpace) {
        copy(vrxBoneWork[i], p.Bones[i]);
        continue;
      }
      // For row vectors the product reads left to right: out of the bind pose into the bone's
      // space, through the bone's pose into the world, then back into the mesh's space. Bones
      // already given in mesh space skip all of this.
      float inverse[4][4];
      vrxIdentityMatrix(inverse);
      vrxInverseMatrix(inverse, bind[i]);
      vrxMulMatrix(vrxBoneWork[i], inverse, p.Bones[i]);
      vrxMulMatrix(vrxBoneWork[i], vrxBoneWork[i], n->WorldToLocal);
    }
  }
  float to_camera[4][4], position[3][4], normal[3][3];
  vrxMulMatrix(to_camera, n->LocalToWorld, vrxCameraMatrix);
  for (int r = 0; r < 3; ++r) {
    // The library's matrices act on row vectors and keep the translation in row 3, while the
    // hardware takes three rows with the translation last. Swapping the indices puts
    // to_camera[3][0] in position[0][3].
    for (int c = 0; c < 4; ++c)
      position[r][c] = to_camera[c][r];
    for (int c = 0; c < 3; ++c)
      normal[r][c] = to_camera[r][c];
  }
  gx::load_position_matrix(position, 0);
  gx::set_current_position_matrix(0);
  gx::load_normal_matrix(normal, 0);
  if (mesh->NBones) {
    std::memcpy(vrxSkinPositionMatrix, position, sizeof position);
    copy(vrxSkinMeshToCamera, to_camera);
  }
  copy(vrxMeshLocalToWorld, n->LocalToWorld);
}

// Scratch vertices are drawn from a copy at the top of the arena.
bool copy_scratch_vertices(vrxMesh* mesh, vrxMeshSection* section)
{
  const std::size_t bytes = std::size_t{section->NVerts} * 32;
  void* copy_at = vrxListAllocTop(static_cast<unsigned>(bytes), 32);
  if (!copy_at) {
    vrxPrintf("vrxRenderMesh: couldn't allocate ScratchMesh DuplicateVerts space.\n");
    return false;
  }
  std::memcpy(copy_at, vrxMeshAt<const unsigned char>(mesh, section->Verts), bytes);
  // Sections hold offsets from the mesh base and not pointers, so the address of the copy is
  // turned into such an offset.
  section->Verts = static_cast<std::uint32_t>(static_cast<unsigned char*>(copy_at) - vrxMeshBase(mesh));
  return true;
}

// The colour correction of a rigid mesh is left off far away and for big meshes.
bool correction_fits(const vrxMesh* mesh)
{
  const float* c = mesh->SphereCenter;
  // For a centre at (0, 0, 10) and a radius of 20 the reach is 5 * 30 = 150, so the correction is
  // on at a distance of 140 and off at 160. Squares are compared, which saves a root. It reads
  // vrxMeshLocalToWorld as load_matrices left it.
  const float reach = 5.0f * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + mesh->SphereRadius);
  float d2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = vrxMeshLocalToWorld[3][i] - vrxCameraPosInWorld[i];
    d2 += d * d;
  }
  return !(reach * reach < d2) && !(mesh->SphereRadius > 300.0f);
}

void reset_switches()
{
  vrxSection = {};
  TheProjLight = nullptr;
  vrxSkinWork = nullptr;
}

}

void vrxListAddMesh(vrxMesh* mesh, const float local_to_world[4][4], vrxRenderParams* params)
{
  vrxWaitForSender();
  if (!mesh || (params && (params->Flags & vrxRenderHidden)))
    return;
  if (std::strncmp(mesh->Name.text, "null", 4) == 0) {
    ++vrxBadMesh;
    return;
  }
  // With no parameters the flags are 0, so each later use of params behind a flag test is also a
  // null check.
  const std::uint32_t flags = params ? params->Flags : 0;
  const vrxSceneInfo* scene = vrxScene;
  // The largest of the three scales is used, so the sphere still encloses a mesh stretched along
  // one axis.
  float radius = mesh->SphereRadius;
  if (flags & vrxRenderScale)
    radius *= std::max({params->Scale[0], params->Scale[1], params->Scale[2]});
  float world[4], centre[4];
  transform(world, mesh->SphereCenter, local_to_world);
  transform(centre, world, scene->world_to_view);
  // Applies even with vrxRenderNoCull, which skips only the plane tests.
  if (centre[2] - radius > scene->far_plane)
    return;
  if (!(flags & vrxRenderNoCull))
    for (const auto& p : scene->planes)
      if (p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] - p[3] + radius < 0.0f)
        return;
  vrxMesh* drawn = level_of_detail(mesh, centre[2]);
  if (params && refuse_bones(drawn, params))
    return;

  auto* node = static_cast<vrxMeshNode*>(vrxListAlloc(sizeof(vrxMeshNode), 16));
  if (!node) {
    vrxPrintf("vrxListAddMesh: couldn't allocate vrxMeshNode.\n");
    return;
  }
  node->mesh = drawn;
  copy(node->LocalToWorld, local_to_world);
  vrxIdentityMatrix(node->WorldToLocal);
  vrxInverseMatrix(node->WorldToLocal, local_to_world);
  node->params = params ? *params : vrxRenderParams{};
  if (flags & vrxRenderSkinned) {
    // The bones are copied because drawing happens later, when the caller may have changed its
    // array. Each matrix is 16 floats, or 64 bytes.
    auto* bones = static_cast<float(*)[4][4]>(vrxListAlloc(params->NBones * 64u, 16));
    if (!bones && params->NBones) {
      vrxPrintf("vrxListAddMesh: couldn't allocate BonesCopy.\n");
      return;
    }
    if (params->NBones)
      std::memcpy(bones, params->Bones, params->NBones * 64u);
    node->params.Bones = bones;
  }
  // Scaling must follow the inverse taken above. World-space bones go through WorldToLocal and
  // then LocalToWorld, and if both held the scale it would cancel out. Row r is local axis r, so
  // the mesh is scaled along its own axes.
  if (flags & vrxRenderScale)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        node->LocalToWorld[r][c] *= params->Scale[r];

  // The depth of the sphere's far side; it is used for sorting and for the detail map's range.
  const float depth = centre[2] + radius;
  const bool skinned = drawn->Flags & vrxMeshSkinned;
  vrxMeshSection* sections = vrxMeshSections(drawn);
  vrxMeshSectionNode* first = nullptr;
  vrxMeshSectionNode* last = nullptr;
  bool any_translucent = false;
  // Kept outside the loop because a skinned mesh is queued once, with the values its last section
  // leaves here.
  vrxSortInfo sort;
  for (std::uint32_t i = 0; i < drawn->NSections; ++i) {
    // The mask covers the first 32 sections; later ones are drawn regardless, and the test on i
    // keeps the shift in range.
    if ((flags & vrxRenderSectionMask) && i < 32 && (params->SectionMask & (1u << i)))
      continue;
    auto* sn = static_cast<vrxMeshSectionNode*>(vrxListAlloc(sizeof(vrxMeshSectionNode), 16));
    // Rigid sections queued before this stay queued, while a skinned mesh is not drawn at all,
    // since its chain is added only after the loop.
    if (!sn) {
      vrxPrintf("vrxListAddMesh: couldn't allocate vrxMeshSectionNode.\n");
      return;
    }
    const vrxMaterial& m = *vrxSectionMaterial(drawn, &sections[i]);
    // A local copy, because the material may be shared and the range and tint belong to this
    // instance.
    std::uint32_t sort_flags = m.Flags;
    if ((m.Flags & vrxMatDetailMap) && depth > m.DetailMapRange)
      sort_flags &= ~vrxMatDetailMap;
    if (translucent_tint(params))
      sort_flags |= vrxMatTranslucent;
    *sn = {node, &sections[i], sort_flags, nullptr};
    sort = sort_of(m, sort_flags, depth);
    any_translucent = any_translucent || (sort_flags & vrxMatTranslucent);
    if (!skinned) {
      vrxListAddNode(vrxNodeMesh, vrxRenderMeshCallback, sn, &sort);
      continue;
    }
    if (last)
      last->next = sn;
    else
      first = sn;
    last = sn;
  }
  // Stays null for a rigid mesh or when the mask removes all sections. One translucent section
  // makes the whole chain sort by depth.
  if (first) {
    if (any_translucent)
      sort.kind = 0;
    vrxListAddNode(vrxNodeMesh, vrxRenderMeshCallback, first, &sort);
  }
}

void vrxRenderMeshCallback(void* data)
{
  auto* sn = static_cast<vrxMeshSectionNode*>(data);
  // All nodes of a chain belong to the same instance, so one load serves them all.
  load_matrices(sn->node);
  for (; sn; sn = sn->next)
    vrxRenderMesh(sn->node->mesh, sn->section, &sn->node->params);
}

void vrxRenderMesh(vrxMesh* mesh, vrxMeshSection* section, vrxRenderParams* params)
{
  reset_switches();
  vrxMaterial* m = vrxSectionMaterial(mesh, section);
  gx::set_cull_mode(m->Flags & vrxMatCull ? gx::cull::back : gx::cull::none);
  const bool scratch = mesh->Flags & vrxMeshScratch;
  const bool skinned = mesh->Flags & vrxMeshSkinned;
  const std::uint32_t flags = params ? params->Flags : 0;
  if (scratch && !copy_scratch_vertices(mesh, section))
    return;
  if (!scratch && !skinned) {
    // The second colour is sent whenever the correction is off; off by the instance's flag
    // it would otherwise leave the rigid vertices without their send function.
    vrxSection.second_color = true;
    vrxSection.color_correction = !(flags & vrxRenderNoColorCorrection) && correction_fits(mesh);
  }
  if (skinned) {
    // Eight floats, 32 bytes, for each vertex of the section.
    vrxSkinWork = static_cast<float(*)[8]>(vrxListAllocTop(section->NVerts * 32u, 32));
    if (!vrxSkinWork && section->NVerts) {
      vrxPrintf("vrxRenderMesh: couldn't allocate vrxSkinWork.\n");
      reset_switches();
      return;
    }
    vrxSection.skinning = true;
  }
  vrxSection.skip_environment = scratch || skinned;
  if (!(m->Flags & vrxMatTranslucent) && !translucent_tint(params))
    vrxSetupMeshProjLighting(mesh, section, params);
  int format = vrxSetupVtxFmt(mesh, section, m, params);
  // A format of 0 means the material cannot be drawn as it is. A white map is tried first, then
  // the white material, and then the section is given up. The changes are written to the material
  // and the section themselves, so later draws start from them.
  if (!format) {
    m->Map = vrxTextureHandle(&vrxWhiteTex);
    m->Flags |= vrxMatMap;
    format = vrxSetupVtxFmt(mesh, section, m, params);
  }
  if (!format) {
    // The section is changed as well as m, because the lighting and sending calls below take the
    // section and not the material.
    section->Material = vrxWhiteMaterialOffset;
    m = &vrxWhiteMat;
    format = vrxSetupVtxFmt(mesh, section, m, params);
  }
  if (!format) {
    vrxPrintf("RMode is totally bogus still.\n");
    reset_switches();
    return;
  }
  vrxSetupMeshLighting(mesh, section, params);
  vrxSetupTevs(m, params);
  // Skinning comes before sending, while vrxSkinWork still points to this section's space; the
  // reset below drops it.
  if (skinned)
    vrxSkinVerts(mesh, section);
  vrxSendVerts(mesh, section, format, mesh->Flags, params);
  reset_switches();
}
