/*
 * Gives scripts their text widgets: text with buttons, text blocks, vibrating and blurred blocks,
 * text files, scrolling texts and the subtitle line. Each struct is one script function, and the
 * table at the end pairs it with its owning type, signature and result type, which
 * text_widget_entries hands out. A call pops its arguments from the last to the first, then the
 * widget it is made on, and goes on to the widget class only when what it popped is usable.
 * Creation functions hang the new widget under the script widget holder and leave its handle, or a
 * null handle when nothing could be made. The functions keep no state of their own; what lasts
 * between calls is in the widgets.
 */
#include "ui/scroll_text_widget.h"
#include "ui/screen_widgets.h"
#include "ui/subtitles.h"
#include "ui/text_file_widget.h"
#include "ui/text_with_buttons_widget.h"
#include "ui/widget_lib_support.h"

namespace
{
// The flag that set_hidden_during_pause switches, under a shorter name.
constexpr unsigned hidden_in_pause = widget::flag_hidden_during_pause;

// A string result: the line's text, or null without one.
bool leave_text_line(vm_stack& stack, const stringx* line)
{
  // A null handle stands in for the missing string, so the one result slot is filled either way
  // and the script can test for the end of the lines.
  return line ? push_script_string(stack, *line) : stack.push_handle(0);
}

// "create_text_with_buttons_widget(str,str,num)": the font, the text and the scale.
struct slf_create_text_with_buttons_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  // All three arguments come off before any is tested, so a failed call leaves the stack as even
  // as a good one. The order is the reverse of the signature: the scale is on top, then the text,
  // with the font at the bottom.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float scale = stack.pop_num();
    const stringx* text = pop_str(stack);
    const stringx* font_name = pop_str(stack);
    // The holder is asked for only when both strings are there. It is also null when parent finds
    // no level loaded or may_make refuses another widget, so this one test covers every reason not
    // to build.
    widget* holder = text && font_name ? parent(stack) : nullptr;
    // The widget starts at 0, 0 and the script places it with move_to. Going through leave puts it
    // on layer 0 before its handle is pushed.
    return leave(stack, holder ? new text_with_buttons_widget("scripttextbuttons", holder, 0.0f, 0.0f, *text,
                                                              *font_name, scale)
                               : nullptr);
  }
};

// A block of the font and text on top of the stack, in the scripts' settings.
template <class W, int max_lines>
class block_creation : public widget_creation
{
public:
  using widget_creation::widget_creation;
  // W needs a constructor taking a label, a parent, a position and a block_info_t. The signature
  // is font first, text second, so the text is on top and is popped first.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* text = pop_str(stack);
    const stringx* font_name = pop_str(stack);
    widget* holder = text && font_name ? parent(stack) : nullptr;
    // leave skips the layer for a null widget and pushes a null handle, so the script still gets
    // its one result.
    if (!holder)
      return leave(stack, nullptr);
    // Fields not set below, the two alignments among them, keep what a new block_info_t holds
    // until the script changes them.
    block_info_t info;
    info.scale = 0.95f;
    info.font_name = *font_name;
    // The template argument: 10 for a plain block, 5 for a vibrating one. The script can change a
    // plain block's limit later with set_max_lines.
    info.max_lines = max_lines;
    info.line_spacing = 20.0f;
    // With the scale and line spacing above, a starting value that the block's setters can replace
    // one at a time.
    info.max_width = 620.0f;
    info.line_break = stringx("\n");
    info.text = *text;
    info.col = color{1.0f, 1.0f, 1.0f, 1.0f};
    // The settings go in whole with the constructor, so the block has its font, limits and text
    // from the start and needs no setter calls here.
    return leave(stack, new W(label(), holder, 0.0f, 0.0f, info));
  }

protected:
  // The name given to the new widget. It is asked for while the function runs, not while it is
  // constructed, so the override of the final struct is the one reached.
  virtual const char* label() const = 0;
};

// Shares the whole creation path with the vibrating block below; the two differ in widget class,
// line limit and label.
struct slf_create_text_block_widget_t final : block_creation<text_block_widget, 10>
{
  using block_creation::block_creation;
  const char* label() const override { return "script text_block widg"; }
};

// Half the line limit of the plain block, 5 against 10, with the same font scale, spacing and
// width.
struct slf_create_vibe_text_block_widget_t final : block_creation<vibe_text_block_widget, 5>
{
  using block_creation::block_creation;
  const char* label() const override { return "script vibe_text_block widg"; }
};

