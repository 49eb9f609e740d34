// Grid menus, focus rings and focus toggles: the highlight's moves and wrap, the items'
// edits of a string, the ring's focus and its signals, the toggles' looks, and a menu drawn
// with its highlight (its crop is kept in golden/; TARNOK_UPDATE_GOLDEN=1 draws it afresh).
#include "core/signal.h"
#include "platform/gfx/vrx_list.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/golden_crop.h"
#include "ui/entry_matrix.h"
#include "ui/focus_manager.h"
#include "ui/focus_toggle_widget.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The two colours differ in blue, 0.6 against 0.2, which is the channel the layout test compares
// to tell the highlight from the rest.
constexpr color grey{0.6f, 0.6f, 0.6f, 1.0f};
constexpr color yellow{1.0f, 0.9f, 0.2f, 1.0f};

class menus : public gfx_fixture
{
protected:
  // The font file is written before a test can build a grid that names "blocks". The font manager
  // already exists by then, as members are constructed before this body.
  menus() { write_font(files.disc, "blocks", block_glyphs(10, 24)); }

  // Rows of the given lengths of text items named by their row and column.
  std::unique_ptr<entry_matrix> grid(const std::vector<int>& lengths)
  {
    // Normal scale 1 and selected scale 2 let the tests find the highlight by its label's scale
    // alone.
    auto m = std::make_unique<entry_matrix>("grid", nullptr, 0.25f, 0.25f, stringx("blocks"), 1.0f, 2.0f, grey, yellow);
    for (std::size_t r = 0; r < lengths.size(); ++r) {
      // A new matrix already has its first row open, so a row is started only between lengths.
      // With lengths 0 and 4 the first row stays empty and the items land in row 1. An item's text
      // is its row and column, such as "14".
      if (r > 0)
        m->start_new_row();
      for (int i = 0; i < lengths[r]; ++i)
        m->add_item(stringx((std::to_string(r) + std::to_string(i)).c_str()), entry_matrix::TEXT_ITEM);
    }
    return m;
  }

  // Neither index is checked, so the row and column must exist in the grid.
  static const text_widget* label(const entry_matrix& m, int r, int c)
  {
    return m.get_rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->label;
  }

  // Declared before the font manager and so destroyed after it: the files outlast their reader.
  disc_fixture files;
  font_mgr fonts;
};

TEST_F(menus, done_lays_the_items_out_over_the_area_and_highlights_the_first)
{
  auto m = grid({3, 5, 2});
  m->resize(320.0f, 0.4f);
  EXPECT_EQ(m->highlighted(), nullptr) << "nothing is highlighted before done";
  m->done();
  ASSERT_TRUE(m->is_built());
  EXPECT_EQ(m->get_rows()[0].size(), 3u);
  // Row r at r x h / (R + 1), item i of N at (i + 1) x w / (N + 1), relative to the matrix.
  EXPECT_FLOAT_EQ(label(*m, 0, 0)->get_x(), 0.5f / 4.0f);
  // The width 320 counts as 0.5 of the screen. With five items in the row the last stands at 5 x
  // 0.5 / 6, about 0.417, which leaves an equal gap at both ends.
  EXPECT_FLOAT_EQ(label(*m, 1, 4)->get_x(), 5.0f * 0.5f / 6.0f);
  EXPECT_FLOAT_EQ(label(*m, 1, 4)->get_y(), 0.4f / 4.0f);
  // The absolute place adds the matrix's own 0.25 to the row's 2 x 0.4 / 4, giving 0.45.
  EXPECT_FLOAT_EQ(label(*m, 2, 1)->get_abs_y(), 0.25f + 2.0f * 0.4f / 4.0f);
  EXPECT_EQ(label(*m, 2, 1)->x_align, 2);
  EXPECT_EQ(label(*m, 2, 1)->y_align, 3);
  EXPECT_EQ(label(*m, 2, 1)->get_name(), stringx("entry matrix widg"));
  // done() builds and highlights the labels but does not show them; that waits for show() on the
  // matrix.
  EXPECT_FALSE(label(*m, 2, 1)->is_shown());
  EXPECT_EQ(label(*m, 0, 0)->get_scale_x(), 2.0f) << "the highlight in its selected scale";
  EXPECT_EQ(label(*m, 0, 0)->get_color(0).b, yellow.b);
  EXPECT_EQ(label(*m, 0, 1)->get_scale_x(), 1.0f);
  EXPECT_EQ(label(*m, 0, 1)->get_color(0).b, grey.b);
  m->show();
  EXPECT_TRUE(label(*m, 1, 3)->is_shown());
}

