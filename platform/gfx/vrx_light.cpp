/*
 * Queues lights for the scene being built and, when a mesh section is drawn, turns them into
 * hardware lights and colour channel settings. The add functions copy a light into render list
 * memory and link it into vrxCurLightContext, so a context must exist first, and its lights last
 * only until vrxListInit empties the list. On the drawing side vrxSetupMeshProjLighting has to run
 * before vrxSetupMeshLighting, which reads the TheProjLight and vrxSection.projected_light it
 * leaves. Queueing measures against vrxScene, drawing against vrxDrawScene. Matrices keep the
 * translation in row 3 and multiply row vectors.
 */
#include "platform/gfx/vrx_light.h"

#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"

#include <algorithm>
#include <cmath>

namespace gx = console::gx;

vrxLightContext* vrxDefaultLightContext = nullptr;
vrxLightContext* vrxCurLightContext = nullptr;
gx::light_object vrxLights[8];
const unsigned vrxLightIDs[8] = {1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 4, 1u << 5, 1u << 6, 1u << 7};
vrxDirProjectorLightInfo* TheProjLight = nullptr;
float ScaleCullOffset = 1.0f;

namespace {

// Scale that puts a light so far off that its rays are practically parallel across a mesh: a
// direction of length 1 becomes a position 1048576 units away.
constexpr float far_away = 1048576.0f;

// The sentinel's own address ends a list, and as link only pushes in front, a filled list still
// closes on it. A walk must compare with the sentinel, not with null.
void empty_list(vrxLightNode& sentinel)
{
  std::fill(std::begin(sentinel.next), std::end(sentinel.next), &sentinel);
}

// Group 0 is bit 24 and group 7 is bit 31, so 0x05000000 means groups 0 and 2. The lower 24 bits
// play no part, which lets mesh->Flags go through the same test.
bool in_group(std::uint32_t mask, int group)
{
  return mask & (1u << (24 + group));
}

// A node of the type at the front of every group list of the mask.
void link(vrxLightNode& sentinel, std::uint32_t type, void* info, std::uint32_t mask)
{
  // A full list has said so once this frame already.
  auto* node = static_cast<vrxLightNode*>(vrxListAlloc(sizeof(vrxLightNode), 16));
  if (!node)
    return;
  node->type = type;
  node->info = info;
  node->mask = mask;
  // One node serves several groups through a separate next for each, so a walk of group g must
  // follow next[g] alone. A mask without group bits leaves the node in no list at all.
  for (int g = 0; g < vrxLightGroups; ++g) {
    node->next[g] = nullptr;
    if (in_group(mask, g)) {
      node->next[g] = sentinel.next[g];
      sentinel.next[g] = node;
    }
  }
}

void add_point(std::uint32_t type, unsigned int mask, float* pos, float near_range, float far_range, float* color)
{
  // The sender walks these lists from the same memory, so nothing may be linked in while it draws.
  vrxWaitForSender();
  pos[3] = 1.0f;
  const float (*w2v)[4] = vrxScene->world_to_view;
  float view[4];
  for (int j = 0; j < 4; ++j)
    view[j] = pos[0] * w2v[0][j] + pos[1] * w2v[1][j] + pos[2] * w2v[2][j] + pos[3] * w2v[3][j];
  // Culling comes before the allocation, so a light out of view takes no list memory. The scene's
  // view matrix is used as it stands now and has to be set before lights are added.
  if (!vrxSphereInFrustum(view, far_range))
    return;
  auto* info = static_cast<vrxPointLightInfo*>(vrxListAlloc(sizeof(vrxPointLightInfo), 16));
  if (!info)
    return;
  // Alpha 0 keeps the light from adding to a channel's alpha, since color_of carries all four
  // values to the hardware. The caller's array is changed too, like pos[3] above.
  color[3] = 0.0f;
  std::copy(pos, pos + 4, info->pos);
  std::copy(color, color + 4, info->color);
  info->near_range = near_range;
  info->far_range = far_range;
  link(vrxCurLightContext->lights, type, info, mask);
}

// Cuts the fraction off instead of rounding: 0.5 gives 127.5 and so 127. NaN fails the first
// comparison and becomes 0; casting it, or a value out of range, would be undefined.
std::uint8_t to_byte(float v)
{
  const float scaled = v * 255.0f;
  return static_cast<std::uint8_t>(scaled > 0.0f ? (scaled < 255.0f ? scaled : 255.0f) : 0.0f);
}

gx::color color_of(const float c[4], float factor)
{
  return {to_byte(c[0] * factor), to_byte(c[1] * factor), to_byte(c[2] * factor), to_byte(c[3] * factor)};
}

// A draw call brings its own context only with both the flag and a non-null pointer. The result
// can still be null when the default was never created, so callers test it.
vrxLightContext* context_for(const vrxRenderParams* params)
{
  if (params && (params->Flags & vrxRenderLightContext) && params->LightContext)
    return params->LightContext;
  return vrxDefaultLightContext;
}

float distance_squared(const float* a, const float* b)
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Hardware light k for a point light over this mesh; false when it does not reach it.
bool point_light(const vrxPointLightInfo& l, const vrxMesh* mesh, const vrxMeshSection* section,
                 gx::light_object& out)
{
  const float (*w2l)[4] = vrxMeshWorldToLocal;
  float local[3];
  for (int j = 0; j < 3; ++j)
    local[j] = l.pos[0] * w2l[0][j] + l.pos[1] * w2l[1][j] + l.pos[2] * w2l[2][j] + l.pos[3] * w2l[3][j];
  // Reach is tested against the section's sphere, but the fade below is measured from the mesh's,
  // so the sections of one mesh that are lit share one brightness and show no seams.
  const float reach = l.far_range + section->Radius;
  if (distance_squared(local, section->Center) > reach * reach)
    return false;
  const float dist = std::sqrt(distance_squared(local, mesh->SphereCenter));
  // With near 10 and far 30, a distance of 15 gives 1 - 5/20 = 0.75, and a distance of 5 gives
  // 1.25, cut to 1 further down. A far range not above the near one skips the division and keeps
  // full strength.
  float factor = 1.0f;
  if (l.far_range > l.near_range)
    factor = 1.0f - (dist - l.near_range) / (l.far_range - l.near_range);
  // Negated so that NaN is refused too. Nothing has been written to out yet, so the caller can
  // offer the same slot to the next light.
  if (!(factor > 0.0f))
    return false;
  factor = std::min(factor, 1.0f);
  out = gx::light_object{};
  out.c = color_of(l.color, factor);
  for (int i = 0; i < 3; ++i)
    out.position[i] = (l.pos[i] - vrxMeshLocalToWorld[3][i]) * far_away;
  return true;
}

void directional_light(const vrxDirLightInfo& l, gx::light_object& out)
{
  out = gx::light_object{};
  out.c = color_of(l.color, 1.0f);
  // dir is the way the light travels, so its source lies far off in the opposite direction.
  for (int i = 0; i < 3; ++i)
    out.position[i] = l.dir[i] * -far_away;
}

// The lights of the mesh's groups into hardware slots from k on; their mask.
unsigned load_dynamic_lights(vrxMesh* mesh, vrxMeshSection* section, const vrxLightContext* ctx, int k)
{
  unsigned mask = 0;
  // A light in several of the mesh's groups is loaded once.
  const vrxLightNode* loaded[8];
  int loaded_count = 0;
  // Lower groups fill the slots first, and the newest light first within a group. Once slot 7 is
  // taken the remaining lights are dropped, whatever their brightness or distance.
  for (int g = 0; g < vrxLightGroups && k < 8; ++g) {
    if (!in_group(mesh->Flags, g))
      continue;
    for (const vrxLightNode* n = ctx->lights.next[g]; n != &ctx->lights && k < 8; n = n->next[g]) {
      if (std::find(loaded, loaded + loaded_count, n) != loaded + loaded_count)
        continue;
      gx::light_object& hw = vrxLights[k];
      // Both kinds of point light share one info type and take the same path; projector lights are
      // linked into the context's other list.
      if (n->type == vrxDirLight)
        directional_light(*static_cast<const vrxDirLightInfo*>(n->info), hw);
      else if (!point_light(*static_cast<const vrxPointLightInfo*>(n->info), mesh, section, hw))
        continue;
      gx::load_light(hw, k);
      mask |= vrxLightIDs[k];
      loaded[loaded_count++] = n;
      ++k;
    }
  }
  return mask;
}

void channel(gx::channel ch, bool lighting, unsigned mask)
{
  // Ambient comes from a register and material from the vertex, so a lit channel multiplies the
  // vertex colour by the sum of ambient and lights.
  gx::set_channel_control(ch, lighting, gx::channel_source::reg, gx::channel_source::vertex, mask,
                          gx::diffuse_fn::clamp, gx::attenuation_fn::none);
}

}

