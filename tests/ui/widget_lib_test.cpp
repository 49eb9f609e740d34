// The widget script library: its types and signatures, its functions called from assembled
// scripts in a running level with its script widget holder, and the calls it refuses.
#include "widget_lib_fixture.h"

#include "script/global_library.h"
#include "game/library_declarations.h"
#include "script/script_manager.h"
#include "tools/script_assembler.h"
#include "tools/texture_writer.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/subtitles.h"
#include "ui/timer_widget.h"
#include "ui/widget_lib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// Runs assembled scripts against the widget library in a live level and compares what they leave
// behind with the C++ widgets. Most tests go the same way: load_g() takes the script, pass() runs
// it and returns the reports as text, then num(), str() and widget_at() read the static slots the
// script filled. Widgets travel through a script as 32-bit handles in four-byte slots, so a widget
// built by a script can be examined from C++, and one built in C++ can be handed to a script with
// push_handle(). The slots must be read after pass(), since the script fills them while it runs.
// The first two tests compare the registered types and signatures with the declarations instead of
// running scripts.
TEST_F(widget_functions, the_twenty_types_come_in_order_with_one_slot_each_and_no_names)
{
  const char* const names[] = {
      "widget", "timer_widget", "text_with_buttons_widget", "text_block_widget", "bitmap_widget", "bitmap6_widget",
      "fluid_bar_widget", "vrep_widget", "focus_toggle_widget", "entry_matrix_widget", "focus_manager",
      "shade_widget", "scroll_text_widget", "scaling_bitmap_widget", "vibe_text_block_widget", "blur_text_widget",
      "text_file_widget", "health_widget", "enemy_health_widget", "enemy_status_widget"};
  const auto types = widget_library_types();
  // This has to be an ASSERT: the loop below indexes names[] by the size of the other list, so a
  // longer list would read past the array.
  ASSERT_EQ(types.size(), std::size(names));
  for (std::size_t i = 0; i < types.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(types[i].name, names[i]);
    // The type is looked up by name in the running manager as well, so a type that is listed but
    // was not registered fails here.
    const script_library_class* type = slc_manager::instance->find(names[i]);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->get_size(), 4);
    // Index 0 is widget itself, which has no parent, and index 10 is focus_manager, which descends
    // from signaller; the other eighteen descend from widget. Inserting a type before
    // focus_manager moves the 10.
    const std::string parent = i == 0 ? "" : i == 10 ? "signaller" : "widget";
    EXPECT_EQ(type->get_parent() ? std::string(type->get_parent()->get_name().c_str()) : std::string(), parent);
    // This is the name create_bitmap_widget(str) gives its widgets, so it is a likely one to be
    // looked up; the lookup must find nothing in any of the twenty types.
    EXPECT_EQ(type->find_instance(stringx("script bitmap widg")), nullptr) << "values come only from functions";
  }
}

TEST_F(widget_functions, every_signature_is_registered_once_in_its_type)
{
  // Type and signature together form the key, because types share signatures: several of them have
  // a get_width() of their own. emplace() answers false in its second member for a pair already
  // seen.
  std::set<std::pair<std::string, std::string>> seen;
  for (const library_entry& e : widget_library_entries()) {
    SCOPED_TRACE(std::string(e.type) + " " + e.signature);
    EXPECT_TRUE(seen.emplace(e.type, e.signature).second);
    const script_library_class* type = slc_manager::instance->find(e.type);
    ASSERT_NE(type, nullptr);
    const script_library_class::function* f = type->find_function(e.signature);
    ASSERT_NE(f, nullptr);
    // The library counts in bytes and the declarations in slots of four bytes. A vector3d is
    // pushed as three numbers, for example, so it takes 12 bytes.
    EXPECT_EQ(f->get_result_bytes(), 4 * script_type_slots(e.result));
    // The assembler works from the declarations and the level from the registered functions. If
    // the two disagreed on the size of the arguments, a script would assemble and then leave the
    // stack shifted after the call.
    const library_declaration* d = find_library_declaration(e.type, e.signature);
    ASSERT_NE(d, nullptr) << "the assembler knows it";
    EXPECT_EQ(f->argument_bytes(), 4 * library_call_slots(*d));
  }
  // The common functions, those of the pictures, shades and bars with the model, those of
  // the texts, those of the menus and focus, and the HUD's.
  EXPECT_EQ(seen.size(), 27u + 10u + 6u + 12u + 2u + 4u + 9u + 1u + 4u + 10u + 12u + 4u + 3u + 2u + 12u + 9u + 1u + 3u + 2u +
                             10u + 11u + 13u + 6u + 14u);
  // The terms above come to 133 on the first line and 10 + 11 + 13 + 6 + 14 = 54 on the second. A
  // new function changes both the term of its group and this total.
  EXPECT_EQ(seen.size(), 187u);
}