// From row 0 column 1 of rows of 3, 5 and 2 items, each step from where the last left.
TEST_F(menus, moves_keep_the_relative_place_over_rows_and_wrap_on_both_axes)
{
  struct step
  {
    int dx, dy, row, column;
  };
  // The columns fit the middle of the old item carried over to the new row and rounded down.
  // Column 1 of 3 has its middle at 1.5 / 3, and half of 5 is 2.5, so column 2. Column 2 of 5 is
  // again half way, and half of 2 is column 1. Column 1 of 2 is at three quarters, and 2.25 of 3
  // is column 2.
  const step steps[] = {
      {0, 1, 1, 2}, {0, 1, 2, 1}, {0, 1, 0, 2}, {1, 0, 0, 0}, {-1, 0, 0, 2}, {0, -1, 2, 1}, {1, 1, 0, 0}, {-1, -1, 2, 1},
  };
  auto m = grid({3, 5, 2});
  m->done();
  m->move_selection(1, 0);
  ASSERT_EQ(m->get_column(), 1);
  for (const step& s : steps) {
    SCOPED_TRACE(std::to_string(s.dx) + "," + std::to_string(s.dy));
    const int was_row = m->get_row();
    const int was_column = m->get_column();
    m->move_selection(s.dx, s.dy);
    EXPECT_EQ(m->get_row(), s.row);
    EXPECT_EQ(m->get_column(), s.column);
    EXPECT_EQ(label(*m, s.row, s.column)->get_scale_x(), 2.0f);
    // On a step that stays put the old label would also be the new one and rightly keep the
    // selected scale.
    if (was_row != s.row || was_column != s.column)
      EXPECT_EQ(label(*m, was_row, was_column)->get_scale_x(), 1.0f) << "the old highlight lets go";
  }
}

TEST_F(menus, empty_rows_are_passed_over_and_an_empty_grid_highlights_nothing)
{
  auto m = grid({2, 0, 3});
  m->done();
  m->move_selection(0, 1);
  EXPECT_EQ(m->get_row(), 2);
  m->move_selection(0, -1);
  EXPECT_EQ(m->get_row(), 0);
  m->move_selection(0, -1);
  EXPECT_EQ(m->get_row(), 2) << "wrapped past the empty row";

  auto leading = grid({0, 4});
  leading->done();
  ASSERT_NE(leading->highlighted(), nullptr);
  EXPECT_EQ(leading->get_row(), 1) << "the first item is in the first row that has one";

  // This grid has been through done() and has two rows, yet no item to highlight, so every call
  // below must cope with a null highlight.
  auto empty = grid({0, 0});
  empty->done();
  EXPECT_EQ(empty->highlighted(), nullptr);
  stringx s("kept");
  empty->move_selection(1, 1);
  empty->focus();
  empty->unfocus();
  empty->select(s);
  empty->get_selected_text(s);
  empty->reset(s);
  EXPECT_FALSE(empty->back());
  EXPECT_EQ(s, stringx("kept")) << "an empty grid changes nothing";

  // Here there are items, but without done() there is no highlight either, and the move must not
  // count towards a later one.
  auto unbuilt = grid({3});
  unbuilt->select(s);
  unbuilt->reset(s);
  unbuilt->move_selection(1, 0);
  EXPECT_EQ(s, stringx("kept")) << "nor does a grid before done";
  EXPECT_EQ(unbuilt->get_column(), 0);
}

