/*
 * Binds script functions for bitmaps, backgrounds, shades, fluid bars and mesh models to their
 * widget classes. Creation functions pop their arguments, look for a parent and leave either a new
 * widget or null for the script. The rest are thin adapters: widget_call types hand the script's
 * numbers to one widget method, and widget_query types return one measurement. They do no range
 * checks of their own, so any limits are those of the widget classes. The table at the end gives
 * each adapter its script type and signature, and picture_widget_entries() hands that table out.
 */
#include "ui/picture_widgets.h"
#include "ui/vrep_widget.h"
#include "ui/widget_lib_support.h"

namespace
{
// The colour a shade starts with; shade_widget's set_color() can replace it later, alpha included.
constexpr color opaque_black{0.0f, 0.0f, 0.0f, 1.0f};

// A bitmap opened from a texture.
template <class W>
class bitmap_creation : public widget_creation
{
public:
  using widget_creation::widget_creation;
  // The shared path for bitmaps that take a texture name; a derived type supplies just the
  // construction step. A bad name or a missing parent turns into a null that runs down to leave(),
  // so there is one exit and one result in each case.
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The name is popped before the parent is looked for, so it leaves the stack even when no
    // widget can be made.
    const stringx* name = pop_str(stack);
    widget* holder = name ? parent(stack) : nullptr;
    W* made = holder ? made_under(holder) : nullptr;
    // The texture is opened after construction, on a widget that already has its parent. This test
    // is needed because made is null when the name or the parent was bad.
    if (made)
      made->open(name->c_str());
    return leave(stack, made);
  }

protected:
  // Called with a holder that has already been tested, so overrides need no null check. The new
  // widget is returned to the caller, which passes it to leave().
  virtual W* made_under(widget* holder) const = 0;
};

struct slf_create_bitmap_widget_t final : bitmap_creation<bitmap_widget>
{
  using bitmap_creation::bitmap_creation;
  bitmap_widget* made_under(widget* holder) const override
  {
    return new bitmap_widget("script bitmap widg", holder, 0.0f, 0.0f, 0);
  }
};

// Differs from the plain bitmap in the class it builds, whose constructor is given no position
// here. The opening of the texture is inherited.
struct slf_create_scaling_bitmap_widget_t final : bitmap_creation<scaling_bitmap_widget>
{
  using bitmap_creation::bitmap_creation;
  scaling_bitmap_widget* made_under(widget* holder) const override
  {
    return new scaling_bitmap_widget("script scroll_text_block widg", holder);
  }
};

// A bitmap that opens nothing: an untextured rectangle of the full screen size.
struct slf_create_rect_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // There is no argument to pop, so the parent is the one thing that can be missing. The table
    // declares the result as a bitmap_widget, so scripts can use that type's functions on it, such
    // as set_color() and resize().
    widget* holder = parent(stack);
    return leave(stack, holder ? new bitmap_widget("script bitmap widg", holder, 0.0f, 0.0f, 0) : nullptr);
  }
};

struct slf_create_bitmap6_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The name goes to the constructor itself, with no separate open() step as for the other
    // bitmaps. The pointer is read only when holder is set, and holder is set only when the name
    // was good.
    const stringx* base = pop_str(stack);
    widget* holder = base ? parent(stack) : nullptr;
    return leave(stack, holder ? new background_widget("script bitmap6 widg", holder, 0.0f, 0.0f, *base) : nullptr);
  }
};

// The whole screen in opaque black.
struct slf_create_shade_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // A missing parent gives the script null rather than a shade with no holder.
    widget* holder = parent(stack);
    return leave(stack,
                 holder ? new shade_widget("script shade widg", holder, 0.0f, 0.0f, 1.0f, 1.0f, opaque_black) : nullptr);
  }
};

// Directions 0 to 3 as numbered; any other number gives 1.
struct slf_create_fluid_bar_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The number is popped before the parent is looked for, so it is off the stack on both
    // outcomes.
    const int number = slf::to_int(stack.pop_num());
    // The range is tested before the cast, so a stray number cannot become a direction that does
    // not exist. A script's 3 is kept as direction 3, while 4 or -1 becomes DIR_LEFT. If the enum
    // gains a direction, this upper bound has to change with it.
    const auto dir = number >= 0 && number <= 3 ? static_cast<widget::widget_dir_e>(number) : widget::DIR_LEFT;
    widget* holder = parent(stack);
    // Size and texture are fixed here because the script passes just a direction. It can change
    // the size afterwards with resize().
    return leave(stack, holder ? new fluid_bar("script fluid_bar widg", holder, 0.0f, 0.0f, dir, 40.0f, 10.0f,
                                               stringx("gct\\alpha"))
                               : nullptr);
  }
};