vrxLightContext* vrxCreateLightContext()
{
  auto* ctx = static_cast<vrxLightContext*>(vrxListAlloc(sizeof(vrxLightContext), 16));
  if (!ctx)
    return nullptr;
  empty_list(ctx->lights);
  empty_list(ctx->projectors);
  std::fill(std::begin(ctx->unused), std::end(ctx->unused), 1.0f);
  // Lights added from here on go to this context and no longer to the one before it. After a
  // failed allocation the old one stays current.
  vrxCurLightContext = ctx;
  return ctx;
}

void vrxListAddDirLight(unsigned int mask, float* dir, float* color)
{
  vrxWaitForSender();
  auto* info = static_cast<vrxDirLightInfo*>(vrxListAlloc(sizeof(vrxDirLightInfo), 16));
  if (!info)
    return;
  color[3] = 0.0f;
  std::copy(dir, dir + 3, info->dir);
  info->dir[3] = 0.0f;
  std::copy(color, color + 4, info->color);
  link(vrxCurLightContext->lights, vrxDirLight, info, mask);
}

void vrxListAddPointLight(unsigned int mask, float* pos, float near_range, float far_range, float* color)
{
  add_point(vrxPointLight, mask, pos, near_range, far_range, color);
}

void vrxListAddFakePointLight(unsigned int mask, float* pos, float near_range, float far_range, float* color)
{
  add_point(vrxFakePointLight, mask, pos, near_range, far_range, color);
}

