#include "entity/entity.h"

#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "visual/visual_rep.h"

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
  if (!white || alpha < 1.0f || (lighting_flags & 1u))
  {
    params.Flags |= vrxRenderTint;
    params.Tint[0] = tint.r / 255.0f;
    params.Tint[1] = tint.g / 255.0f;
    params.Tint[2] = tint.b / 255.0f;
    params.Tint[3] = tint.a / 255.0f * alpha;
  }
  params.Flags |= vrxRenderNoCull;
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
  if (length < 0.99f || length > 1.01f)
  {
    for (int i = 0; i < 3; ++i)
      params.Scale[i] *= length;
    params.Flags |= vrxRenderScale;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        at.m[r][c] /= length;
  }
  const float zbias = settings ? settings->zbias : 1.0f;
  if (zbias != 1.0f)
    at.m[3][2] *= zbias;
}

void entity::render(float, unsigned int, float alpha)
{
  vrxMesh* m = get_mesh();
  if (!get_flag(EFLAG_HAS_VISUAL) || !is_visible() || !m)
    return;
  vrxRenderParams params;
  po at;
  make_render_params(alpha, params, at);
  m->Flags = (m->Flags & 0x00ffffffu) | 0x02000000u;
  vrxListAddMesh(m, at.m, &params);
}

int entity::render_passes_needed() const
{
  const visual_rep* rep = get_vrep();
  if (!rep)
    return 0;
  int passes = rep->render_passes_needed();
  const render_settings* settings = get_render_settings();
  if (rep->get_kind() == VISREP_PMESH && settings && settings->color.a < 255)
    passes = 2;
  else if (is_motion_blurred())
    passes |= 2;
  if (is_motion_trailed())
    passes |= 2;
  return passes;
}