TEST_F(menus, the_three_kinds_edit_the_string_and_done_finishes_once)
{
  // Built by hand because grid() makes text items only. The selected scale is 1.5 here.
  entry_matrix m("keys", nullptr, 0.0f, 0.0f, stringx("blocks"), 1.0f, 1.5f, grey, yellow);
  m.add_item(stringx("AB"), entry_matrix::TEXT_ITEM);
  m.add_item(stringx("C"), entry_matrix::TEXT_ITEM);
  m.start_new_row();
  m.add_item(stringx("DEL"), entry_matrix::DELETE_ITEM);
  m.add_item(stringx(""), entry_matrix::TEXT_ITEM);
  m.add_item(stringx("OK"), entry_matrix::DONE_ITEM);
  m.done();
  stringx name;
  m.select(name);
  m.move_selection(1, 0);
  m.select(name);
  EXPECT_EQ(name, stringx("ABC"));
  // The text is appended to what the string holds, not put in its place, so a second C follows the
  // first.
  m.get_selected_text(name);
  EXPECT_EQ(name, stringx("ABCC"));
  EXPECT_FALSE(m.back());
  m.move_selection(0, 1);
  ASSERT_EQ(m.get_column(), 2) << "three quarters along the row";
  m.move_selection(-1, 0);
  m.get_selected_text(name);
  EXPECT_EQ(name, stringx("ABCC")) << "an empty text adds nothing";
  // Back on DEL at column 0. back() only tells that a delete item is highlighted; it is select()
  // that takes the last character off, ABCC to ABC.
  m.move_selection(-1, 0);
  EXPECT_TRUE(m.back());
  m.select(name);
  EXPECT_EQ(name, stringx("ABC"));
  stringx empty;
  m.select(empty);
  EXPECT_EQ(empty, stringx("")) << "deleting from nothing leaves nothing";
  // One step left of column 0 wraps to OK at column 2. Standing on it finishes nothing until it is
  // selected.
  m.move_selection(-1, 0);
  EXPECT_FALSE(m.take_finished());
  m.select(name);
  EXPECT_TRUE(m.take_finished());
  EXPECT_FALSE(m.take_finished()) << "a finish is reported once";
  // Besides emptying the string, reset takes the highlight from row 1, column 2 to the first item,
  // and both labels must change their scale.
  m.reset(name);
  EXPECT_EQ(name, stringx(""));
  EXPECT_EQ(m.get_row(), 0);
  EXPECT_EQ(m.get_column(), 0);
  EXPECT_EQ(m.get_rows()[0][0]->label->get_scale_x(), 1.5f);
  EXPECT_EQ(m.get_rows()[1][2]->label->get_scale_x(), 1.0f);
}

TEST_F(menus, a_grid_is_drawn_with_its_highlight)
{
  auto m = grid({4, 3});
  m->resize(320.0f, 160.0f);
  m->done();
  m->move_selection(1, 1);
  m->show();
  // Nothing advances between the two rounds, so both draw the same picture.
  for (int i = 0; i < 2; ++i) {
    vrxListInit();
    vrxSetClearFlags(0);
    vrxSetClearColor(0.1f, 0.1f, 0.15f, 1.0f);
    widget::begin_interface_scene(3);
    m->render();
    widget::end_interface_scene();
    draw();
    vrxWaitForSender();
  }
  EXPECT_TRUE(matches_golden_crop(TARNOK_GOLDEN_DIR, "menu", 144, 96, 352, 128));
}

// A widget that counts how it is focused.
class counted : public widget
{
public:
  using widget::widget;
  // The base class is not called, so these only count calls. An unfocus is counted even if the
  // widget had no focus.
  void focus() override { ++focused; }
  void unfocus() override { ++unfocused; }
  int focused = 0;
  int unfocused = 0;
};

// The signal manager for the length of a test, made first and gone last.
struct installed_signal_manager
{
  installed_signal_manager() { signal_manager::instance = new signal_manager; }
  ~installed_signal_manager()
  {
    delete signal_manager::instance;
    // Cleared so that later code does not find a pointer to the deleted manager.
    signal_manager::instance = nullptr;
  }
  // A copy's destructor would delete the manager while the first holder still relies on it.
  installed_signal_manager(const installed_signal_manager&) = delete;
  installed_signal_manager& operator=(const installed_signal_manager&) = delete;
};

class rings : public ::testing::Test
{
protected:
  rings()
  {
    // Registration needs the installed manager, which the signals member has set up before this
    // body runs.
    focus_manager::register_signals();
    // Twelve widgets are two more than the ten positions that have signals.
    for (int i = 0; i < 12; ++i)
      items.push_back(std::make_unique<counted>("item", nullptr, 0.0f, 0.0f));
  }

