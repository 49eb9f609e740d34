/*
 * Starts script functions from native code through one shared pending slot, `thread`.
 * `find_function` yields an index, `new_thread` fills the slot, the `push_arg` overloads write to
 * that thread's stack in call order, and `exec_thread` empties the slot again. Both `function`
 * overloads run this whole sequence without running the thread at once.
 */
#include "script/script.h"

#include "core/error.h"
#include "script/global_lib_support.h"
#include "script/script_library_class.h"
#include "script/vm_thread.h"

script_object* script::gso = nullptr;
script_object::instance* script::gsoi = nullptr;
vm_thread* script::thread = nullptr;

int script::find_function(const stringx& full_name)
{
  if (!gso)
  {
    error("Script has not been initted yet!");
    return -1;
  }
  return gso->find_func(full_name);
}

vm_thread* script::new_thread(int index)
{
  if (!gso || !gsoi)
  {
    error("Script has not been initted yet!");
    return nullptr;
  }
  // A call still pending refuses the next one, so the arguments of two calls cannot mix on one
  // stack.
  if (thread || index < 0 || static_cast<std::size_t>(index) >= gso->get_functions().size())
    return nullptr;
  thread = gsoi->add_thread(gso->get_functions()[static_cast<std::size_t>(index)].get());
  return thread;
}

bool script::push_arg(script_referent* object)
{
  if (!thread)
    return false;
  thread->get_stack().push_handle(script_handles::of(object));
  return true;
}

bool script::push_arg(float value)
{
  if (!thread)
    return false;
  thread->get_stack().push_num(value);
  return true;
}

bool script::push_arg(const vector3d& value)
{
  if (!thread)
    return false;
  slf::push_vector(thread->get_stack(), value);
  return true;
}

bool script::exec_thread(bool run_now)
{
  if (!thread)
    return false;
  vm_thread* t = thread;
  // The slot is emptied before the run, so that native code reached from the running script can
  // prepare a call of its own.
  thread = nullptr;
  if (run_now && gsoi)
    gsoi->run_single_thread(t, false);
  return true;
}

bool script::kill_thread(vm_thread* t, unsigned int id)
{
  // `t` may be stale, so it is followed only after the instance has confirmed the pointer together
  // with its id.
  if (!gsoi || !t || !gsoi->thread_exists(t, id))
    return false;
  gsoi->kill_thread(t->get_executable(), nullptr);
  return true;
}

bool script::function(const stringx& full_name, script_referent* e)
{
  const int index = find_function(full_name);
  if (index < 0 || !new_thread(index))
    return false;
  push_arg(e);
  return exec_thread(false);
}

bool script::function(const stringx& full_name, script_referent* e1, script_referent* e2, script_referent* e3,
                      script_referent* e4, script_referent* e5, script_referent* e6, script_referent* e7,
                      script_referent* e8, script_referent* e9, float f1, float f2)
{
  const int index = find_function(full_name);
  if (index < 0 || !new_thread(index))
    return false;
  // Null entries are pushed as well, so the script function must take nine handles followed by two
  // nums.
  for (script_referent* e : {e1, e2, e3, e4, e5, e6, e7, e8, e9})
    push_arg(e);
  push_arg(f1);
  push_arg(f2);
  return exec_thread(false);
}

