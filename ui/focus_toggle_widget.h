#pragma once

#include "ui/widget.h"

#include <cstdint>

// A widget that shows one of two looks, focused or unfocused. It does not own them: they
// are ordinary widgets, held by handle, and a look deleted meanwhile is passed over.
class focus_toggle_widget : public widget
{
public:
  focus_toggle_widget(const char* name, widget* parent, float x, float y);

  void set_looks(widget* focused_look, widget* unfocused_look);
  // Shows the look of the state (1 focused, 0 unfocused) and hides the other.
  void show() override;
  void hide() override;
  // The state changes; the looks follow at once only while the toggle is shown.
  void focus() override;
  void unfocus() override;

  int get_state() const { return state; }
  widget* get_focused_look() const;
  widget* get_unfocused_look() const;

private:
  void set_state(int s);

  int state = 0;
  std::uint32_t focused_look = 0;
  std::uint32_t unfocused_look = 0;
};
