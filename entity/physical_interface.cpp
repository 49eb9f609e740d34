/*
 * Gives an entity's physics its settings: they arrive as labels from a chunk file, are copied from
 * a template, or are read and written by name as numbers and vectors. The by-name calls first turn
 * the packed name into an enum value through a table and then switch on it, so tables and enums
 * must stay in step. On/off names such as BOUNCY map to bits of the shared flags word. The object
 * also owns at most one guidance system, and it refers to its last collision partner by handle
 * rather than by pointer.
 */
#include "entity/physical_interface.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "core/stringx.h"
#include "entity/entity.h"

#include <array>
#include <cmath>

bool first_hit_this_frame = false;

physical_interface::physical_interface(entity* owner) : entity_interface(owner) {}

physical_interface::~physical_interface()
{
  if (guidance)
    destroy_guidance_sys();
}

// The returned system stays owned by this object: callers must not delete it, and it dies at the
// next replacement. A type outside the two accepted ones returns the current system, which may be
// null.
guidance_system* physical_interface::create_guidance_sys(guidance_system::eGuidanceSysType type)
{
  if (type != guidance_system::GUIDANCE_NONE && type != guidance_system::GUIDANCE_ROCKET)
    return guidance;
  // A second system replaces the first rather than leaking it.
  destroy_guidance_sys();
  // With no rocket maker registered, a rocket request gets the same plain guidance_system as
  // GUIDANCE_NONE.
  if (type == guidance_system::GUIDANCE_ROCKET && g_guidance_makers.rocket)
    guidance = g_guidance_makers.rocket(this);
  else
    guidance = new guidance_system(this);
  return guidance;
}

void physical_interface::clear_collision_marks()
{
  set_flag(COLLIDED_THIS_FRAME | EXT_COLLIDED_LAST_FRAME, false);
  last_collided_entity = 0;
}

void physical_interface::destroy_guidance_sys()
{
  delete guidance;
  // Nulled because create_guidance_sys and the destructor come back to this pointer, and a stale
  // one would be deleted twice.
  guidance = nullptr;
}

// Reads labels until an empty one or chunkend; a numeric label is followed by its value. Settings
// whose labels do not appear keep what they had.
void physical_interface::read_data(chunk_file& file)
{
  for (;;)
  {
    stringx label;
    serial_in(file, &label);
    if (label.length() == 0 || label == "chunkend")
      return;
    label.to_lower();
    float* target = nullptr;
    // These two labels carry their meaning themselves: target stays null, so no number is read
    // after them.
    if (label == "floor_offset_use_render_scale")
      floor_offset_use_render_scale = 1;
    else if (label == "floor_offset_non_render_scale")
      floor_offset_use_render_scale = 0;
    else if (label == "floor_offset_scale")
      target = &floor_offset_scale;
    else if (label == "mass")
      target = &mass;
    else if (label == "volume")
      target = &volume;
    else if (label == "slide_factor")
      target = &slide_factor;
    else if (label == "bounce_factor")
      target = &bounce_factor;
    else if (label == "sticky_offset")
      target = &sticky_offset;
    else if (label == "gravity_multiplier")
      target = &gravity_multiplier;
    // An unknown label also ends here and consumes nothing more, so the next item in the file is
    // taken as a label.
    if (!target)
      continue;
    // No physics setting goes beyond a million: such a number is damage and leaves the setting.
    float value = *target;
    serial_in(file, &value);
    if (number_taken(file, "physics", label.c_str(), value))
      *target = value;
  }
}

namespace
{
// The position of a value is its index in the table of find_num_name, which casts the index
// straight to this type. A new name has to go in at the same place in both, before none.
enum class num_name
{
  mass,
  volume,
  slide_factor,
  bounce_factor,
  sticky_offset,
  bouncy,
  sticky,
  enabled,
  suspended,
  gravity,
  gravity_multiplier,
  has_bounced,
  is_stuck,
  sticky_orient,
  floor_offset_scale,
  floor_offset_use_render_scale,
  none,
};

// Packed once, in the order they are compared.
num_name find_num_name(const pstring& name)
{
  static const std::array<pstring, 16> names{
      pstring("MASS"),          pstring("VOLUME"),
      pstring("SLIDE_FACTOR"),  pstring("BOUNCE_FACTOR"),
      pstring("STICKY_OFFSET"), pstring("BOUNCY"),
      pstring("STICKY"),        pstring("ENABLED"),
      pstring("SUSPENDED"),     pstring("GRAVITY"),
      pstring("GRAVITY_MULTIPLIER"), pstring("HAS_BOUNCED"),
      pstring("IS_STUCK"),      pstring("STICKY_ORIENT"),
      pstring("FLOOR_OFFSET_SCALE"), pstring("FLOOR_OFFSET_USE_RENDER_SCALE"),
  };
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name)
      return static_cast<num_name>(i);
  return num_name::none;
}

enum class vec_name
{
  velocity,
  angular_velocity,
  bounce_pos,
  bounce_norm,
  none,
};

