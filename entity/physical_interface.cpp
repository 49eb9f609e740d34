#include "entity/physical_interface.h"

#include "entity/chunk_section.h"

void physical_interface::read_data(chunk_file& f) { skip_section(f); }

void physical_interface::copy_settings(const physical_interface& from)
{
  floor_offset_uses_render_scale = from.floor_offset_uses_render_scale;
  floor_offset_scale = from.floor_offset_scale;
  mass = from.mass;
  volume = from.volume;
  slide_factor = from.slide_factor;
  bounce_factor = from.bounce_factor;
  sticky_offset = from.sticky_offset;
  gravity_multiplier = from.gravity_multiplier;
}
