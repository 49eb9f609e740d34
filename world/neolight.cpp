/*
 * Reads a light's settings from an open chunk file and hands the light to the graphics library
 * every time it is rendered. frame_advance moves the fade between 0 and 1 according to the hero's
 * region, and render multiplies the colour by that fade and by the render tint. Colours and
 * positions travel to the library through a small ring of static slots that all lights share.
 * Instances take their settings from a template through copy_instance_data and read no file.
 */
#include "world/neolight.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// The library copies each light's colour and place out of these slots.
float vrx_vec[16][4];
// Next slot to hand out. Each light call takes two slots, so a point light lit for both groups
// uses four of the sixteen.
int vrx_vec_idx = 0;

// A slot stays untouched for the next fifteen calls and is handed out again on the sixteenth.
float* next_slot()
{
  float* slot = vrx_vec[vrx_vec_idx];
  vrx_vec_idx = (vrx_vec_idx + 1) % 16;
  return slot;
}

// Lower-casing makes the keyword values match the lower-case tables below whatever case the file
// uses.
stringx lower_string(chunk_file& f)
{
  stringx s;
  serial_in(f, &s);
  s.to_lower();
  return s;
}

const named_flag type_names[] = {{"point", neolight::POINT},
                                  {"cylinder", neolight::CYLINDER},
                                  {"directional", neolight::DIRECTIONAL},
                                  {"projector", neolight::PROJECTOR},
                                  {"point_projector", neolight::POINT_PROJECTOR}};
const named_flag light_flag_names[] = {{"affect_terrain", neolight::AFFECT_TERRAIN},
                                  {"terrain_only", neolight::TERRAIN_ONLY},
                                  {"no_shadow", neolight::NO_SHADOW},
                                  {"shadow_only", neolight::SHADOW_ONLY}};
const named_flag blend_names[] = {{"blend", 2}, {"additive", 3}, {"subtractive", 4}};

// On a miss, *out is left alone, so the light keeps the value it had before the unknown word.
bool lookup(const stringx& text, const named_flag* table, size_t n, unsigned* out)
{
  for (size_t i = 0; i < n; ++i)
    if (text == table[i].name)
    {
      *out = table[i].value;
      return true;
    }
  return false;
}

} // namespace

