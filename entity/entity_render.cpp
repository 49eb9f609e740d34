/*
 * Turns an entity's state into draw submissions. An entity with a mesh goes to the render list
 * with parameters built from its settings, lights and transform; one with only a visual rep is
 * queued as an instance record. A motion trail is drawn separately, as a ribbon of triangles
 * through splines laid over its recorded end points. render_passes_needed tells which passes the
 * entity wants, and the trail is tied to pass bit 0x2.
 */
#include "entity/entity.h"

#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "visual/light_manager.h"
#include "visual/visual_rep.h"
#include "entity/world_hooks.h"

#include <algorithm>

// Fills params and writes the matrix to draw with to at. Optional parts are announced by a bit in
// Flags, so a value set without its bit is not announced to the renderer.
void entity::make_render_params(float alpha, vrxRenderParams& params, po& at) const
{
  params.Flags = 0;
  if (mesh_ifl_frame != -1)
  {
    params.Flags |= vrxRenderTextureFrame;
    params.TextureFrame = static_cast<std::uint32_t>(mesh_ifl_frame);
  }
  const render_settings* settings = get_render_settings();
  const color32 tint = settings ? settings->color : color32(255, 255, 255, 255);
  const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  // A plain white, opaque entity sends no tint unless the low lighting bit asks for one. A colour
  // alpha of 128 drawn at alpha 0.5 gives about 0.25.
  if (!white || alpha < 1.0f || (lighting_flags & 1u))
  {
    params.Flags |= vrxRenderTint;
    params.Tint[0] = tint.r / 255.0f;
    params.Tint[1] = tint.g / 255.0f;
    params.Tint[2] = tint.b / 255.0f;
    params.Tint[3] = tint.a / 255.0f * alpha;
  }
  params.Flags |= vrxRenderNoCull;
  // The lights the world chose for this entity in this render.
  if (const light_manager* set = get_light_set())
    if (vrxLightContext* lights = set->get_light_context(light_manager::current_render))
    {
      params.Flags |= vrxRenderLightContext;
      params.LightContext = lights;
    }
  const vector3d scale = settings ? settings->scale : vector3d(1.0f, 1.0f, 1.0f);
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
    params.Flags |= vrxRenderScale;
  params.Scale[0] = scale.x;
  params.Scale[1] = scale.y;
  params.Scale[2] = scale.z;
  params.Scale[3] = 1.0f;
  at = get_abs_po();
  // Meshes are drawn from unit transforms; the transform's own scale goes to the scale.
  const float length = at.get_x_facing().length();
  // The length of the x axis stands for the scale of the whole matrix. A length of 2 doubles the
  // three scale factors and halves the 3x3 part, leaving the position alone; deviations within one
  // percent are ignored.
  if (length < 0.99f || length > 1.01f)
  {
    for (int i = 0; i < 3; ++i)
      params.Scale[i] *= length;
    // Set again here, since the settings' own scale may have been 1 and left the bit off.
    params.Flags |= vrxRenderScale;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        at.m[r][c] /= length;
  }
  const float zbias = settings ? settings->zbias : 1.0f;
  if (zbias != 1.0f)
    at.m[3][2] *= zbias;
}

void entity::render(float detail, unsigned int passes, float alpha)
{
  vrxMesh* m = get_mesh();
  if (get_flag(EFLAG_HAS_VISUAL) && is_visible() && m)
  {
    vrxRenderParams params;
    po at;
    make_render_params(alpha, params, at);
    // Replaces the top byte and keeps the low 24 bits. The change is made on the mesh itself, not
    // on this entity's parameters.
    m->Flags = (m->Flags & 0x00ffffffu) | 0x02000000u;
    vrxListAddMesh(m, at.m, &params);
  }
  else if (get_flag(EFLAG_HAS_VISUAL) && is_visible() && vrep)
    queue_visual_rep_instance(vrep, instance_record(alpha));
  // Outside the visibility test on purpose of order: a hidden entity still gets its trail drawn
  // and run down.
  if (is_motion_trailed() && (passes & 0x2u))
    render_trail(detail, passes, alpha);
}

