/*
 * Binds script functions for focus toggles, entry matrices and focus managers to the C++ objects
 * behind them. A call pops its arguments last first, then the object it acts on, and touches that
 * object only if the handles it needs resolve. Creation functions leave a new object, or null, as
 * their result. Toggles and matrices are made under a parent widget, while focus managers are
 * owned by one library type object, which has to be set up by make_focus_manager_type() before a
 * script can make any. The table at the end joins each script signature to its function.
 */
#include "script/script_budget.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"
#include "ui/entry_matrix.h"
#include "ui/focus_manager.h"
#include "ui/focus_toggle_widget.h"
#include "ui/widget_lib_support.h"

#include <memory>
#include <vector>

namespace
{
// "focus_manager": the managers scripts made, which live until the type is purged with the
// level.
class slc_focus_manager_t final : public script_library_class
{
public:
  // Room set aside up front, not a limit: make() does not check it, and a 25th manager simply
  // makes the vector grow.
  static constexpr std::size_t reserved = 24;

  slc_focus_manager_t() : script_library_class("focus_manager", 4, "signaller") { managers.reserve(reserved); }
  // The pointer is cleared only if it still names this object, so destroying an older instance
  // does not unhook a newer one that has taken its place.
  ~slc_focus_manager_t() override
  {
    if (instance == this)
      instance = nullptr;
  }
  // Destroys every manager made so far, so no pointer from make() may be used afterwards. The type
  // object itself stays and can make more.
  void purge() override { managers.clear(); }
  // The result is borrowed: the vector owns the manager and the caller must not delete it. It
  // stays valid while the vector grows, because growth moves the unique_ptrs and not the managers
  // they point to.
  focus_manager* make()
  {
    managers.push_back(std::make_unique<focus_manager>());
    return managers.back().get();
  }

  // Null until make_focus_manager_type() has run. It does not own the object, and
  // create_focus_manager() tests it before use.
  static slc_focus_manager_t* instance;

private:
  std::vector<std::unique_ptr<focus_manager>> managers;
};

slc_focus_manager_t* slc_focus_manager_t::instance = nullptr;

// Functions that change the script's own string in place.
class string_editing : public widget_function
{
public:
  using widget_function::widget_function;

protected:
  // The string behind a str argument; null, reported, when the value is null, unset or
  // stale, and the string is then left alone.
  stringx* pop_string_variable(vm_stack& stack) const
  {
    // The handle is popped before anything is checked, so the argument leaves the stack even when
    // it is bad.
    auto* s = script_handles::find_as<script_string>(stack.pop_handle());
    if (!s)
      report(stack, "the str argument is null, unset or stale");
    // This points into the script's own object, so the script sees whatever is written through it.
    // Callers must not delete it.
    return s ? &s->text : nullptr;
  }
};

// Both looks hidden, the toggle unfocused.
struct slf_create_focus_toggle_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // For create_focus_toggle_widget(a, b), b comes off first as the unfocused look and a second
    // as the focused one. Both are popped before either is tested, so a bad one does not leave the
    // other behind on the stack.
    widget* unfocused = pop_widget<widget>(stack);
    widget* focused = pop_widget<widget>(stack);
    // A null holder stands for a bad look as well as for a missing parent, so the single test
    // below ends all these cases with a null result.
    widget* holder = focused && unfocused ? parent(stack) : nullptr;
    if (!holder)
      return leave(stack, nullptr);
    auto* toggle = new focus_toggle_widget("script focus toggle widg", holder, 0.0f, 0.0f);
    // The looks are handed over before unfocus(), so the toggle already has them when its state is
    // set.
    toggle->set_looks(focused, unfocused);
    focused->hide();
    unfocused->hide();
    toggle->unfocus();
    return leave(stack, toggle);
  }
};