struct slf_create_blur_text_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  // There are no arguments to pop: the script fills the widget afterwards through add_text_widget.
  bool operator()(vm_stack& stack, entry_t) override
  {
    widget* holder = parent(stack);
    // Uses leave_as_made, so unlike the blocks above this widget is not put on layer 0 and keeps
    // the layer its constructor gave it.
    return leave_as_made(stack, holder ? new blur_text_widget("script blur_text_block widg", holder, 0.0f, 0.0f)
                                       : nullptr);
  }
};

// "text_with_buttons_widget".

struct slf_text_with_buttons_widget_set_text_t final : widget_string_call<text_with_buttons_widget>
{
  using widget_string_call::widget_string_call;
  // Reached only when both the widget and the string are good; the base pops the string first
  // because the widget lies beneath it.
  void act(text_with_buttons_widget& w, const stringx& text) const override { w.set_text(text); }
};

// With N at 0 the base pops no numbers and goes straight to the widget. Its array still has one
// element, as C++ has no arrays of length zero, and the pointer handed over is left unnamed here
// because it carries no argument.
struct slf_text_with_buttons_widget_show_t final : widget_call<text_with_buttons_widget, 0>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float*) const override { w.show(); }
};

struct slf_text_with_buttons_widget_hide_t final : widget_call<text_with_buttons_widget, 0>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float*) const override { w.hide(); }
};

// The base fills its array from the back, so indices follow the script's order. For move_to(10,
// 20) the 20 is popped first into a[1] and the 10 into a[0], which gives x 10 and y 20.
struct slf_text_with_buttons_widget_move_to_t final : widget_call<text_with_buttons_widget, 2>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float* a) const override { w.move_to(a[0], a[1]); }
};

// A bad widget is reported and answers 0, so a script can't tell it from a real width of 0 by the
// number alone.
struct slf_text_with_buttons_widget_get_width_t final : widget_query<text_with_buttons_widget>
{
  using widget_query::widget_query;
  float answer(const text_with_buttons_widget& w) const override { return w.get_width(); }
};

struct slf_text_with_buttons_widget_get_height_t final : widget_query<text_with_buttons_widget>
{
  using widget_query::widget_query;
  float answer(const text_with_buttons_widget& w) const override { return w.get_height(); }
};

// The signature has one argument, but a vector3d fills three number slots, hence N is 3. Alpha is
// fixed at 1, so a script can't make this widget translucent through its colour, while the text
// block's set_color takes an alpha too.
struct slf_text_with_buttons_widget_set_color_t final : widget_call<text_with_buttons_widget, 3>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float* a) const override { w.set_color(color{a[0], a[1], a[2], 1.0f}); }
};

struct slf_text_with_buttons_widget_set_scale_t final : widget_call<text_with_buttons_widget, 1>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float* a) const override { w.scale_to(a[0]); }
};

// Truncated, not clamped.
struct slf_text_with_buttons_widget_set_layer_t final : widget_call<text_with_buttons_widget, 1>
{
  using widget_call::widget_call;
  // Replaces the layer 0 that the widget was given when it was made.
  void act(text_with_buttons_widget& w, const float* a) const override { w.set_layer(slf::to_int(a[0])); }
};

struct slf_text_with_buttons_widget_set_hidden_during_pause_t final : widget_call<text_with_buttons_widget, 1>
{
  using widget_call::widget_call;
  void act(text_with_buttons_widget& w, const float* a) const override
  {
    // The number is read as a truth value and becomes the new state of the flag, so one script
    // function both sets and clears it.
    w.set_flag_recursive(hidden_in_pause, slf::is_true(a[0]));
  }
};

// "text_block_widget".

struct slf_text_block_widget_set_text_t final : widget_string_call<text_block_widget>
{
  using widget_string_call::widget_string_call;
  void act(text_block_widget& w, const stringx& text) const override { w.set_text(text); }
};

// Has a setter of its own on the block, so it needs no round trip through the settings as the
// alignment does.
struct slf_text_block_widget_set_scale_t final : widget_call<text_block_widget, 1>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override { w.set_scale(a[0]); }
};

