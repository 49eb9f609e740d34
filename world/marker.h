#pragma once

#include "entity/entity.h"

// An invisible named point of the level; it costs nothing per frame unless it trails.
class marker : public entity
{
public:
  marker(const entity_id& id, unsigned int flags) : entity(id, MARKER, flags) {}

  bool is_a_marker() const override { return true; }
  // A copy with the template's flags; the flags asked for are not used.
  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  bool possibly_active() const override { return is_motion_trailed(); }
  bool possibly_aging() const override { return false; }
};
