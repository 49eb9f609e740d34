// The menu and focus functions, the focus toggle's and the model widget's creation, called
// from assembled scripts in a running level with its script widget holder.
#include "library_fixture.h"

#include "script/script_library_class.h"
#include "ui/entry_matrix.h"
#include "ui/focus_manager.h"
#include "ui/focus_toggle_widget.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/vrep_widget.h"
#include "tools/mesh_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Each test assembles a script into the object g, runs it with pass() and then examines what it
// left behind. Results come back through g's statics, addressed by byte offset in steps of four:
// num() reads a number, str() a string and object_at() the object whose handle was stored. An
// empty string from pass() means that nothing was reported.
class menu_functions : public library_fixture
{
protected:
  // Members are constructed before this body runs, so graphics is already started when the
  // interface is set up. The signal names are registered here, before a test loads its script,
  // because the ring's script refers to them by name.
  menu_functions()
  {
    the_game->hud_init();
    focus_manager::register_signals();
  }

  // Finds the object a script stored at a static's byte offset. The result is null once the handle
  // no longer leads to an object, as after the purge below, so tests assert on it before using it.
  template <class T>
  T* object_at(int offset) const
  {
    const float f = num(offset);
    std::uint32_t handle;
    // The static holds a handle's bits in a float's place. They are copied as they stand, since
    // converting the float's value to an integer would give another number.
    std::memcpy(&handle, &f, 4);
    return script_handles::find_as<T>(handle);
  }
  widget& holder() const { return *the_game->get_script_widget_holder(); }

  graphics_started graphics;
};

// Statics: 0 and 4 the looks, 8 the toggle, 12 the ring, 16 to 24 what the toggle shows.
TEST_F(menu_functions, a_toggle_is_made_unfocused_with_its_looks_hidden_and_swaps_them)
{
  // Both looks are shown before the toggle takes them, so a look found hidden later was hidden by
  // the toggle. Static 16 is read after show(), 20 after focus() and 24 after unfocus(). The first
  // argument is the focused look and the second the unfocused one.
  load_g("bsl \"create_rect_widget()\"\npop static g 0\n"
         "bsl \"create_shade_widget()\"\npop static g 4\n"
         "psh static g 0\nbsl widget \"show()\"\npsh static g 4\nbsl widget \"show()\"\n"
         "psh static g 0\npsh static g 4\nbsl \"create_focus_toggle_widget(widget,widget)\"\npop static g 8\n"
         "psh static g 8\nbsl widget \"show()\"\n"
         "psh static g 4\nbsl widget \"is_shown()\"\npop static g 16\n"
         "psh static g 8\nbsl focus_toggle_widget \"focus()\"\n"
         "psh static g 0\nbsl widget \"is_shown()\"\npop static g 20\n"
         "psh static g 8\nbsl focus_toggle_widget \"unfocus()\"\n"
         "psh static g 0\nbsl widget \"is_shown()\"\npop static g 24");
  EXPECT_EQ(pass(), "");
  auto* toggle = object_at<focus_toggle_widget>(8);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->get_name(), stringx("script focus toggle widg"));
  EXPECT_EQ(toggle->get_parent(), &holder());
  // The script's last call on the toggle is unfocus(), so this is the state after a swap and back.
  // That a new toggle starts unfocused is shown by static 16 instead.
  EXPECT_EQ(toggle->get_state(), 0);
  EXPECT_EQ(num(16), 1.0f) << "shown, the toggle shows its unfocused look";
  EXPECT_EQ(num(20), 1.0f) << "focused, its focused look";
  EXPECT_EQ(num(24), 0.0f);
}