  // The signal ids raised since the last look, cleared.
  std::vector<unsigned> raised()
  {
    // Looking also clears, so a call whose result is dropped serves to forget earlier signals. The
    // ids come in ascending order, not in the order raised, and a signal raised twice appears
    // once.
    std::vector<unsigned> out;
    for (unsigned id = 0; id < focus_manager::signal_total; ++id)
      if (ring.signal_raised(id)) {
        out.push_back(id);
        ring.clear_signal_raised(id);
      }
    return out;
  }

  // The order matters: members are destroyed from the last up, so the ring goes first, then the
  // widgets, and the signal manager last.
  installed_signal_manager signals;
  std::vector<std::unique_ptr<counted>> items;
  focus_manager ring;
};

TEST_F(rings, the_twenty_signals_are_registered_by_name)
{
  EXPECT_EQ(signal_manager::instance->get_id(stringx("focus_manager::SELECT_0")), 0);
  EXPECT_EQ(signal_manager::instance->get_id(stringx("focus_manager::SELECT_9")), 9);
  EXPECT_EQ(signal_manager::instance->get_id(stringx("focus_manager::ACTIVATE_0")), 10);
  EXPECT_EQ(signal_manager::instance->get_id(stringx("focus_manager::ACTIVATE_9")), 19);
  // The ring has no signals of its own until one is first asked for; that request makes all twenty
  // at once.
  EXPECT_EQ(ring.signal_count(), 0u);
  ring.signal_ptr(0);
  EXPECT_EQ(ring.signal_count(), 20u);
}

TEST_F(rings, the_focus_moves_round_both_ways_and_raises_the_select_signals)
{
  EXPECT_EQ(ring.get_selected_idx(), -1);
  ring.focus_next();
  EXPECT_TRUE(raised().empty()) << "an empty ring does nothing";
  for (int i = 0; i < 3; ++i)
    ring.add_widget(*items[i]);
  EXPECT_EQ(ring.get_selected_idx(), 0);
  EXPECT_EQ(items[0]->focused, 0) << "adding gives the focus without focusing";
  ring.focus();
  EXPECT_EQ(items[0]->focused, 1);
  EXPECT_EQ(raised(), std::vector<unsigned>{0});
  ring.focus_next();
  ring.focus_next();
  EXPECT_EQ(ring.get_selected_idx(), 2);
  EXPECT_EQ(raised(), (std::vector<unsigned>{1, 2}));
  ring.focus_next();
  EXPECT_EQ(ring.get_selected_idx(), 0) << "after the last comes the first";
  EXPECT_EQ(raised(), std::vector<unsigned>{0});
  ring.focus_prev();
  EXPECT_EQ(ring.get_selected_idx(), 2) << "before the first comes the last";
  // The moves counted are three focus_next and one focus_prev. The focus_next on the empty ring
  // came before this widget joined, and focus() unfocuses nothing.
  EXPECT_EQ(items[1]->unfocused, 4) << "every move unfocuses all";
  ring.signal_activate();
  // The 2 is left from focus_prev; activating position 2 adds 10 + 2.
  EXPECT_EQ(raised(), (std::vector<unsigned>{2, 12}));
}

TEST_F(rings, adding_twice_keeps_one_entry_and_removing_the_focused_focuses_the_first)
{
  for (int i = 0; i < 3; ++i)
    ring.add_widget(*items[i]);
  // A widget added again is first taken out and then put at the end, so the order becomes 1, 2, 0.
  // It held the focus, which therefore passes to item 1, now the first.
  ring.add_widget(*items[0]);
  EXPECT_EQ(ring.get_widget_count(), 3);
  EXPECT_EQ(ring.get_selected_idx(), 0) << "the focused widget left first: the focus went to the new first";
  EXPECT_EQ(items[1]->focused, 1);
  ring.focus_next();
  ASSERT_EQ(ring.get_selected_idx(), 1);
  raised();
  ring.remove_widget(*items[0]);
  EXPECT_EQ(ring.get_selected_idx(), 1) << "an unfocused widget leaves quietly";
  EXPECT_TRUE(raised().empty());
  ring.remove_widget(*items[2]);
  EXPECT_EQ(ring.get_selected_idx(), 0);
  EXPECT_EQ(items[1]->focused, 2) << "the first widget is focused again";
  EXPECT_EQ(raised(), std::vector<unsigned>{0});
  ring.remove_all_widgets();
  EXPECT_EQ(ring.get_selected_idx(), -1);
}

