/*
 * Submits a conglomerate as one skinned mesh and, for a hero with a capsule and a skeleton, adds a
 * projected shadow. render tags the mesh with a category, gets its parameters from
 * make_skinned_params and queues it before calling render_shadow. That step draws the mesh again
 * as a black silhouette into g_shadow_targets, seen from the root bone along the direction
 * shadow_direction derives from the region's lights, then projects the texture onto what lies
 * below. Both draws point at the skeleton's own matrices.
 */
#include "entity/conglomerate.h"

#include "entity/brain_hooks.h"
#include "visual/geometry_manager.h"
#include "entity/skeleton_interface.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_texture.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "visual/render_tables.h"
#include "geometry/collision_geometry.h"
#include "entity/query_flags.h"
#include "entity/running_world.h"
#include "geometry/region.h"

#include <cmath>

// Divides the hit distance when the shadow is faded, so it must stay above zero.
float shadow_scale_z = 4.0f;
float g_offset_scale = 1.0f;

namespace
{
constexpr std::uint32_t character_category = 0x01000000u;
constexpr std::uint32_t scenery_category = 0x02000000u;
constexpr int max_shadow_lights = 8;

// Alpha counts too, so opaque white has length 2.
float color_length(const color& c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a); }

// The light's pull on the shadow from p, false when it does not count toward the limit.
bool light_pull(const light_source& l, const vector3d& p, vector3d& pull)
{
  const light_properties& props = l.get_properties();
  if (!(props.light_categories & 1u))
    return false;
  if (props.type == light_properties::directional)
  {
    pull = l.get_abs_po().get_y_facing() * color_length(props.col);
    return true;
  }
  if (props.type != 0)
    return false;
  const vector3d to_light = l.get_abs_position() - p;
  const float d = to_light.length();
  // Passing this test also means the cutoff is above zero, which the division below relies on.
  if (!(d < props.cutoff_range))
    return false;
  // The pull fades linearly: color length 2 at distance 5 with cutoff 20 gives 2 * (1 - 0.25) =
  // 1.5 toward the light. At distance 0 there is no direction, so the pull is zero, yet the light
  // still uses up one of the counted places.
  pull = d > 0.0f ? to_light * (color_length(props.col) * (1.0f - d / props.cutoff_range) / d) : ZEROVEC;
  return true;
}

// Truncates after clamping, so 0.999 gives 254 and 1.2 gives 255.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::fmax(0.0f, std::fmin(v, 1.0f)) * 255.0f); }

// The first link child that is a bone.
const entity* root_bone(const entity& e)
{
  for (const bone* c = e.link_ifc() ? e.link_ifc()->get_first_child() : nullptr; c;
       c = c->link_ifc()->get_next_sibling())
    if (c->is_an_entity() && static_cast<const entity*>(c)->get_bone_idx() >= 0)
      return static_cast<const entity*>(c);
  return nullptr;
}

// Clears the target, then opens the scene the silhouette is drawn in, seen along -dir
// from eye; the view matrix is returned.
matrix4x4 begin_shadow_scene(vrxTexture* target, const vector3d& eye, const vector3d& dir)
{
  const int n = static_cast<int>(target->Width);
  // This first scene only clears. The second one starts its viewport one pixel further in, which
  // keeps the silhouette off the texture's border.
  vrxListBeginScene();
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  vrxSetClearFlags(3);
  vrxSetRenderTarget(target, false);
  vrxSetViewport(0.0f, 0.0f, static_cast<float>(n - 1), static_cast<float>(n - 1));
  vrxListEndScene();
  // Left open on return; the caller adds the mesh and must end the scene.
  vrxListBeginScene();
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  vrxSetClearFlags(1);
  vrxSetRenderTarget(target, false);
  vrxSetViewport(1.0f, 1.0f, static_cast<float>(n - 2), static_cast<float>(n - 2));
  vrxSetOrthoMatrix(static_cast<float>(n / 2), static_cast<float>(n / 2), 0.2f, 1000.0f, 0.0f, 1.0f);
  matrix4x4 view;
  // dir always has an upward part, so the view looks down and the z axis can serve as its up
  // vector without being parallel to it.
  geometry_manager::set_look_at(&view, eye, eye - dir, {0.0f, 0.0f, -1.0f});
  vrxSetWorldToViewMatrix(view.m);
  return view;
}
} // namespace

vector3d shadow_direction(const vector3d& p, const region* r)
{
  vector3d sum{0.0f, 1.0f, 0.0f};
  int counted = 0;
  if (r)
    for (const light_source* l : r->get_lights())
    {
      if (counted == max_shadow_lights)
        break;
      vector3d pull;
      if (l && light_pull(*l, p, pull))
      {
        sum += pull;
        ++counted;
      }
    }
  // x and z are divided by the full length, but y is then set back to 1, so the sideways part
  // never exceeds the upward one. A single pull of (3, 0, 0) gives (0.95, 1, 0), a lean of about
  // 43.5 degrees.
  const float length = sum.length();
  if (length * length > 1e-10f)
  {
    sum.x /= length;
    sum.z /= length;
  }
  vector3d d{sum.x, 1.0f, sum.z};
  if (d.length2() > 1e-10f)
    d.normalize();
  return d;
}

