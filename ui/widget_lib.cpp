/*
 * Builds the script library through which level scripts query, move, show and delete widgets.
 * register_widget_lib creates the value types first, then registers a single list that joins the
 * common functions here with the picture, text, menu and HUD families. A row of that list pairs a
 * type and a signature with a factory for a function object: simple functions supply just act or
 * answer for a widget, while those with unusual arguments or results work the script stack
 * themselves. Scripts hold widgets as handles, so the pointer is looked up again at each call.
 * What the game provides comes through g_ui_hooks, whose hooks are tested before they are called.
 */
#include "ui/widget_lib.h"

#include "script/script_library_class.h"
#include "ui/glider_status_widget.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/status_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/ui_hooks.h"
#include "ui/widget_lib_support.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace
{
// Every value is one slot.
constexpr widget_value_type widget_types[] = {
    {"widget", nullptr},
    {"timer_widget", "widget"},
    {"text_with_buttons_widget", "widget"},
    {"text_block_widget", "widget"},
    {"bitmap_widget", "widget"},
    {"bitmap6_widget", "widget"},
    {"fluid_bar_widget", "widget"},
    {"vrep_widget", "widget"},
    {"focus_toggle_widget", "widget"},
    {"entry_matrix_widget", "widget"},
    {"focus_manager", "signaller"},
    {"shade_widget", "widget"},
    {"scroll_text_widget", "widget"},
    {"scaling_bitmap_widget", "widget"},
    {"vibe_text_block_widget", "widget"},
    {"blur_text_widget", "widget"},
    {"text_file_widget", "widget"},
    {"health_widget", "widget"},
    {"enemy_health_widget", "widget"},
    {"enemy_status_widget", "widget"},
};

constexpr unsigned hidden_during_pause = widget::flag_hidden_during_pause;

// Cancelling differs from hiding: hide() finishes the pending changes first, while this drops
// them, so their end values are not applied.
struct slf_widget_remove_wevents_t final : widget_call<widget, 0>
{
  using widget_call::widget_call;
  void act(widget& w, const float*) const override { w.remove_wevents(); }
};

// Looks at this widget's own queue alone. A change still waiting out its delay counts as pending;
// a child's changes do not.
struct slf_widget_is_wevents_pending_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return slf::truth(w.is_wevents_pending()); }
};

struct slf_widget_is_shown_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return slf::truth(w.is_shown()); }
};

struct slf_widget_is_faded_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return slf::truth(w.is_faded()); }
};

// The position is the widget's own, relative to its parent, so it stays the same when the parent
// moves. get_left() answers in absolute screen fractions instead, and the two agree only by
// coincidence once a parent is moved or scaled.
struct slf_widget_get_x_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_x(); }
};

struct slf_widget_get_y_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_y(); }
};

// This and the next three answer an edge of the box after scaling, so scale_to changes the result
// even though get_x() and get_y() stay put.
struct slf_widget_get_left_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_left(); }
};

struct slf_widget_get_right_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_right(); }
};

struct slf_widget_get_top_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_top(); }
};

struct slf_widget_get_bottom_t final : widget_query<widget>
{
  using widget_query::widget_query;
  float answer(const widget& w) const override { return w.get_bottom(); }
};

struct slf_widget_show_t final : widget_call<widget, 0>
{
  using widget_call::widget_call;
  void act(widget& w, const float*) const override { w.show(); }
};

// A timed fade or move still under way is brought to its end before the widget disappears, so a
// later show() finds it at the final values.
struct slf_widget_hide_t final : widget_call<widget, 0>
{
  using widget_call::widget_call;
  void act(widget& w, const float*) const override { w.hide(); }
};

struct slf_widget_set_hidden_during_pause_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  // The bit is set in a widget's flags from the start, so passing 0 is what changes a fresh
  // widget. The call covers the subtree as it stands now; a child made afterwards starts with the
  // bit set again.
  void act(widget& w, const float* a) const override { w.set_flag_recursive(hidden_during_pause, slf::is_true(a[0])); }
};

struct slf_widget_move_to_t final : widget_call<widget, 2>
{
  using widget_call::widget_call;
  // The size of the number picks its unit: move_to(320, 240) is read as pixels, 320 / 640 = 0.5
  // and 240 / 480 = 0.5, while move_to(1, 1) is a full width and height, because pixels start at
  // 2.
  void act(widget& w, const float* a) const override { w.move_to(a[0], a[1]); }
};