// Statics: 0 the grid, 4 on the answers; the name is the literal "name".
TEST_F(menu_functions, a_grid_edits_the_scripts_own_string_and_reports_its_finish_once)
{
  // The string first holds its own text, "name", and must be cleared or the edits would follow it.
  // The grid is X Y over < OK. Selecting X and Y gives XY, and get_selected_text adds another Y.
  // The move by -1 and 1.9 counts as -1 and 1 and lands on <, which takes that Y off; one step
  // right is OK, which finishes. Static 16 takes its copy before reset empties the string.
  load_g("psh str \"name\"\nbsl \"clear_string(str)\"\n"
         "psh str \"blocks\"\npsh imm 2\npsh imm 1\npsh imm 0.5\npsh imm 0.5\npsh imm 0.5\npsh imm 1\npsh imm 1\npsh imm 0\n"
         "bsl \"create_entry_matrix_widget(str,num,num,vector3d,vector3d)\"\npop static g 0\n"
         "psh static g 0\npsh str \"X\"\npsh imm 0\nbsl entry_matrix_widget \"add_item(str,num)\"\n"
         "psh static g 0\npsh str \"Y\"\npsh imm 0.9\nbsl entry_matrix_widget \"add_item(str,num)\"\n"
         "psh static g 0\nbsl entry_matrix_widget \"start_new_row()\"\n"
         "psh static g 0\npsh str \"<\"\npsh imm 1\nbsl entry_matrix_widget \"add_item(str,num)\"\n"
         "psh static g 0\npsh str \"OK\"\npsh imm 2.7\nbsl entry_matrix_widget \"add_item(str,num)\"\n"
         "psh static g 0\npsh imm 320\npsh imm 0.25\nbsl entry_matrix_widget \"resize(num,num)\"\n"
         "psh static g 0\nbsl entry_matrix_widget \"done()\"\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"select(str)\"\n"
         "psh static g 0\npsh imm 1\npsh imm 0\nbsl entry_matrix_widget \"move_selection(num,num)\"\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"select(str)\"\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"get_selected_text(str)\"\n"
         "psh static g 0\npsh imm -1\npsh imm 1.9\nbsl entry_matrix_widget \"move_selection(num,num)\"\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"back(str)\"\npop static g 4\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"select(str)\"\n"
         "psh static g 0\npsh imm 1\npsh imm 0\nbsl entry_matrix_widget \"move_selection(num,num)\"\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"select(str)\"\n"
         "psh static g 0\nbsl entry_matrix_widget \"finished()\"\npop static g 8\n"
         "psh static g 0\nbsl entry_matrix_widget \"finished()\"\npop static g 12\n"
         "psh str \"name\"\npsh str \"\"\npsh imm 0\nbsl \"str_append(str,str,num)\"\npop static g 16\n"
         "psh static g 0\npsh str \"name\"\nbsl entry_matrix_widget \"reset(str)\"\n"
         "psh str \"name\"\npop static g 20\n",
         "", 64);
  EXPECT_EQ(pass(), "");
  auto* grid = object_at<entry_matrix>(0);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->get_name(), stringx("script entry matrix widg"));
  EXPECT_EQ(grid->get_layer(), 0);
  // The width 320 becomes 0.5 of the screen while the height 0.25 stays a fraction. Both values
  // are those of the whole area, not of one item's share of it.
  EXPECT_FLOAT_EQ(grid->get_cell_w(), 0.5f);
  EXPECT_FLOAT_EQ(grid->get_cell_h(), 0.25f);
  EXPECT_EQ(grid->get_rows()[0][1]->kind, entry_matrix::TEXT_ITEM) << "0.9 truncates to a text item";
  // The script passed 2.7 for this item, which truncates to 2; rounding would have given 3.
  EXPECT_EQ(grid->get_rows()[1][1]->kind, entry_matrix::DONE_ITEM);
  // The script left the highlight on OK and reset moved it back to X. X therefore carries the
  // selected look and Y the normal one, though Y was highlighted on the way.
  const text_widget* first = grid->get_rows()[0][0]->label;
  const text_widget* other = grid->get_rows()[0][1]->label;
  EXPECT_EQ(first->get_scale_x(), 2.0f) << "the second argument is the selected scale";
  EXPECT_EQ(other->get_scale_x(), 1.0f) << "the third the normal one";
  // The script's colours are 0.5, 0.5, 0.5 and 1, 1, 0, so red at 0.5 or blue at 0 is enough to
  // tell them apart.
  EXPECT_EQ(other->get_color(0).r, 0.5f) << "the first colour is the normal one";
  EXPECT_EQ(first->get_color(0).b, 0.0f) << "the second the selected one";
  EXPECT_EQ(num(4), 1.0f) << "the delete item is highlighted";
  EXPECT_EQ(num(8), 1.0f);
  EXPECT_EQ(num(12), 0.0f) << "the finish is reported once";
  EXPECT_EQ(str(16), "XY") << "X, Y and Y again, one taken off";
  EXPECT_EQ(str(20), "");
  EXPECT_EQ(grid->get_row(), 0);
}