bool conglomerate::is_character() const
{
  const collision_geometry* g = get_colgeom();
  return g && g->get_type() == collision_geometry::CAPSULE;
}

vrxRenderParams conglomerate::make_skinned_params(float alpha)
{
  vrxRenderParams params;
  if (mesh_ifl_frame != -1)
  {
    params.Flags |= vrxRenderTextureFrame;
    params.TextureFrame = static_cast<std::uint32_t>(mesh_ifl_frame);
  }
  const render_settings* settings = get_render_settings();
  const color32 c = settings ? settings->color : color32(255, 255, 255, 255);
  float tint[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f * alpha};
  const light_manager* lights = is_character() ? get_light_set() : nullptr;
  if (lights)
  {
    const color& ambient = lights->get_current_ambient();
    tint[0] *= ambient.r;
    tint[1] *= ambient.g;
    tint[2] *= ambient.b;
  }
  // Compared as bytes, so a tint brightened above 1 by the ambient still counts as white and sets
  // no flag.
  bool white = true;
  for (int i = 0; i < 4; ++i)
  {
    params.Tint[i] = tint[i];
    white = white && to_byte(tint[i]) == 255;
  }
  if (!white)
    params.Flags |= vrxRenderTint;
  const vector3d scale = settings ? settings->scale : vector3d(1.0f, 1.0f, 1.0f);
  params.Scale[0] = scale.x;
  params.Scale[1] = scale.y;
  params.Scale[2] = scale.z;
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
    params.Flags |= vrxRenderScale;
  params.Flags |= vrxRenderNoCull;
  if (skeleton)
  {
    // Brings the absolute transforms up to date before the matrix pointer is taken. The pointer is
    // borrowed from the skeleton, and stays null when there are no bones to index.
    update_abs_po(true);
    params.Flags |= vrxRenderSkinned | vrxRenderBoneMatrices;
    params.NBones = static_cast<std::uint32_t>(skeleton->get_count());
    params.Bones = params.NBones ? &skeleton->get_transforms()[0].m : nullptr;
  }
  return params;
}

void conglomerate::render(float detail, unsigned int passes, float alpha)
{
  vrxMesh* m = get_mesh();
  if (members.empty() || !is_visible() || !m)
    return;
  const bool character = is_character();
  // Replaces only the top byte; the mesh's other flag bits are kept.
  m->Flags = (m->Flags & 0x00ffffffu) | (character ? character_category : scenery_category);
  vrxRenderParams params = make_skinned_params(alpha);
  vrxListAddMesh(m, get_abs_po().m, &params);
  if (character && skeleton)
    render_shadow();
  if (is_motion_trailed() && (passes & 0x2u))
    render_trail(detail, passes, alpha);
}

void conglomerate::render_shadow()
{
  if (!player_shadows_enabled || (ai_ifc() && g_brain_hooks.simple_shadow(ai_ifc())) ||
      !is_hero() || !g_shadow_targets)
    return;
  const entity* root = root_bone(*this);
  const float r = get_visual_radius();
  // The silhouette is scaled by 1 / r.
  if (!root || !(r > 0.0f))
    return;
  const vector3d p = root->get_abs_position();
  region_node* node = get_primary_region();
  const vector3d dir = shadow_direction(p, node ? *node->get_data() : nullptr);

  vrxTexture* target = g_shadow_targets;
  const matrix4x4 view = begin_shadow_scene(target, p, dir);
  vrxRenderParams params = make_skinned_params(1.0f);
  const render_settings* settings = get_render_settings();
  // Overwrites the flags chosen for the normal draw, dropping any texture frame and forcing tint
  // and scale on. Skinning can be forced because render comes here only with a skeleton.
  params.Flags = vrxRenderTint | vrxRenderSkinned | vrxRenderBoneMatrices | vrxRenderScale | vrxRenderNoCull |
                 vrxRenderNoDynamicLights;
  params.Tint[0] = params.Tint[1] = params.Tint[2] = 0.0f;
  params.Tint[3] = (settings ? settings->color.a : 255) / 255.0f;
  // Fits heroes of any size to the same target; the projector's 2 * r size undoes it. A radius of
  // 2 draws at half scale and projects 4 units wide.
  params.Scale[0] = params.Scale[1] = params.Scale[2] = 1.0f / r;
  params.Scale[3] = 1.0f;
  vrxListAddMesh(get_mesh(), get_abs_po().m, &params);
  // Must come before the early return below, or the scene would stay open when no ground is hit.
  vrxListEndScene();

  vector3d hit, normal;
  if (!running_world::find_intersection(p, p - dir * shadow_scale_z, node, QUERY_TERRAIN | QUERY_BEAMABLE, &hit,
                                       &normal, nullptr, nullptr))
    return;
  // The shadow weakens with height: ground 1 unit away with a reach of 4 gives strength 0.75,
  // falling to 0 at full reach.
  const float d = (hit - p).length();
  matrix4x4 to_world = view.inverse();
  float size[4] = {2.0f * r, -2.0f * r, shadow_scale_z, 1.0f};
  const vector3d up = get_abs_po().get_y_facing() * g_offset_scale;
  float offset[3] = {up.x, up.y, up.z};
  vrxListAddDirProjectorLight(scenery_category, to_world.m, size, 1.0f - d / shadow_scale_z, offset, 2, 0, target);
}
