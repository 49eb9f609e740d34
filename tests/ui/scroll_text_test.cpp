/*
 * Checks a list of strings that scrolls down the screen. Each string becomes a text block, placed
 * under the holder that the g_ui_hooks hook returns, or under the widget itself when there is no
 * hook. prepare_to_render puts the first strings into slots, six at most here, and scrolling moves
 * the slots and hands a freed one to the next string. The blocks therefore have to be reached
 * through the widget, by string with get_block and by slot with get_slot_string and get_slot_y.
 */
#include "ui/scroll_text_widget.h"

#include "core/error.h"
#include "support/disc_fixture.h"
#include "support/font_files.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "visual/font_mgr.h"
#include "ui/ui_hooks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The hook below is a lambda that captures nothing, so it finds the fixture's holder through this
// variable.
widget* test_holder = nullptr;

class scroll_text : public gfx_fixture
{
protected:
  scroll_text()
  {
    write_font(files.disc, "blocks", block_glyphs(10, 24));
    test_holder = &holder;
    g_ui_hooks.script_widget_holder = [] { return test_holder; };
  }
  // The body runs before the members are destroyed, so the hook is gone before the holder it would
  // return.
  ~scroll_text() override
  {
    g_ui_hooks.script_widget_holder = nullptr;
    test_holder = nullptr;
  }

  void fill(scroll_text_widget& w, int n)
  {
    for (int i = 0; i < n; ++i)
      w.add_string(("line " + std::to_string(i)).c_str(), "blocks");
  }

  disc_fixture files;
  font_mgr manager;
  widget holder{"holder", nullptr, 0.0f, 0.0f};
};

TEST_F(scroll_text, the_blocks_live_under_the_holder_and_follow_the_widget)
{
  scroll_text_widget w("credits", nullptr);
  fill(w, 3);
  w.prepare_to_render();
  EXPECT_TRUE(w.get_children().empty()) << "drawn by the holder alone, once";
  ASSERT_EQ(holder.get_children().size(), 3u);
  w.move_to(0.25f, 0.5f);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w.get_block(k)->get_parent(), &holder);
    EXPECT_EQ(w.get_slot_string(k), k);
    EXPECT_FLOAT_EQ(w.get_block(k)->get_x(), 0.25f);
    // The font's blocks are 24 of 480 high, so each string stands 0.05 above the one before it.
    EXPECT_FLOAT_EQ(w.get_block(k)->get_y(), 0.5f - 0.05f * static_cast<float>(k));
    EXPECT_EQ(w.get_block(k)->get_lines_used(), 1);
  }
  EXPECT_EQ(w.get_slot_string(3), -1);
}

TEST_F(scroll_text, auto_scrolling_takes_a_step_per_filled_slot_while_shown)
{
  scroll_text_widget w("credits", nullptr);
  fill(w, 8);
  w.prepare_to_render();
  w.set_scroll_speed(0.001f);
  w.frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(w.get_slot_y(0), 0.0f) << "hidden: no steps";
  w.show();
  w.frame_advance(1.0f / 60.0f);
  // Six of the eight strings have a slot, and a frame takes one step of 0.001 for each filled
  // slot. Every slot moves by the sum, 0.006.
  EXPECT_NEAR(w.get_slot_y(0), 6 * 0.001f, 1e-6f);
  EXPECT_NEAR(w.get_slot_y(5), -0.25f + 6 * 0.001f, 1e-6f);
  EXPECT_TRUE(w.get_block(0)->is_shown());
  EXPECT_FALSE(w.get_block(5)->is_shown()) << "above the area";
  w.set_scroll_method(false);
  w.frame_advance(1.0f / 60.0f);
  EXPECT_NEAR(w.get_slot_y(0), 6 * 0.001f, 1e-6f);
}

TEST_F(scroll_text, a_string_past_the_bottom_makes_way_and_the_list_comes_round)
{
  scroll_text_widget w("credits", nullptr);
  fill(w, 8);
  w.prepare_to_render();
  w.show();
  w.set_scroll_method(false);
  w.set_display_area(1.0f, 0.5f);
  w.set_scroll_speed(1.0f);
  // Eight strings in six slots: after the first step the last slot holds string 6, then 7, then
  // the list starts again at 0. A step of 1.0 is past the bottom at 0.5, so each one frees a slot.
  const int expected_last[] = {6, 7, 0, 1};
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    w.advance_scroll_up();
    EXPECT_EQ(w.get_slot_string(0), step + 1);
    EXPECT_EQ(w.get_slot_string(5), expected_last[step]);
    EXPECT_FLOAT_EQ(w.get_slot_y(5), 0.0f);
    EXPECT_TRUE(w.get_block(expected_last[step])->is_shown());
    EXPECT_FALSE(w.get_block(step)->is_shown()) << "the string gone below";
  }
}

TEST_F(scroll_text, colours_keep_their_alpha_and_strings_past_the_last_place_are_reported)
{
  scroll_text_widget w("credits", nullptr);
  fill(w, scroll_text_widget::max_strings);
  w.set_color(color{1.0f, 1.0f, 1.0f, 0.5f});
  // The form with three numbers has no alpha to give, so the 0.5 set just before must survive it.
  w.set_color(0.2f, 0.3f, 0.4f);
  const color c = w.get_block(7)->get_block_info().col;
  EXPECT_FLOAT_EQ(c.r, 0.2f);
  EXPECT_FLOAT_EQ(c.b, 0.4f);
  EXPECT_FLOAT_EQ(c.a, 0.5f) << "the alpha stays, the text stays visible";
  const int warnings = reported_warnings();
  const std::string heard = reports_of([&] { w.add_string("%d extra", "blocks"); });
  EXPECT_EQ(reported_warnings(), warnings + 1);
  EXPECT_NE(heard.find("\"%d extra\""), std::string::npos) << heard;
  EXPECT_EQ(w.get_string_count(), scroll_text_widget::max_strings);
}

TEST_F(scroll_text, a_deleted_block_is_passed_by)
{
  scroll_text_widget w("credits", nullptr);
  fill(w, 6);
  w.prepare_to_render();
  w.show();
  // The widget has to learn that its block is gone: get_block then gives null, and scrolling,
  // moving and hiding must step over the gap.
  delete w.get_block(2);
  EXPECT_EQ(w.get_block(2), nullptr);
  for (int step = 0; step < 10; ++step)
    w.frame_advance(1.0f / 60.0f);
  w.move_to(0.1f, 0.1f);
  w.hide();
  EXPECT_FALSE(w.get_block(0)->is_shown());
}

TEST_F(scroll_text, without_a_holder_the_widget_keeps_the_blocks_itself)
{
  // With no hook the blocks are the widget's own children, so their place is read as an absolute
  // one.
  g_ui_hooks.script_widget_holder = nullptr;
  scroll_text_widget w("credits", nullptr);
  fill(w, 2);
  w.prepare_to_render();
  w.move_to(0.25f, 0.5f);
  ASSERT_EQ(w.get_children().size(), 2u);
  EXPECT_FLOAT_EQ(w.get_block(1)->get_abs_y(), 0.5f - 0.05f);
}
} // namespace
