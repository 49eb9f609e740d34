#pragma once

#include "ui/widget.h"

class timer_widget;

// The parent of the widgets that level scripts create, and owner of the level's timer; the
// game makes one, shown, with every level and deletes it, and so every script widget, when
// the level goes.
class script_widget_holder_t : public widget
{
public:
  script_widget_holder_t(const char* name, widget* parent, short x, short y);

  timer_widget& get_timer() const { return *timer; }

private:
  timer_widget* timer;
};