// Only the arguments that suit the type are read. A projector light needs a matrix and a size,
// which this record does not hold, so it is ignored like an unknown type.
void vrxListAddLight(vrxLightInfo* info, float* pos, float* dir)
{
  switch (info->type) {
  case vrxDirLight:
    vrxListAddDirLight(info->mask, dir, info->color);
    break;
  case vrxFakePointLight:
    vrxListAddFakePointLight(info->mask, pos, info->near_range, info->far_range, info->color);
    break;
  case vrxPointLight:
    vrxListAddPointLight(info->mask, pos, info->near_range, info->far_range, info->color);
    break;
  default:
    break;
  }
}

// Rows 0 to 2 of the matrix are the light's axes and row 3 its position. The axes must be of unit
// length and at right angles, because the inverse rotation is made by transposing them, and no
// size may be zero, because each is a divisor.
void vrxListAddDirProjectorLight(unsigned int mask, float matrix[4][4], float* size, float strength, float* offset,
                                 unsigned int value, unsigned int, vrxTexture* texture)
{
  vrxWaitForSender();
  auto* p = static_cast<vrxDirProjectorLightInfo*>(vrxListAlloc(sizeof(vrxDirProjectorLightInfo), 16));
  if (!p)
    return;
  p->Value = value;
  p->Strength = strength;
  p->Texture = texture ? texture : &vrxPhongTex;
  for (int i = 0; i < 3; ++i) {
    p->Size[i] = size[i];
    p->Position[i] = matrix[3][i];
    p->AxisX[i] = matrix[0][i];
    p->AxisY[i] = matrix[1][i];
    p->AxisZ[i] = matrix[2][i];
  }
  p->Size[3] = 1.0f;
  p->Position[3] = p->AxisX[3] = p->AxisY[3] = p->AxisZ[3] = 0.0f;
  const float* axes[3] = {p->AxisX, p->AxisY, p->AxisZ};
  // World to light space: the inverse of the rotation with the axes as rows, after the move.
  float translate[4][4], rotate_t[4][4], scale[4][4], to_uv[4][4];
  vrxIdentityMatrix(translate);
  vrxIdentityMatrix(rotate_t);
  vrxIdentityMatrix(scale);
  vrxIdentityMatrix(to_uv);
  for (int i = 0; i < 3; ++i) {
    translate[3][i] = -p->Position[i];
    for (int j = 0; j < 3; ++j)
      rotate_t[j][i] = axes[i][j];
    scale[i][i] = 1.0f / size[i];
  }
  // Only x and y are shifted, so the light sits in the middle of the box's z = 0 face. With a size
  // of 4, light-space x of -2 scales to -0.5 and ends at 0, while 2 ends at 1.
  to_uv[3][0] = to_uv[3][1] = 0.5f;
  // Row vectors pass through the factors from left to right, so the order of these products
  // matters. The result is also an input from the second one on, which vrxMulMatrix has to allow.
  vrxMulMatrix(p->WorldToUV, translate, rotate_t);
  vrxMulMatrix(p->WorldToUV, p->WorldToUV, scale);
  vrxMulMatrix(p->WorldToUV, p->WorldToUV, to_uv);
  // And back: the unit box to the world.
  float half[4][4], grow[4][4], rotate[4][4], move[4][4];
  vrxIdentityMatrix(half);
  vrxIdentityMatrix(grow);
  vrxIdentityMatrix(rotate);
  vrxIdentityMatrix(move);
  half[3][0] = half[3][1] = -0.5f;
  for (int i = 0; i < 3; ++i) {
    grow[i][i] = size[i];
    move[3][i] = p->Position[i];
    for (int j = 0; j < 3; ++j)
      rotate[i][j] = axes[i][j];
  }
  // The steps above undone in reverse order: with the size of 4, u = 0 becomes -0.5, then -2, and
  // is then turned and moved into the world.
  vrxMulMatrix(p->BoxToWorld, half, grow);
  vrxMulMatrix(p->BoxToWorld, p->BoxToWorld, rotate);
  vrxMulMatrix(p->BoxToWorld, p->BoxToWorld, move);
  vrxBuildFrustum(&p->Frustum, p->BoxToWorld);
  link(vrxCurLightContext->projectors, vrxDirProjectorLight, p, mask);
  // Added after the matrices and the frustum are built, so the offset moves Position alone and
  // neither the projected image nor the volume that meshes are tested against.
  for (int i = 0; i < 3; ++i)
    p->Position[i] += offset[i] * ScaleCullOffset;
}

