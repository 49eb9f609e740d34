#include "game/interface_placement.h"

#include <algorithm>

void interface_placement::set(const pstring& name, const interface_element& element)
{
  for (auto& [n, e] : elements)
    if (n == name)
    {
      e = element;
      return;
    }
  elements.emplace_back(name, element);
}

const interface_element* interface_placement::find(const pstring& name) const
{
  const auto it = std::find_if(elements.begin(), elements.end(), [&name](const auto& p) { return p.first == name; });
  return it == elements.end() ? nullptr : &it->second;
}
