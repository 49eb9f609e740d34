#include "scriptlib/anim_lib.h"

#include "entity/anim/anim.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/ett_manager.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/object_lib_support.h"
#include "world/world_dynamics_system.h"

namespace
{
// A number that may not be negative: below 0 (or not a number) gives 0.
float at_least_zero(float v) { return v > 0.0f ? v : 0.0f; }

// Base of the functions on an anim value: the tree, or null (reported) when it is gone.
class anim_function : public object_function
{
public:
  using object_function::object_function;

protected:
  entity_anim_tree* pop_tree(vm_stack& stack) const { return pop_object<entity_anim_tree>(stack, "anim"); }
};

// "pause()" and "play()"; playing binds every node animation again at the current time.
class slf_anim_pause_t : public anim_function
{
public:
  slf_anim_pause_t(script_library_class* type, const char* signature, bool paused_in)
    : anim_function(type, signature), paused(paused_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity_anim_tree* tree = pop_tree(stack);
    if (tree && paused)
      tree->set_flag(ANIM_PAUSED);
    else if (tree)
    {
      tree->clear_flag(ANIM_PAUSED);
      tree->attach();
    }
    return true;
  }

private:
  bool paused;
};

// "set_timescale(num)" (both time controls) and "set_fade_time(num)" (the first only).
class slf_anim_set_timescale_t : public anim_function
{
public:
  slf_anim_set_timescale_t(script_library_class* type, const char* signature, bool fade_in)
    : anim_function(type, signature), fade(fade_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float value = at_least_zero(stack.pop_num());
    entity_anim_tree* tree = pop_tree(stack);
    if (tree && fade)
      tree->get_control_a().fade_time = value;
    else if (tree)
      tree->set_timescale_factor(value);
    return true;
  }

private:
  bool fade;
};

// A time outside 0 to the duration goes to the end; the entities take the pose at once.
class slf_anim_set_time_t : public anim_function
{
public:
  slf_anim_set_time_t(script_library_class* type, const char* signature) : anim_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float t = stack.pop_num();
    entity_anim_tree* tree = pop_tree(stack);
    if (!tree)
      return true;
    const float duration = tree->get_control_a().end;
    tree->set_time(t >= 0.0f && t < duration ? t : duration);
    tree->frame_advance(0.0f, false);
    return true;
  }
};

// A looping tree plays out its current pass first; the tree stays where it is at its end. A
// tree that is gone meanwhile is reported and the wait ends.
class slf_anim_wait_finished_t : public anim_function
{
public:
  slf_anim_wait_finished_t(script_library_class* type, const char* signature) : anim_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    entity_anim_tree* tree = pop_tree(stack);
    if (!tree)
      return true;
    if (!entry && tree->has(ANIM_LOOPING))
    {
      tree->clear_flag(ANIM_LOOPING);
      return false;
    }
    return tree->is_finished();
  }
};

class slf_anim_kill_anim_t : public anim_function
{
public:
  slf_anim_kill_anim_t(script_library_class* type, const char* signature) : anim_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity_anim_tree* tree = pop_tree(stack);
    if (tree && g_world_ptr)
      g_world_ptr->kill_anim(tree);
    return true;
  }
};

class slf_load_anim_t : public object_function
{
public:
  slf_load_anim_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    if (name && !(ett_manager::instance && ett_manager::instance->load(*name)))
      report_script_error(stack, "load_anim(): couldn't find " + *name);
    return true;
  }
};

const library_entry anim_entries[] = {
  {"anim", "pause()", "", make_set_function<slf_anim_pause_t, true>},
  {"anim", "set_timescale(num)", "", make_set_function<slf_anim_set_timescale_t, false>},
  {"anim", "set_fade_time(num)", "", make_set_function<slf_anim_set_timescale_t, true>},
  {"anim", "set_time(num)", "", make_library_function<slf_anim_set_time_t>},
  {"anim", "play()", "", make_set_function<slf_anim_pause_t, false>},
  {"anim", "wait_finished()", "", make_library_function<slf_anim_wait_finished_t>},
  {"anim", "kill_anim()", "", make_library_function<slf_anim_kill_anim_t>},
  {"_global_slc", "load_anim(str)", "", make_library_function<slf_load_anim_t>},
};
} // namespace

void register_anim_lib()
{
  new slc_anim_t("anim", 4, nullptr);
  register_library_entries(anim_entries);
}

std::span<const library_entry> anim_library_entries() { return anim_entries; }
