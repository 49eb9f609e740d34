/*
 * Lets scripts load, start, stop and query scene animations, passing each request on to the world.
 * A play gives back an id that travels on the script stack as a plain handle, and the functions
 * called on a scene_anim value take that id back off and hand it to the world. While there is no
 * world the requests do nothing, a play gives the null id and the playing query gives 0.
 */
#include "scriptlib/scene_anim_lib.h"

#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "world/world_dynamics_system.h"
#include "entity/world_hooks.h"

namespace
{
class slf_scene_anim_kill_anim_t : public object_function
{
public:
  slf_scene_anim_kill_anim_t(script_library_class* type, const char* signature, bool reverse_in)
    : object_function(type, signature), reverse(reverse_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The value is a play id rather than an entity, so it is popped as a raw handle with no entity
    // lookup. The null id is passed on like any other.
    const std::uint32_t id = stack.pop_handle();
    if (g_world_ptr)
      g_world_ptr->kill_scene_anim(id, reverse);
    return true;
  }

private:
  // Passed to the world unchanged: false for kill_anim(), true for kill_scene_anim_reverse().
  bool reverse;
};

class slf_scene_anim_set_timescale_factor_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float factor = stack.pop_num();
    const std::uint32_t id = stack.pop_handle();
    if (g_world_ptr)
      g_world_ptr->set_scene_anim_timescale_factor(id, factor);
    return true;
  }
};

class slf_load_scene_anim_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped before the world is tested, so the stack is level even when nothing can be loaded.
    const stringx* name = pop_str(stack);
    if (g_world_ptr && name)
      g_world_ptr->load_scene_anim(*name);
    return true;
  }
};

// The three plays differ only in their flags.
class slf_play_scene_anim_t : public object_function
{
public:
  slf_play_scene_anim_t(script_library_class* type, const char* signature, unsigned short flags_in)
    : object_function(type, signature), flags(flags_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    std::uint32_t id = slc_scene_anim_t::null_id;
    if (g_world_ptr)
      id = g_world_ptr->play_scene_anim(name ? *name : stringx(), flags);
    stack.push_handle(id);
    return true;
  }

private:
  unsigned short flags;
};

class slf_get_null_scene_anim_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.push_handle(slc_scene_anim_t::null_id);
    return true;
  }
};

class slf_is_scene_anim_playing_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Asks about the world as a whole, not about one play, so it takes no id from the stack.
    stack.push_num(g_world_ptr && g_world_ptr->is_scene_anim_playing() ? 1.0f : 0.0f);
    return true;
  }
};

class slf_started_intro_animation_playing_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_world_hooks.intro_scene_started)
      g_world_hooks.intro_scene_started();
    return true;
  }
};
// A table entry holds a maker that takes only the type and the signature, so the flags are fixed
// as a template argument and each value makes a separate maker. The reverse play's 0x220A is the
// forward play's 0x2208 with 0x0002 added, and the loop's 0x2204 has 0x0004 where the forward play
// has 0x0008.
template <unsigned short flags>
script_library_class::function* make_play(script_library_class* type, const char* signature)
{
  return new slf_play_scene_anim_t(type, signature, flags);
}

const library_entry scene_anim_entries[] = {
  {"scene_anim", "kill_anim()", "", make_set_function<slf_scene_anim_kill_anim_t, false>},
  {"scene_anim", "set_timescale_factor(num)", "", make_library_function<slf_scene_anim_set_timescale_factor_t>},
  {"_global_slc", "load_scene_anim(str)", "", make_library_function<slf_load_scene_anim_t>},
  {"_global_slc", "play_scene_anim(str)", "scene_anim", make_play<0x2208>},
  {"_global_slc", "play_scene_anim_reverse(str)", "scene_anim", make_play<0x220A>},
  {"_global_slc", "loop_scene_anim(str)", "scene_anim", make_play<0x2204>},
  {"scene_anim", "kill_scene_anim_reverse()", "", make_set_function<slf_scene_anim_kill_anim_t, true>},
  {"_global_slc", "get_null_scene_anim()", "scene_anim", make_library_function<slf_get_null_scene_anim_t>},
  {"_global_slc", "is_scene_anim_playing()", "num", make_library_function<slf_is_scene_anim_playing_t>},
  {"_global_slc", "started_intro_animation_playing()", "", make_library_function<slf_started_intro_animation_playing_t>},
};
} // namespace

void register_scene_anim_lib()
{
  new slc_scene_anim_t("scene_anim", 4, nullptr);
  register_library_entries(scene_anim_entries);
}

std::span<const library_entry> scene_anim_library_entries() { return scene_anim_entries; }

