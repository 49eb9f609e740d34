/*
 * Switches between two separate widgets according to a focus state, looking each up by handle
 * whenever it is needed.
 */
#include "ui/focus_toggle_widget.h"

#include "core/script_handle.h"

focus_toggle_widget::focus_toggle_widget(const char* name, widget* parent, float x, float y)
    : widget(name, parent, x, y)
{
}

void focus_toggle_widget::set_looks(widget* focused, widget* unfocused)
{
  focused_look = script_handles::of(focused);
  unfocused_look = script_handles::of(unfocused);
}

widget* focus_toggle_widget::get_focused_look() const { return script_handles::find_as<widget>(focused_look); }

widget* focus_toggle_widget::get_unfocused_look() const { return script_handles::find_as<widget>(unfocused_look); }

void focus_toggle_widget::show()
{
  widget::show();
  // For any other state the looks are left as they are.
  if (state != 0 && state != 1)
    return;
  // Each look is looked up as its turn comes: hiding one may delete the other.
  if (widget* hidden = state == 1 ? get_unfocused_look() : get_focused_look())
    hidden->hide();
  // Comes after the hiding, so one widget set as both looks ends up shown.
  if (widget* shown = state == 1 ? get_focused_look() : get_unfocused_look())
    shown->show();
}

void focus_toggle_widget::hide()
{
  widget::hide();
  if (widget* look = get_focused_look())
    look->hide();
  if (widget* look = get_unfocused_look())
    look->hide();
}

void focus_toggle_widget::set_state(int s)
{
  // Recorded even while hidden, so the next show picks the right look.
  state = s;
  if (is_shown())
    show();
}

void focus_toggle_widget::focus() { set_state(1); }

void focus_toggle_widget::unfocus() { set_state(0); }
