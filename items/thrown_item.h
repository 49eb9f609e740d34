#pragma once

#include "items/item.h"

#include <vector>

// A thrown item, a grenade; so far only the list of live grenades, which scripts clear and
// the hero's web intercepts.
class thrown_item : public item
{
public:
  thrown_item(const entity_id& id, unsigned int flags);
  ~thrown_item() override;
  thrown_item(const thrown_item&) = delete;
  thrown_item& operator=(const thrown_item&) = delete;

  // Every live grenade removes itself from the world.
  static void clear_all();
  static const std::vector<thrown_item*>& get_live_grenades();
  // The hero's web caught it: it is no longer live and is hidden.
  void intercept();
};
