#pragma once

#include "entity/entity.h"

// A switch the hero flicks (a lever, a button, an alarm box); so far its making and its
// teardown.
class switch_obj : public entity
{
public:
  switch_obj(const entity_id& id, unsigned int flags);
  // Owns nothing of its own: the entity's teardown, its regions, its bone's link and the
  // signaller go, in that order.
  ~switch_obj() override;
};