// Pairs index and enum as find_num_name does: index 2, BOUNCE_POS, becomes vec_name::bounce_pos.
vec_name find_vec_name(const pstring& name)
{
  static const std::array<pstring, 4> names{pstring("VELOCITY"), pstring("ANGULAR_VELOCITY"), pstring("BOUNCE_POS"),
                                            pstring("BOUNCE_NORM")};
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name)
      return static_cast<vec_name>(i);
  return vec_name::none;
}

// Names that are not flags give 0, a mask for which is_flagged answers false and set_flag changes
// nothing.
unsigned int flag_of(num_name n)
{
  switch (n)
  {
  case num_name::bouncy: return physical_interface::BOUNCY;
  case num_name::sticky: return physical_interface::STICKY;
  case num_name::enabled: return physical_interface::ENABLED;
  case num_name::suspended: return physical_interface::SUSPENDED;
  case num_name::gravity: return physical_interface::GRAVITY;
  case num_name::has_bounced: return physical_interface::HAS_BOUNCED;
  case num_name::is_stuck: return physical_interface::IS_STUCK;
  case num_name::sticky_orient: return physical_interface::STICKY_ORIENT;
  default: return 0;
  }
}
} // namespace

// Flags and the render scale switch come out as 1 or 0. An unknown name returns false and leaves
// out untouched.
bool physical_interface::get_ifc_num(const pstring& name, float& out)
{
  const num_name n = find_num_name(name);
  switch (n)
  {
  case num_name::none: return false;
  case num_name::mass: out = mass; return true;
  case num_name::volume: out = volume; return true;
  case num_name::slide_factor: out = slide_factor; return true;
  case num_name::bounce_factor: out = bounce_factor; return true;
  case num_name::sticky_offset: out = sticky_offset; return true;
  case num_name::gravity_multiplier: out = gravity_multiplier; return true;
  case num_name::floor_offset_scale: out = floor_offset_scale; return true;
  case num_name::floor_offset_use_render_scale: out = floor_offset_use_render_scale ? 1.0f : 0.0f; return true;
  // Relies on each non-flag name having its own case above; one without it would report success
  // with 0.
  default: out = is_flagged(flag_of(n)) ? 1.0f : 0.0f; return true;
  }
}

// HAS_BOUNCED and IS_STUCK are outcomes of bounce(), so a write to them is refused just like an
// unknown name.
bool physical_interface::set_ifc_num(const pstring& name, float value)
{
  const num_name n = find_num_name(name);
  switch (n)
  {
  case num_name::none:
  case num_name::has_bounced:
  case num_name::is_stuck: return false;
  case num_name::mass: mass = value; return true;
  case num_name::volume: volume = value; return true;
  case num_name::slide_factor: slide_factor = value; return true;
  case num_name::bounce_factor: bounce_factor = value; return true;
  case num_name::sticky_offset: sticky_offset = value; return true;
  case num_name::gravity_multiplier: gravity_multiplier = value; return true;
  case num_name::floor_offset_scale: floor_offset_scale = value; return true;
  case num_name::floor_offset_use_render_scale:
    // Truncation makes this switch differ from the flags below: 0.5 becomes 0 and turns it off,
    // while 0.5 written to a flag turns the flag on.
    floor_offset_use_render_scale = std::trunc(value) != 0.0f ? 1 : 0;
    return true;
  default: set_flag(flag_of(n), value != 0.0f); return true;
  }
}

bool physical_interface::get_ifc_vec(const pstring& name, vector3d& out)
{
  switch (find_vec_name(name))
  {
  case vec_name::velocity: out = velocity; return true;
  case vec_name::angular_velocity: out = angular_velocity; return true;
  case vec_name::bounce_pos: out = bounce_pos; return true;
  case vec_name::bounce_norm: out = bounce_norm; return true;
  case vec_name::none: break;
  }
  return false;
}

// Only the two velocities can be written; the bounce position and normal are refused although
// get_ifc_vec returns them.
bool physical_interface::set_ifc_vec(const pstring& name, const vector3d& value)
{
  switch (find_vec_name(name))
  {
  case vec_name::velocity: velocity = value; return true;
  case vec_name::angular_velocity: angular_velocity = value; return true;
  case vec_name::bounce_pos:
  case vec_name::bounce_norm:
  case vec_name::none: break;
  }
  return false;
}

// Covers the same eight settings that read_data can fill, so a setting added there needs a line
// here to reach instances. Flags, motion, standing state and guidance stay the instance's own.
void physical_interface::copy_settings(const physical_interface& from)
{
  floor_offset_use_render_scale = from.floor_offset_use_render_scale;
  floor_offset_scale = from.floor_offset_scale;
  mass = from.mass;
  volume = from.volume;
  slide_factor = from.slide_factor;
  bounce_factor = from.bounce_factor;
  sticky_offset = from.sticky_offset;
  gravity_multiplier = from.gravity_multiplier;
}

entity* physical_interface::get_last_collided_entity() const
{
  return static_cast<entity*>(script_handles::find(last_collided_entity));
}

void physical_interface::set_last_collided_entity(entity* e) { last_collided_entity = script_handles::of(e); }