// A model of the named mesh file.
struct slf_create_vrep_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* file = pop_str(stack);
    widget* holder = file ? parent(stack) : nullptr;
    // This constructor takes the file before the widget's name, unlike the other widgets made
    // here. The characters belong to the script's string and are merely lent for the call.
    return leave(stack, holder ? new vrep_widget(file->c_str(), "script vrep widg", holder, 0.0f, 0.0f) : nullptr);
  }
};

// "bitmap_widget".

struct slf_bitmap_widget_set_color_t final : widget_call<bitmap_widget, 3>
{
  using widget_call::widget_call;
  // One vector3d argument arrives as three floats, so the count is 3 although the script passes a
  // single value. No alpha is passed on.
  void act(bitmap_widget& w, const float* a) const override { w.set_color(a[0], a[1], a[2]); }
};

struct slf_bitmap_widget_flip_horiz_t final : widget_call<bitmap_widget, 0>
{
  using widget_call::widget_call;
  // Takes no numbers, so the float pointer is unused; the same holds for flip_vert().
  void act(bitmap_widget& w, const float*) const override { w.flip_horiz(); }
};

struct slf_bitmap_widget_flip_vert_t final : widget_call<bitmap_widget, 0>
{
  using widget_call::widget_call;
  void act(bitmap_widget& w, const float*) const override { w.flip_vert(); }
};

struct slf_bitmap_widget_resize_t final : widget_call<bitmap_widget, 2>
{
  using widget_call::widget_call;
  // The two-number form of resize(). The four-number form needs a type of its own, because the
  // count is part of the base class.
  void act(bitmap_widget& w, const float* a) const override { w.resize(a[0], a[1]); }
};

struct slf_bitmap_widget_resize2_t final : widget_call<bitmap_widget, 4>
{
  using widget_call::widget_call;
  // Registered under the same script name as the form above. The argument list in the table tells
  // them apart: resize(64, 32) means the two-number type and resize(0, 0, 64, 32) this one.
  void act(bitmap_widget& w, const float* a) const override { w.resize(a[0], a[1], a[2], a[3]); }
};

struct slf_bitmap_widget_set_subrect_t final : widget_call<bitmap_widget, 4>
{
  using widget_call::widget_call;
  // The four numbers are passed on in the order given, with no check or conversion here.
  void act(bitmap_widget& w, const float* a) const override { w.set_subrect(a[0], a[1], a[2], a[3]); }
};

struct slf_bitmap_widget_add_border_t final : widget_call<bitmap_widget, 4>
{
  using widget_call::widget_call;
  // A vector and a number make four floats. For add_border((1, 0, 0), 2) the border colour is {1,
  // 0, 0, 1}, with alpha fixed at 1, and a[3] is the 2.
  void act(bitmap_widget& w, const float* a) const override { w.add_border(color{a[0], a[1], a[2], 1.0f}, a[3]); }
};

struct slf_bitmap_widget_set_origin_t final : widget_call<bitmap_widget, 2>
{
  using widget_call::widget_call;
  void act(bitmap_widget& w, const float* a) const override { w.set_origin(a[0], a[1]); }
};

struct slf_bitmap_widget_get_width_t final : widget_query<bitmap_widget>
{
  using widget_query::widget_query;
  // Queries receive the widget as const, so asking for a size cannot change it through this
  // reference.
  float answer(const bitmap_widget& w) const override { return w.get_width(); }
};

struct slf_bitmap_widget_get_height_t final : widget_query<bitmap_widget>
{
  using widget_query::widget_query;
  float answer(const bitmap_widget& w) const override { return w.get_height(); }
};

struct slf_bitmap_widget_get_scaled_width_t final : widget_query<bitmap_widget>
{
  using widget_query::widget_query;
  // Kept apart from get_width() because the widget answers the two separately; a script has to
  // choose which one its layout needs.
  float answer(const bitmap_widget& w) const override { return w.get_scaled_width(); }
};

struct slf_bitmap_widget_get_scaled_height_t final : widget_query<bitmap_widget>
{
  using widget_query::widget_query;
  float answer(const bitmap_widget& w) const override { return w.get_scaled_height(); }
};

// "fluid_bar_widget".

