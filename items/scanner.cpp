#include "items/scanner.h"

#include "core/chunk_file.h"
#include "entity/chunk_section.h"

#include <cmath>

namespace
{
constexpr float quarter_turn = 1.5707964f;
constexpr float degrees_to_radians = 0.017453292f;
constexpr float full_circle = 6.2831855f;
} // namespace

scanner::scanner(const entity_id& id, entity_flavor_t flavor, unsigned int flags) : entity(id, flavor, flags)
{
  set_defaults();
}

scanner::scanner(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(f, id, flavor, flags)
{
  set_defaults();
}

void scanner::set_defaults()
{
  lookat = {0.0f, 0.0f, 0.0f};
  aperture = sweep = cur_aperture = cur_sweep = speed = quarter_turn;
  max_len = 25.0f;
  scan_flags = 0;
  phase = 0.0f;
  thickness = 0.1f;
  beam_color = color32{0, 255, 0, 100};
  scan_offset = {0.0f, 0.0f, 0.0f};
  set_flag(EFLAG_HAS_VISUAL | EFLAG_VISIBLE | EFLAG_SCANNER, true);
  set_flag(EFLAG_MOTION_TRAIL, false);
  set_stationary(false);
  set_active(true);
}

bool scanner::handle_enx_chunk(chunk_file& f, stringx& label)
{
  if (label != "scan_offset")
    return entity::handle_enx_chunk(f, label);
  serial_in(f, &scan_offset);
  return true;
}

bool scanner::parse_instance(const stringx& section, chunk_file& f)
{
  if (section != "scanner")
    return entity::parse_instance(section, f);
  read_instance_block(f);
  reset();
  return true;
}

void scanner::read_instance_block(chunk_file& f)
{
  stringx label;
  while (next_section_label(f, label))
  {
    float value = 0.0f;
    if (label == "lookat")
      serial_in(f, &lookat);
    else if (label == "aperture")
    {
      serial_in(f, &value);
      aperture = cur_aperture = value * degrees_to_radians;
    }
    else if (label == "sweep")
    {
      serial_in(f, &value);
      sweep = cur_sweep = value == 360.0f ? full_circle : value * degrees_to_radians;
    }
    else if (label == "speed")
    {
      serial_in(f, &value);
      speed = value * degrees_to_radians;
    }
    else if (label == "max_len")
      serial_in(f, &max_len);
    else if (label == "flags")
      serial_in(f, &scan_flags);
    else if (label == "thicknes")
      serial_in(f, &thickness);
    else if (label == "color")
    {
      unsigned int c = 0;
      serial_in(f, &c);
      // Blue, green, red, alpha from the most significant byte.
      beam_color = color32{static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c >> 16),
                           static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c)};
    }
  }
}

void scanner::reset()
{
  phase = 0.0f;
  speed = std::fabs(speed);
  if (scan_flags & START_NEGATIVE)
    speed = -speed;
}

entity* scanner::make_instance(const entity_id& id, unsigned int flags) const
{
  auto* copy = new scanner(id, SCANNER, flags);
  copy->copy_instance_data(*this);
  return copy;
}

void scanner::copy_instance_data(const scanner& from)
{
  entity::copy_instance_data(from);
  set_defaults();
  lookat = from.lookat;
  aperture = from.aperture;
  sweep = from.sweep;
  max_len = from.max_len;
  scan_flags = from.scan_flags;
  cur_aperture = from.cur_aperture;
  cur_sweep = from.cur_sweep;
  speed = from.speed;
  phase = from.phase;
  thickness = from.thickness;
  beam_color = from.beam_color;
  scan_offset = from.scan_offset;
}
