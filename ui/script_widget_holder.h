#pragma once

#include "ui/widget.h"

// The parent of the widgets that level scripts create; the game makes one, shown, with every
// level and deletes it, and so every script widget, when the level goes.
class script_widget_holder_t : public widget
{
public:
  script_widget_holder_t(const char* name, widget* parent, short x, short y) : widget(name, parent, x, y) {}
};