// The setters of one field hand the whole settings back, which lays the lines out again.
struct slf_text_block_widget_set_align_t final : widget_call<text_block_widget, 2>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override
  {
    // Works on a copy of the current settings, so the text, font, colour and limits go back
    // unchanged along with the new alignments. Starting from a fresh block_info_t instead would
    // wipe them.
    block_info_t info = w.get_block_info();
    info.x_align = slf::to_int(a[0]);
    info.y_align = slf::to_int(a[1]);
    w.set_block_info(info);
  }
};

// Kept in one byte: 300 lines are 44.
struct slf_text_block_widget_set_max_lines_t final : widget_call<text_block_widget, 1>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override
  {
    block_info_t info = w.get_block_info();
    // The cast keeps the value modulo 256, so 256 becomes 0 and -1 becomes 255. A count from 0 to
    // 255 arrives as given.
    info.max_lines = static_cast<unsigned char>(slf::to_int(a[0]));
    w.set_block_info(info);
  }
};

struct slf_text_block_widget_set_line_spacing_t final : widget_call<text_block_widget, 1>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override
  {
    // Narrowed twice, first to a whole number and then to 16 bits. Values from -32768 to 32767
    // pass through; beyond that they wrap, so 40000 becomes -25536.
    w.set_line_spacing(static_cast<short>(slf::to_int(a[0])));
  }
};

struct slf_text_block_widget_set_max_width_t final : widget_call<text_block_widget, 1>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override
  {
    block_info_t info = w.get_block_info();
    // Stored as the float the script gave, with no rounding; it replaces the 620 set at creation.
    info.max_width = a[0];
    w.set_block_info(info);
  }
};

// Four slots for two script arguments: the vector3d fills a[0] to a[2] and the number after it is
// the alpha in a[3].
struct slf_text_block_widget_set_color_t final : widget_call<text_block_widget, 4>
{
  using widget_call::widget_call;
  void act(text_block_widget& w, const float* a) const override { w.set_color(color{a[0], a[1], a[2], a[3]}); }
};

struct slf_text_block_widget_get_width_t final : widget_query<text_block_widget>
{
  using widget_query::widget_query;
  float answer(const text_block_widget& w) const override { return w.get_width(); }
};

struct slf_text_block_widget_get_height_t final : widget_query<text_block_widget>
{
  using widget_query::widget_query;
  float answer(const text_block_widget& w) const override { return w.get_height(); }
};

struct slf_text_block_widget_get_x_t final : widget_query<text_block_widget>
{
  using widget_query::widget_query;
  float answer(const text_block_widget& w) const override { return w.get_x(); }
};

struct slf_text_block_widget_get_y_t final : widget_query<text_block_widget>
{
  using widget_query::widget_query;
  float answer(const text_block_widget& w) const override { return w.get_y(); }
};

// The count is turned into a float because script numbers travel on the stack as floats; whole
// numbers up to 16777216 stay exact.
struct slf_text_block_widget_get_lines_used_t final : widget_query<text_block_widget>
{
  using widget_query::widget_query;
  float answer(const text_block_widget& w) const override { return static_cast<float>(w.get_lines_used()); }
};

// "vibe_text_block_widget".

struct slf_set_vibe_text_block_widget_t final : widget_call<vibe_text_block_widget, 3>
{
  using widget_call::widget_call;
  // The three numbers reach the widget in the order the script wrote them. Scripts say vibe where
  // the widget class says jiggle, and the table at the end is where the two names meet.
  void act(vibe_text_block_widget& w, const float* a) const override { w.set_jiggle_rate(a[0], a[1], a[2]); }
};

struct slf_enable_vibe_text_block_widget_t final : widget_call<vibe_text_block_widget, 1>
{
  using widget_call::widget_call;
  void act(vibe_text_block_widget& w, const float* a) const override { w.enable_jiggle(a[0]); }
};

struct slf_disable_vibe_text_block_widget_t final : widget_call<vibe_text_block_widget, 0>
{
  using widget_call::widget_call;
  void act(vibe_text_block_widget& w, const float*) const override { w.disable_jiggle(); }
};

// Registered as set_vibe_center, so search for that name to find its callers in scripts.
struct slf_set_vibe_origin_t final : widget_call<vibe_text_block_widget, 2>
{
  using widget_call::widget_call;
  void act(vibe_text_block_widget& w, const float* a) const override { w.set_jiggle_origin(a[0], a[1]); }
};

// "blur_text_widget".

