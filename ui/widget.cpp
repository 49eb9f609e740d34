#include "ui/widget.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<widget*>& live_widgets()
{
  static std::vector<widget*> widgets;
  return widgets;
}
} // namespace

widget::widget(const stringx& name_in) : name(name_in) { live_widgets().push_back(this); }

widget::~widget() { std::erase(live_widgets(), this); }

widget* widget::find(const stringx& name)
{
  const auto& widgets = live_widgets();
  const auto it = std::find_if(widgets.begin(), widgets.end(), [&name](const widget* w) { return w->name == name; });
  return it == widgets.end() ? nullptr : *it;
}