// A call can be refused at two stages: by the assembler, whose error names the line of the script,
// and while the script is loaded, whose report names the function.
TEST_F(widget_functions, a_signature_that_is_not_registered_fails_to_link)
{
  const auto assembled = [](const std::string& call) {
    return assemble_script("object g global\nfunction g()\npsh imm 0\n" + call + "\nret\nend\n").error;
  };
  // The signature is matched as exact text: the registered one is move_to(num,num), and the single
  // space after the comma is enough to make it unknown.
  EXPECT_EQ(assembled("bsl widget \"move_to(num, num)\""),
            "line 4: unknown library function widget move_to(num, num)");
  EXPECT_EQ(assembled("bsl bitmap_widget \"show()\""), "line 4: unknown library function bitmap_widget show()")
      << "a type's functions are its own, not its parent's";
  // load_g() returns the reports made while loading, so no pass() is needed to see this one.
  const std::string reports = load_g("psh imm 0\nbsl vrep_widget \"show()\"");
  EXPECT_NE(reports.find("library function vrep_widget::show() not found"), std::string::npos) << reports;
}

// Statics: 0 the holder, 4 a bitmap, 8 a rectangle, 12 six tiles, 16 a scaling bitmap, 20 a
// shade, 24 to 36 bars of the directions 7, -1, 3.8 and 0, 40 on the numbers they answer,
// and a mark below everything, which must come back as it was pushed.
TEST_F(widget_functions, the_creation_functions_build_under_the_holder_on_layer_0)
{
  // Each creation call takes its arguments off the stack and leaves one handle, which is popped at
  // once. Only 1234 then remains for the last pop; a call that took or left a slot too many would
  // put something else into slot 40.
  load_g("psh imm 1234\n"
         "bsl \"get_widget_holder()\"\npop static g 0\n"
         "psh str \"gradient\"\nbsl \"create_bitmap_widget(str)\"\npop static g 4\n"
         "bsl \"create_rect_widget()\"\npop static g 8\n"
         "psh str \"tiles\"\nbsl \"create_bitmap6_widget(str)\"\npop static g 12\n"
         "psh str \"gradient\"\nbsl \"create_scaling_bitmap_widget(str)\"\npop static g 16\n"
         "bsl \"create_shade_widget()\"\npop static g 20\n"
         "psh imm 7\nbsl \"create_fluid_bar_widget(num)\"\npop static g 24\n"
         "psh imm -1\nbsl \"create_fluid_bar_widget(num)\"\npop static g 28\n"
         "psh imm 3.8\nbsl \"create_fluid_bar_widget(num)\"\npop static g 32\n"
         "psh imm 0\nbsl \"create_fluid_bar_widget(num)\"\npop static g 36\n"
         "pop static g 40",
         "", 64);
  // An empty string means that none of the calls reported anything, so the handles below can be
  // expected to lead to widgets.
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(widget_at(0), &holder());
  const auto* bitmap = widget_at<bitmap_widget>(4);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->is_open());
  EXPECT_EQ(bitmap->get_name(), stringx("script bitmap widg"));
  EXPECT_FALSE(bitmap->is_shown()) << "the script shows it";
  const auto* rect = widget_at<bitmap_widget>(8);
  ASSERT_NE(rect, nullptr);
  EXPECT_FALSE(rect->get_material().has_texture()) << "a rectangle opens nothing";
  ASSERT_NE(widget_at<background_widget>(12), nullptr);
  // The script names only the stem, tiles, while the fixture wrote tiles0 to tiles5; each of the
  // six pictures becomes a child of the background widget.
  EXPECT_EQ(widget_at(12)->get_children().size(), 6u);
  const auto* scaling = widget_at<scaling_bitmap_widget>(16);
  ASSERT_NE(scaling, nullptr);
  // Scrolling texts are given this same name by their own creation function, so the class and not
  // the name tells the two apart.
  EXPECT_EQ(scaling->get_name(), stringx("script scroll_text_block widg"));
  const auto* shade = widget_at<shade_widget>(20);
  ASSERT_NE(shade, nullptr);
  // Sizes are fractions of the screen, so 1 is its whole width: a new shade covers the screen from
  // side to side in opaque black.
  EXPECT_EQ(shade->get_width(), 1.0f);
  EXPECT_EQ(shade->get_color(0).r, 0.0f);
  EXPECT_EQ(shade->get_color(0).a, 1.0f);
  // The entries follow the order in which the script made the bars. The bar at i = 2 is read from
  // slot 24 + 4 * 2 = 32, was created with 3.8 and must point to DIR_TOP; 7 and -1 both end up as
  // DIR_LEFT.
  const widget::widget_dir_e dirs[] = {widget::DIR_LEFT, widget::DIR_LEFT, widget::DIR_TOP, widget::DIR_RIGHT};
  for (int i = 0; i < 4; ++i) {
    const auto* bar = widget_at<fluid_bar>(24 + 4 * i);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->get_direction(), dirs[i]) << i;
    // A new bar measures 40 by 10 pixels of a 640 by 480 screen, whichever direction it was given.
    EXPECT_FLOAT_EQ(bar->get_width(), 40.0f / 640.0f);
    EXPECT_FLOAT_EQ(bar->get_height(), 10.0f / 480.0f);
  }
  EXPECT_EQ(num(40), 1234.0f) << "the stack is as it was";
  for (const widget* child : holder().get_children()) {
    EXPECT_EQ(child->get_parent(), &holder());
    EXPECT_EQ(child->get_layer(), 0);
  }
  // The nine are the bitmap, the rectangle, the tiled background, the scaling bitmap, the shade
  // and four bars. The six tiles hang under their background and do not count here.
  EXPECT_EQ(holder().get_children().size(), 10u) << "nine and the holder's timer";
}