struct slf_blur_add_text_widget_t final : widget_function
{
  using widget_function::widget_function;
  // Takes two widgets: the block as an argument and the blurred text it is called on. The slot
  // number is on top, then the block, with the blurred text lowest.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int slot = slf::to_int(stack.pop_num());
    // The type is named here because the short form of pop_widget would report the type this
    // function is registered in, which is the blurred text's. The string should stay the same as
    // block_type below.
    text_block_widget* block = pop_widget<text_block_widget>(stack, "text_block_widget");
    blur_text_widget* blur = pop_widget<blur_text_widget>(stack);
    // Tested only after both handles are popped, so one bad widget doesn't leave the other on the
    // stack, and two bad ones are both reported.
    if (blur && block)
      blur->set_slot(slot, block);
    return true;
  }
};

struct slf_blur_text_set_offset_t final : widget_call<blur_text_widget, 2>
{
  using widget_call::widget_call;
  void act(blur_text_widget& w, const float* a) const override { w.set_offsets(a[0], a[1]); }
};

struct slf_blur_text_clear_t final : widget_call<blur_text_widget, 0>
{
  using widget_call::widget_call;
  void act(blur_text_widget& w, const float*) const override { w.clear_trails(); }
};

// "create_text_file_widget(str)": an empty name makes a widget for lines the script adds.
struct slf_create_text_file_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  // An empty name and a missing string are different cases: the first makes a widget without a
  // file, the second makes nothing and leaves null.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* file = pop_str(stack);
    widget* holder = file ? parent(stack) : nullptr;
    // holder can only be set when file is, so past this test both pointers are good and file can
    // be read without a test of its own.
    if (!holder)
      return leave_as_made(stack, nullptr);
    const char* name = "text file widget";
    // A length of 0 picks the constructor that takes no file name; the script then fills the
    // widget with add_line, add_large_line or read_line.
    return leave_as_made(stack, file->length() == 0 ? new text_file_widget(name, holder, 0.0f, 0.0f)
                                                    : new text_file_widget(name, holder, 0.0f, 0.0f, file->c_str()));
  }
};

struct slf_create_scroll_text_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  // Takes neither text nor position: strings, colour and display area come from later calls. The
  // layer is left as the constructor set it.
  bool operator()(vm_stack& stack, entry_t) override
  {
    widget* holder = parent(stack);
    return leave_as_made(stack, holder ? new scroll_text_widget("script scroll_text_block widg", holder) : nullptr);
  }
};

// "text_file_widget".

struct slf_get_text_t final : widget_function
{
  using widget_function::widget_function;
  // A bad widget and a widget with no line to give both end in a null string, so a script loop
  // that reads until null also stops on a bad handle.
  bool operator()(vm_stack& stack, entry_t) override
  {
    text_file_widget* w = pop_widget<text_file_widget>(stack);
    return leave_text_line(stack, w ? w->get_next_line() : nullptr);
  }
};

struct slf_text_file_widget_clear_surrounding_ws_t final : widget_call<text_file_widget, 0>
{
  using widget_call::widget_call;
  // Works on the lines held at the time of the call, so a script that adds lines later calls it
  // again for those.
  void act(text_file_widget& w, const float*) const override { w.kill_pre_post_ws_on_all_lines(); }
};

struct slf_text_file_widget_get_longest_length_t final : widget_query<text_file_widget>
{
  using widget_query::widget_query;
  float answer(const text_file_widget& w) const override { return static_cast<float>(w.get_longest_line()); }
};

// Holds the widget as const, unlike get_line, and so goes through the const peek_next_line. The
// result follows the same rule: the line, or null.
struct slf_text_file_widget_peek_next_line_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const text_file_widget* w = pop_widget<text_file_widget>(stack);
    return leave_text_line(stack, w ? w->peek_next_line() : nullptr);
  }
};

struct slf_text_file_widget_rewind_t final : widget_call<text_file_widget, 0>
{
  using widget_call::widget_call;
  void act(text_file_widget& w, const float*) const override { w.rewind(); }
};

struct slf_text_file_widget_get_num_lines_t final : widget_query<text_file_widget>
{
  using widget_query::widget_query;
  float answer(const text_file_widget& w) const override { return static_cast<float>(w.get_num_lines()); }
};

