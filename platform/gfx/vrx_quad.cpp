/*
 * Builds four-cornered 2D shapes and takes them from the caller to the graphics hardware. The
 * setters change only the caller's quad; vrxListAddQuad copies it into list memory and puts it on
 * the scene's own list or among the sorted nodes. Drawing later goes through vrxRenderQuads for
 * the list or vrxRenderQuadCallback for a sorted node, and both place vrxSendQuad between
 * vrxRenderQuadsStart, which sets the state it relies on, and vrxRenderQuadsEnd, which puts the
 * scene's projection back. Queueing works on vrxScene, while drawing works on vrxDrawScene.
 */
#include "platform/gfx/vrx_quad.h"

#include "console/gx.h"
#include "core/error.h"
#include "platform/gfx/vrx_blend.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cmath>

namespace gx = console::gx;

namespace {

// The scene quads start in: just in front of its near plane, but not past its far plane.
float near_depth(const vrxSceneInfo* scene)
{
  return std::min(scene->near_plane + 0.000001f, scene->far_plane);
}

void append(vrxSceneInfo* scene, vrxQuad* q)
{
  // The copied quad still carries the caller's next pointer, which would lead the list astray.
  q->next = nullptr;
  if (scene->last_quad)
    scene->last_quad->next = q;
  else
    scene->first_quad = q;
  scene->last_quad = q;
  ++scene->quad_count;
}

void load_quad_texture(vrxTexture* tex)
{
  // The filter and level range are stored in the texture object, so they must be set before
  // load_texture sends it. Without mip levels the filter stays plain linear.
  gx::texture_object& obj = tex->TexObj;
  gx::filter min = gx::filter::linear;
  if (tex->MipCount)
    min = tex->Palette ? gx::filter::linear_mip_nearest : gx::filter::linear_mip_linear;
  gx::set_texture_lod(&obj, min, gx::filter::linear, 0.0f, static_cast<float>(tex->MipCount), -2.0f, true, true);
  if (tex->Palette)
    gx::load_palette(&tex->PalObj, 0);
  gx::load_texture(&obj, 0);
}

// The depth sent for a quad: in a perspective scene a view distance becomes the depth of
// a point that far away, 0 at the near plane and 1 at the far plane.
float quad_depth(float z)
{
  // A depth that is not a finite number is drawn at 0.
  if (!std::isfinite(z))
    return 0.0f;
  const vrxSceneInfo* scene = vrxDrawScene;
  // With near 1 and far 101, depth_scale is -0.01 and depth_offset -1.01: z = 1 gives 1 + (0.01 -
  // 1.01) / 1 = 0, and z = 101 gives 1 + 0 / 101 = 1. Zero is passed through, which avoids the
  // division.
  if (scene->projection_kind == 0 && z != 0.0f)
    return 1.0f + (-z * scene->depth_scale + scene->depth_offset) / z;
  return z;
}

}

void vrxInitQuad(vrxQuad* q)
{
  *q = vrxQuad{};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    q->v[i].color = 0xFFFFFFFF;
    q->v[i].u = uv[i][0];
    q->v[i].v = uv[i][1];
  }
  // Blend mode 2 sends a fresh quad to the sorted nodes unless the mode is changed. The white
  // texture is set without the textured flag, and the depth needs a current vrxScene.
  q->blend_mode = 2;
  q->texture = &vrxWhiteTex;
  q->depth = near_depth(vrxScene);
}

void vrxSetQuadTex(vrxQuad* q, vrxTexture* tex)
{
  q->texture = tex;
  if (tex)
    q->flags |= vrxQuadTextured;
  else
    q->flags &= ~vrxQuadTextured;
}

void vrxSetQuadBlend(vrxQuad* q, unsigned mode, unsigned value)
{
  q->blend_mode = mode;
  q->blend_const = static_cast<float>(value) / 100.0f;
}