// Statics: 0 the grid, 4 the mark, 8 the rect.
TEST_F(menu_functions, a_bad_string_is_reported_and_the_string_is_left_alone)
{
  // The grid is built with Z highlighted, so a select that reached the string would leave "keptZ".
  // The last call passes a good string with a rect in the grid's place, which leaves the widget's
  // type as the one thing to report. A bad call does not end the script: the reports of all four
  // are expected from a single pass.
  load_g("psh str \"kept\"\npop static g 4\n"
         "psh str \"blocks\"\npsh imm 1\npsh imm 1\npsh imm 1\npsh imm 1\npsh imm 1\npsh imm 1\npsh imm 1\npsh imm 1\n"
         "bsl \"create_entry_matrix_widget(str,num,num,vector3d,vector3d)\"\npop static g 0\n"
         "psh static g 0\npsh str \"Z\"\npsh imm 0\nbsl entry_matrix_widget \"add_item(str,num)\"\n"
         "psh static g 0\nbsl entry_matrix_widget \"done()\"\n"
         "psh static g 0\npsh imm 0\nbsl entry_matrix_widget \"select(str)\"\n"
         "psh static g 0\npsh imm 0x7BAD05CF\nbsl entry_matrix_widget \"reset(str)\"\n"
         "psh static g 0\npsh imm 0\nbsl entry_matrix_widget \"get_selected_text(str)\"\n"
         "bsl \"create_rect_widget()\"\npop static g 8\n"
         "psh static g 8\npsh str \"kept\"\nbsl entry_matrix_widget \"select(str)\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("entry_matrix_widget::select(str): the str argument is null, unset or stale"),
            std::string::npos)
      << reports;
  EXPECT_NE(reports.find("entry_matrix_widget::reset(str): the str argument"), std::string::npos) << reports;
  EXPECT_NE(reports.find("entry_matrix_widget::get_selected_text(str): the str argument"), std::string::npos)
      << reports;
  EXPECT_NE(reports.find("entry_matrix_widget::select(str): the widget is not a entry_matrix_widget"),
            std::string::npos)
      << reports;
  EXPECT_EQ(str(4), "kept");
}

// Statics: 0 to 8 three rects, 12 the ring, 16 the index, 20 the selects heard, 24 the
// activations heard, 28 the index of an empty ring.
TEST_F(menu_functions, a_ring_moves_its_focus_and_its_signals_reach_the_scripts_callbacks)
{
  // Static 28 holds the empty ring only until its index is asked for, then the index replaces it.
  std::string body = "bsl \"create_focus_manager()\"\npop static g 28\npsh static g 28\nbsl focus_manager \"index()\"\n"
                     "pop static g 28\n"
                     "bsl \"create_focus_manager()\"\npop static g 12\n";
  // The rects go to statics 0, 4 and 8 and join the ring in that order, so the rect at 4 * i has
  // position i.
  for (int i = 0; i < 3; ++i)
    body += "bsl \"create_rect_widget()\"\npop static g " + std::to_string(4 * i) + "\npsh static g 12\npsh static g " +
            std::to_string(4 * i) + "\nbsl focus_manager \"add_widget(widget)\"\n";
  // Signals belong to positions, not to widgets. After a removal the widget that moves up to
  // position 1 raises SELECT_1, whatever it raised before.
  for (int i = 0; i < 3; ++i)
    body += "psh static g 12\npsh objsig focus_manager::SELECT_" + std::to_string(i) +
            "\nsevt func g selected\npsh static g 12\npsh objsig focus_manager::ACTIVATE_" + std::to_string(i) +
            "\nsevt func g activated\n";
  // From position 0, focus_prev wraps to 2, so activate raises ACTIVATE_2 and the index is stored
  // as 2. Static 8 is the widget at position 2, so removing it takes away the focused one and the
  // focus passes to position 0. Then focus_next moves it to 1.
  body += "psh static g 12\nbsl focus_manager \"focus()\"\n"
          "psh static g 12\nbsl focus_manager \"focus_prev()\"\n"
          "psh static g 12\nbsl focus_manager \"activate()\"\n"
          "psh static g 12\nbsl focus_manager \"index()\"\npop static g 16\n"
          "psh static g 12\nbsl focus_manager \"show_all()\"\n"
          "psh static g 12\npsh static g 8\nbsl focus_manager \"remove_widget(widget)\"\n"
          "psh static g 12\nbsl focus_manager \"focus_next()\"\n"
          "psh static g 12\nbsl focus_manager \"unfocus()\"\n"
          "psh static g 12\nbsl focus_manager \"hide_all()\"\n";
  const std::string more = "function selected()\npsh static g 20\npsh imm 1\nadd\npop static g 20\nret\nend\n"
                           "function activated()\npsh static g 24\npsh imm 1\nadd\npop static g 24\nret\nend\n";
  load_g(body, more);
  // The second pass gives callbacks started by the first pass's signals time to run before the
  // counts are read. The reports of both are joined so that neither pass can hide one.
  std::string reports = pass();
  reports += pass();
  EXPECT_EQ(reports, "");
  EXPECT_EQ(num(28), -1.0f) << "an empty ring";
  EXPECT_EQ(num(16), 2.0f) << "before the first comes the last";
  // Focus, focus_prev, the removal of the focused and focus_next raise SELECT_0, 2, 0 and 1:
  // a signal raised twice in one pass starts its callback once.
  EXPECT_EQ(num(20), 3.0f);
  EXPECT_EQ(num(24), 1.0f);
  auto* ring = object_at<focus_manager>(12);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->get_widget_count(), 2);
  // Neither unfocus() nor hide_all() gives up the selected position, which stays where focus_next
  // left it.
  EXPECT_EQ(ring->get_selected_idx(), 1);
  EXPECT_FALSE(object_at<widget>(0)->is_shown());
}