neolight::neolight(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(id, flavor, flags | EFLAG_HAS_VISUAL)
{
  // The opener closes the file: a conglomerate reads on past its members.
  read_parameters(f);
}

neolight::neolight(const entity_id& id, unsigned int flags) : entity(id, NEOLIGHT, flags | EFLAG_HAS_VISUAL) {}

neolight::~neolight() = default;

void neolight::read_parameters(chunk_file& f)
{
  chunk_flavor cf;
  // The second test ends the loop when the file runs out before its end mark.
  for (serial_in(f, &cf); cf != CHUNK_END && !f.read_past_end(); serial_in(f, &cf))
  {
    const stringx word = cf.to_stringx();
    if (word == "type")
    {
      const stringx text = lower_string(f);
      if (!lookup(text, type_names, std::size(type_names), &type))
        warning(stringx("unknown neolight type: ") + text);
    }
    else if (word == "flags")
    {
      const stringx text = lower_string(f);
      light_flags = flags_named_in(text.c_str(), light_flag_names);
    }
    else if (word == "color")
    {
      for (float* c : {&col.r, &col.g, &col.b, &col.a})
      {
        // File colours run to 255: 128 becomes about 0.5.
        serial_in(f, c);
        *c *= 1.0f / 255.0f;
      }
    }
    else if (word == "near_range")
      serial_in(f, &near_range);
    else if (word == "far_range")
      serial_in(f, &far_range);
    else if (word == "shadow_scale")
      serial_in(f, &shadow_scale);
    else if (word == "cylinder_length")
      serial_in(f, &cylinder_length);
    else if (word == "projector_scale")
      serial_in(f, &projector_scale);
    else if (word == "blendmode")
    {
      const stringx text = lower_string(f);
      if (!lookup(text, blend_names, std::size(blend_names), &blend_mode))
        warning(stringx("unknown blendmode in neolight: ") + text);
    }
    else if (word == "texture")
    {
      stringx name;
      serial_in(f, &name);
      // The library searches the path set last, so it must point at the light's own "gct" folder
      // before the load.
      vrxSetTexturePath((f.get_dir() + "gct\\").c_str());
      texture = vrxLoadTextureA(name.c_str());
    }
    else
      warning(stringx("invalid chunk in neolight: ") + word);
  }
  if (type == POINT || type == POINT_PROJECTOR)
  {
    // Ranges given the wrong way round are exchanged: near 20 and far 5 become 5 and 20, and the
    // visual radius is then 20. Only the point types get this treatment.
    if (near_range > far_range)
      std::swap(near_range, far_range);
    visual_radius = far_range;
  }
  else if (type == CYLINDER)
    visual_radius = get_radius() + cylinder_length;
  else
    visual_radius = 0.0f;
}

entity* neolight::make_instance(const entity_id& id, unsigned int flags) const
{
  auto* copy = new neolight(id, flags);
  copy->copy_instance_data(*this);
  return copy;
}

void neolight::copy_instance_data(const neolight& from)
{
  entity::copy_instance_data(from);
  type = from.type;
  light_flags = from.light_flags;
  col = from.col;
  near_range = from.near_range;
  far_range = from.far_range;
  shadow_scale = from.shadow_scale;
  fade = from.fade;
  cylinder_length = from.cylinder_length;
  projector_scale = from.projector_scale;
  blend_mode = from.blend_mode;
  // Only the pointer is copied, so template and instances draw on the same texture.
  texture = from.texture;
  visual_radius = from.visual_radius;
}

void neolight::frame_advance(float dt)
{
  const entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
  // The hero's region must exist before the comparison; otherwise a hero and a light that are both
  // in no region would count as together. Without a world or a hero the light fades out.
  const bool hero_here = hero && hero->get_primary_region() && hero->get_primary_region() == get_primary_region();
  if (hero_here)
    fade = std::min(fade + dt, 1.0f);
  else
    fade = std::max(fade - dt, 0.0f);
}

void neolight::render(float, unsigned int, float)
{
  if (light_flags & SHADOW_ONLY)
    return;
  // No flags light objects only, AFFECT_TERRAIN adds the terrain, and TERRAIN_ONLY drops the
  // objects and needs no AFFECT_TERRAIN beside it.
  unsigned mask = 0;
  if (!(light_flags & TERRAIN_ONLY))
    mask |= object_group;
  if (light_flags & (AFFECT_TERRAIN | TERRAIN_ONLY))
    mask |= terrain_group;
  const color tint = get_render_tint();
  const float c[4] = {col.r * tint.r * fade, col.g * tint.g * fade, col.b * tint.b * fade, col.a * tint.a * fade};
  const po& abs = get_abs_po();
  // Only point and directional lights are added to the list; the other types pass through here
  // without a call.
  if (type == POINT)
  {
    const vector3d p = abs.get_position();
    const float where[4] = {p.x, p.y, p.z, 0.0f};
    if (mask & terrain_group)
    {
      // std::copy returns the end of what it wrote, so stepping back four floats gives the start
      // of the slot.
      float* colour = std::copy(c, c + 4, next_slot()) - 4;
      float* pos = std::copy(where, where + 4, next_slot()) - 4;
      vrxListAddPointLight(terrain_group, pos, near_range, far_range, colour);
    }
    // Objects take a different library call from the terrain, which is why a point light serving
    // both groups is added twice, with fresh slots each time.
    if (mask & object_group)
    {
      float* colour = std::copy(c, c + 4, next_slot()) - 4;
      float* pos = std::copy(where, where + 4, next_slot()) - 4;
      vrxListAddFakePointLight(object_group, pos, near_range, far_range, colour);
    }
  }
  else if (type == DIRECTIONAL)
  {
    // The light shines along the entity's y axis, and one call serves both groups through the
    // combined mask.
    const vector3d d = abs.get_y_facing();
    const float dir[4] = {d.x, d.y, d.z, 0.0f};
    float* colour = std::copy(c, c + 4, next_slot()) - 4;
    float* direction = std::copy(dir, dir + 4, next_slot()) - 4;
    vrxListAddDirLight(mask, direction, colour);
  }
}
