#pragma once

#include "core/shapes.h"
#include "core/vector.h"
#include "entity/entity.h"

class chunk_file;
class region;

// A light's settings, owned by its light source.
struct light_properties
{
  static constexpr unsigned directional = 2;
  // Region light lists count the lights with this flag.
  static constexpr unsigned counted_in_regions = 1;

  unsigned type = 0;
  color col{1.0f, 1.0f, 1.0f, 1.0f};
  color additive_col{0.0f, 0.0f, 0.0f, 0.0f};
  float near_range = 1.0f;
  float cutoff_range = 16.0f;
  // Always 1 / (cutoff - near), or 1e10 for equal ranges.
  float inv_range_width = 1.0f / 15.0f;
  // Categories 1..32 are bits 0..31.
  unsigned light_categories = 1;
  unsigned flags = 0;
  vector3d scale{1.0f, 1.0f, 1.0f};

  void recompute_range_width();
  void set_category(int c, bool on);
};

// Reads keywords up to "chunkend"; near and cutoff end up ordered.
void serial_in(chunk_file& f, light_properties* p);

// A placed light the regions it touches list, from which objects pick their lights.
class light_source : public entity
{
public:
  // Follows the parent when one is given.
  light_source(const light_properties& p, entity* parent, const entity_id& id);
  // The light section of the open file, which must end at its "chunkend".
  light_source(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // Default properties: there is no light file to read.
  light_source(const stringx& name, const entity_id& id, unsigned int flags);
  ~light_source() override;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void copy_instance_data(const light_source& from);
  void frame_advance(float) override {}
  bool is_a_light_source() const override { return true; }
  float terrain_radius() const override { return 0.5f * props.cutoff_range; }
  void add_me_to_region(region* r) override;
  void remove_me_from_region(region* r) override;

  const light_properties& get_properties() const { return props; }
  const color& get_color() const override { return props.col; }
  void set_color(const color& c) override { props.col = c; }
  const color& get_additive_color() const override { return props.additive_col; }
  void set_additive_color(const color& c) override { props.additive_col = c; }
  float get_near_range() const override { return props.near_range; }
  void set_near_range(float r) override;
  float get_cutoff_range() const override { return props.cutoff_range; }
  void set_cutoff_range(float r) override;
  // Category 0 does nothing.
  void add_light_category(int c) override { props.set_category(c, true); }
  void remove_light_category(int c) override { props.set_category(c, false); }

  // Squared distance to the point; 0 for a directional light.
  float get_dist(const vector3d& p) const;
  // Squared distance to the centre less the radius, 0 inside; 0 for a directional light.
  float get_dist(const sphere& s) const;

private:
  light_properties props;
};