// Statics: 0 the bitmap, then what its queries answer, each a slot on.
TEST_F(widget_functions, the_common_functions_move_scale_turn_fade_and_answer)
{
  // The immediate calls come first, each followed by the query that reads its effect, because the
  // timed calls after them change the same properties. The loop at the end sleeps a frame at a
  // time and sets slot 48 only once no change is pending.
  load_g("psh str \"gradient\"\nbsl \"create_bitmap_widget(str)\"\npop static g 0\n"
         "psh imm 1234\n"
         "psh static g 0\nbsl widget \"show()\"\n"
         "psh static g 0\nbsl widget \"is_shown()\"\npop static g 4\n"
         "psh static g 0\npsh imm 320\npsh imm 240\nbsl widget \"move_to(num,num)\"\n"
         "psh static g 0\nbsl widget \"get_x()\"\npop static g 8\n"
         "psh static g 0\nbsl widget \"get_y()\"\npop static g 12\n"
         "psh static g 0\npsh imm 2\nbsl widget \"scale_to(num)\"\n"
         "psh static g 0\nbsl widget \"get_left()\"\npop static g 16\n"
         "psh static g 0\nbsl widget \"get_right()\"\npop static g 20\n"
         "psh static g 0\nbsl widget \"get_top()\"\npop static g 24\n"
         "psh static g 0\nbsl widget \"get_bottom()\"\npop static g 28\n"
         "psh static g 0\npsh imm 0.5\nbsl widget \"fade_to(num)\"\n"
         "psh static g 0\nbsl widget \"is_faded()\"\npop static g 32\n"
         "psh static g 0\npsh imm 0\npsh imm 1\npsh imm 0.5\npsh imm 0.25\nbsl widget \"move_to(num,num,num,num)\"\n"
         "psh static g 0\npsh imm 0\npsh imm 1\npsh imm 3\nbsl widget \"scale_to(num,num,num)\"\n"
         "psh static g 0\npsh imm 0\npsh imm 1\npsh imm 1.5\nbsl widget \"rotate_to(num,num,num)\"\n"
         "psh static g 0\npsh imm 0\npsh imm 1\npsh imm 1\nbsl widget \"fade_to(num,num,num)\"\n"
         "psh static g 0\nbsl widget \"is_wevents_pending()\"\npop static g 36\n"
         "psh static g 0\nbsl widget \"get_text()\"\npop static g 40\n"
         "pop static g 44\n"
         "waiting:\nbsl \"wait_frame()\"\npsh static g 0\nbsl widget \"is_wevents_pending()\"\nbf done\nbra waiting\n"
         "done:\npsh imm 1\npop static g 48",
         "", 64);
  widget* w = nullptr;
  std::string reports;
  // pass() runs the script as far as its next wait_frame(), then the holder is moved on by a
  // sixtieth of a second. The changes last one second, about 60 frames, so 70 leaves some room and
  // still ends the loop if the script never finishes.
  for (int frame = 0; frame < 70 && num(48) == 0.0f; ++frame) {
    reports += pass();
    // The bitmap is created before the first wait, so slot 0 holds its handle from the first pass
    // on, and one lookup is enough.
    if (!w)
      w = widget_at(0);
    holder().frame_advance(1.0f / 60.0f);
  }
  EXPECT_EQ(reports, "");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(num(4), 1.0f);
  // Pixels are turned into fractions: 320 / 640 and 240 / 480 are both 0.5. The timed move passes
  // 0.5 and 0.25, which are kept as they are.
  EXPECT_FLOAT_EQ(num(8), 0.5f);
  EXPECT_FLOAT_EQ(num(12), 0.5f);
  EXPECT_FLOAT_EQ(num(16), 0.5f);
  EXPECT_FLOAT_EQ(num(20), 0.5f + 2.0f * 0.1f) << "twice the natural width";
  // The natural height of a picture is measured against 448 lines and not 480, so the 32 pixels of
  // the gradient are 32 / 448 high, doubled here by the scale.
  EXPECT_FLOAT_EQ(num(28), 0.5f + 2.0f * 32.0f / 448.0f);
  EXPECT_EQ(num(32), 1.0f);
  EXPECT_EQ(num(36), 1.0f);
  EXPECT_EQ(str(40), "(null)") << "a bitmap has no text";
  EXPECT_EQ(num(44), 1234.0f);
  EXPECT_EQ(num(48), 1.0f) << "the script waited for its changes";
  EXPECT_FLOAT_EQ(w->get_x(), 0.5f);
  EXPECT_FLOAT_EQ(w->get_y(), 0.25f);
  EXPECT_FLOAT_EQ(w->get_scale_y(), 3.0f) << "both axes";
  EXPECT_FLOAT_EQ(w->get_rotation(), 1.5f);
  // The immediate fade had left the alpha at 0.5, so a value of 1 shows that the timed fade ran to
  // its end.
  EXPECT_EQ(w->get_color(2).a, 1.0f);
}

