#pragma once

#include "core/vector.h"
#include "entity/entity.h"
#include "visual/material.h"

#include <memory>

class chunk_file;

// Placed at a bright light: while the light is in front of the camera and not hidden, a
// row of textured screen quads along the line from the light through the screen centre,
// faded by distance and by the graphics library's occlusion test.
class lensflare : public entity
{
public:
  static constexpr int max_flares = 16;

  struct flare
  {
    // 0 at the light, 1 at the screen centre.
    float offset = 0.0f;
    // The quad's half extent is 32 x size pixels.
    float size = 0.0f;
    // Multiplier of the rotation angle.
    float rotation = 0.0f;
    // Its map 0 texture is drawn; null when the section named no texture.
    std::unique_ptr<mat_fac> material;
    color col{1.0f, 1.0f, 1.0f, 1.0f};

    // The texture drawn, or null.
    vrxTexture* texture() const { return material ? material->texture(0) : nullptr; }
  };

  // Reads the open file to its "chunkend"; the file stays open for its opener.
  lensflare(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  // Reads name + ".ent".
  lensflare(const stringx& name, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  lensflare(const entity_id& id, unsigned int flags);
  ~lensflare() override;
  lensflare(const lensflare&) = delete;
  lensflare& operator=(const lensflare&) = delete;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // Each flare gets a material of its own, copied from the template's.
  void copy_instance_data(const lensflare& from);
  void frame_advance(float) override { set_active(true); }
  // Queues this frame's occlusion test and the flares, faded by the last test's result.
  void render(float, unsigned int, float) override;
  unsigned int render_passes_needed() const override { return 2; }
  bool possibly_active() const override { return true; }

  float get_near_range() const override { return near_range; }
  float get_far_range() const { return far_range; }
  int get_flare_count() const { return count; }
  const flare& get_flare(int i) const { return flares[i]; }
  // The occlusion test's fade this flare was last drawn with; 0 before it is drawn.
  float get_occlusion_fade() const { return occlusion_fade; }
  // 1 within the near range, falling to 0 at the far range.
  float distance_intensity(float dist) const;

private:
  void internal_serial_in(chunk_file& f);
  void read_flare(chunk_file& f, flare* fl);

  float near_range = 0.0f;
  float far_range = 10000.0f;
  int count = 0;
  flare flares[max_flares];
  float occlusion_fade = 0.0f;
};
