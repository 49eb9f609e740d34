#pragma once

#include "geometry/region.h"

#include <vector>

class entity;
class light_source;

// A screen rectangle in normalised units: the whole screen is -1 to 1 on both axes, y
// growing downward.
struct rectf
{
  float x0, y0, x1, y1;
};

// What the world's render reached this frame: the regions in the order of first arrival
// with the union of the rectangles they were seen through, and the entities picked.
struct render_data
{
  struct region_info
  {
    region_node* node;
    rectf rect;
  };
  struct entity_info
  {
    entity* ent;
    float alpha;
  };

  std::vector<region_info> regions;
  std::vector<entity_info> entities;
  // The lights queued from the reached regions, in the order queued.
  std::vector<light_source*> lights;

  // The record of that node, or null.
  region_info* find(const region_node* node);
};