TEST_F(widget_functions, layers_are_truncated_and_clamped_by_set_layer_but_not_by_geometry)
{
  struct row
  {
    const char* call;
    int layer;
  };
  // set_layer(num) keeps the result within 0 to 11, so 40 and 12 both become 11, and it drops the
  // fraction, so 5.9 becomes 5. geometry() drops the fraction too but lets 14 through.
  const row rows[] = {
      {"psh imm -3\nbsl widget \"set_layer(num)\"", 0},
      {"psh imm 40\nbsl widget \"set_layer(num)\"", 11},
      {"psh imm 5.9\nbsl widget \"set_layer(num)\"", 5},
      {"psh imm 12\nbsl widget \"set_layer(num)\"", 11},
      {"psh imm 0.25\npsh imm 0.5\npsh imm 14.7\npsh imm 2\nbsl widget \"geometry(num,num,num,num)\"", 14},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    // The handle is pushed before the row's text because a call expects its widget beneath its
    // arguments. Every row builds a rectangle of its own, and slot 0 holds the latest.
    load_g("bsl \"create_rect_widget()\"\npop static g 0\npsh static g 0\n" + std::string(r.call));
    EXPECT_EQ(pass(), "");
    ASSERT_NE(widget_at(0), nullptr);
    EXPECT_EQ(widget_at(0)->get_layer(), r.layer);
  }
  // After the loop slot 0 still holds the rectangle of the last row, the one that called
  // geometry() with x 0.25, y 0.5, layer 14.7 and scale 2.
  EXPECT_FLOAT_EQ(widget_at(0)->get_x(), 0.25f);
  EXPECT_FLOAT_EQ(widget_at(0)->get_scale_y(), 2.0f);
}

