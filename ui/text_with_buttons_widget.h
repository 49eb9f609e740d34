#pragma once

#include "core/stringx.h"
#include "ui/widget.h"

class text_widget;

// One line of text in which words such as "~cross" stand for controller buttons: up to six
// segments, each a text piece followed by a glyph of the button-icon font.
class text_with_buttons_widget : public widget
{
public:
  static constexpr int segment_count = 6;

  // Empty, the pieces in the interface's text font.
  text_with_buttons_widget(const char* name, widget* parent, float x, float y);
  // Pieces in the given font at scale s / 0.6 and glyphs at s; the text assembled at once.
  text_with_buttons_widget(const char* name, widget* parent, float x, float y, const stringx& text,
                           const stringx& font_name, float s);

  // Lays the text out and centres the line at height 0.385. Words after the sixth button
  // are dropped with a report.
  void assemble_text_with_buttons(const stringx& text);
  // Assembles the text where the widget stands.
  void set_text(const stringx& text);
  float get_width() const override { return width; }
  float get_height() const override { return height; }
  const text_widget* get_piece(int i) const { return pieces[i]; }
  const text_widget* get_button(int i) const { return buttons[i]; }

private:
  void make_segments(const stringx& font_name, float piece_scale, float button_scale);

  text_widget* pieces[segment_count] = {};
  text_widget* buttons[segment_count] = {};
  float width = 0.0f;
  float height = 0.0f;
};