struct slf_fluid_bar_widget_set_color_t final : widget_call<fluid_bar, 3>
{
  using widget_call::widget_call;
  // As for bitmaps, a vector gives three floats and no alpha is passed on.
  void act(fluid_bar& w, const float* a) const override { w.set_color(a[0], a[1], a[2]); }
};

struct slf_fluid_bar_widget_resize_t final : widget_call<fluid_bar, 2>
{
  using widget_call::widget_call;
  void act(fluid_bar& w, const float* a) const override { w.resize(a[0], a[1]); }
};

struct slf_fluid_bar_widget_set_full_val_t final : widget_call<fluid_bar, 1>
{
  using widget_call::widget_call;
  // The value is not compared with the bar's current one here, so what happens when it drops below
  // that is decided by fluid_bar.
  void act(fluid_bar& w, const float* a) const override { w.set_full_val(a[0]); }
};

struct slf_fluid_bar_widget_set_val_t final : widget_call<fluid_bar, 1>
{
  using widget_call::widget_call;
  void act(fluid_bar& w, const float* a) const override { w.set_val(a[0]); }
};

struct slf_fluid_bar_widget_set_abs_val_t final : widget_call<fluid_bar, 1>
{
  using widget_call::widget_call;
  // Separate from set_val() because the bar has two setters. Both pass the number through
  // unchanged, so swapping them in the table would compile and go unnoticed until run.
  void act(fluid_bar& w, const float* a) const override { w.set_abs_val(a[0]); }
};

struct slf_fluid_bar_widget_set_fill_rate_t final : widget_call<fluid_bar, 1>
{
  using widget_call::widget_call;
  // Filling and emptying have separate setters, so a script that wants the same rate both ways
  // must call both.
  void act(fluid_bar& w, const float* a) const override { w.set_fill_rate(a[0]); }
};

struct slf_fluid_bar_widget_set_empty_rate_t final : widget_call<fluid_bar, 1>
{
  using widget_call::widget_call;
  void act(fluid_bar& w, const float* a) const override { w.set_empty_rate(a[0]); }
};

struct slf_fluid_bar_widget_get_width_t final : widget_query<fluid_bar>
{
  using widget_query::widget_query;
  float answer(const fluid_bar& w) const override { return w.get_width(); }
};

struct slf_fluid_bar_widget_get_height_t final : widget_query<fluid_bar>
{
  using widget_query::widget_query;
  float answer(const fluid_bar& w) const override { return w.get_height(); }
};

// "shade_widget".

struct slf_shade_widget_set_color_t final : widget_call<shade_widget, 4>
{
  using widget_call::widget_call;
  // Unlike the colour calls for bitmaps and bars, this one takes alpha from the script. With ((0,
  // 0, 0), 0.5) the colour becomes {0, 0, 0, 0.5}.
  void act(shade_widget& w, const float* a) const override { w.set_color(color{a[0], a[1], a[2], a[3]}); }
};

struct slf_shade_widget_resize_t final : widget_call<shade_widget, 2>
{
  using widget_call::widget_call;
  void act(shade_widget& w, const float* a) const override { w.resize(a[0], a[1]); }
};

struct slf_shade_widget_get_width_t final : widget_query<shade_widget>
{
  using widget_query::widget_query;
  float answer(const shade_widget& w) const override { return w.get_width(); }
};

struct slf_shade_widget_get_height_t final : widget_query<shade_widget>
{
  using widget_query::widget_query;
  float answer(const shade_widget& w) const override { return w.get_height(); }
};

// "scaling_bitmap_widget".

struct slf_scale_bitmap_widget_set_desired_scale_t final : widget_call<scaling_bitmap_widget, 3>
{
  using widget_call::widget_call;
  // The three numbers are forwarded as they come, in signature order.
  void act(scaling_bitmap_widget& w, const float* a) const override { w.set_desired_scale(a[0], a[1], a[2]); }
};

// The base class is tied to one widget class, so this type needs its own resize adapter even
// though the body matches the bitmap's.
struct slf_scale_bitmap_widget_resize_t final : widget_call<scaling_bitmap_widget, 2>
{
  using widget_call::widget_call;
  void act(scaling_bitmap_widget& w, const float* a) const override { w.resize(a[0], a[1]); }
};

