#pragma once

#include "ui/screen_widgets.h"

// The level's HUD "interface", shown. Of its parts only the style score's text exists yet.
class interface_widget : public widget
{
public:
  interface_widget();
  text_widget& get_score_text() { return *score_text; }
  // Itself or one of the parts it keeps pointers to.
  bool keeps(const widget* w) const { return w == this || w == score_text; }

private:
  text_widget* score_text;
};