// Statics: 0 the bitmap, 4 the shade, 8 the bar, 12 the scaling bitmap, 16 on the answers.
TEST_F(widget_functions, pictures_shades_and_bars_take_their_own_functions)
{
  // The order of the calls matters: the size queries stand between the two resizes of the bitmap,
  // and the bar gets its full value before the values that are measured against it.
  load_g("psh str \"gradient\"\nbsl \"create_bitmap_widget(str)\"\npop static g 0\n"
         "bsl \"create_shade_widget()\"\npop static g 4\n"
         "psh imm 1\nbsl \"create_fluid_bar_widget(num)\"\npop static g 8\n"
         "psh str \"gradient\"\nbsl \"create_scaling_bitmap_widget(str)\"\npop static g 12\n"
         "psh static g 0\npsh imm 0.5\npsh imm 0.25\npsh imm 1\nbsl bitmap_widget \"set_color(vector3d)\"\n"
         "psh static g 0\nbsl bitmap_widget \"flip_horiz()\"\n"
         "psh static g 0\nbsl bitmap_widget \"flip_vert()\"\n"
         "psh static g 0\npsh imm 128\npsh imm 96\nbsl bitmap_widget \"resize(num,num)\"\n"
         "psh static g 0\nbsl bitmap_widget \"get_scaled_width()\"\npop static g 16\n"
         "psh static g 0\nbsl bitmap_widget \"get_scaled_height()\"\npop static g 20\n"
         "psh static g 0\nbsl bitmap_widget \"get_width()\"\npop static g 24\n"
         "psh static g 0\nbsl bitmap_widget \"get_height()\"\npop static g 28\n"
         "psh static g 0\npsh imm 0\npsh imm 0\npsh imm 0.05\npsh imm 0.025\nbsl bitmap_widget "
         "\"set_subrect(num,num,num,num)\"\n"
         "psh static g 0\npsh imm 1\npsh imm 0\npsh imm 0\npsh imm 3\nbsl bitmap_widget \"add_border(vector3d,num)\"\n"
         "psh static g 0\npsh imm 0.5\npsh imm 1\nbsl bitmap_widget \"set_origin(num,num)\"\n"
         "psh static g 0\npsh imm 0\npsh imm 0\npsh imm 64\npsh imm 48\nbsl bitmap_widget "
         "\"resize(num,num,num,num)\"\n"
         "psh static g 4\npsh imm 0.2\npsh imm 0.4\npsh imm 0.6\npsh imm 0.5\nbsl shade_widget "
         "\"set_color(vector3d,num)\"\n"
         "psh static g 4\npsh imm 320\npsh imm 120\nbsl shade_widget \"resize(num,num)\"\n"
         "psh static g 4\nbsl shade_widget \"get_width()\"\npop static g 32\n"
         "psh static g 4\nbsl shade_widget \"get_height()\"\npop static g 36\n"
         "psh static g 8\npsh imm 0\npsh imm 1\npsh imm 0\nbsl fluid_bar_widget \"set_color(vector3d)\"\n"
         "psh static g 8\npsh imm 128\npsh imm 16\nbsl fluid_bar_widget \"resize(num,num)\"\n"
         "psh static g 8\npsh imm 10\nbsl fluid_bar_widget \"set_full_val(num)\"\n"
         "psh static g 8\npsh imm 12\nbsl fluid_bar_widget \"set_val(num)\"\n"
         "psh static g 8\npsh imm 4\nbsl fluid_bar_widget \"set_abs_val(num)\"\n"
         "psh static g 8\npsh imm 0.5\nbsl fluid_bar_widget \"set_fill_rate(num)\"\n"
         "psh static g 8\npsh imm 2\nbsl fluid_bar_widget \"set_empty_rate(num)\"\n"
         "psh static g 8\nbsl fluid_bar_widget \"get_width()\"\npop static g 40\n"
         "psh static g 8\nbsl fluid_bar_widget \"get_height()\"\npop static g 44\n"
         "psh static g 12\npsh imm 128\npsh imm 64\nbsl scaling_bitmap_widget \"resize(num,num)\"\n"
         "psh static g 12\npsh imm 64\npsh imm 32\npsh imm 2\nbsl scaling_bitmap_widget "
         "\"set_desired_scale(num,num,num)\"",
         "", 64);
  EXPECT_EQ(pass(), "");
  auto* b = widget_at<bitmap_widget>(0);
  ASSERT_NE(b, nullptr);
  // resize(128,96) gives 128 / 640 and 96 / 480, both 0.2. It changes the scaled size alone:
  // get_width() and get_height() below still answer the natural 64 / 640 and 32 / 448.
  EXPECT_FLOAT_EQ(num(16), 0.2f);
  EXPECT_FLOAT_EQ(num(20), 0.2f);
  EXPECT_FLOAT_EQ(num(24), 0.1f);
  EXPECT_FLOAT_EQ(num(28), 32.0f / 448.0f);
  EXPECT_EQ(b->get_color(1).g, 0.25f);
  EXPECT_EQ(b->get_corner_map(0), 3) << "flipped both ways";
  EXPECT_EQ(b->get_subrect()[2], 0.05f);
  EXPECT_EQ(b->get_border_width(), 3.0f);
  EXPECT_EQ(b->get_origin_y(), 1.0f);
  EXPECT_TRUE(b->is_wevents_pending()) << "the timed resize";
  // The timed resize only takes effect when a frame goes by, even with zeros as its first two
  // arguments. One step is enough to bring the width to 64 / 640 = 0.1.
  b->frame_advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(b->get_scaled_width(), 0.1f);
  const auto* shade = widget_at<shade_widget>(4);
  EXPECT_EQ(shade->get_color(3).a, 0.5f);
  EXPECT_FLOAT_EQ(num(32), 0.5f);
  EXPECT_FLOAT_EQ(num(36), 0.25f);
  const auto* bar = widget_at<fluid_bar>(8);
  EXPECT_EQ(bar->get_full(), 10.0f);
  EXPECT_EQ(bar->get_target(), 4.0f) << "12 is lowered to 10, then 4 is set at once";
  EXPECT_EQ(bar->get_current(), 4.0f);
  EXPECT_EQ(bar->get_abs_color(0).r, 0.0f);
  EXPECT_FLOAT_EQ(num(40), 0.2f);
  EXPECT_FLOAT_EQ(num(44), 16.0f / 480.0f);
  auto* scaling = widget_at<scaling_bitmap_widget>(12);
  scaling->frame_advance(1.0f / 60.0f);
  // The width started at 128 / 640 = 0.2 and is heading for 64 / 640 = 0.1; one frame with 2 as
  // the last argument leaves it at 96 / 640 = 0.15.
  EXPECT_FLOAT_EQ(scaling->get_scaled_width(), 0.15f) << "half way from 128 to 64 pixels";
}

