/*
 * Lets level scripts add and kill AI cues, and lets game code start a level script function and
 * ask later whether it still runs. The script functions pop their arguments last to first and pass
 * them to the cue manager. In the other direction, the id that starting a function gives is the
 * one the running query takes, with 0 standing for no thread.
 */
#include "scriptlib/ai_lib.h"

#include "ai/ai_cue.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "script/global_lib_support.h"
#include "script/script.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"

namespace
{
class slf_ai_add_cue_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Only the low 8 bits are kept, so 257 arrives as 1.
    const uint8_t flags = static_cast<uint8_t>(slf::to_int(stack.pop_num()) & 0xFF);
    const stringx* name = pop_str(stack);
    const float lifetime = stack.pop_num();
    const float decay = stack.pop_num();
    const float radius = stack.pop_num();
    const float intensity = stack.pop_num();
    entity* source = pop_source(stack);
    const vector3d position = slf::pop_vector(stack);
    // Tested after the pops, so the arguments are off the stack on this path too; the script gets
    // id 0.
    if (!ai_cue_manager::instance)
    {
      report(stack, "there is no cue manager; no cue is made");
      return stack.push_num(0.0f);
    }
    const uint32_t id = ai_cue_manager::instance->add_cue(position, source, intensity, radius, decay, lifetime,
                                                          name ? *name : stringx(), flags);
    return stack.push_num(static_cast<float>(id));
  }

private:
  // A null entity is no source; one unset or gone is reported and is none either.
  entity* pop_source(vm_stack& stack) const
  {
    const uint32_t handle = stack.pop_handle();
    // Tested before the lookup, so a null entity passes without the report that a stale handle
    // gets.
    if (handle == 0)
      return nullptr;
    entity* e = script_handles::find_as<entity>(handle);
    if (!e)
      report(stack, "the entity argument is unset or stale; the cue has no source");
    return e;
  }
};

class slf_ai_kill_cue_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const uint32_t id = slf::to_unsigned(stack.pop_num());
    if (ai_cue_manager::instance)
      ai_cue_manager::instance->kill_cue(id);
    return true;
  }
};

const library_entry ai_entries[] = {
    {"_global_slc", "ai_add_cue(vector3d,entity,num,num,num,num,str,num)", "num",
     make_library_function<slf_ai_add_cue_t>},
    {"_global_slc", "ai_kill_cue(num)", "", make_library_function<slf_ai_kill_cue_t>},
};
} // namespace

void register_ai_lib() { register_library_entries(ai_entries); }

std::span<const library_entry> ai_library_entries() { return ai_entries; }

uint32_t start_ai_script_function(const stringx& signature, const std::vector<script_call_arg>& args)
{
  const int index = script::find_function(signature);
  vm_thread* thread = index >= 0 ? script::new_thread(index) : nullptr;
  if (!thread)
    return 0;
  const uint32_t id = thread->get_id();
  // The order must match the signature's parameters. Entities are looked up here, at the start,
  // and a kind other than entity or number is read as a vector.
  for (const script_call_arg& a : args)
    if (a.kind == script_call_arg::ENTITY)
      script::push_arg(script_handles::find_as<entity>(a.entity));
    else if (a.kind == script_call_arg::NUM)
      script::push_arg(a.num);
    else
      script::push_arg(a.vec);
  script::exec_thread(false);
  return id;
}

bool ai_script_thread_running(uint32_t id)
{
  if (!script::gsoi || id == 0)
    return false;
  // A thread that is listed but has ended counts as not running, just like one no longer listed.
  for (const auto& t : script::gsoi->get_threads())
    if (t->get_id() == id)
      return !t->has_ended();
  return false;
}