// x, y, the font, both alignments and a colour of full alpha.
struct slf_text_file_widget_make_renderable_t final : widget_function
{
  using widget_function::widget_function;
  // Seven arguments' worth of slots lie above the widget and must be popped in exactly the reverse
  // of the signature: colour, both alignments, font, y, x. Most are plain numbers, so a swapped
  // pair would compile and only show on screen.
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Takes the three colour slots in one go, so rgb.x is the first component the script gave.
    const vector3d rgb = slf::pop_vector(stack);
    const int ya = slf::to_int(stack.pop_num());
    const int xa = slf::to_int(stack.pop_num());
    const stringx* font_name = pop_str(stack);
    const float y = stack.pop_num();
    const float x = stack.pop_num();
    text_file_widget* w = pop_widget<text_file_widget>(stack);
    // Only the font and the widget can be missing. Without either the call does nothing, but every
    // slot has already been popped.
    if (w && font_name)
      w->make_renderable(x, y, *font_name, xa, ya, color{rgb.x, rgb.y, rgb.z, 1.0f});
    return true;
  }
};

struct slf_text_file_widget_get_height_t final : widget_query<text_file_widget>
{
  using widget_query::widget_query;
  float answer(const text_file_widget& w) const override { return w.get_height(); }
};

struct slf_text_file_widget_add_line_t final : widget_string_call<text_file_widget>
{
  using widget_string_call::widget_string_call;
  void act(text_file_widget& w, const stringx& text) const override { w.add_line(text); }
};

// Can't use widget_string_call, which pops a single string: here the width lies on top of the text
// and has to come off first.
struct slf_text_file_widget_add_large_line_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int width = slf::to_int(stack.pop_num());
    const stringx* text = pop_str(stack);
    text_file_widget* w = pop_widget<text_file_widget>(stack);
    if (w && text)
      w->add_large_line(*text, width);
    return true;
  }
};

struct slf_text_file_widget_remove_all_lines_t final : widget_call<text_file_widget, 0>
{
  using widget_call::widget_call;
  void act(text_file_widget& w, const float*) const override { w.remove_all_lines(); }
};

// The file, the line from 1 and the longest piece.
struct slf_text_file_widget_read_line_t final : widget_function
{
  using widget_function::widget_function;
  // The signature is file, line, longest piece, so the two numbers come off before the name. Both
  // are handed on as whole numbers without any check here.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int max_len = slf::to_int(stack.pop_num());
    const int line = slf::to_int(stack.pop_num());
    const stringx* file = pop_str(stack);
    text_file_widget* w = pop_widget<text_file_widget>(stack);
    if (w && file)
      w->read_line(file->c_str(), line, max_len);
    return true;
  }
};

// "scroll_text_widget".

// The text, then its font.
struct slf_add_string_scroll_text_widget_t final : widget_function
{
  using widget_function::widget_function;
  // The text comes first and the font last, the opposite of the functions that create blocks. Both
  // are strings, so mixing up the two pops would compile and use the text as a font name.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* font_name = pop_str(stack);
    const stringx* text = pop_str(stack);
    scroll_text_widget* w = pop_widget<scroll_text_widget>(stack);
    if (w && text && font_name)
      w->add_string(text->c_str(), font_name->c_str());
    return true;
  }
};

// The same four slots as the text block's colour: three for the vector3d, then the alpha.
struct slf_set_scroll_text_widget_color_t final : widget_call<scroll_text_widget, 4>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float* a) const override
  {
    w.set_string_color(color{a[0], a[1], a[2], a[3]});
  }
};

// A step the script takes itself: neither the creation function nor add_string here calls
// prepare_to_render.
struct slf_prepare_scroll_text_widget_t final : widget_call<scroll_text_widget, 0>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float*) const override { w.prepare_to_render(); }
};

struct slf_set_scroll_text_widget_display_area_t final : widget_call<scroll_text_widget, 2>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float* a) const override { w.set_display_area(a[0], a[1]); }
};

struct slf_scroll_text_widget_up_t final : widget_call<scroll_text_widget, 0>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float*) const override { w.advance_scroll_up(); }
};

struct slf_scroll_text_widget_down_t final : widget_call<scroll_text_widget, 0>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float*) const override { w.advance_scroll_down(); }
};

struct slf_scroll_text_widget_set_scroll_speed_t final : widget_call<scroll_text_widget, 1>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float* a) const override { w.set_scroll_speed(a[0]); }
};