// Statics: 0 the ring, 4 a rect, 8 the index after the rect's deletion.
TEST_F(menu_functions, rings_go_with_the_level_and_their_values_then_read_as_null)
{
  // The rect is deleted while it is the ring's only member and holds the focus. The ring must let
  // go of it unasked, and remove_all on the emptied ring must report nothing.
  load_g("bsl \"create_focus_manager()\"\npop static g 0\nbsl \"create_rect_widget()\"\npop static g 4\n"
         "psh static g 0\npsh static g 4\nbsl focus_manager \"add_widget(widget)\"\n"
         "psh static g 4\nbsl \"delete_widget(widget)\"\n"
         "psh static g 0\nbsl focus_manager \"index()\"\npop static g 8\n"
         "psh static g 0\nbsl focus_manager \"remove_all()\"");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(num(8), -1.0f) << "the deleted widget left the ring";
  ASSERT_NE(object_at<focus_manager>(0), nullptr);
  // The ring was still found just before this call, so the null that follows is the purge's doing.
  slc_manager::instance->purge();
  EXPECT_EQ(object_at<focus_manager>(0), nullptr) << "purged with the script types";
  load_g("psh imm 0\nbsl focus_manager \"focus_next()\"");
  EXPECT_NE(pass().find("focus_manager::focus_next(): the focus manager is null"), std::string::npos);
}

// Statics: 0 the model, 4 a model of a missing mesh.
TEST_F(menu_functions, a_model_widget_is_made_from_a_mesh_file_name)
{
  disc.write("models/cube.gcmesh", write_mesh_file({box_mesh_source("cube", 0.5f)}));
  // Four backslashes here are two in the script's text, which the assembler reads as one. The
  // script's backslash path reaches the file written above with a forward slash.
  load_g("psh str \"models\\\\cube.gcmesh\"\nbsl \"create_vrep_widget(str)\"\npop static g 0\n"
         "psh str \"models\\\\none.gcmesh\"\nbsl \"create_vrep_widget(str)\"\npop static g 4");
  // The returned text is not compared, so a report about the missing file would not fail the test.
  pass();
  auto* model = object_at<vrep_widget>(0);
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model->get_mesh(), nullptr);
  EXPECT_EQ(model->get_name(), stringx("script vrep widg"));
  EXPECT_EQ(model->get_layer(), 0);
  // A missing mesh still yields a widget, so code that gets a model from a script has to allow for
  // a null mesh.
  ASSERT_NE(object_at<vrep_widget>(4), nullptr);
  EXPECT_EQ(object_at<vrep_widget>(4)->get_mesh(), nullptr);
}
} // namespace
