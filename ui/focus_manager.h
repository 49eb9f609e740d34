#pragma once

#include "core/signal.h"
#include "script/script_budget.h"

#include <cstdint>
#include <vector>

class widget;

// A ring of widgets of which one has the focus. Moving the focus raises the select signal
// of the new position, activating raises its activate signal; only positions 0 to 9 have
// signals. The ring holds its widgets by handle: one deleted meanwhile leaves it as
// remove_widget would, before anything else the ring does.
class focus_manager : public signaller
{
public:
  static constexpr unsigned signalled_positions = 10;
  static constexpr unsigned signal_total = 2 * signalled_positions;
  // Signal ids: SELECT_n is n, ACTIVATE_n is 10 + n.
  static constexpr unsigned select_signal = 0;
  static constexpr unsigned activate_signal = signalled_positions;

  focus_manager() = default;

  // Moves w to the end of the ring; the first widget of an unfocused ring takes the focus
  // without being focused.
  void add_widget(widget& w);
  // Taking the focused widget out unfocuses all and focuses the first that is left.
  void remove_widget(widget& w);
  void remove_all_widgets();
  // Focuses the focused widget and raises its select signal.
  void focus();
  void unfocus();
  void focus_next();
  void focus_prev();
  // The focused position from 0, or -1.
  int get_selected_idx();
  void signal_selected();
  void signal_activate();
  void show_all();
  void hide_all();
  int get_widget_count();

  // The twenty signal names, ids 0 to 19, into the signal manager.
  static void register_signals();
  void construct_signal_list() override;

private:
  // Counted against what scripts may make.
  [[no_unique_address]] counted_made<made_kind::focus_manager> made;
  // The operation on each widget in ring order, the deleted ones dropped first.
  void for_each_widget(void (widget::*operation)());
  void drop_deleted();
  void erase(std::uint32_t handle);
  void move_focus(int step);
  void raise_for_position(unsigned base);

  std::vector<std::uint32_t> ring;
  // The focused widget's handle; 0 for none.
  std::uint32_t focused = 0;
};
