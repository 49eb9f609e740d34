#include "scriptlib/scene_anim_lib.h"

#include "script/vm_stack.h"
#include "world/world_dynamics_system.h"
#include "world/world_hooks.h"

namespace
{
class slf_scene_anim_kill_anim_t : public script_library_class::function
{
public:
  slf_scene_anim_kill_anim_t(script_library_class* type, const char* signature, bool reverse_in)
    : function(type, signature, 0), reverse(reverse_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const std::uint32_t id = stack.pop_handle();
    if (g_world_ptr)
      g_world_ptr->kill_scene_anim(id, reverse);
    return true;
  }

private:
  bool reverse;
};

class slf_scene_anim_set_timescale_factor_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float factor = stack.pop_num();
    const std::uint32_t id = stack.pop_handle();
    if (g_world_ptr)
      g_world_ptr->set_scene_anim_timescale_factor(id, factor);
    return true;
  }
};

class slf_load_scene_anim_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    if (g_world_ptr && name)
      g_world_ptr->load_scene_anim(*name);
    return true;
  }
};

// The three plays differ only in their flags.
class slf_play_scene_anim_t : public script_library_class::function
{
public:
  slf_play_scene_anim_t(const char* signature, unsigned short flags_in) : function(signature, 4), flags(flags_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_script_string(stack);
    std::uint32_t id = slc_scene_anim_t::null_id;
    if (g_world_ptr)
      id = g_world_ptr->play_scene_anim(name ? *name : stringx(), flags);
    stack.push_handle(id);
    return true;
  }

private:
  unsigned short flags;
};

class slf_get_null_scene_anim_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.push_handle(slc_scene_anim_t::null_id);
    return true;
  }
};

class slf_is_scene_anim_playing_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    stack.push_num(g_world_ptr && g_world_ptr->is_scene_anim_playing() ? 1.0f : 0.0f);
    return true;
  }
};

class slf_started_intro_animation_playing_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack&, entry_t) override
  {
    if (g_world_hooks.intro_scene_started)
      g_world_hooks.intro_scene_started();
    return true;
  }
};
} // namespace

void register_scene_anim_lib()
{
  auto* type = new slc_scene_anim_t("scene_anim", 4, nullptr);
  new slf_scene_anim_kill_anim_t(type, "kill_anim()", false);
  new slf_scene_anim_set_timescale_factor_t(type, "set_timescale_factor(num)", 0);
  new slf_load_scene_anim_t("load_scene_anim(str)", 0);
  new slf_play_scene_anim_t("play_scene_anim(str)", 0x2208);
  new slf_play_scene_anim_t("play_scene_anim_reverse(str)", 0x220A);
  new slf_play_scene_anim_t("loop_scene_anim(str)", 0x2204);
  new slf_scene_anim_kill_anim_t(type, "kill_scene_anim_reverse()", true);
  new slf_get_null_scene_anim_t("get_null_scene_anim()", 4);
  new slf_is_scene_anim_playing_t("is_scene_anim_playing()", 4);
  new slf_started_intro_animation_playing_t("started_intro_animation_playing()", 0);
}
