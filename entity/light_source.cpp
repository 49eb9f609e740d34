/*
 * Loads a light's settings from a keyword stream, keeps the values derived from them in step, and
 * enters the light in the region lists. The file constructor has serial_in fill the properties and
 * then expects one more closing chunk, while make_instance starts from defaults and copies the
 * settings over. The near and cutoff ranges feed a stored inverse width, so code that changes
 * either must call recompute_range_width afterwards. The get_dist pair answers from the light's
 * absolute position, except for directional lights.
 */
#include "entity/light_source.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/bone.h"
#include "geometry/region.h"

#include <utility>

void light_properties::recompute_range_width()
{
  // Near 4 and cutoff 8 give 0.25; a zero width takes a large finite number instead of a division
  // by zero.
  const float width = cutoff_range - near_range;
  inv_range_width = width == 0.0f ? 1e10f : 1.0f / width;
}

void light_properties::set_category(int c, bool on)
{
  // Keeps the shift below within 0..31; a shift by -1 or by 32 would be undefined.
  if (c < 1 || c > 32)
    return;
  // Category 3 becomes 1u << 2, which is 4; the unsigned one lets category 32 reach the top bit.
  const unsigned bit = 1u << (c - 1);
  light_categories = on ? (light_categories | bit) : (light_categories & ~bit);
}

namespace
{
void read_color(chunk_file& f, color* c)
{
  serial_in(f, &c->r);
  serial_in(f, &c->g);
  serial_in(f, &c->b);
  serial_in(f, &c->a);
}
} // namespace

void serial_in(chunk_file& f, light_properties* p)
{
  chunk_flavor cf;
  // The second condition ends the loop on a truncated file, where the closing keyword never comes.
  for (serial_in(f, &cf); cf != CHUNK_END && !f.read_past_end(); serial_in(f, &cf))
  {
    if (cf == chunk_flavor("type"))
    {
      // The stream is read as an unsigned short and then widened, because reading straight into
      // the unsigned field would pick the overload for another size.
      unsigned short type = 0;
      serial_in(f, &type);
      p->type = type;
    }
    else if (cf == chunk_flavor("color"))
      read_color(f, &p->col);
    else if (cf == chunk_flavor("addcolor"))
      read_color(f, &p->additive_col);
    else if (cf == chunk_flavor("nearr"))
    {
      serial_in(f, &p->near_range);
      // A near range of 2 gives a cutoff of 32. This replaces a cutoff read earlier, so a file
      // that wants its own must put "cutoff" after "nearr".
      p->cutoff_range = 16.0f * p->near_range;
      if (1.001f * p->near_range >= p->cutoff_range)
        p->cutoff_range = 1.001f * p->near_range;
      p->recompute_range_width();
    }
    else if (cf == chunk_flavor("cutoff"))
    {
      serial_in(f, &p->cutoff_range);
      if (1.001f * p->near_range >= p->cutoff_range)
        p->near_range = p->near_range / 1.001f;
      p->recompute_range_width();
    }
    else if (cf == chunk_flavor("lightcat"))
    {
      unsigned c = 0;
      serial_in(f, &c);
      // Categories from the file add to those already set, so the default category 1 stays on.
      if (c >= 1 && c <= 32)
        p->set_category(static_cast<int>(c), true);
    }
    else if (cf == chunk_flavor("flags"))
      serial_in(f, &p->flags);
    else if (cf == chunk_flavor("scale"))
      serial_in(f, &p->scale);
    else if (cf == chunk_flavor("texture"))
    {
      // The name has to be consumed even though it is dropped, or the next keyword would be read
      // from the middle of it.
      stringx ignored;
      serial_in(f, &ignored);
    }
    else
      error(stringx("Unknown chunk type ") + cf.c_str() + " in " + f.get_name());
  }
  if (p->near_range > p->cutoff_range)
    std::swap(p->near_range, p->cutoff_range);
  // Repeated after the swap, since exchanging the ranges changes the sign of the width.
  p->recompute_range_width();
}

light_source::light_source(const light_properties& p, entity* parent, const entity_id& id)
    : entity(id, LIGHT_SOURCE, EFLAG_HAS_VISUAL), props(p)
{
  if (parent)
    link_ifc()->set_parent(parent);
}

light_source::light_source(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags)
    : entity(id, flavor, flags | EFLAG_HAS_VISUAL)
{
  // This call consumes the closing chunk of the properties; the read after it expects the one that
  // closes the light node itself.
  serial_in(f, &props);
  chunk_flavor cf;
  serial_in(f, &cf);
  if (cf != CHUNK_END)
    error(f.get_name() + ": unexpected chunk '" + cf.c_str() + "' in light node");
}

light_source::light_source(const stringx&, const entity_id& id, unsigned int flags)
    : entity(id, LIGHT_SOURCE, flags | EFLAG_HAS_VISUAL)
{
}

light_source::~light_source()
{
  // The base's clean-up would reach only the entity lists, not the light lists.
  remove_from_terrain();
}

entity* light_source::make_instance(const entity_id& id, unsigned int flags) const
{
  // The new light starts with default properties and no parent; copy_instance_data then brings in
  // this light's settings.
  auto* copy = new light_source(light_properties(), nullptr, id);
  copy->set_flag(flags, true);
  copy->copy_instance_data(*this);
  return copy;
}

void light_source::copy_instance_data(const light_source& from)
{
  entity::copy_instance_data(from);
  props = from.props;
}

void light_source::add_me_to_region(region* r)
{
  if (r)
    r->add(this);
}

void light_source::remove_me_from_region(region* r)
{
  if (r)
    r->remove(this);
}

void light_source::set_near_range(float r)
{
  props.near_range = r;
  props.recompute_range_width();
}

void light_source::set_cutoff_range(float r)
{
  props.cutoff_range = r;
  props.recompute_range_width();
}

float light_source::get_dist(const vector3d& p) const
{
  // Distance has no meaning for a directional light, so it counts as being right at the point.
  if (props.type == light_properties::directional)
    return 0.0f;
  const vector3d d = get_abs_position() - p;
  return dot(d, d);
}

float light_source::get_dist(const sphere& s) const
{
  if (props.type == light_properties::directional)
    return 0.0f;
  const float d2 = get_dist(s.center);
  return d2 > s.radius * s.radius ? d2 - s.radius : 0.0f;
}
