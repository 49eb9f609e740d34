/*
 * Keeps count of spawns and the latest place and direction, and holds the fill count in a record
 * that copies can share.
 */
#include "items/cached_special_effect.h"

void cached_special_effect::fill_cache()
{
  if (!cache)
    cache = std::make_shared<fx_cache>();
  cache->filled = cache_size;
}

void cached_special_effect::spawn(bool, const vector3d& position, const vector3d& direction, handheld_item*,
                                  entity*, entity*, const vector3d&, bool, bool)
{
  ++spawn_count;
  last_position = position;
  last_direction = direction;
}
