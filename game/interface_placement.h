#pragma once

#include "core/pstring.h"

#include <utility>
#include <vector>

// The placement of one named interface element.
struct interface_element
{
  float pos_x = 0.0f;
  float pos_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
  int layer = 0;
  int flags = 0;
};

// The level's table of named interface elements. It is read from the level's ".fe" file,
// whose reader comes with the interface.
class interface_placement
{
public:
  // Adds the element, or replaces the one of that name.
  void set(const pstring& name, const interface_element& element);
  // The element of that name, or null.
  const interface_element* find(const pstring& name) const;

private:
  std::vector<std::pair<pstring, interface_element>> elements;
};