void vrxSetQuadUV(vrxQuad* q, float l, float t, float r, float b)
{
  const float uv[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
  for (int i = 0; i < 4; ++i) {
    q->v[i].u = uv[i][0];
    q->v[i].v = uv[i][1];
  }
}

void vrxSetQuadColor(vrxQuad* q, std::uint32_t rgba)
{
  for (vrxQuadVertex& v : q->v)
    v.color = rgba;
}

void vrxSetQuadRect(vrxQuad* q, float l, float t, float r, float b)
{
  const float xy[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
  for (int i = 0; i < 4; ++i) {
    q->v[i].x = xy[i][0];
    q->v[i].y = xy[i][1];
  }
}

void vrxSetQuadPos(vrxQuad* q, float x, float y)
{
  // Takes the size of the texture held now, so the texture must be set first. A fresh quad holds
  // the white texture, so 50 x 50 applies only after vrxSetQuadTex with null.
  const float w = q->texture ? static_cast<float>(q->texture->Width) : 50.0f;
  const float h = q->texture ? static_cast<float>(q->texture->Height) : 50.0f;
  vrxSetQuadRect(q, x, y, x + w, y + h);
}

void vrxSetQuadZ(vrxQuad* q, float z)
{
  q->depth = z;
}

// Turns the corners as they stand, so repeated calls add up. A quarter turn about (0, 0) takes (1,
// 0) to (0, 1), from right towards down on the screen.
void vrxRotateQuad(vrxQuad* q, float cx, float cy, float angle)
{
  const float c = std::cos(angle), s = std::sin(angle);
  for (vrxQuadVertex& v : q->v) {
    const float dx = v.x - cx, dy = v.y - cy;
    v.x = cx + dx * c - dy * s;
    v.y = cy + dy * c + dx * s;
  }
}

void vrxSetQuadVPos(vrxQuad* q, int i, float x, float y)
{
  if (i < 0 || i > 3)
    return;
  q->v[i].x = x;
  q->v[i].y = y;
}

void vrxSetQuadVColor(vrxQuad* q, int i, std::uint32_t rgba)
{
  if (i >= 0 && i <= 3)
    q->v[i].color = rgba;
}

void vrxListAddQuad(const vrxQuad* q)
{
  vrxWaitForSender();
  // The quad is copied, so the caller may reuse its own at once, but the texture is only pointed
  // to and must last until the quad is drawn. When list memory runs out the quad is dropped
  // without a message.
  auto* copy = static_cast<vrxQuad*>(vrxListAlloc(sizeof(vrxQuad), 16));
  if (!copy)
    return;
  *copy = *q;
  if (copy->blend_mode == 0 || copy->blend_mode == 1) {
    append(vrxScene, copy);
    return;
  }
  vrxSortInfo sort;
  sort.kind = 0;
  sort.key = 0;
  // These two modes sort by a fixed distance far below ordinary depths, whatever depth the quad
  // has.
  sort.distance = copy->blend_mode == 256 || copy->blend_mode == 65536 ? -100000.0f : copy->depth;
  vrxListAddNode(vrxNodeQuad, vrxRenderQuadCallback, copy, &sort);
}

void vrxRenderQuadsStart()
{
  static constexpr float flip_z[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
  gx::load_position_matrix(flip_z, 0);
  gx::set_current_position_matrix(0);
  for (gx::channel ch : {gx::channel::color0a0, gx::channel::color1a1})
    gx::set_channel_control(ch, false, gx::channel_source::reg, gx::channel_source::vertex, 0, gx::diffuse_fn::none,
                            gx::attenuation_fn::none);
  const vrxLoadedProjection& p = DefaultQuadProjectionForScene;
  gx::set_projection(p.matrix, p.orthographic ? gx::projection::orthographic : gx::projection::perspective);
  gx::set_channel_count(1);
  gx::set_tex_coord_gen_count(1);
  gx::set_tev_stage_count(1);
  // Shared with other drawing code, so vrxRenderQuadsEnd must clear it again.
  vrxTempVCInFirstTEVStage = 1;
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_tex0, gx::attribute_input::direct);
  gx::set_tex_coord_gen(0, gx::tex_gen_source::tex0, gx::identity_matrix);
  gx::set_cull_mode(gx::cull::none);
  // Quads are tested against the depth buffer but do not write to it, so one quad does not hide
  // another drawn later.
  gx::set_depth_mode(true, gx::compare::lequal, false);
  gx::set_depth_before_texture(true);
  // A punch-through mesh drawn before leaves its alpha compare behind.
  gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
}

void vrxRenderQuadsEnd()
{
  vrxTempVCInFirstTEVStage = 0;
  const vrxLoadedProjection& p = DefaultProjectionForScene;
  gx::set_projection(p.matrix, p.orthographic ? gx::projection::orthographic : gx::projection::perspective);
}

void vrxSendQuad(const vrxQuad* q)
{
  // A missing frame, or a texture of another kind than 0, is replaced by white, so the quad still
  // shows its vertex colours.
  vrxTexture* tex = vrxTextureFrame(q->texture ? q->texture : &vrxWhiteTex, -1);
  if (!tex || tex->Kind != 0)
    tex = &vrxWhiteTex;
  load_quad_texture(tex);
  gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::one);
  const vrxTevRow& row = vrxTevList[0];
  vrxBlendMode(q->blend_mode, q->blend_const, row.stage, row.coord, row.map);
  const float z = quad_depth(q->depth);
  float lo[3] = {q->v[0].x, q->v[0].y, z}, hi[3] = {q->v[0].x, q->v[0].y, z};
  for (const vrxQuadVertex& v : q->v) {
    lo[0] = std::min(lo[0], v.x);
    hi[0] = std::max(hi[0], v.x);
    lo[1] = std::min(lo[1], v.y);
    hi[1] = std::max(hi[1], v.y);
  }
  // A quad that fills no pixel needs no vertices; one not placed by numbers is sent.
  if (lo[0] <= hi[0] && lo[1] <= hi[1] && std::isfinite(z) && !gx::box_may_fill(lo, hi))
    return;
  gx::begin(gx::primitive::quads, 1, 4);
  // Corners are stored row by row, but the quad primitive wants them in order round the edge:
  // bottom left, top left, top right, bottom right. Sending 0, 1, 2, 3 would cross two sides.
  for (int i : {2, 0, 1, 3}) {
    const vrxQuadVertex& v = q->v[i];
    gx::position(v.x, v.y, z);
    gx::color_rgba(v.color);
    gx::tex_coord(v.u, v.v);
  }
}

void vrxRenderQuads()
{
  vrxSceneInfo* scene = vrxDrawScene;
  vrxRenderQuadsStart();
  const vrxQuad* q = scene->first_quad;
  for (int i = 0; i < scene->quad_count && q; ++i, q = q->next)
    vrxSendQuad(q);
  vrxRenderQuadsEnd();
  // The nodes live in list memory, so emptying the list only forgets them.
  scene->quad_count = 0;
  scene->first_quad = scene->last_quad = nullptr;
}

void vrxRenderQuadCallback(void* quad)
{
  // A sorted node may follow a mesh or another kind of drawing, so each quad sets up and restores
  // the state for itself.
  vrxRenderQuadsStart();
  vrxSendQuad(static_cast<const vrxQuad*>(quad));
  vrxRenderQuadsEnd();
}