struct slf_widget_move_to2_t final : widget_call<widget, 4>
{
  using widget_call::widget_call;
  // The first two numbers are the delay and the duration, the last two the target.
  void act(widget& w, const float* a) const override { w.move_to(a[0], a[1], a[2], a[3]); }
};

// Layer 12 is out of the scripts' reach.
struct slf_widget_set_layer_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  // The number is cut to a whole layer before the clamp: 7.9 gives 7, 40 gives 11 and -3 gives 0.
  // set_layer then carries the layer through the subtree.
  void act(widget& w, const float* a) const override { w.set_layer(std::clamp(slf::to_int(a[0]), 0, 11)); }
};

struct slf_widget_set_shear_angle_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  // Does nothing on a widget kind that keeps the base's empty set_shear_angle; the call is still
  // accepted there without a report.
  void act(widget& w, const float* a) const override { w.set_shear_angle(a[0]); }
};

struct slf_widget_scale_to_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  // Goes straight to the two-factor overload, to which the base's one-factor version forwards as
  // well. A kind that overrides only scale_to(float) is therefore not reached from here.
  void act(widget& w, const float* a) const override { w.scale_to(a[0], a[0]); }
};

struct slf_widget_scale_to1_t final : widget_call<widget, 2>
{
  using widget_call::widget_call;
  void act(widget& w, const float* a) const override { w.scale_to(a[0], a[1]); }
};

struct slf_widget_scale_to2_t final : widget_call<widget, 3>
{
  using widget_call::widget_call;
  // With three numbers the first two are delay and duration, and the third serves both axes: (0.5,
  // 2, 1.5) scales x and y to 1.5. With two numbers both are factors and the change is immediate,
  // so the count alone decides the meaning.
  void act(widget& w, const float* a) const override { w.scale_to(a[0], a[1], a[2], a[2]); }
};

struct slf_widget_scale_to3_t final : widget_call<widget, 4>
{
  using widget_call::widget_call;
  void act(widget& w, const float* a) const override { w.scale_to(a[0], a[1], a[2], a[3]); }
};

struct slf_widget_rotate_to_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  void act(widget& w, const float* a) const override { w.rotate_to(a[0]); }
};

struct slf_widget_rotate_to2_t final : widget_call<widget, 3>
{
  using widget_call::widget_call;
  // Delay and duration come before the angle, as in the other timed calls.
  void act(widget& w, const float* a) const override { w.rotate_to(a[0], a[1], a[2]); }
};

struct slf_widget_fade_to_t final : widget_call<widget, 1>
{
  using widget_call::widget_call;
  void act(widget& w, const float* a) const override { w.fade_to(a[0]); }
};

struct slf_widget_fade_to2_t final : widget_call<widget, 3>
{
  using widget_call::widget_call;
  // The timed form ends with corner 0's colour on all four corners, so a widget with a gradient
  // across its corners becomes uniform as well as changing its alpha.
  void act(widget& w, const float* a) const override { w.fade_to(a[0], a[1], a[2]); }
};

// The layer is truncated but not clamped.
struct slf_widget_geometry_t final : widget_call<widget, 4>
{
  using widget_call::widget_call;
  void act(widget& w, const float* a) const override
  {
    // The three steps take effect at once, without delay or duration. For (320, 240, 5.8, 0.5) the
    // widget goes to the middle of the layout, on layer 5, at half scale on both axes.
    w.move_to(a[0], a[1]);
    w.set_layer(slf::to_int(a[2]));
    w.scale_to(a[3], a[3]);
  }
};

// Null for a widget without text.
struct slf_widget_get_widget_text_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const widget* w = pop_widget<widget>(stack);
    // An unusable widget and one without text both end as a null pointer here, and both leave
    // handle 0, so the script gets the one result its signature promises in either case.
    const stringx* text = w ? w->get_widget_text() : nullptr;
    return text ? push_script_string(stack, *text) : stack.push_handle(0);
  }
};

// A null widget is ignored; one the game or the HUD keeps is refused.
struct slf_delete_widget_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The raw handle is taken instead of using pop_widget, because handle 0 has to pass silently
    // here while the shared helper's callers treat null as an error.
    const std::uint32_t handle = stack.pop_handle();
    if (handle == 0)
      return true;
    // A stale handle and an object that is no widget both give null from the cast, so one message
    // serves the two.
    auto* w = dynamic_cast<widget*>(script_handles::find(handle));
    // The order matters: the pointer has to be known good before keeps_widget is asked about it.
    // Without that hook no widget is refused. Deleting detaches the widget from its parent and
    // takes its subtree along.
    if (!w)
      report(stack, "the widget is unset or stale");
    else if (g_ui_hooks.keeps_widget && g_ui_hooks.keeps_widget(w))
      report(stack, "the game keeps the widget '" + std::string(w->get_name().c_str()) + "'; it is not deleted");
    else
      delete w;
    return true;
  }
};