TEST_F(widget_functions, hiding_all_hides_the_holders_children_and_leaves_the_holder)
{
  // New widgets start hidden, so the script shows both before it hides them all; without that the
  // checks would pass whatever hide_all_widgets() did.
  load_g("bsl \"create_rect_widget()\"\npop static g 0\npsh static g 0\nbsl widget \"show()\"\n"
         "bsl \"create_shade_widget()\"\npop static g 4\npsh static g 4\nbsl widget \"show()\"\n"
         "bsl \"hide_all_widgets()\"");
  EXPECT_EQ(pass(), "");
  EXPECT_FALSE(widget_at(0)->is_shown());
  EXPECT_FALSE(widget_at(4)->is_shown());
  EXPECT_TRUE(holder().is_shown());
}

TEST_F(widget_functions, a_scripted_subtitle_shows_its_text_in_its_colour_at_full_alpha)
{
  // The line that shows subtitles must exist before the script asks for it, and it is taken down
  // again at the end of the test.
  subtitles_init();
  load_g("psh str \"gate\"\npsh imm 1\npsh imm 0.5\npsh imm 0\nbsl \"subtitle(str,vector3d)\"");
  EXPECT_EQ(pass(), "");
  const text_block_widget* line = get_subtitle_widget();
  EXPECT_TRUE(line->is_shown());
  EXPECT_EQ(*line->get_widget_text(), stringx("gate"));
  // The script passes three numbers for the colour and none for the alpha, so the 1 expected below
  // is supplied by the call.
  const color c = line->get_block_info().col;
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // The checks above are EXPECTs, which carry on after a failure, so this is reached in any case.
  // An ASSERT among them would return early and leave the subtitles set up.
  subtitles_kill();
}