// The record of this entity's visual rep: its placement, its render colour as the tint with
// the alpha applied, its texture animation and its render scale, at size 1.
instance_render_info entity::instance_record(float alpha) const
{
  instance_render_info record;
  record.local_to_world = get_abs_po();
  const render_settings* settings = get_render_settings();
  record.tint = settings ? settings->color : color32(255, 255, 255, 255);
  // Clamped first, since a product outside 0 to 255 can't be converted to a byte reliably. An
  // alpha of 200 at 0.5 becomes 100.
  record.tint.a = static_cast<std::uint8_t>(static_cast<float>(record.tint.a) * std::clamp(alpha, 0.0f, 1.0f));
  record.frame = info;
  if (settings)
  {
    record.scale[0] = settings->scale.x;
    record.scale[1] = settings->scale.y;
    record.scale[2] = settings->scale.z;
  }
  return record;
}

unsigned int entity::render_passes_needed() const
{
  if (!vrep)
    return 0;
  auto passes = static_cast<unsigned int>(vrep->render_passes_needed());
  const render_settings* settings = get_render_settings();
  // A translucent polygon mesh moves wholly to pass 0x2, replacing what the visual rep asked for,
  // while blur and trail only add that pass. Passes of 0x1 become 0x3 with blur, but 0x2 with a
  // colour alpha of 128 on such a mesh.
  if (vrep->get_kind() == VISREP_PMESH && settings && settings->color.a < 255)
    passes = 0x2u;
  else if (is_motion_blurred())
    passes |= 0x2u;
  if (is_motion_trailed())
    passes |= 0x2u;
  return passes;
}

