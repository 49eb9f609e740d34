/*
 * Keeps a ring of widget handles and the handle of the focused one, and turns focus changes into
 * signals by position. Public operations that touch the widgets first drop the handles of deleted
 * ones, so positions and counts refer to live widgets. Moving the focus unfocuses every widget in
 * the ring, picks the new handle and then focuses that widget.
 */
#include "ui/focus_manager.h"

#include "core/script_handle.h"
#include "core/stringx.h"
#include "ui/widget.h"

#include <algorithm>
#include <string>

namespace
{
// Id 3 gives SELECT_3 and id 13 gives ACTIVATE_3.
std::string focus_signal_name(unsigned id)
{
  const bool select = id < focus_manager::signalled_positions;
  return std::string(select ? "focus_manager::SELECT_" : "focus_manager::ACTIVATE_") +
         std::to_string(id % focus_manager::signalled_positions);
}
} // namespace

void focus_manager::register_signals()
{
  if (!signal_manager::instance)
    return;
  for (unsigned short id = 0; id < signal_total; ++id)
    signal_manager::instance->insert(stringx(focus_signal_name(id).c_str()), id);
}

void focus_manager::construct_signal_list() { make_signal_list(signal_total); }

// Changes just the handles; calling focus on the widget that takes over is left to the caller.
void focus_manager::erase(std::uint32_t handle)
{
  std::erase(ring, handle);
  if (focused != handle)
    return;
  focused = ring.empty() ? 0 : ring.front();
}

void focus_manager::drop_deleted()
{
  // A deleted focused widget cannot be unfocused: the others are, and the first one left
  // takes the focus.
  const auto gone = [](std::uint32_t h) { return script_handles::find_as<widget>(h) == nullptr; };
  const bool lost_focus = focused != 0 && gone(focused);
  std::erase_if(ring, gone);
  if (!lost_focus)
    return;
  // Cleared before unfocus, which comes back into this method: with no focused handle that inner
  // call sees no lost focus and returns.
  focused = 0;
  unfocus();
  focused = ring.empty() ? 0 : ring.front();
  focus();
}

void focus_manager::for_each_widget(void (widget::*operation)())
{
  drop_deleted();
  // Each widget is looked up as its turn comes: an operation may delete another.
  const std::vector<std::uint32_t> handles = ring;
  for (std::uint32_t h : handles)
    if (widget* w = script_handles::find_as<widget>(h))
      (w->*operation)();
}

void focus_manager::add_widget(widget& w)
{
  // Keeps a widget from being listed twice. Adding the focused widget again passes the focus to
  // the first of the others, if there are any.
  remove_widget(w);
  ring.push_back(w.script_handle());
  if (!focused)
    focused = ring.front();
}

void focus_manager::remove_widget(widget& w)
{
  drop_deleted();
  const std::uint32_t handle = w.script_handle();
  if (handle != focused) {
    std::erase(ring, handle);
    return;
  }
  // Done while the widget is still in the ring, so that it is unfocused with the rest.
  unfocus();
  erase(handle);
  focus();
}

// The widgets are not unfocused and no signal is raised.
void focus_manager::remove_all_widgets()
{
  ring.clear();
  focused = 0;
}

void focus_manager::focus()
{
  drop_deleted();
  if (widget* w = script_handles::find_as<widget>(focused)) {
    w->focus();
    signal_selected();
  }
}

void focus_manager::unfocus() { for_each_widget(&widget::unfocus); }

void focus_manager::move_focus(int step)
{
  unfocus();
  // Tested after unfocus, which may have dropped the last widgets.
  if (!focused)
    return;
  const auto at = std::find(ring.begin(), ring.end(), focused) - ring.begin();
  const auto count = static_cast<std::ptrdiff_t>(ring.size());
  // Adding count keeps the index from going negative: from position 0 of 3, a step of -1 gives 2.
  focused = ring[static_cast<std::size_t>((at + step + count) % count)];
  focus();
}

void focus_manager::focus_next() { move_focus(1); }

void focus_manager::focus_prev() { move_focus(-1); }

int focus_manager::get_selected_idx()
{
  drop_deleted();
  const auto at = std::find(ring.begin(), ring.end(), focused);
  return focused && at != ring.end() ? static_cast<int>(at - ring.begin()) : -1;
}

void focus_manager::raise_for_position(unsigned base)
{
  const int at = get_selected_idx();
  // Position 4 raises 4 for select or 14 for activate; from position 10 on nothing is raised.
  if (at >= 0 && at < static_cast<int>(signalled_positions))
    raise_signal(base + static_cast<unsigned>(at));
}

void focus_manager::signal_selected() { raise_for_position(select_signal); }

void focus_manager::signal_activate() { raise_for_position(activate_signal); }

void focus_manager::show_all() { for_each_widget(&widget::show); }

void focus_manager::hide_all() { for_each_widget(&widget::hide); }

int focus_manager::get_widget_count()
{
  drop_deleted();
  return static_cast<int>(ring.size());
}