struct slf_get_widget_holder_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_handle(script_handles::of(script_widget_holder())); }
};

// The holder's direct children; the holder itself stays as it is.
struct slf_hide_all_widgets_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (widget* holder = script_widget_holder()) {
      // The list is copied because hide() is virtual and also finishes timed changes, so the loop
      // must not depend on the holder's own list staying unchanged. The copy holds plain pointers
      // and owns nothing.
      const std::vector<widget*> children = holder->get_children();
      for (widget* child : children)
        child->hide();
    }
    return true;
  }
};

// The same widget as a value of another type, when it is of that class.
template <class W>
struct widget_cast : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t handle = stack.pop_handle();
    auto* w = dynamic_cast<widget*>(script_handles::find(handle));
    // The cast is a test and its result is not kept: the script gets back the very handle it
    // passed in, so both values name one widget and deleting through either ends both. A class
    // derived from W passes too.
    if (w && dynamic_cast<W*>(w))
      return stack.push_handle(handle);
    // Both failures leave null; only the message tells them apart, since the widget's name can be
    // read only when there is a widget.
    report(stack, w ? "the widget '" + std::string(w->get_name().c_str()) + "' is not of that class"
                    : std::string("the widget is null, unset or stale"));
    return stack.push_handle(0);
  }
};

using slf_to_bitmap_widget_t = widget_cast<bitmap_widget>;
using slf_to_text_block_widget_t = widget_cast<text_block_widget>;

// A fixed number of the screen layout.
template <int value>
struct layout_number : widget_function
{
  using widget_function::widget_function;
  // The number goes out in layout pixels. Handed on to move_to, 595 lies in the pixel range and
  // stands for 595 / 640, about 0.93 of the width.
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(static_cast<float>(value)); }
};

// The bottom of the hero status's backing picture, under which scripts place their widgets;
// 0 without a HUD. While the player plays the villain the glider HUD's background takes its
// place, when the hero has one.
struct slf_get_hero_status_widget_bottom_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    float bottom = 0.0f;
    // The glider is asked first. When the hero has none the call returns false and the HUD's
    // backing decides, as it does outside this mode.
    if (g_ui_hooks.grimbo_mode && g_ui_hooks.grimbo_mode() && hero_glider_widget_bottom(&bottom))
      return stack.push_num(bottom);
    const interface_widget* hud = g_ui_hooks.hud ? g_ui_hooks.hud() : nullptr;
    // The result is an absolute screen fraction, unlike the screen-safe numbers, which are pixels:
    // a script that combines them has to divide the pixels by 480 first.
    return stack.push_num(hud ? hud->get_status().get_backing()->get_bottom() : 0.0f);
  }
};
// The screen-safe margins in pixels of the 640 x 480 interface screen.
using slf_get_screensafe_left_t = layout_number<45>;
using slf_get_screensafe_top_t = layout_number<50>;
using slf_get_screensafe_right_t = layout_number<595>;
using slf_get_screensafe_bottom_t = layout_number<440>;