void vrxBuildFrustum(vrxFrustum* f, const float m[4][4])
{
  static constexpr float corners[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                          {1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}};
  float c[8][3];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 3; ++j)
      c[i][j] = corners[i][0] * m[0][j] + corners[i][1] * m[1][j] + corners[i][2] * m[2][j] + m[3][j];
  // Each face: a corner and the two corners along its edges; the edges' vector product is
  // turned to point into the box whatever the handedness of the matrix.
  static constexpr int faces[6][3] = {{0, 3, 1}, {6, 7, 4}, {0, 1, 6}, {3, 4, 2}, {0, 6, 3}, {1, 2, 7}};
  float centre[3];
  for (int j = 0; j < 3; ++j)
    centre[j] = 0.5f * (m[0][j] + m[1][j] + m[2][j]) + m[3][j];
  for (int i = 0; i < 6; ++i) {
    const float* o = c[faces[i][0]];
    const float* a = c[faces[i][1]];
    const float* b = c[faces[i][2]];
    const float e1[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]};
    const float e2[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A box with an edge shrunk to nothing gives no usable normal; a unit z avoids the division by
    // zero.
    if (len < 1e-7f) {
      n[0] = n[1] = 0.0f;
      n[2] = 1.0f;
    } else {
      for (float& v : n)
        v /= len;
    }
    if (n[0] * (centre[0] - o[0]) + n[1] * (centre[1] - o[1]) + n[2] * (centre[2] - o[2]) < 0.0f)
      for (float& v : n)
        v = -v;
    float* plane = f->planes[i];
    std::copy(n, n + 3, plane);
    // The plane equation then gives a signed distance, positive inside. For the untransformed unit
    // box the z = 1 face gets (0, 0, -1) and 1, so a point at z = 0.25 measures 0.75.
    plane[3] = -(n[0] * o[0] + n[1] * o[1] + n[2] * o[2]);
  }
}

bool vrxSphereInFrustum(const float* p, float r)
{
  const vrxSceneInfo* s = vrxScene;
  if (p[2] + r < s->near_plane || p[2] - r > s->far_plane)
    return false;
  const float a = s->fov * 3.14159265f / 180.0f;
  const float c = std::cos(a), sn = std::sin(a);
  // With fov 60, z 10 and radius 1, b is 8.66 + 1 = 9.66; cos is 0.5, so the sphere passes while x
  // stays within about 19.3 either way. The same limit holds for y.
  const float b = p[2] * sn + r;
  return !(b - p[0] * c < 0.0f || b + p[0] * c < 0.0f || b + p[1] * c < 0.0f || b - p[1] * c < 0.0f);
}