// Rows pair a script type and signature with a result type and a function maker; "" means nothing
// is returned. A widget_call's count must match its signature, with a vector3d counting as three:
// set_color(vector3d,num) needs 4. The two resize rows of bitmap_widget differ just in their
// arguments, so their makers must not be swapped.
const library_entry picture_entries[] = {
    {widget_global_type, "create_bitmap_widget(str)", "bitmap_widget", make_library_function<slf_create_bitmap_widget_t>},
    {widget_global_type, "create_rect_widget()", "bitmap_widget", make_library_function<slf_create_rect_widget_t>},
    {widget_global_type, "create_bitmap6_widget(str)", "bitmap6_widget", make_library_function<slf_create_bitmap6_widget_t>},
    {widget_global_type, "create_scaling_bitmap_widget(str)", "scaling_bitmap_widget",
     make_library_function<slf_create_scaling_bitmap_widget_t>},
    {widget_global_type, "create_shade_widget()", "shade_widget", make_library_function<slf_create_shade_widget_t>},
    {widget_global_type, "create_fluid_bar_widget(num)", "fluid_bar_widget",
     make_library_function<slf_create_fluid_bar_widget_t>},
    {widget_global_type, "create_vrep_widget(str)", "vrep_widget", make_library_function<slf_create_vrep_widget_t>},
    {"bitmap_widget", "set_color(vector3d)", "", make_library_function<slf_bitmap_widget_set_color_t>},
    {"bitmap_widget", "flip_horiz()", "", make_library_function<slf_bitmap_widget_flip_horiz_t>},
    {"bitmap_widget", "flip_vert()", "", make_library_function<slf_bitmap_widget_flip_vert_t>},
    {"bitmap_widget", "resize(num,num)", "", make_library_function<slf_bitmap_widget_resize_t>},
    {"bitmap_widget", "resize(num,num,num,num)", "", make_library_function<slf_bitmap_widget_resize2_t>},
    {"bitmap_widget", "set_subrect(num,num,num,num)", "", make_library_function<slf_bitmap_widget_set_subrect_t>},
    {"bitmap_widget", "add_border(vector3d,num)", "", make_library_function<slf_bitmap_widget_add_border_t>},
    {"bitmap_widget", "set_origin(num,num)", "", make_library_function<slf_bitmap_widget_set_origin_t>},
    {"bitmap_widget", "get_width()", "num", make_library_function<slf_bitmap_widget_get_width_t>},
    {"bitmap_widget", "get_height()", "num", make_library_function<slf_bitmap_widget_get_height_t>},
    {"bitmap_widget", "get_scaled_width()", "num", make_library_function<slf_bitmap_widget_get_scaled_width_t>},
    {"bitmap_widget", "get_scaled_height()", "num", make_library_function<slf_bitmap_widget_get_scaled_height_t>},
    {"fluid_bar_widget", "set_color(vector3d)", "", make_library_function<slf_fluid_bar_widget_set_color_t>},
    {"fluid_bar_widget", "resize(num,num)", "", make_library_function<slf_fluid_bar_widget_resize_t>},
    {"fluid_bar_widget", "set_full_val(num)", "", make_library_function<slf_fluid_bar_widget_set_full_val_t>},
    {"fluid_bar_widget", "set_val(num)", "", make_library_function<slf_fluid_bar_widget_set_val_t>},
    {"fluid_bar_widget", "set_abs_val(num)", "", make_library_function<slf_fluid_bar_widget_set_abs_val_t>},
    {"fluid_bar_widget", "set_fill_rate(num)", "", make_library_function<slf_fluid_bar_widget_set_fill_rate_t>},
    {"fluid_bar_widget", "set_empty_rate(num)", "", make_library_function<slf_fluid_bar_widget_set_empty_rate_t>},
    {"fluid_bar_widget", "get_width()", "num", make_library_function<slf_fluid_bar_widget_get_width_t>},
    {"fluid_bar_widget", "get_height()", "num", make_library_function<slf_fluid_bar_widget_get_height_t>},
    {"shade_widget", "set_color(vector3d,num)", "", make_library_function<slf_shade_widget_set_color_t>},
    {"shade_widget", "resize(num,num)", "", make_library_function<slf_shade_widget_resize_t>},
    {"shade_widget", "get_width()", "num", make_library_function<slf_shade_widget_get_width_t>},
    {"shade_widget", "get_height()", "num", make_library_function<slf_shade_widget_get_height_t>},
    {"scaling_bitmap_widget", "set_desired_scale(num,num,num)", "",
     make_library_function<slf_scale_bitmap_widget_set_desired_scale_t>},
    {"scaling_bitmap_widget", "resize(num,num)", "", make_library_function<slf_scale_bitmap_widget_resize_t>},
};
} // namespace

// A view of the static table, not a copy, so the caller has nothing to free.
std::span<const library_entry> picture_widget_entries() { return picture_entries; }