// The number is read as a truth value, so it chooses between two methods and its size doesn't
// matter.
struct slf_scroll_text_widget_set_scroll_method_t final : widget_call<scroll_text_widget, 1>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float* a) const override { w.set_scroll_method(slf::is_true(a[0])); }
};

struct slf_scroll_text_widget_increase_scroll_speed final : widget_call<scroll_text_widget, 1>
{
  using widget_call::widget_call;
  void act(scroll_text_widget& w, const float* a) const override { w.increase_scroll_speed(a[0]); }
};

// The subtitle line in a colour of full alpha.
struct slf_subtitle_t final : widget_function
{
  using widget_function::widget_function;
  // A global function, so no widget handle lies under the arguments. The colour is on top and
  // takes three slots, with the text beneath; without a text nothing is shown and the script goes
  // on.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d rgb = slf::pop_vector(stack);
    const stringx* text = pop_str(stack);
    if (text)
      subtitle(text->c_str(), color(rgb.x, rgb.y, rgb.z, 1.0f));
    return true;
  }
};

// These names serve in the table both as the type a function belongs to and as the type a creation
// function returns. One constant for both keeps them from drifting apart.
constexpr const char* twb_type = "text_with_buttons_widget";
constexpr const char* block_type = "text_block_widget";
constexpr const char* vibe_type = "vibe_text_block_widget";
constexpr const char* blur_type = "blur_text_widget";
constexpr const char* file_type = "text_file_widget";
constexpr const char* scroll_type = "scroll_text_widget";

