#pragma once

#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "ui/widget.h"

#include <span>
#include <string>

// The type the library's global functions belong to.
inline constexpr char widget_global_type[] = "_global_slc";

// The game's script widget holder; null between levels.
widget* script_widget_holder();

// Base of the widget library's functions: widget values read as handles and checked.
class widget_function : public global_function
{
public:
  using global_function::global_function;

protected:
  // The widget of the handle on top of the stack when it is a W; null, reported, when the
  // handle is null, unset or stale or the widget of another class.
  template <class W>
  W* pop_widget(vm_stack& stack) const
  {
    return pop_widget<W>(stack, wanted_type());
  }
  // The same for an argument of the script type `type_name`.
  template <class W>
  W* pop_widget(vm_stack& stack, const std::string& type_name) const
  {
    auto* w = dynamic_cast<widget*>(script_handles::find(stack.pop_handle()));
    W* typed = dynamic_cast<W*>(w);
    if (!typed)
      report(stack, w ? "the widget is not a " + type_name : std::string("the widget is null, unset or stale"));
    return typed;
  }

private:
  // The script type the function is registered in, which names the class it takes.
  std::string wanted_type() const
  {
    return get_type() && get_type() != slc_global ? get_type()->get_name().c_str() : "widget";
  }
};

// A member function of widgets of class W taking N number slots (a colour counts three)
// and leaving nothing.
template <class W, int N>
class widget_call : public widget_function
{
public:
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    float a[N > 0 ? N : 1] = {};
    for (int i = N - 1; i >= 0; --i)
      a[i] = stack.pop_num();
    if (W* w = pop_widget<W>(stack))
      act(*w, a);
    return true;
  }

protected:
  virtual void act(W& w, const float* a) const = 0;
};

// A member function of widgets of class W that leaves one number; 0 for a bad widget.
template <class W>
class widget_query : public widget_function
{
public:
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const W* w = pop_widget<W>(stack);
    return stack.push_num(w ? answer(*w) : 0.0f);
  }

protected:
  virtual float answer(const W& w) const = 0;
};

// A member function of widgets of class W taking one string and leaving nothing.
template <class W>
class widget_string_call : public widget_function
{
public:
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* text = pop_str(stack);
    W* w = pop_widget<W>(stack);
    if (w && text)
      act(*w, *text);
    return true;
  }

protected:
  virtual void act(W& w, const stringx& text) const = 0;
};

// The game's script widget holder; null between levels.
widget* script_widget_holder();

// Makes a widget under the script widget holder and leaves it; without a holder (no level
// is loaded) it makes nothing and leaves null.
class widget_creation : public widget_function
{
public:
  using widget_function::widget_function;

protected:
  // The holder, or null, reported.
  widget* parent(vm_stack& stack) const
  {
    widget* holder = script_widget_holder();
    if (!holder)
      report(stack, "there is no script widget holder: no level is loaded");
    else if (!may_make(stack, made_kind::widget))
      return nullptr;
    return holder;
  }
  // Puts the widget made on layer 0 first.
  static bool leave(vm_stack& stack, widget* made)
  {
    if (made)
      made->set_layer(0);
    return leave_as_made(stack, made);
  }
  static bool leave_as_made(vm_stack& stack, widget* made) { return stack.push_handle(script_handles::of(made)); }
};

// The functions of the picture, shade and bar widgets, in registration order.
std::span<const library_entry> picture_widget_entries();
// The functions of the text widgets, text files, scrolling texts and the subtitle, in
// registration order.
std::span<const library_entry> text_widget_entries();
// The functions of the menus and focus: entry matrices, focus toggles and focus managers.
std::span<const library_entry> menu_widget_entries();
// The HUD's functions: the timer, health and enemy widgets, the score, the retired ones and
// the waiting notices.
std::span<const library_entry> hud_widget_entries();
// The "focus_manager" type, which deletes the managers scripts made when it is purged.
void make_focus_manager_type();
