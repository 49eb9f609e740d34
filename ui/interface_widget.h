#pragma once

#include "ui/screen_widgets.h"

// The level's HUD, shown. Of its widgets only the style-score text exists yet.
class interface_widget : public screen_widget
{
public:
  interface_widget() : screen_widget("interface", 0.0f, 0.0f) { show(); }
  text_widget& get_score_text() { return score_text; }
  // The HUD and its score text.
  void render_hud()
  {
    render();
    if (is_shown())
      score_text.render();
  }

private:
  text_widget score_text{"style_score", 0.0f, 0.0f, 1.0f, stringx(""), stringx("interface"), 0.0f};
};