// Each row gives the owning type, the signature, the result type (empty for none) and the
// function's maker. The compiler doesn't compare a signature with what the function pops, so
// change both together, counting a vector3d as three: set_color(vector3d,num) goes with a
// widget_call of 4. One number too few would leave a slot behind, and the widget's handle would be
// read from the wrong place. Rows stand in registration order, so keep new ones from disturbing
// it.
const library_entry text_entries[] = {
    {widget_global_type, "create_text_with_buttons_widget(str,str,num)", twb_type,
     make_library_function<slf_create_text_with_buttons_widget_t>},
    {widget_global_type, "create_text_block_widget(str,str)", block_type, make_library_function<slf_create_text_block_widget_t>},
    {widget_global_type, "create_vibe_text_block_widget(str,str)", vibe_type,
     make_library_function<slf_create_vibe_text_block_widget_t>},
    {widget_global_type, "create_blur_text_widget()", blur_type, make_library_function<slf_create_blur_text_widget_t>},
    {twb_type, "set_text(str)", "", make_library_function<slf_text_with_buttons_widget_set_text_t>},
    {twb_type, "show()", "", make_library_function<slf_text_with_buttons_widget_show_t>},
    {twb_type, "hide()", "", make_library_function<slf_text_with_buttons_widget_hide_t>},
    {twb_type, "move_to(num,num)", "", make_library_function<slf_text_with_buttons_widget_move_to_t>},
    {twb_type, "get_width()", "num", make_library_function<slf_text_with_buttons_widget_get_width_t>},
    {twb_type, "get_height()", "num", make_library_function<slf_text_with_buttons_widget_get_height_t>},
    {twb_type, "set_color(vector3d)", "", make_library_function<slf_text_with_buttons_widget_set_color_t>},
    {twb_type, "scale_to(num)", "", make_library_function<slf_text_with_buttons_widget_set_scale_t>},
    {twb_type, "set_layer(num)", "", make_library_function<slf_text_with_buttons_widget_set_layer_t>},
    {twb_type, "set_hidden_during_pause(num)", "", make_library_function<slf_text_with_buttons_widget_set_hidden_during_pause_t>},
    {block_type, "set_text(str)", "", make_library_function<slf_text_block_widget_set_text_t>},
    {block_type, "set_scale(num)", "", make_library_function<slf_text_block_widget_set_scale_t>},
    {block_type, "set_align(num,num)", "", make_library_function<slf_text_block_widget_set_align_t>},
    {block_type, "set_max_lines(num)", "", make_library_function<slf_text_block_widget_set_max_lines_t>},
    {block_type, "set_line_spacing(num)", "", make_library_function<slf_text_block_widget_set_line_spacing_t>},
    {block_type, "set_max_width(num)", "", make_library_function<slf_text_block_widget_set_max_width_t>},
    {block_type, "set_color(vector3d,num)", "", make_library_function<slf_text_block_widget_set_color_t>},
    {block_type, "get_width()", "num", make_library_function<slf_text_block_widget_get_width_t>},
    {block_type, "get_height()", "num", make_library_function<slf_text_block_widget_get_height_t>},
    {block_type, "get_x()", "num", make_library_function<slf_text_block_widget_get_x_t>},
    {block_type, "get_y()", "num", make_library_function<slf_text_block_widget_get_y_t>},
    {block_type, "get_lines_used()", "num", make_library_function<slf_text_block_widget_get_lines_used_t>},
    {vibe_type, "set_vibe_rate(num,num,num)", "", make_library_function<slf_set_vibe_text_block_widget_t>},
    {vibe_type, "enable_vibe(num)", "", make_library_function<slf_enable_vibe_text_block_widget_t>},
    {vibe_type, "disable_vibe()", "", make_library_function<slf_disable_vibe_text_block_widget_t>},
    {vibe_type, "set_vibe_center(num,num)", "", make_library_function<slf_set_vibe_origin_t>},
    {blur_type, "add_text_widget(text_block_widget,num)", "", make_library_function<slf_blur_add_text_widget_t>},
    {blur_type, "set_offsets(num,num)", "", make_library_function<slf_blur_text_set_offset_t>},
    {blur_type, "clear_trails()", "", make_library_function<slf_blur_text_clear_t>},
    {widget_global_type, "create_text_file_widget(str)", file_type, make_library_function<slf_create_text_file_widget_t>},
    {widget_global_type, "create_scroll_text_widget()", scroll_type, make_library_function<slf_create_scroll_text_widget_t>},
    {file_type, "get_line()", "str", make_library_function<slf_get_text_t>},
    {file_type, "kill_surrounding_ws()", "", make_library_function<slf_text_file_widget_clear_surrounding_ws_t>},
    {file_type, "get_longest_length()", "num", make_library_function<slf_text_file_widget_get_longest_length_t>},
    {file_type, "peek_next_line()", "str", make_library_function<slf_text_file_widget_peek_next_line_t>},
    {file_type, "rewind()", "", make_library_function<slf_text_file_widget_rewind_t>},
    {file_type, "get_num_lines()", "num", make_library_function<slf_text_file_widget_get_num_lines_t>},
    {file_type, "make_renderable(num,num,str,num,num,vector3d)", "", make_library_function<slf_text_file_widget_make_renderable_t>},
    {file_type, "get_height()", "num", make_library_function<slf_text_file_widget_get_height_t>},
    {file_type, "add_line(str)", "", make_library_function<slf_text_file_widget_add_line_t>},
    {file_type, "add_large_line(str,num)", "", make_library_function<slf_text_file_widget_add_large_line_t>},
    {file_type, "remove_all_lines()", "", make_library_function<slf_text_file_widget_remove_all_lines_t>},
    {file_type, "read_line(str,num,num)", "", make_library_function<slf_text_file_widget_read_line_t>},
    {scroll_type, "add_string(str,str)", "", make_library_function<slf_add_string_scroll_text_widget_t>},
    {scroll_type, "set_color(vector3d,num)", "", make_library_function<slf_set_scroll_text_widget_color_t>},
    {scroll_type, "prepare_to_render()", "", make_library_function<slf_prepare_scroll_text_widget_t>},
    {scroll_type, "set_display_area(num,num)", "", make_library_function<slf_set_scroll_text_widget_display_area_t>},
    {scroll_type, "scroll_up()", "", make_library_function<slf_scroll_text_widget_up_t>},
    {scroll_type, "scroll_down()", "", make_library_function<slf_scroll_text_widget_down_t>},
    {scroll_type, "set_scroll_speed(num)", "", make_library_function<slf_scroll_text_widget_set_scroll_speed_t>},
    {scroll_type, "set_scroll_method(num)", "", make_library_function<slf_scroll_text_widget_set_scroll_method_t>},
    {scroll_type, "increase_scroll_speed(num)", "", make_library_function<slf_scroll_text_widget_increase_scroll_speed>},
    {widget_global_type, "subtitle(str,vector3d)", "", make_library_function<slf_subtitle_t>},
};
} // namespace

// The span points into the table above, which lives as long as the program, so callers may keep it
// and nobody frees it.
std::span<const library_entry> text_widget_entries() { return text_entries; }