namespace
{
std::uint8_t faded(std::uint8_t alpha, float step)
{
  // Held at 0 before narrowing: alpha 3 less a step of 5 would otherwise wrap round to 254.
  return static_cast<std::uint8_t>(std::max(0, static_cast<int>(static_cast<float>(alpha) - step)));
}

// The sphere round every point of both sides, so that the ribbon is culled where it lies.
void set_ribbon_sphere(const std::vector<vector3d>& tips, const std::vector<vector3d>& bases)
{
  vector3d lo = tips.front();
  vector3d hi = lo;
  for (const std::vector<vector3d>* side : {&tips, &bases})
    for (const vector3d& p : *side)
    {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  const vector3d centre = 0.5f * (lo + hi);
  float sphere[4] = {centre.x, centre.y, centre.z, 1.0f};
  // The radius is half the box's diagonal: sides of 2, 4 and 4 give a diagonal of 6 and a radius
  // of 3.
  vrxScratchSetSphere(sphere, (hi - centre).length());
}

vrxMaterial* trail_material()
{
  mat_fac* m = g_world_hooks.interface_material ? g_world_hooks.interface_material() : nullptr;
  return m ? &m->record : nullptr;
}
} // namespace

// Runs the trail down, drops it when it has ended, and otherwise draws it. The two splines follow
// the tip side and the base side, and the ribbon is stretched between them sample by sample.
void entity::render_trail(float, unsigned int passes, float)
{
  motion_effect_struct* fx = motion_effects();
  if (!fx || !fx->trail)
    return;
  motion_trail_info& t = *fx->trail;
  // An ending trail loses one sample per call. From 3 recorded, the first call draws with 2, the
  // second has 1 and draws nothing, and the third reaches 0 and removes the trail.
  if (fx->trail_ending && --t.recorded <= 0)
  {
    fx->trail_ending = false;
    kill_motion_trail();
    return;
  }
  vector3d tip, base;
  if (!trail_end_points(t, tip, base))
  {
    kill_motion_trail();
    return;
  }
  if (!(passes & 0x2u) || t.recorded <= 1 || t.count <= 0)
    return;
  // Both splines are shared by all trails, so their points must be cleared and refilled on each
  // draw.
  spline& tips = *motion_effect_struct::trail_spline;
  spline& bases = *motion_effect_struct::trail_spline2;
  for (spline* s : {&tips, &bases})
  {
    s->control_pts.clear();
    s->control_pts.reserve(static_cast<std::size_t>(t.recorded) + 1);
  }
  // The present end points go in first, so the ribbon starts at the entity and not at the last
  // recorded sample.
  tips.control_pts.push_back(tip);
  bases.control_pts.push_back(base);
  // Newest to oldest, back from the slot written next.
  int k = t.head;
  for (int n = 0; n < t.recorded; ++n)
  {
    // The samples form a ring. With count 8 and head 2, the walk reads slots 1, 0, 7, 6 and so on.
    k = k == 0 ? t.count - 1 : k - 1;
    tips.control_pts.push_back(t.samples[static_cast<std::size_t>(k)].tip);
    bases.control_pts.push_back(t.samples[static_cast<std::size_t>(k)].base);
  }
  for (spline* s : {&tips, &bases})
  {
    s->type = spline::CATMULL_ROM;
    s->samples_per_piece = 8;
    s->rebuild();
  }
  const int m = static_cast<int>(std::min(tips.samples.size(), bases.samples.size()));
  // Between m samples lie m - 1 pieces of two triangles, six vertices each: 9 samples need 48. A
  // single sample makes no ribbon.
  vrxMesh* ribbon = m >= 2 ? vrxCreateScratchMesh((m - 1) * 6) : nullptr;
  if (!ribbon)
    return;
  vrxScratchSetMaterial(trail_material());
  color32 tip_colour = t.tip_color;
  color32 base_colour = t.base_color;
  tip_colour.a = base_colour.a = static_cast<std::uint8_t>(t.alpha & 0xff);
  // The ribbon is transparent from about its middle on.
  const float step_tip = tip_colour.a / (0.5f * static_cast<float>(m) - 1.0f);
  // With 82 samples the divisor is 40, so an alpha of 200 falls by 5 per piece and reaches 0 after
  // 40 of the 81 pieces.
  const float step_base = base_colour.a / (0.5f * static_cast<float>(m) - 1.0f);
  for (int i = 0; i + 1 < m; ++i)
  {
    const color32 last_tip = tip_colour;
    const color32 last_base = base_colour;
    tip_colour.a = faded(tip_colour.a, step_tip);
    base_colour.a = faded(base_colour.a, step_base);
    const auto at = [](const spline& s, int j) { return s.samples[static_cast<std::size_t>(j)]; };
    render_trail(at(tips, i), at(bases, i), at(tips, i + 1), last_tip, last_base, tip_colour, t.flag);
    render_trail(at(bases, i + 1), at(tips, i + 1), at(bases, i), base_colour, tip_colour, last_base, t.flag);
  }
  // Each triangle call sets a sphere of its own, so the one for the whole ribbon has to be set
  // after the loop.
  set_ribbon_sphere(tips.samples, bases.samples);
  vrxRenderParams params;
  vrxListAddScratchMesh(ribbon, po_identity_matrix.m, &params);
}

void entity::render_trail(vector3d a, vector3d b, vector3d c, color32 ca, color32 cb, color32 cc, bool)
{
  vrxScratchAddStrip(3);
  vrxScratchAddVertexPNCUV(a.x, a.y, a.z, 1.0f, 0.0f, 0.0f, pack_rgba(ca), 0.0f, 0.0f);
  vrxScratchAddVertexPNCUV(b.x, b.y, b.z, 1.0f, 0.0f, 0.0f, pack_rgba(cc), 0.0f, 0.0f);
  vrxScratchAddVertexPNCUV(c.x, c.y, c.z, 1.0f, 0.0f, 0.0f, pack_rgba(cb), 0.0f, 0.0f);
  const vector3d centre = 0.5f * (a + b);
  float sphere[4] = {centre.x, centre.y, centre.z, 1.0f};
  vrxScratchSetSphere(sphere, (a - b).length());
}