// The script gives the selected scale before the normal one and the normal colour before
// the selected one.
struct slf_create_entry_matrix_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The pops run against the signature (str,num,num,vector3d,vector3d). With ("f", 1.5, 1.0,
    // white, red), red is popped first as the selected colour, then white as the normal one, then
    // 1.0 as the normal scale, 1.5 as the selected scale, and the font last.
    const vector3d selected_rgb = slf::pop_vector(stack);
    const vector3d normal_rgb = slf::pop_vector(stack);
    const float normal_scale = stack.pop_num();
    const float selected_scale = stack.pop_num();
    const stringx* font = pop_str(stack);
    widget* holder = font ? parent(stack) : nullptr;
    if (!holder)
      return leave(stack, nullptr);
    // A script vector carries three components, so alpha is fixed at 1 for both colours.
    const color normal{normal_rgb.x, normal_rgb.y, normal_rgb.z, 1.0f};
    const color selected{selected_rgb.x, selected_rgb.y, selected_rgb.z, 1.0f};
    return leave(stack, new entry_matrix("script entry matrix widg", holder, 0.0f, 0.0f, *font, normal_scale,
                                         selected_scale, normal, selected));
  }
};

// Not a widget_creation, because a manager is no widget: it needs no parent and its handle is
// pushed directly rather than through leave().
struct slf_create_focus_manager_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (!may_make(stack, made_kind::focus_manager))
      return true;
    focus_manager* made = slc_focus_manager_t::instance ? slc_focus_manager_t::instance->make() : nullptr;
    if (!made)
      report(stack, "the focus_manager type is not registered");
    // The push also runs after the report above, so a script whose call failed there still finds a
    // result on the stack.
    return stack.push_handle(script_handles::of(made));
  }
};

// "focus_toggle_widget".

struct slf_focus_toggle_widget_focus_t final : widget_call<focus_toggle_widget, 0>
{
  using widget_call::widget_call;
  // A count of zero means the script passes no numbers, so the float pointer is left unnamed and
  // must not be read.
  void act(focus_toggle_widget& w, const float*) const override { w.focus(); }
};

struct slf_focus_toggle_widget_unfocus_t final : widget_call<focus_toggle_widget, 0>
{
  using widget_call::widget_call;
  void act(focus_toggle_widget& w, const float*) const override { w.unfocus(); }
};

// "entry_matrix_widget".

// The kind is truncated to a whole number.
struct slf_entry_matrix_widget_add_item_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Kind, text and matrix are all popped before the test below. Returning early after a bad text
    // would leave the matrix handle on the stack.
    const int kind = slf::to_int(stack.pop_num());
    const stringx* text = pop_str(stack);
    entry_matrix* m = pop_widget<entry_matrix>(stack);
    if (m && text)
      m->add_item(*text, static_cast<entry_matrix::item_type_e>(kind));
    return true;
  }
};

// Rows are built by separate script calls, so the order of add_item() and start_new_row() is the
// script's to keep.
struct slf_entry_matrix_widget_start_new_row_t final : widget_call<entry_matrix, 0>
{
  using widget_call::widget_call;
  void act(entry_matrix& m, const float*) const override { m.start_new_row(); }
};

struct slf_entry_matrix_widget_done_t final : widget_call<entry_matrix, 0>
{
  using widget_call::widget_call;
  void act(entry_matrix& m, const float*) const override { m.done(); }
};

// Each finish is reported once: the mark is cleared as it is read.
struct slf_entry_matrix_widget_finished_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entry_matrix* m = pop_widget<entry_matrix>(stack);
    // A bad matrix gives the same answer as one that has not finished. The null test comes first,
    // so take_finished() is not called through a null pointer.
    return stack.push_num(slf::truth(m && m->take_finished()));
  }
};

// The string is not used, but a bad one is still reported.
struct slf_entry_matrix_widget_back_t final : string_editing
{
  using string_editing::string_editing;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The string lies above the matrix on the stack, so it has to come off first even though its
    // value is dropped. A bad string does not stop back() from being asked.
    pop_string_variable(stack);
    const entry_matrix* m = pop_widget<entry_matrix>(stack);
    return stack.push_num(slf::truth(m && m->back()));
  }
};

