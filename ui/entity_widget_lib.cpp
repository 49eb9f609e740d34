/*
 * Gives scripts a way to make entity widgets and to work on them. Each script function is a small
 * functor that takes its arguments from the VM stack, directly or through a widget_call base, and
 * passes them to the C++ widget. The table at the end ties each functor to its script signature,
 * and registration declares the type before adding the table.
 */
#include "ui/entity_widget_lib.h"

#include "entity/entity.h"
#include "script/script_library_class.h"
#include "script/vm_stack.h"
#include "ui/entity_widget.h"
#include "ui/widget_lib_support.h"

namespace
{
// The slots of the shown entity that may play an animation.
constexpr int anim_slots = 15;
// The layer the made widget is put on.
constexpr int entity_widget_layer = 3;

// A file that makes no entity leaves a widget showing nothing, which is reported.
struct slf_create_entity_widget_t final : widget_creation
{
  using widget_creation::widget_creation;
  // Without a file string or a holder no widget is made and null is left as the result. The holder
  // is looked up only once the file is known to be there.
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* file = pop_str(stack);
    widget* holder = file ? parent(stack) : nullptr;
    if (!holder)
      return leave_as_made(stack, nullptr);
    auto* made = new entity_widget("script ent widg", holder, 0, 0, file->c_str());
    // The widget is still returned after the report; the script can use it, but get_entity on it
    // gives null.
    if (!made->get_entity())
      report(stack, std::string("the entity file ") + file->c_str() + " made no entity");
    // Runs after the constructor has placed the entity, and set_layer puts it back to identity
    // until the next placement update.
    made->set_layer(entity_widget_layer);
    return leave_as_made(stack, made);
  }
};

struct slf_entity_widget_get_entity_t final : widget_function
{
  using widget_function::widget_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const entity_widget* w = pop_widget<entity_widget>(stack);
    // A result is pushed even when the widget was not usable, so the caller finds a value on the
    // stack either way.
    return stack.push_handle(script_handles::of(w ? w->get_entity() : nullptr));
  }
};

struct slf_entity_widget_set_rotation_t final : widget_call<entity_widget, 3>
{
  using widget_call::widget_call;
  // The angles are passed on unconverted and are radians: 1.5708 is a quarter turn.
  void act(entity_widget& w, const float* a) const override { w.set_rotation(a[0], a[1], a[2]); }
};

struct slf_entity_widget_scale_to_t final : widget_call<entity_widget, 2>
{
  using widget_call::widget_call;
  void act(entity_widget& w, const float* a) const override { w.scale_to(a[0], a[1]); }
};

struct slf_entity_widget_stop_animation_t final : widget_call<entity_widget, 0>
{
  using widget_call::widget_call;
  void act(entity_widget& w, const float*) const override
  {
    // Goes over slots 0 to 14 of the entity itself and does not visit conglomerate members. A
    // widget without an entity is left alone.
    if (entity* e = w.get_entity())
      for (int slot = 0; slot < anim_slots; ++slot)
        e->kill_anim(slot);
  }
};

// Takes the name and plays nothing.
struct slf_entity_widget_play_animation_t final : widget_string_call<entity_widget>
{
  using widget_string_call::widget_string_call;
  void act(entity_widget&, const stringx&) const override {}
};

// The number of num arguments in a signature must agree with the count given to the functor's
// widget_call: three for the rotation, two for the scale, none for stopping.
const library_entry entity_widget_entries[] = {
  {widget_global_type, "create_entity_widget(str)", "entity_widget",
   make_library_function<slf_create_entity_widget_t>},
  {"entity_widget", "get_entity()", "entity", make_library_function<slf_entity_widget_get_entity_t>},
  {"entity_widget", "set_entity_rotation(num,num,num)", "", make_library_function<slf_entity_widget_set_rotation_t>},
  {"entity_widget", "scale_to(num,num)", "", make_library_function<slf_entity_widget_scale_to_t>},
  {"entity_widget", "stop_animation()", "", make_library_function<slf_entity_widget_stop_animation_t>},
  {"entity_widget", "play_animation(str)", "", make_library_function<slf_entity_widget_play_animation_t>},
};
} // namespace

void register_entity_widget_lib()
{
  // Comes first because the table's entries refer to the type by this name.
  new script_library_class("entity_widget", 4, "widget");
  register_library_entries(entity_widget_entries);
}

std::span<const library_entry> entity_widget_library_entries() { return entity_widget_entries; }