TEST_F(widget_functions, a_deleted_widget_goes_with_its_subtree_and_its_values_read_as_stale)
{
  // Deleting the widget leaves the handle in slot 0 as it was. The last call pushes that handle
  // again, and it no longer leads to a widget.
  load_g("psh str \"tiles\"\nbsl \"create_bitmap6_widget(str)\"\npop static g 0\n"
         "psh static g 0\nbsl \"delete_widget(widget)\"\n"
         "psh imm 0\nbsl \"delete_widget(widget)\"\n"
         "psh static g 0\nbsl widget \"get_x()\"\npop static g 4");
  const std::string reports = pass();
  EXPECT_EQ(holder().get_children().size(), 1u) << "only the holder's timer";
  EXPECT_EQ(reports.find("delete_widget"), std::string::npos) << "a null widget is passed over quietly: " << reports;
  EXPECT_NE(reports.find("widget::get_x(): the widget is null, unset or stale"), std::string::npos) << reports;
  EXPECT_EQ(num(4), 0.0f);
}

TEST_F(widget_functions, the_game_keeps_its_holder_and_its_hud_from_deletion)
{
  // The list mixes several classes, and the loop needs one type for all of them, hence the casts
  // to widget*.
  for (widget* kept : {&holder(), static_cast<widget*>(the_game->get_interface_widget()),
                       static_cast<widget*>(&the_game->get_interface_widget()->get_score_text()),
                       static_cast<widget*>(&the_game->get_script_widget_holder()->get_timer())}) {
    SCOPED_TRACE(kept->get_name().c_str());
    // These widgets were not made by a script, so their handles are written into the script as
    // hexadecimal constants.
    load_g(push_handle(*kept) + "bsl \"delete_widget(widget)\"");
    const std::string reports = pass();
    EXPECT_NE(reports.find("delete_widget(widget): the game keeps the widget"), std::string::npos) << reports;
  }
  EXPECT_NE(the_game->get_script_widget_holder(), nullptr);
  EXPECT_EQ(the_game->get_interface_widget()->get_children().size(), 6u);
}

