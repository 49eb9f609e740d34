#pragma once

#include "ui/screen_widgets.h"

// The level's HUD. Of its widgets only the style-score text exists yet.
class interface_widget
{
public:
  text_widget& get_score_text() { return score_text; }

private:
  text_widget score_text{"style_score", 0.0f, 0.0f, 1.0f, stringx(""), stringx("interface"), 0.0f};
};
