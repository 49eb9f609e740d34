#pragma once

#include "core/stringx.h"

// One line of text; nothing draws it yet.
class text_widget
{
public:
  void set_string(const stringx& text) { shown = text; }
  const stringx& get_string() const { return shown; }

private:
  stringx shown;
};

// The level's HUD. Of its widgets only the style-score text exists yet.
class interface_widget
{
public:
  text_widget& get_score_text() { return score_text; }

private:
  text_widget score_text;
};
