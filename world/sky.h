#pragma once

#include "entity/entity.h"

// The level's sky: drawn centred on the viewer over the ground plane, at its own height.
class sky : public entity
{
public:
  sky(const entity_id& id, unsigned int flags) : entity(id, SKY, flags) {}
  sky(chunk_file& file, const entity_id& id, unsigned int flags) : entity(file, id, SKY, flags) {}

  bool is_a_sky() const override { return true; }
  // A copy with the template's flags; the flags asked for are not used.
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // Moves under the current view camera, keeping its own height, then draws as an entity.
  void render(float t, unsigned int pass_flags, float alpha) override;
};