struct slf_entry_matrix_widget_resize_t final : widget_call<entry_matrix, 2>
{
  using widget_call::widget_call;
  void act(entry_matrix& m, const float* a) const override { m.resize(a[0], a[1]); }
};

// An operation of the matrix on the script's string.
template <void (*edit)(entry_matrix&, stringx&)>
struct string_edit : string_editing
{
  using string_editing::string_editing;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stringx* s = pop_string_variable(stack);
    entry_matrix* m = pop_widget<entry_matrix>(stack);
    // Both must be good, since edit takes references. Otherwise nothing is changed and the call
    // still ends normally.
    if (m && s)
      edit(*m, *s);
    return true;
  }
};

// These three wrappers give different matrix methods the one signature that string_edit accepts as
// its template argument. Each alias below is therefore a separate type that the table can name.
void append_selected_text(entry_matrix& m, stringx& s) { m.get_selected_text(s); }
void select_item(entry_matrix& m, stringx& s) { m.select(s); }
void reset_matrix(entry_matrix& m, stringx& s) { m.reset(s); }

using slf_entry_matrix_widget_get_selected_text_t = string_edit<append_selected_text>;
using slf_entry_matrix_widget_select_t = string_edit<select_item>;
using slf_entry_matrix_widget_reset_t = string_edit<reset_matrix>;

struct slf_entry_matrix_widget_move_selection_t final : widget_call<entry_matrix, 2>
{
  using widget_call::widget_call;
  // Script numbers are floats, so both steps are converted to ints before the matrix sees them.
  void act(entry_matrix& m, const float* a) const override { m.move_selection(slf::to_int(a[0]), slf::to_int(a[1])); }
};

// "focus_manager": the value is a manager, not a widget.

class manager_function : public widget_function
{
public:
  using widget_function::widget_function;

protected:
  // Pops exactly one handle whether or not it resolves. A null result has already been reported,
  // so callers just skip their work.
  focus_manager* pop_manager(vm_stack& stack) const
  {
    auto* m = script_handles::find_as<focus_manager>(stack.pop_handle());
    if (!m)
      report(stack, "the focus manager is null, unset or stale");
    return m;
  }
};

// An operation of the manager that takes nothing and leaves nothing.
template <void (focus_manager::*operation)()>
struct manager_call : manager_function
{
  using manager_function::manager_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (focus_manager* m = pop_manager(stack))
      (m->*operation)();
    return true;
  }
};

// An operation of the manager on one widget.
template <void (focus_manager::*operation)(widget&)>
struct manager_widget_call : manager_function
{
  using manager_function::manager_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The widget is the argument and lies above the manager, so it is popped first. Both pops
    // happen before the test, which keeps the stack balanced when either one is bad.
    widget* w = pop_widget<widget>(stack);
    focus_manager* m = pop_manager(stack);
    if (m && w)
      (m->*operation)(*w);
    return true;
  }
};

using slf_focus_manager_add_widget_t = manager_widget_call<&focus_manager::add_widget>;
using slf_focus_manager_remove_widget_t = manager_widget_call<&focus_manager::remove_widget>;
using slf_focus_manager_focus_t = manager_call<&focus_manager::focus>;
using slf_focus_manager_unfocus_t = manager_call<&focus_manager::unfocus>;
using slf_focus_manager_focus_prev_t = manager_call<&focus_manager::focus_prev>;
using slf_focus_manager_focus_next_t = manager_call<&focus_manager::focus_next>;
using slf_focus_manager_activate_t = manager_call<&focus_manager::signal_activate>;
using slf_focus_manager_show_all_t = manager_call<&focus_manager::show_all>;
using slf_focus_manager_hide_all_t = manager_call<&focus_manager::hide_all>;
using slf_focus_manager_remove_all_t = manager_call<&focus_manager::remove_all_widgets>;

