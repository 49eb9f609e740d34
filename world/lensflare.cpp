/*
 * Loads a lens flare from a chunk file and draws it as a row of textured quads on the line from
 * the light's screen position through the screen centre. The readers fill up to max_flares slots,
 * and instances copy those slots with materials of their own. Drawing gives up early for a light
 * behind the eye or out of range, then combines distance, the hardware occlusion fade and the
 * entity's tint into each quad's colour.
 */
#include "world/lensflare.h"

#include "visual/geometry_manager.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_lens_flare.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
bool is(const chunk_flavor& cf, const char* word) { return cf == chunk_flavor(word); }

std::uint32_t pack(const color& c)
{
  // Clamped before scaling so that no channel spills into its neighbour. The fraction is dropped:
  // 0.5 becomes 127.
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

// Negative parts raised to 0; when any part exceeds 1 the colour is divided by its length.
color normalised(color c)
{
  for (float* v : {&c.r, &c.g, &c.b, &c.a})
    *v = std::max(*v, 0.0f);
  if (c.r > 1.0f || c.g > 1.0f || c.b > 1.0f || c.a > 1.0f)
  {
    // Alpha takes part in the length: (2, 0, 0, 1) has length 2.236 and becomes about (0.894, 0,
    // 0, 0.447).
    const float len = std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a);
    c = {c.r / len, c.g / len, c.b / len, c.a / len};
  }
  return c;
}
} // namespace

