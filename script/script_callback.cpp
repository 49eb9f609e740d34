/*
 * Turns the raise of a signal into a new script thread. The constructor keeps a handle to the
 * instance and a copy of the arguments, and `spawn` looks the instance up again at each raise,
 * doing nothing once it is gone.
 */
#include "script/script_callback.h"

#include "script/vm_thread.h"

script_callback::script_callback(script_object::instance* inst, const vm_executable* function, const char* args_in,
                                 bool one_shot_in)
  : signal_callback(nullptr, one_shot_in), instance_handle(script_handles::of(inst)), executable(function)
{
  const int bytes = function ? function->get_parameter_bytes() : 0;
  if (bytes > 0 && args_in)
  {
    // The caller's buffer may be gone by the time the signal is raised, so `args` points into the
    // callback's own copy.
    arg_copy.assign(args_in, args_in + bytes);
    args = arg_copy.data();
  }
}

script_callback::~script_callback()
{
  // Threads started by a lasting callback were given a pointer to it, which must not outlive it.
  if (auto* inst = script_handles::find_as<script_object::instance>(instance_handle))
    inst->clear_callback_references(this);
}

bool script_callback::runs_script_function(const stringx& full_name) const
{
  return executable && executable->get_full_name() == full_name;
}

bool script_callback::belongs_to_instance(const stringx& instance_name) const
{
  const auto* inst = script_handles::find_as<script_object::instance>(instance_handle);
  return inst && inst->get_name() == instance_name;
}

void script_callback::spawn(signaller*)
{
  if (busy)
    return;
  script_object::instance* inst = script_handles::get<script_object::instance>(instance_handle);
  if (!inst)
    return;
  // A one-shot thread gets no pointer back to its callback.
  if (one_shot)
    inst->add_thread(executable, args);
  else
    inst->add_thread(this, executable, args);
}

unsigned add_script_callback(class signal* s, script_object::instance* inst, const vm_executable* function,
                             const char* args, bool one_shot)
{
  return s->add_callback(std::make_unique<script_callback>(inst, function, args, one_shot));
}