// -1 for a bad manager, as for an empty one.
struct slf_focus_manager_index_t final : manager_function
{
  using manager_function::manager_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    focus_manager* m = pop_manager(stack);
    // Script numbers are floats, hence the cast. A script cannot tell a bad manager from an empty
    // one by this number.
    return stack.push_num(m ? static_cast<float>(m->get_selected_idx()) : -1.0f);
  }
};

// Each row holds the script type, the signature, the result type ("" for none) and the maker of
// the function. The signature is text, so it must be kept in step by hand with what the function
// pops and pushes: back(str) with "num" means one string and one matrix popped, and one number
// pushed.
const library_entry menu_entries[] = {
    {widget_global_type, "create_focus_toggle_widget(widget,widget)", "focus_toggle_widget",
     make_library_function<slf_create_focus_toggle_widget_t>},
    {widget_global_type, "create_entry_matrix_widget(str,num,num,vector3d,vector3d)", "entry_matrix_widget",
     make_library_function<slf_create_entry_matrix_widget_t>},
    {widget_global_type, "create_focus_manager()", "focus_manager", make_library_function<slf_create_focus_manager_t>},
    {"focus_toggle_widget", "focus()", "", make_library_function<slf_focus_toggle_widget_focus_t>},
    {"focus_toggle_widget", "unfocus()", "", make_library_function<slf_focus_toggle_widget_unfocus_t>},
    {"entry_matrix_widget", "add_item(str,num)", "", make_library_function<slf_entry_matrix_widget_add_item_t>},
    {"entry_matrix_widget", "start_new_row()", "", make_library_function<slf_entry_matrix_widget_start_new_row_t>},
    {"entry_matrix_widget", "done()", "", make_library_function<slf_entry_matrix_widget_done_t>},
    {"entry_matrix_widget", "finished()", "num", make_library_function<slf_entry_matrix_widget_finished_t>},
    {"entry_matrix_widget", "back(str)", "num", make_library_function<slf_entry_matrix_widget_back_t>},
    {"entry_matrix_widget", "resize(num,num)", "", make_library_function<slf_entry_matrix_widget_resize_t>},
    {"entry_matrix_widget", "get_selected_text(str)", "",
     make_library_function<slf_entry_matrix_widget_get_selected_text_t>},
    {"entry_matrix_widget", "select(str)", "", make_library_function<slf_entry_matrix_widget_select_t>},
    {"entry_matrix_widget", "move_selection(num,num)", "",
     make_library_function<slf_entry_matrix_widget_move_selection_t>},
    {"entry_matrix_widget", "reset(str)", "", make_library_function<slf_entry_matrix_widget_reset_t>},
    {"focus_manager", "add_widget(widget)", "", make_library_function<slf_focus_manager_add_widget_t>},
    {"focus_manager", "remove_widget(widget)", "", make_library_function<slf_focus_manager_remove_widget_t>},
    {"focus_manager", "focus()", "", make_library_function<slf_focus_manager_focus_t>},
    {"focus_manager", "unfocus()", "", make_library_function<slf_focus_manager_unfocus_t>},
    {"focus_manager", "focus_prev()", "", make_library_function<slf_focus_manager_focus_prev_t>},
    {"focus_manager", "focus_next()", "", make_library_function<slf_focus_manager_focus_next_t>},
    {"focus_manager", "activate()", "", make_library_function<slf_focus_manager_activate_t>},
    {"focus_manager", "show_all()", "", make_library_function<slf_focus_manager_show_all_t>},
    {"focus_manager", "hide_all()", "", make_library_function<slf_focus_manager_hide_all_t>},
    {"focus_manager", "index()", "num", make_library_function<slf_focus_manager_index_t>},
    {"focus_manager", "remove_all()", "", make_library_function<slf_focus_manager_remove_all_t>},
};
} // namespace

// Run this before scripts call create_focus_manager(), which otherwise reports the type as not
// registered. A second call would send later managers to the newer object.
void make_focus_manager_type() { slc_focus_manager_t::instance = new slc_focus_manager_t; }

// The span only views the table, which has static storage, so it stays valid after the return.
std::span<const library_entry> menu_widget_entries() { return menu_entries; }