lensflare::lensflare(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(id, flavor, flags | EFLAG_HAS_VISUAL)
{
  internal_serial_in(f);
}

lensflare::lensflare(const stringx& name, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(id, flavor, flags | EFLAG_HAS_VISUAL)
{
  chunk_file f;
  f.open(name + ".ent", 1);
  // With a mode of 0 nothing is read, and the entity keeps its default values.
  if (f.get_mode())
    internal_serial_in(f);
  f.close();
}

lensflare::lensflare(const entity_id& id, unsigned int flags) : entity(id, LENSFLARE, flags | EFLAG_HAS_VISUAL) {}

lensflare::~lensflare() = default;

void lensflare::internal_serial_in(chunk_file& f)
{
  chunk_flavor cf;
  // The end-of-file test stops the loop on a file that lacks its closing chunk.
  for (serial_in(f, &cf); cf != CHUNK_END && !f.read_past_end(); serial_in(f, &cf))
  {
    // The value is read and dropped so that the next read starts at a chunk word.
    if (is(cf, "speed") || is(cf, "losfreq"))
    {
      float ignored;
      serial_in(f, &ignored);
    }
    else if (is(cf, "nearrange"))
      serial_in(f, &near_range);
    else if (is(cf, "farrange"))
      serial_in(f, &far_range);
    else if (is(cf, "nflares"))
    {
      int n = 0;
      serial_in(f, &n);
      if (n < 0)
      {
        error(f.get_name() + ": negative flare count in lens flare, read as 0.");
        n = 0;
      }
      if (n > max_flares)
        error("maximum of 16 flares per lensflare.");
      // The loop still runs over all n entries to keep the reader in step with the file: for 18
      // flares, count is 16 and the last two go into a scratch flare.
      count = std::min(n, max_flares);
      for (int i = 0; i < n && !f.read_past_end(); ++i)
      {
        flare dropped;
        read_flare(f, i < max_flares ? &flares[i] : &dropped);
      }
    }
    else if (is(cf, "LENSFLARE") || is(cf, "lensflare") || is(cf, "NEWENT"))
      continue;
    else if (is(cf, "node"))
    {
      stringx ignored;
      serial_in(f, &ignored);
    }
    else
      error("invalid chunk in lens flare.");
  }
}

void lensflare::read_flare(chunk_file& f, flare* fl)
{
  chunk_flavor cf;
  // The first word opens the flare and is dropped unchecked; the loop begins with the one after
  // it.
  serial_in(f, &cf);
  for (serial_in(f, &cf); cf != CHUNK_END && !f.read_past_end(); serial_in(f, &cf))
  {
    if (is(cf, "texture"))
    {
      stringx name;
      serial_in(f, &name);
      // A second texture chunk loads into the same material object.
      if (!fl->material)
        fl->material = std::make_unique<mat_fac>();
      fl->material->load_material(stringx("items\\gct\\") + name);
      fl->material->set_blend_mode(3, 0);
    }
    else if (is(cf, "color"))
    {
      // Three channels are read; alpha keeps the value the flare started with.
      serial_in(f, &fl->col.r);
      serial_in(f, &fl->col.g);
      serial_in(f, &fl->col.b);
    }
    else if (is(cf, "offset"))
      serial_in(f, &fl->offset);
    else if (is(cf, "size"))
      serial_in(f, &fl->size);
    else if (is(cf, "rotation"))
      serial_in(f, &fl->rotation);
    else
      error("invalid chunk in lens flare.");
  }
  // A named texture the library could not load has been reported by the library.
  if (!fl->material)
    error(f.get_name() + ": a flare without a texture in lens flare is not drawn.");
}

// The caller receives a raw pointer to the new copy.
entity* lensflare::make_instance(const entity_id& id, unsigned int flags) const
{
  auto* copy = new lensflare(id, flags);
  copy->copy_instance_data(*this);
  return copy;
}

void lensflare::copy_instance_data(const lensflare& from)
{
  near_range = from.near_range;
  far_range = from.far_range;
  count = from.count;
  // All slots are copied, not just the first count, so nothing old remains in the target.
  for (int i = 0; i < max_flares; ++i)
  {
    const flare& src = from.flares[i];
    flare& dst = flares[i];
    dst.offset = src.offset;
    dst.size = src.size;
    dst.rotation = src.rotation;
    dst.col = src.col;
    // The material is duplicated, since each flare owns its own; a flare without one stays
    // without.
    dst.material = src.material ? std::make_unique<mat_fac>(*src.material) : nullptr;
  }
  entity::copy_instance_data(from);
}

float lensflare::distance_intensity(float dist) const
{
  // Also covers an empty or reversed range, which would otherwise divide by zero or by a negative
  // number.
  if (dist <= near_range || far_range <= near_range)
    return 1.0f;
  // Falls linearly from 1 to 0: with a range of 10 to 50, distance 30 gives 0.5. Past the far
  // range it would turn negative, but render has returned by then.
  return (far_range - dist) / (far_range - near_range);
}

void lensflare::render(float, unsigned int, float)
{
  if (!geometry_manager::instance)
    return;
  const vector3d& cam = geometry_manager::instance->get_eye_position();
  const vector3d& dir = geometry_manager::instance->get_look_direction();
  const vector3d light = get_abs_position();
  if (dot(dir, light - cam) < 0.0f)
    return;
  const vector3d to_light = cam - light;
  const float dist = std::sqrt(dot(to_light, to_light));
  if (dist > far_range)
    return;

  float point[4] = {light.x, light.y, light.z, 1.0f};
  // The test is issued for this light before the fade is read.
  vrxLensFlareTest(point);
  const float fade = vrxGetLensFlareFade();
  occlusion_fade = fade;
  float at[4] = {light.x, light.y, light.z, 1.0f};
  float screen[3];
  vrxProjectPoint(screen, at);

  // Depends on the look direction alone, so the flares spin as the camera turns. Looking along (1,
  // 0, 0) gives a quarter turn.
  const float base_angle = std::numbers::pi_v<float> / 2.0f * (dir.x + dir.y + dir.z);
  const float intensity = distance_intensity(dist) * fade;
  const color tint = get_render_tint();
  const float half_w = static_cast<float>(vrxGetScreenWidth() / 2);
  const float half_h = static_cast<float>(vrxGetScreenHeight() / 2);
  for (int i = 0; i < count; ++i)
  {
    const flare& fl = flares[i];
    vrxTexture* texture = fl.texture();
    // Flares without a texture still occupy a slot in count and are passed over here.
    if (!texture)
      continue;
    const float a = base_angle * fl.rotation;
    const bool tiny = std::fabs(a) < 0.0001f;
    const float c = tiny ? 1.0f : std::cos(a);
    const float s = tiny ? 0.0f : std::sin(a);
    // Half the side of the quad: size 1 gives 64 across.
    const float h = 32.0f * fl.size;
    const color col = normalised({fl.col.r * intensity * tint.r, fl.col.g * intensity * tint.g,
                                  fl.col.b * intensity * tint.b, fl.col.a * intensity * tint.a});
    // Offset 0 sits on the light, 1 on the screen centre and 2 as far beyond it. With the light at
    // x 100 and half_w 320, those are 100, 320 and 540.
    const float x = screen[0] + fl.offset * (half_w - screen[0]);
    const float y = screen[1] + fl.offset * (half_h - screen[1]);
    vrxQuad quad;
    vrxInitQuad(&quad);
    vrxSetQuadBlend(&quad, 3, 0);
    vrxSetQuadTex(&quad, texture);
    // Two opposite corners, turned about (x, y) by the flare's own angle a; at angle 0 they are (x
    // - h, y + h) and (x + h, y - h).
    vrxSetQuadRect(&quad, x - h * c + h * s, y + h * s + h * c, x + h * c - h * s, y - h * s - h * c);
    vrxSetQuadUV(&quad, 0.0f, 0.0f, 1.0f, 1.0f);
    vrxSetQuadColor(&quad, pack(col));
    // Turns the finished quad about its centre by the shared angle, on top of the flare's own
    // turn.
    vrxRotateQuad(&quad, x, y, base_angle);
    vrxListAddQuad(&quad);
  }
}
