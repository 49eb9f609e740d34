#pragma once

#include "core/vector.h"
#include "entity/entity.h"

class chunk_file;
struct vrxTexture;

// A dynamic light that adds itself to each frame's render list, fading in while the
// hero is in its region and out when the hero leaves.
class neolight : public entity
{
public:
  enum light_type : unsigned { POINT = 0, CYLINDER = 1, DIRECTIONAL = 2, PROJECTOR = 3, POINT_PROJECTOR = 4 };
  enum light_flag : unsigned { AFFECT_TERRAIN = 1, TERRAIN_ONLY = 2, NO_SHADOW = 4, SHADOW_ONLY = 8 };
  static constexpr unsigned object_group = 0x1000000;
  static constexpr unsigned terrain_group = 0x2000000;

  // Reads the parameters up to their "chunkend"; the file stays open for its opener.
  neolight(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  neolight(const entity_id& id, unsigned int flags);
  ~neolight() override;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  void copy_instance_data(const neolight& from);
  // One second to fade fully in or out.
  void frame_advance(float dt) override;
  // Adds the light for the terrain or object groups its flags choose.
  void render(float, unsigned int, float) override;
  float get_visual_radius() const override { return visual_radius; }
  unsigned int render_passes_needed() const override { return 2; }
  bool possibly_active() const override { return true; }

  unsigned get_type() const { return type; }
  unsigned get_light_flags() const { return light_flags; }
  const color& get_light_color() const { return col; }
  float get_near_range() const override { return near_range; }
  float get_far_range() const { return far_range; }
  float get_fade() const { return fade; }
  unsigned get_blend_mode() const { return blend_mode; }

private:
  void read_parameters(chunk_file& f);

  unsigned type = POINT;
  unsigned light_flags = 0;
  color col{1.0f, 1.0f, 1.0f, 1.0f};
  float near_range = 0.0f;
  float far_range = 10.0f;
  float shadow_scale = 1.0f;
  float fade = 0.0f;
  float cylinder_length = 0.0f;
  vector3d projector_scale{1.0f, 1.0f, 10.0f};
  unsigned blend_mode = 3;
  vrxTexture* texture = nullptr;
  float visual_radius = 10.0f;
};