TEST_F(rings, only_the_first_ten_positions_raise_signals)
{
  for (auto& item : items)
    ring.add_widget(*item);
  // Ten steps from position 0 lead to position 10, the eleventh widget.
  for (int i = 0; i < 10; ++i)
    ring.focus_next();
  ASSERT_EQ(ring.get_selected_idx(), 10);
  raised();
  ring.focus();
  ring.signal_activate();
  // Without the limit, selecting position 10 would raise id 10, which is ACTIVATE_0, and
  // activating it would ask for id 20, past the last signal.
  EXPECT_TRUE(raised().empty()) << "the eleventh position has no signals";
  ring.focus_prev();
  ring.signal_activate();
  EXPECT_EQ(raised(), (std::vector<unsigned>{9, 19}));
}

TEST_F(rings, a_deleted_widget_leaves_the_ring_as_a_removal_would)
{
  for (int i = 0; i < 3; ++i)
    ring.add_widget(*items[i]);
  ring.focus_next();
  items[2].reset();
  EXPECT_EQ(ring.get_widget_count(), 2);
  EXPECT_EQ(ring.get_selected_idx(), 1) << "the focused widget stays focused";
  raised();
  // This one holds the focus, unlike the widget deleted before it, so here the focus has to move.
  items[1].reset();
  ring.show_all();
  EXPECT_EQ(ring.get_selected_idx(), 0);
  EXPECT_EQ(items[0]->focused, 1) << "the focus passes to the first";
  EXPECT_EQ(raised(), std::vector<unsigned>{0});
  items[0].reset();
  ring.focus_next();
  ring.hide_all();
  EXPECT_EQ(ring.get_selected_idx(), -1);
}

class toggles : public ::testing::Test
{
protected:
  toggles()
  {
    // The looks have no parent and the toggle only refers to them. As it is not shown yet, both
    // are expected to be hidden after this.
    toggle.set_looks(&on, &off);
    toggle.unfocus();
  }
  // The holder is declared before its child, so the toggle is destroyed while its parent and its
  // looks still exist.
  widget holder{"holder", nullptr, 0.0f, 0.0f};
  widget on{"on", nullptr, 0.0f, 0.0f};
  widget off{"off", nullptr, 0.0f, 0.0f};
  focus_toggle_widget toggle{"toggle", &holder, 0.0f, 0.0f};
};

TEST_F(toggles, the_looks_follow_the_focus_and_the_showing)
{
  EXPECT_FALSE(on.is_shown());
  EXPECT_FALSE(off.is_shown());
  toggle.show();
  EXPECT_TRUE(off.is_shown());
  EXPECT_FALSE(on.is_shown());
  toggle.focus();
  EXPECT_EQ(toggle.get_state(), 1);
  EXPECT_TRUE(on.is_shown());
  EXPECT_FALSE(off.is_shown());
  toggle.hide();
  EXPECT_FALSE(on.is_shown());
  EXPECT_FALSE(off.is_shown());
}

TEST_F(toggles, a_hidden_toggle_changes_its_state_only)
{
  toggle.focus();
  EXPECT_EQ(toggle.get_state(), 1);
  EXPECT_FALSE(on.is_shown()) << "the looks wait for the next show";
  toggle.show();
  EXPECT_TRUE(on.is_shown());
}

TEST_F(toggles, a_deleted_look_is_passed_over)
{
  // Made with new so that it can be deleted while the toggle still refers to it. The toggle must
  // then work with one look through showing, focusing, unfocusing and hiding.
  auto* gone = new widget("gone", nullptr, 0.0f, 0.0f);
  toggle.set_looks(gone, &off);
  delete gone;
  EXPECT_EQ(toggle.get_focused_look(), nullptr);
  toggle.show();
  toggle.focus();
  toggle.unfocus();
  EXPECT_TRUE(off.is_shown());
  toggle.hide();
  EXPECT_FALSE(off.is_shown());
}
} // namespace