// A row holds the type, the signature, the result type (empty for none) and the factory. Overloads
// differ only in their signature, so the number of arguments there must match the slot count of
// the class named beside it: scale_to(num,num,num) goes with the one that takes 3. The order of
// the rows is the order of registration.
const library_entry common_entries[] = {
    {"widget", "remove_wevents()", "", make_library_function<slf_widget_remove_wevents_t>},
    {"widget", "is_wevents_pending()", "num", make_library_function<slf_widget_is_wevents_pending_t>},
    {"widget", "is_shown()", "num", make_library_function<slf_widget_is_shown_t>},
    {"widget", "is_faded()", "num", make_library_function<slf_widget_is_faded_t>},
    {"widget", "get_x()", "num", make_library_function<slf_widget_get_x_t>},
    {"widget", "get_y()", "num", make_library_function<slf_widget_get_y_t>},
    {"widget", "get_left()", "num", make_library_function<slf_widget_get_left_t>},
    {"widget", "get_right()", "num", make_library_function<slf_widget_get_right_t>},
    {"widget", "get_top()", "num", make_library_function<slf_widget_get_top_t>},
    {"widget", "get_bottom()", "num", make_library_function<slf_widget_get_bottom_t>},
    {"widget", "show()", "", make_library_function<slf_widget_show_t>},
    {"widget", "hide()", "", make_library_function<slf_widget_hide_t>},
    {"widget", "set_hidden_during_pause(num)", "", make_library_function<slf_widget_set_hidden_during_pause_t>},
    {"widget", "move_to(num,num)", "", make_library_function<slf_widget_move_to_t>},
    {"widget", "move_to(num,num,num,num)", "", make_library_function<slf_widget_move_to2_t>},
    {"widget", "set_layer(num)", "", make_library_function<slf_widget_set_layer_t>},
    {"widget", "set_shear_angle(num)", "", make_library_function<slf_widget_set_shear_angle_t>},
    {"widget", "scale_to(num)", "", make_library_function<slf_widget_scale_to_t>},
    {"widget", "scale_to(num,num)", "", make_library_function<slf_widget_scale_to1_t>},
    {"widget", "scale_to(num,num,num)", "", make_library_function<slf_widget_scale_to2_t>},
    {"widget", "scale_to(num,num,num,num)", "", make_library_function<slf_widget_scale_to3_t>},
    {"widget", "rotate_to(num)", "", make_library_function<slf_widget_rotate_to_t>},
    {"widget", "rotate_to(num,num,num)", "", make_library_function<slf_widget_rotate_to2_t>},
    {"widget", "fade_to(num)", "", make_library_function<slf_widget_fade_to_t>},
    {"widget", "fade_to(num,num,num)", "", make_library_function<slf_widget_fade_to2_t>},
    {"widget", "geometry(num,num,num,num)", "", make_library_function<slf_widget_geometry_t>},
    {"widget", "get_text()", "str", make_library_function<slf_widget_get_widget_text_t>},
    {widget_global_type, "delete_widget(widget)", "", make_library_function<slf_delete_widget_t>},
    {widget_global_type, "get_widget_holder()", "widget", make_library_function<slf_get_widget_holder_t>},
    {widget_global_type, "hide_all_widgets()", "", make_library_function<slf_hide_all_widgets_t>},
    {widget_global_type, "to_bitmap_widget(widget)", "bitmap_widget", make_library_function<slf_to_bitmap_widget_t>},
    {widget_global_type, "to_text_block_widget(widget)", "text_block_widget", make_library_function<slf_to_text_block_widget_t>},
    {widget_global_type, "get_hero_status_widget_bottom()", "num", make_library_function<slf_get_hero_status_widget_bottom_t>},
    {widget_global_type, "get_screensafe_left()", "num", make_library_function<slf_get_screensafe_left_t>},
    {widget_global_type, "get_screensafe_top()", "num", make_library_function<slf_get_screensafe_top_t>},
    {widget_global_type, "get_screensafe_right()", "num", make_library_function<slf_get_screensafe_right_t>},
    {widget_global_type, "get_screensafe_bottom()", "num", make_library_function<slf_get_screensafe_bottom_t>},
};

// The common functions, then those of the pictures and of the texts, each type's in its order.
const std::vector<library_entry>& all_entries()
{
  // Built once, on the first call, and unchanged afterwards, so spans over it stay valid for the
  // rest of the program.
  static const std::vector<library_entry> all = [] {
    std::vector<library_entry> out(std::begin(common_entries), std::end(common_entries));
    // Moving a family here shifts the position of each function after it in the list, which
    // widget_library_entries() promises to give in registration order.
    for (std::span<const library_entry> family :
         {picture_widget_entries(), text_widget_entries(), menu_widget_entries(), hud_widget_entries()})
      out.insert(out.end(), family.begin(), family.end());
    return out;
  }();
  return all;
}
} // namespace

// Null when the hook is not installed or has no holder to give, so a caller has to test the
// result.
widget* script_widget_holder() { return g_ui_hooks.script_widget_holder ? g_ui_hooks.script_widget_holder() : nullptr; }

void register_widget_lib()
{
  // Parents are given by name, so the row for "widget" has to come before the rows that name it.
  for (const widget_value_type& t : widget_types) {
    // The focus manager has its own factory, and its parent "signaller" is not in this table. The
    // string_view compares characters; comparing the bare pointers would not.
    if (std::string_view(t.name) == "focus_manager")
      make_focus_manager_type();
    else
      new script_library_class(t.name, 4, t.parent);
  }
  // Comes after the loop because the rows refer to the types by name.
  register_library_entries(all_entries());
}

// Works without register_widget_lib, since the list is built by whichever call needs it first.
std::span<const library_entry> widget_library_entries() { return all_entries(); }

std::span<const widget_value_type> widget_library_types() { return widget_types; }