void vrxSetupMeshProjLighting(vrxMesh* mesh, vrxMeshSection*, vrxRenderParams* params)
{
  const vrxLightContext* ctx = context_for(params);
  // Leaving early keeps vrxSection.projected_light as it was. This function only ever sets it to
  // true, so it has to be cleared before each section.
  if ((mesh->Flags & (vrxMeshSkinned | vrxMeshScratch)) || !ctx)
    return;
  float centre[3];
  const float* c = mesh->SphereCenter;
  for (int j = 0; j < 3; ++j)
    centre[j] = c[0] * vrxMeshLocalToWorld[0][j] + c[1] * vrxMeshLocalToWorld[1][j] +
                c[2] * vrxMeshLocalToWorld[2][j] + c[3] * vrxMeshLocalToWorld[3][j];
  const float radius = mesh->SphereRadius;
  for (int g = 0; g < vrxLightGroups; ++g) {
    if (!in_group(mesh->Flags, g))
      continue;
    for (const vrxLightNode* n = ctx->projectors.next[g]; n != &ctx->projectors; n = n->next[g]) {
      auto* light = static_cast<vrxDirProjectorLightInfo*>(n->info);
      bool inside = true;
      // A sphere is refused only when it lies wholly behind a face: with radius 2, a centre 1.5
      // outside gives -1.5 >= -2 and still counts.
      for (const auto& plane : light->Frustum.planes)
        inside = inside && plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3] >= -radius;
      if (inside) {
        // The first match wins, which is the newest light of the lowest group that holds one.
        TheProjLight = light;
        vrxSection.projected_light = true;
        return;
      }
    }
  }
}

void vrxSetupMeshLighting(vrxMesh* mesh, vrxMeshSection* section, vrxRenderParams* params)
{
  const vrxLightContext* ctx = context_for(params);
  int k = 0;
  if (vrxSection.projected_light && TheProjLight) {
    gx::light_object& hw = vrxLights[0];
    hw = gx::light_object{};
    // Strength 1 gives alpha 190 and 0.5 gives 95; from about 1.35 up it stays at 255. The clamp
    // has to come before the cast to a byte.
    hw.c = {255, 255, 255, static_cast<std::uint8_t>(std::clamp(190.0f * TheProjLight->Strength, 0.0f, 255.0f))};
    const float axis[4] = {TheProjLight->AxisZ[0], TheProjLight->AxisZ[1], -TheProjLight->AxisZ[2], 1.0f};
    const float (*w2v)[4] = vrxDrawScene->world_to_view;
    for (int i = 0; i < 3; ++i)
      hw.position[i] =
          (w2v[i][0] * axis[0] + w2v[i][1] * axis[1] + w2v[i][2] * axis[2] + w2v[i][3] * axis[3]) * -far_away;
    hw.direction[0] = 1.0f;
    hw.direction[1] = hw.direction[2] = 0.0f;
    gx::load_light(hw, 0);
    // Slot 0 now belongs to the projector, whose alpha control below names it by vrxLightIDs[0],
    // so dynamic lights start at 1.
    k = 1;
  }
  const vrxMaterial* m = vrxSectionMaterial(mesh, section);
  const std::uint32_t flags = params ? params->Flags : 0;
  unsigned mask = 0;
  // Dynamic lights need a skinned mesh and a material that asks for them, and the draw call may
  // still refuse them.
  if (ctx && (m->Flags & vrxMatDynamicLights) && (mesh->Flags & vrxMeshSkinned) && !(flags & vrxRenderNoDynamicLights))
    mask = load_dynamic_lights(mesh, section, ctx, k);
  // The second channel's ambient matches the second colour's bytes, shifted by two.
  gx::color ambient0{0, 0, 0, 0}, ambient1{0, 0, 0, 0};
  if (flags & vrxRenderTint) {
    const float* t = params->Tint;
    const float shifted[4] = {t[2], t[3], t[0], t[1]};
    ambient0 = color_of(t, 1.0f);
    ambient1 = color_of(shifted, 1.0f);
  }
  // A tint needs lighting even without lights: the vertex colour is then multiplied by the ambient
  // alone, which is the tint. With neither, the vertex colour passes through unchanged.
  const bool lighting = (flags & vrxRenderTint) || mask != 0;
  channel(gx::channel::color0a0, lighting, mask);
  // This call sets the second channel's alpha along with its colour, so the alpha1 control below
  // has to come after it.
  channel(gx::channel::color1a1, vrxSection.color_correction && lighting, mask);
  gx::set_channel_ambient_color(0, ambient0);
  if (vrxSection.projected_light) {
    // With no ambient alpha and a white material, alpha1 holds just what light 0 gives; a tint
    // would otherwise raise it.
    ambient1.a = 0;
    gx::set_channel_ambient_color(1, ambient1);
    gx::set_channel_material_color(1, {255, 255, 255, 255});
    gx::set_channel_control(gx::channel::alpha1, true, gx::channel_source::reg, gx::channel_source::reg,
                            vrxLightIDs[0], gx::diffuse_fn::clamp, gx::attenuation_fn::spot);
  } else {
    gx::set_channel_ambient_color(1, ambient1);
    gx::set_channel_control(gx::channel::alpha1, false, gx::channel_source::reg, gx::channel_source::vertex, 0,
                            gx::diffuse_fn::none, gx::attenuation_fn::none);
  }
}