// Bad values of every kind are reported, and the call leaves its neutral result.
TEST_F(widget_functions, null_unset_stale_and_wrong_class_values_are_reported)
{
  auto* gone = new widget("gone", &holder(), 0.0f, 0.0f);
  // The handle has to be taken while the widget still exists; once it is deleted, the text holds a
  // handle that was valid and is now stale.
  const std::string stale = push_handle(*gone);
  delete gone;
  auto* shade = new shade_widget("shade", &holder(), 0.0f, 0.0f, 1.0f, 1.0f, color{0, 0, 0, 1});
  auto* bitmap = new bitmap_widget("bitmap", &holder(), 0.0f, 0.0f, 0);
  struct row
  {
    std::string value;
    std::string call;
    std::string report;
  };
  // A value that leads to no widget gets the same wording in every case, while a widget of another
  // class is reported with the class that was expected. Every call listed leaves one result, which
  // the script below relies on.
  const row rows[] = {
      {"psh imm 0\n", "bsl widget \"get_x()\"", "widget::get_x(): the widget is null, unset or stale"},
      {"psh imm 0x7BAD05CF\n", "bsl widget \"is_shown()\"", "widget::is_shown(): the widget is null, unset or stale"},
      {stale, "bsl widget \"get_bottom()\"", "widget::get_bottom(): the widget is null, unset or stale"},
      {push_handle(*shade), "bsl bitmap_widget \"get_width()\"",
       "bitmap_widget::get_width(): the widget is not a bitmap_widget"},
      {push_handle(*bitmap), "bsl fluid_bar_widget \"get_height()\"",
       "fluid_bar_widget::get_height(): the widget is not a fluid_bar_widget"},
      {push_handle(*shade), "bsl \"to_bitmap_widget(widget)\"", "to_bitmap_widget(widget): the widget 'shade' is not"},
      {push_handle(*bitmap), "bsl \"to_text_block_widget(widget)\"",
       "to_text_block_widget(widget): the widget 'bitmap' is not"},
      {"psh imm 0\n", "bsl widget \"get_text()\"", "widget::get_text(): the widget is null, unset or stale"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    // The first pop takes the result and the second the mark. A refused call that left its
    // argument behind, or left no result, would shift the two and put something other than 1234
    // into slot 4.
    load_g("psh imm 1234\n" + r.value + r.call + "\npop static g 0\npop static g 4");
    const std::string reports = pass();
    EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
    EXPECT_EQ(num(0), 0.0f) << "the neutral result";
    EXPECT_EQ(num(4), 1234.0f) << "the stack is as it was";
  }
  // One script mixes calls that must work with one that must be refused: the cast and set_layer()
  // on the bitmap, then a move of the deleted widget, whose report does not undo the others.
  load_g(push_handle(*bitmap) + "bsl \"to_bitmap_widget(widget)\"\npop static g 0\n" + push_handle(*bitmap) +
         "psh imm 10\nbsl widget \"set_layer(num)\"\n" + stale + "psh imm 1\npsh imm 2\nbsl widget \"move_to(num,num)\"");
  const std::string reports = pass();
  EXPECT_EQ(widget_at(0), bitmap) << "a cast of the right class hands the same widget on";
  EXPECT_EQ(bitmap->get_layer(), 10);
  EXPECT_NE(reports.find("widget::move_to(num,num): the widget is null, unset or stale"), std::string::npos);
}

TEST_F(widget_functions, without_a_level_nothing_is_created)
{
  // This takes the holder away, so holder(), which dereferences the game's pointer, cannot be used
  // in the rest of this test.
  the_game->hud_clear();
  load_g("bsl \"create_shade_widget()\"\npop static g 0\nbsl \"get_widget_holder()\"\npop static g 4\n"
         "bsl \"hide_all_widgets()\"");
  const std::string reports = pass();
  EXPECT_NE(reports.find("create_shade_widget(): there is no script widget holder"), std::string::npos) << reports;
  EXPECT_EQ(num(0), 0.0f);
  EXPECT_EQ(num(4), 0.0f);
}

TEST_F(widget_functions, the_layout_queries_answer_the_screen_safe_pixels)
{
  load_g("bsl \"get_screensafe_left()\"\npop static g 0\nbsl \"get_screensafe_top()\"\npop static g 4\n"
         "bsl \"get_screensafe_right()\"\npop static g 8\nbsl \"get_screensafe_bottom()\"\npop static g 12\n"
         "bsl \"get_hero_status_widget_bottom()\"\npop static g 16");
  EXPECT_EQ(pass(), "");
  // These answers are in pixels, not fractions. The margins are 45 on the left and 640 - 595 = 45
  // on the right, but 50 at the top and 480 - 440 = 40 at the bottom.
  EXPECT_EQ(num(0), 45.0f);
  EXPECT_EQ(num(4), 50.0f);
  EXPECT_EQ(num(8), 595.0f);
  EXPECT_EQ(num(12), 440.0f);
  EXPECT_EQ(num(16), 0.0f) << "no hero status bar yet";
}
} // namespace
